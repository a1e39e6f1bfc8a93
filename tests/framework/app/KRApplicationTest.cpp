/*
 * Tests the application object: its hold on the static current-application pointer, cloning,
 * arguments, document locks, main-thread tracking, staged init callbacks, owned objects and data
 * folders. Much of the state is process-wide: s_app, the stored main thread id, the init-function
 * registry and the HOME variable. Constructing a KRApplication makes it current and records the
 * calling thread, so the fixture saves s_app before a test and puts both back afterwards.
 * Ownership is checked with probe objects that count their own deletions. The folder tests need no
 * application object, since they call static functions that derive paths from HOME or the account
 * entry.
 */
#include "framework/app/KRApplication.h"
#include "framework/app/KRApplication_NO.h"
#include "framework/app/KREvent.h"
#include "framework/app/KRNativeObject.h"
#include "framework/core/KRDiskServer.h"

#include "KRStringTestSupport.h"
#include "LoftanTestEnv.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Restores the current application and the main thread that a test changes.
class KRApplicationTest : public ::testing::Test {
protected:
    // Saved before the test body runs, because constructing an application there overwrites s_app.
    void SetUp() override { m_savedApp = KRApplication::s_app; }
    void TearDown() override {
        // The body's local applications are already destroyed here, which usually leaves s_app
        // null.
        KRApplication::s_app = m_savedApp;
        // A test may have stored another thread's id; calling this from the fixture makes the
        // thread that runs the tests the main one again.
        KRApplication::storeMainThreadId();
    }

private:
    // Borrowed, not owned. It may be null when no application existed before the test, and it is
    // only put back.
    KRApplication* m_savedApp = nullptr;
};

TEST(KRFourCharCodeTest, FirstCharacterIsTheMostSignificantByte) {
    // The characters are 0x6C, 0x66, 0x74 and 0x6E in order, so 'l' lands in bits 24 to 31 and 'n'
    // in bits 0 to 7.
    EXPECT_EQ(krFourCharCode("lftn"), 0x6C66746Eu);
    EXPECT_EQ(kKRAppInitStepFmkStart, 0x4253746Eu);
    EXPECT_EQ(kKRAppInitStepBuildParamsAndCommands, 0x42435073u);
    // A leading 0xFF sets the top bit. The result has to be unsigned, as 0xFF010203 does not fit
    // in a signed 32-bit int.
    EXPECT_EQ(krFourCharCode("\xff\x01\x02\x03"), 0xFF010203u);
}

TEST_F(KRApplicationTest, NewApplicationStartsEmptyAndBecomesCurrent) {
    KRApplication app;
    EXPECT_EQ(KRApplication::s_app, &app);
    // Nothing here calls storeMainThreadId, so the constructor itself must count as storing the
    // calling thread.
    EXPECT_TRUE(app.isInMainThread());
    EXPECT_EQ(app.getAppInternalId(), 0u);
    EXPECT_EQ(app.getAppArgc(), 0);
    EXPECT_TRUE(app.getAppArgs().empty());
    EXPECT_TRUE(app.getCmdLine().empty());
    EXPECT_FALSE(app.getBackgroundMode());
    EXPECT_FALSE(app.isQuitRequested());
    EXPECT_FALSE(app.documentIsLocked());
    EXPECT_EQ(app.getNativeObject(), nullptr);
    EXPECT_EQ(app.getNativeObject2(), nullptr);
    EXPECT_EQ(app.getOwnedTimer(), nullptr);
    // The loop takes addresses because these getters return references to strings held by app, and
    // an initializer list cannot hold references.
    for (const KRStringW* folder :
         {&app.getAppFolder(), &app.getStartupFolder(), &app.getNorvaleLocalDataFolder(),
          &app.getNorvaleSharedDataFolder(), &app.getLocalAppDatasFolder(), &app.getRoamingAppDatasFolder(),
          &app.getSharedAppDatasFolder(), &app.getAutoSaveFolder(), &app.getTempFilesFolder()}) {
        EXPECT_TRUE(folder->empty());
    }
}

TEST_F(KRApplicationTest, OnlyTheCurrentApplicationClearsTheCurrentPointer) {
    auto first = std::make_unique<KRApplication>();
    // The later construction takes over s_app from the first application.
    auto second = std::make_unique<KRApplication>();
    EXPECT_EQ(KRApplication::s_app, second.get());
    // The older application going away must not strand the running one.
    first.reset();
    EXPECT_EQ(KRApplication::s_app, second.get());
    // With the current application gone the pointer becomes null, so code that runs between
    // applications has to expect null.
    second.reset();
    EXPECT_EQ(KRApplication::s_app, nullptr);
}

TEST_F(KRApplicationTest, CopyCloneCopiesMembersButNotOwnershipOrCurrency) {
    KRApplication app;
    char arg0[] = "loftan";
    char* argv[] = {arg0, nullptr};
    app.setAppArgs(1, argv);
    app.setAppInternalId(krFourCharCode("lftn"));
    app.setAppFolder(KRStringW("/opt/loftan"));
    app.lockDocument();
    // Ownership passes to app here and in the next call, so the test deletes neither object.
    app.takeNativeObject(new KRApplication_NO());
    app.setOwnedTimer(new KRTyped());

    // copyClone hands back a raw pointer that the caller must delete, hence the unique_ptr.
    std::unique_ptr<KRTyped> clone(app.copyClone());
    auto* copy = dynamic_cast<KRApplication*>(clone.get());
    ASSERT_NE(copy, nullptr);
    // A copy does not register itself as current, unlike an application made by emptyClone.
    EXPECT_EQ(KRApplication::s_app, &app);
    EXPECT_EQ(copy->getAppArgs().size(), 1);
    EXPECT_EQ(copy->getAppArgs()[0], KRStringW("loftan"));
    EXPECT_EQ(copy->getAppInternalId(), krFourCharCode("lftn"));
    // Only the application folder was set, so the resource folder's answer follows from it, in the
    // copy as well.
    EXPECT_EQ(copy->getResourceFolder(), KRStringW("/opt/loftan"));
    EXPECT_TRUE(copy->documentIsLocked());
    // The peer and the timer belong to the original alone.
    EXPECT_EQ(copy->getNativeObject(), nullptr);
    // If the copy shared these pointers, both destructors would delete the same objects.
    EXPECT_EQ(copy->getOwnedTimer(), nullptr);
    EXPECT_NE(app.getNativeObject2(), nullptr);

    // The copy is not the current application, so its destructor has to leave s_app alone.
    clone.reset();
    EXPECT_EQ(KRApplication::s_app, &app);
}

TEST_F(KRApplicationTest, BuilderAndEmptyCloneMakeANewCurrentApplication) {
    KRApplication app;
    // A non-zero id makes it visible that emptyClone does not carry members over.
    app.setAppInternalId(7);
    std::unique_ptr<KRTyped> empty(app.emptyClone());
    auto* fresh = dynamic_cast<KRApplication*>(empty.get());
    ASSERT_NE(fresh, nullptr);
    // emptyClone goes through normal construction, so the new object replaces app as the current
    // one.
    EXPECT_EQ(KRApplication::s_app, fresh);
    EXPECT_EQ(fresh->getAppInternalId(), 0u);

    const KRClassType* type = KRClassType::getFromName("KRApplication");
    ASSERT_NE(type, nullptr);
    // The class registry creates the object by the normal route too, so a mere lookup by name
    // followed by createInstance changes s_app.
    std::unique_ptr<KRTyped> built(type->createInstance());
    EXPECT_EQ(KRApplication::s_app, dynamic_cast<KRApplication*>(built.get()));
    EXPECT_TRUE(type->derivesFrom(*KRNativeObjectContainer::getClassTypeStatic()));
}

// Objects read by class name from a file are made only when they derive from
// the class the reader expects: the name "KRApplication" in a file must not
// replace the running application.
TEST_F(KRApplicationTest, CreationByNameRefusesTheApplicationForAnUnrelatedBase) {
    KRApplication app;
    // KRApplication derives from none of these classes, so each must be refused as the expected
    // base.
    const KRClassType* unrelated[] = {KREvent::getClassTypeStatic(), KRNativeObject::getClassTypeStatic(),
                                      KRApplication_NO::getClassTypeStatic()};
    for (const KRClassType* base : unrelated) {
        SCOPED_TRACE(base->getName());
        EXPECT_EQ(KRClassType::createInstanceOf("KRApplication", *base), nullptr);
        // Shows that the base is checked before anything is constructed: a temporary application
        // would have taken over s_app and left it null when deleted.
        EXPECT_EQ(KRApplication::s_app, &app);
    }
    // The template form takes the expected base from its type argument and must refuse in the same
    // way.
    EXPECT_EQ(KRTyped::createInstanceByName<KREvent>("KRApplication"), nullptr);
    EXPECT_EQ(KRApplication::s_app, &app);
}

TEST_F(KRApplicationTest, SetAppArgsReplacesTheArguments) {
    char a[] = "a", b[] = "b", c[] = "c", d[] = "d", e[] = "e";
    char accented[] = "caf\xc3\xa9";
    char* five[] = {a, b, c, d, e, nullptr};
    // With a count of 3, the null entry at index 2 is read as an argument and becomes an empty
    // string instead of being dereferenced.
    char* three[] = {c, accented, nullptr, nullptr};
    struct Case {
        const char* name;
        int argc;
        char** argv;
        std::vector<KRStringW> expected;
    };
    // A negative count and a null vector both give an empty list; a count smaller than the vector,
    // 1 of 5, takes only the leading entries.
    const std::vector<Case> cases = {
        {"three after five", 3, three, {KRStringW("c"), KRStringW(accented), KRStringW()}},
        {"none", 0, nullptr, {}},
        {"negative count", -2, five, {}},
        {"null vector with a count", 2, nullptr, {}},
        {"first of five", 1, five, {KRStringW("a")}},
    };
    KRApplication app;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Five arguments are stored first, so that leftovers from the earlier call would show up
        // in the size.
        app.setAppArgs(5, five);
        app.setAppArgs(item.argc, item.argv);
        // The reported count follows the stored list, not the number passed in: a count of -2, or
        // a null vector with a count of 2, reads back as 0.
        EXPECT_EQ(app.getAppArgc(), static_cast<int>(item.expected.size()));
        // Fatal on mismatch, because the loop below indexes by the expected size.
        ASSERT_EQ(app.getAppArgs().size(), static_cast<long long>(item.expected.size()));
        for (size_t i = 0; i < item.expected.size(); ++i) {
            EXPECT_EQ(app.getAppArgs()[static_cast<long long>(i)], item.expected[i]);
        }
    }
}

TEST_F(KRApplicationTest, ArgumentsAreTheApplicationsOwnCopy) {
    KRApplication app;
    std::unique_ptr<char[]> buffer(new char[8]{'-', 'h', 'o', 's', 't', '\0'});
    char* argv[] = {buffer.get(), nullptr};
    app.setAppArgs(1, argv);
    // The source is changed and then freed. An application that kept the pointer would give
    // "-Xost" or read released memory.
    buffer[1] = 'X';
    buffer.reset();
    ASSERT_EQ(app.getAppArgs().size(), 1);
    EXPECT_EQ(app.getAppArgs()[0], KRStringW("-host"));
}

TEST_F(KRApplicationTest, CommandLineArgumentsAreAppended) {
    KRApplication app;
    char prog[] = "prog";
    char* argv[] = {prog, nullptr};
    app.setAppArgs(1, argv);
    // The two spaces must not produce an empty argument, and the quoted part stays one argument
    // despite its inner space.
    const KRStringW line("-hostApp  \"My Host\" -cn");
    app.setCmdLine(line);
    EXPECT_EQ(app.getCmdLine(), line);
    // The stored argument "prog" stays first and the three parsed ones follow it. The quotes
    // remain part of the "My Host" argument.
    const std::vector<KRStringW> expected = {KRStringW("prog"), KRStringW("-hostApp"), KRStringW("\"My Host\""),
                                             KRStringW("-cn")};
    ASSERT_EQ(app.getAppArgs().size(), static_cast<long long>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(app.getAppArgs()[static_cast<long long>(i)], expected[i]);
    }
}

TEST_F(KRApplicationTest, DocumentLockCountsLocksAgainstUnlocks) {
    struct Case {
        const char* ops;  // 'l' lock, 'u' unlock
        bool locked;
    };
    // The lock acts as a count that stops at zero. For "llul" it goes 1, 2, 1, 2 and stays locked;
    // for "uul" it goes 0, 0, 1, where a count allowed to go negative would end at -1.
    const Case cases[] = {
        {"", false},
        {"l", true},
        {"lu", false},
        {"llu", true},
        {"llul", true},
        {"lluu", false},
        // An unmatched unlock does not cancel the next lock.
        {"ul", true},
        {"uul", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ops);
        // A fresh application for each case keeps one case's count from leaking into the next.
        KRApplication app;
        for (const char* op = c.ops; *op != '\0'; ++op) {
            if (*op == 'l') {
                app.lockDocument();
            } else {
                app.unlockDocument();
            }
        }
        EXPECT_EQ(app.documentIsLocked(), c.locked);
    }
}

TEST_F(KRApplicationTest, MainThreadIsTheConstructingOrLastStoringThread) {
    KRApplication app;
    // Starts as true so that only a real answer from the other thread can turn it false.
    bool otherSeesMain = true;
    // Joining before the check makes the write to otherSeesMain visible here and keeps the
    // captured reference valid.
    std::thread([&] { otherSeesMain = KRApplication::isInMainThread(); }).join();
    EXPECT_FALSE(otherSeesMain);
    EXPECT_TRUE(KRApplication::isInMainThread());

    // Any thread can claim the role, and the last one to store wins; the constructing thread then
    // no longer counts as main.
    std::thread([] { KRApplication::storeMainThreadId(); }).join();
    EXPECT_FALSE(KRApplication::isInMainThread());
    KRApplication::storeMainThreadId();
    EXPECT_TRUE(KRApplication::isInMainThread());
}

// The registry is process-wide and keeps its entries: each test uses step
// codes of its own.
std::vector<int> g_initCalls;

TEST_F(KRApplicationTest, StaticInitFunctionsRunByStepAndMomentInOrder) {
    const _KRAppInitStep step = krFourCharCode("TsA1");
    const _KRAppInitStep otherStep = krFourCharCode("TsA2");
    g_initCalls.clear();
    // A step with nothing registered is a plain no-op.
    KRApplication::executeStaticInitFuncs(step, kKRAppInitBeforeStep);
    EXPECT_TRUE(g_initCalls.empty());

    // The callbacks capture nothing and report through the global g_initCalls, which each test
    // clears first.
    KRApplication::addStaticInitFunc([] { g_initCalls.push_back(1); }, step, kKRAppInitBeforeStep);
    KRApplication::addStaticInitFunc([] { g_initCalls.push_back(2); }, step, kKRAppInitAfterStep);
    // A null function may be registered, and running the step must not call it.
    KRApplication::addStaticInitFunc(nullptr, step, kKRAppInitBeforeStep);
    KRApplication::addStaticInitFunc([] { g_initCalls.push_back(3); }, otherStep, kKRAppInitBeforeStep);
    KRApplication::addStaticInitFunc([] { g_initCalls.push_back(4); }, step, kKRAppInitBeforeStep);

    KRApplication::executeStaticInitFuncs(step, kKRAppInitBeforeStep);
    // Matching entries run in registration order. 2 is left out for its moment and 3 for its step,
    // though both were registered before 4.
    EXPECT_EQ(g_initCalls, (std::vector<int>{1, 4}));
    g_initCalls.clear();
    KRApplication::executeStaticInitFuncs(step, kKRAppInitAfterStep);
    EXPECT_EQ(g_initCalls, (std::vector<int>{2}));
}

TEST_F(KRApplicationTest, StaticInitFunctionRegisteredWhileRunningRunsInTheSamePass) {
    g_initCalls.clear();
    // The callback adds to the registry while executeStaticInitFuncs is walking it, so the walk
    // has to survive growth and look at entries appended after it began.
    KRApplication::addStaticInitFunc(
        [] {
            g_initCalls.push_back(1);
            KRApplication::addStaticInitFunc([] { g_initCalls.push_back(2); }, krFourCharCode("TsB1"),
                                             kKRAppInitBeforeStep);
        },
        krFourCharCode("TsB1"), kKRAppInitBeforeStep);
    KRApplication::executeStaticInitFuncs(krFourCharCode("TsB1"), kKRAppInitBeforeStep);
    // The inner function was registered during the pass and still ran in it, after the one that
    // added it.
    EXPECT_EQ(g_initCalls, (std::vector<int>{1, 2}));
}

// Overrides the step hook to record which steps arrive and in what order.
class StepRecordingApp : public KRApplication {
public:
    void onAppInitStep(KROnAppInitStepEvent& event) override { steps.push_back(event.getStep()); }
    std::vector<_KRAppInitStep> steps;
};

TEST_F(KRApplicationTest, SignalledStepsReachTheOverride) {
    StepRecordingApp app;
    KROnAppInitStepEvent start(kKRAppInitStepFmkStart);
    KROnAppInitStepEvent build(kKRAppInitStepBuildParamsAndCommands);
    app.signalAppInitStep(start);
    app.signalAppInitStep(build);
    EXPECT_EQ(app.steps, (std::vector<_KRAppInitStep>{kKRAppInitStepFmkStart, kKRAppInitStepBuildParamsAndCommands}));

    KRApplication plain;
    // The base class handles a step without an override, so subclasses need not provide one.
    plain.signalAppInitStep(start);
}

// An owned object that reports its deletion.
class DeletionProbe : public KRTyped {
public:
    // The counter is borrowed and must outlive the probe, since the destructor writes to it.
    explicit DeletionProbe(int* deletions) : m_deletions(deletions) {}
    ~DeletionProbe() override { ++*m_deletions; }

private:
    int* m_deletions;
};

TEST_F(KRApplicationTest, OwnedTimerAndPeerAreDeletedOnceWithTheApplication) {
    int timerDeletions = 0;
    int replacedDeletions = 0;
    {
        // The inner scope destroys app before the final counts are read.
        KRApplication app;
        app.setOwnedTimer(new DeletionProbe(&replacedDeletions));
        auto* timer = new DeletionProbe(&timerDeletions);
        app.setOwnedTimer(timer);
        // Setting the timer already held must not delete it; otherwise app would keep a dangling
        // pointer and delete it again later.
        app.setOwnedTimer(timer);
        EXPECT_EQ(replacedDeletions, 1);
        EXPECT_EQ(timerDeletions, 0);

        auto* peer = new KRApplication_NO();
        app.takeNativeObject(peer);
        EXPECT_EQ(app.getNativeObject2(), peer);
        // The cast converts to the base type that getOwner reports, so that the same subobject
        // address is compared.
        EXPECT_EQ(peer->getOwner(), static_cast<KRNativeObjectContainer*>(&app));
    }
    EXPECT_EQ(timerDeletions, 1);
    EXPECT_EQ(replacedDeletions, 1);
}

// A native peer that is not a KRApplication_NO, for telling the two peer getters apart.
class OtherPeer : public KRNativeObject {};

TEST_F(KRApplicationTest, PeerOfAnotherClassIsNoApplicationPeer) {
    KRApplication app;
    auto* peer = new OtherPeer();
    app.takeNativeObject(peer);
    EXPECT_EQ(app.getNativeObject(), peer);
    // getNativeObject2 answers only for a KRApplication_NO peer; any other class gives null while
    // getNativeObject still returns it.
    EXPECT_EQ(app.getNativeObject2(), nullptr);
    // The application owned the peer, so the local pointer must not be used after this call.
    app.delNativeObject();
    EXPECT_EQ(app.getNativeObject(), nullptr);
}

TEST_F(KRApplicationTest, FixedAnswersOfABuildWithoutUserInterface) {
    KRApplication app;
    EXPECT_EQ(app.getProductMajorVersion(), 1);
    EXPECT_EQ(app.getProductMinorVersion(), 0);
    EXPECT_EQ(app.getBetaNumber(), -1);
    EXPECT_EQ(app.getObjectParam(7, KRStringC("undo-redo-enabled")), nullptr);
    EXPECT_FALSE(app.appIsAlreadyInstanciated());
    EXPECT_EQ(KRApplication::getBuildDateStr(), KRStringC("Jan  8 2021"));
    // One-digit days are padded with a second space, as in __DATE__, so the text keeps its length:
    // 3 + 2 + 1 + 1 + 4 = 11.
    EXPECT_EQ(KRApplication::getBuildDateStr().size(), 11u);
    EXPECT_TRUE(KRApplication::openUrl(KRStringW("https://example.com"), true));
    EXPECT_TRUE(KRApplication::encodeUrl(KRStringW("a b")).empty());
    EXPECT_TRUE(KRApplication::decodeUrl(KRStringC("a%20b")).empty());
    EXPECT_TRUE(KRApplication::getApplicationName().empty());
    EXPECT_EQ(KRApplication::getApplicationPid(), 0);
    EXPECT_EQ(KRApplication::getKeyboardModifiers(), 0);
    EXPECT_FALSE(KRApplication::needJpegPluginLoaded());
    EXPECT_FALSE(KRApplication::needTiffPluginLoaded());
    EXPECT_FALSE(KRApplication::needGifPluginLoaded());
    bool flag = false;
    EXPECT_FALSE(KRApplication::genericNeedPluginLoaded(KRStringW("imageformats/qjpeg4"), flag));
    // The flag went in as false, so this shows that the call does not set it.
    EXPECT_FALSE(flag);
    EXPECT_TRUE(KRApplication::__getRoamingAppDataFolder().empty());

    // Neither quit nor exit ends the process: the test goes on and finds only the request
    // recorded.
    app.quit(false);
    EXPECT_TRUE(app.isQuitRequested());
    // A second application is needed, because the first one's request is already set.
    KRApplication other;
    other.exit(3, true);
    EXPECT_TRUE(other.isQuitRequested());
}

// The home folder as the account entry gives it; empty when there is none.
std::string accountHome() {
    // getpwuid returns null without an entry and otherwise points to static storage, so the path
    // is copied into a string at once.
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

class KRApplicationFolderTest : public LoftanTempEnvTest {};

TEST_F(KRApplicationFolderTest, DataFolderIsBelowHome) {
    struct Case {
        const char* home;
        const char* expected;
    };
    // A trailing slash on HOME must not be doubled, and for "/" the root's own slash serves as the
    // separator.
    const Case cases[] = {
        {"/home/tester", "/home/tester/.local/share"},
        {"/home/tester/", "/home/tester/.local/share"},
        {"/", "/.local/share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home);
        setenv("HOME", c.home, 1);
        EXPECT_EQ(KRApplication::__getLocalAppDataFolder(), KRStringW(c.expected));
        // The shared data folder is the same as the local one here.
        EXPECT_EQ(KRApplication::__getSharedAppDataFolder(), KRStringW(c.expected));
    }
}

// Without HOME the folder comes from the account entry, never from the root.
TEST_F(KRApplicationFolderTest, DataFolderWithoutHomeUsesTheAccountEntry) {
    const std::string home = accountHome();
    // With no home known at all, the expected folder is empty, not a bare ".local/share" that
    // would depend on the working directory.
    const KRStringW expected =
        home.empty() ? KRStringW()
                     : KRDiskServer::concatPathAndFileName(KRStringW(home.c_str()), KRStringC(".local/share"));
    // Unset and empty differ for getenv, which gives null for one and "" for the other; both must
    // lead to the same fallback.
    for (bool unset : {true, false}) {
        SCOPED_TRACE(unset ? "HOME unset" : "HOME empty");
        if (unset) {
            unsetenv("HOME");
        } else {
            setenv("HOME", "", 1);
        }
        const KRStringW folder = KRApplication::__getLocalAppDataFolder();
        EXPECT_EQ(folder, expected);
        EXPECT_EQ(KRApplication::__getSharedAppDataFolder(), folder);
    }
}

}  // namespace
