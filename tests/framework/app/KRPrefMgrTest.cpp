/*
 * Tests how preferences are saved to and loaded from files, first through the static functions on
 * pools of the test's own, then through the manager on the main pool. The first part pins the
 * format down by comparing with bytes built here, and feeds odd, damaged and cut files to the
 * reader. The second part covers default paths, the pending mark and timer of the auto-save,
 * merging with what another copy of the program wrote, and the copy kept of a damaged file. The
 * fixtures supply a temporary folder and a log file, whose text several tests check.
 */
#include "framework/app/KRPrefMgr.h"

#include "KRBinaryFileTestSupport.h"
#include "KRStringTestSupport.h"
#include "LoftanTestEnv.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRAutoSavePrefTimer.h"
#include "framework/app/KRTimerEvents.h"
#include "framework/core/KRLogServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRStringParam.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

// A parameter can carry either preference bit or both. The auto-save bit decides its file when
// both are set, so kBoth parameters go to the auto-save file and not to the main one.
constexpr int kPref = KRParam::kPreference;
constexpr int kAuto = KRParam::kAutoSavePreference;
constexpr int kBoth = kPref | kAuto;
constexpr int kConstruction = KRParam::kConstructionFlags;

// The bytes every preference file starts and ends with.
KRTestBytes fileStart() {
    // The header is a counted string and the format version: 4 + 5 + 4 = 13 bytes.
    KRTestBytes bytes;
    bytes.str("prefs").i32(1);
    return bytes;
}
KRTestBytes endBloc() {
    // A bloc is an id and a length that includes those 8 bytes, so this one, of length 8, has no
    // content.
    KRTestBytes bytes;
    bytes.u32(0xFFFFFFFFu).u32(8);
    return bytes;
}
// The bloc of one parameter record.
KRTestBytes recordBloc(const std::string& className, const std::string& id, const KRTestBytes& payload) {
    // Inside the bloc come the class name, the parameter's id and its value. The reader needs the
    // class to create a parameter it does not have, and the bloc's length to step over a record it
    // cannot use.
    KRTestBytes record;
    record.str(className).str(id).raw(payload.bytes());
    KRTestBytes bloc;
    bloc.bloc(0, record);
    return bloc;
}
KRTestBytes boolPayload(bool v) {
    KRTestBytes bytes;
    bytes.u8(v ? 1 : 0);
    return bytes;
}
KRTestBytes intPayload(int v) {
    KRTestBytes bytes;
    bytes.i32(v);
    return bytes;
}
KRTestBytes stringCPayload(const std::string& s) {
    KRTestBytes bytes;
    bytes.str(s);
    return bytes;
}

// Adds a parameter to the pool with the given preference bits on top of its
// construction flags.
template <typename T>
T* addParam(KRParamPool& pool, T* param, int prefBits) {
    // The bits are set before the pool gets the parameter, and the typed pointer is returned so
    // that a test can chain setValue or check the value later.
    param->addFlags(prefBits);
    pool.addParam(param);
    return param;
}

// Lists the ids in pool order. getNextParam moves the index on and gives null at the end; since a
// load adds missing parameters in file order, this also shows the order of the records.
std::vector<std::string> idsOf(const KRParamPool& pool) {
    std::vector<std::string> ids;
    int index = pool.startGetParams();
    while (const KRParam* param = pool.getNextParam(index)) {
        ids.push_back(param->getId());
    }
    return ids;
}

// A temporary folder as the current folder and HOME, the user log written
// to a file of it, and put back as it was afterwards.
class KRPrefMgrTest : public LoftanTempEnvTest {
protected:
    void SetUp() override {
        LoftanTempEnvTest::SetUp();
        // The three values are taken before init and the setters below change them, as TearDown
        // needs the state from before the test.
        m_logWasInitialized = KRLogServer::isInitialized();
        m_savedLogPath = KRLogServer::getUserLogFile();
        m_savedLogEnabled = KRLogServer::isUserLogEnabled();
        KRLogServer::init();
        KRLogServer::setUserLogFile(wpath("user.log"), true, true);
        KRLogServer::enableUserLog(true);
    }
    void TearDown() override {
        // An already running log goes back to its file and switch; one started here is shut down.
        // Either way this comes before the base TearDown, so the log has left the temporary folder
        // when the base class cleans up.
        if (m_logWasInitialized) {
            KRLogServer::setUserLogFile(m_savedLogPath, false, true);
            KRLogServer::enableUserLog(m_savedLogEnabled);
        } else {
            KRLogServer::uninit();
        }
        LoftanTempEnvTest::TearDown();
    }

    KRStringW wpath(const std::string& name) const { return KRStringW(tempPath(name).c_str()); }
    std::string logText() const { return readFileBytes(tempPath("user.log")); }

    // Calls the static function, which takes path and pool as arguments. It needs no manager, so
    // the tests on KRPrefMgrTest run without one.
    static int save(const KRStringW& path, const KRParamPool& pool, int selection) {
        KRPrefMgr::SavePrefOptions options(selection);
        return KRPrefMgr::savePreferences(path, pool, options);
    }
    static int load(const KRStringW& path, KRParamPool& pool, int selection) {
        KRPrefMgr::LoadPrefOptions options(selection);
        return KRPrefMgr::loadPreferences(path, pool, options);
    }

private:
    bool m_logWasInitialized = false;
    KRStringW m_savedLogPath;
    bool m_savedLogEnabled = false;
};

// ---- The file format ---------------------------------------------------------

TEST_F(KRPrefMgrTest, SavedBytesAreHeaderRecordsAndEndBloc) {
    KRParamPool pool;
    addParam(pool, new KRBoolParam("flag", true), kPref);
    // The constructor's second argument is the current value and the default stays 0, so this
    // parameter differs from its default and gets written.
    addParam(pool, new KRIntParam("count", -3), kPref);
    // At its default: never written.
    addParam(pool, new KRIntParam("unchanged", 0), kPref);
    ASSERT_EQ(save(wpath("p.pref"), pool, KRPrefMgr::kSelectPrefs), KRPrefMgr::kDone);

    KRTestBytes expected = fileStart();
    expected.raw(recordBloc("KRBoolParam", "flag", boolPayload(true)).bytes());
    expected.raw(recordBloc("KRIntParam", "count", intPayload(-3)).bytes());
    expected.raw(endBloc().bytes());
    EXPECT_EQ(readFileBytes(tempPath("p.pref")), expected.bytes());
    // The save goes through a .tmp file beside the target, and none may remain after a success.
    EXPECT_FALSE(std::filesystem::exists(tempPath("p.pref.tmp")));
}

TEST_F(KRPrefMgrTest, PoolAtDefaultsSavesTwentyOneBytes) {
    KRParamPool pool;
    addParam(pool, new KRFloatParam("f"), kPref);
    addParam(pool, new KRStringParam("s"), kAuto);
    ASSERT_EQ(save(wpath("p.pref"), pool, KRPrefMgr::kSelectAll), KRPrefMgr::kDone);
    KRTestBytes expected = fileStart();
    expected.raw(endBloc().bytes());
    EXPECT_EQ(readFileBytes(tempPath("p.pref")), expected.bytes());
    // 13 bytes of header and 8 of end bloc: a pool with nothing to write still gives a complete
    // file.
    EXPECT_EQ(expected.bytes().size(), 21u);
}

TEST_F(KRPrefMgrTest, MaskSelectsByAutoSaveFlagFirst) {
    KRParamPool pool;
    addParam(pool, new KRBoolParam("auto", true), kAuto);
    addParam(pool, new KRBoolParam("both", true), kBoth);
    addParam(pool, new KRBoolParam("pref", true), kPref);
    addParam(pool, new KRBoolParam("other", true), 0);

    struct Case {
        int selection;
        std::vector<std::string> written;
    };
    // "both" appears under the auto-save selection and is missing under kSelectPrefs, because the
    // auto-save bit is looked at first. The three kinds do not overlap, and kSelectAll writes all
    // four parameters in pool order.
    const Case cases[] = {
        {KRPrefMgr::kSelectAutoSavePrefs, {"auto", "both"}},
        {KRPrefMgr::kSelectPrefs, {"pref"}},
        {KRPrefMgr::kSelectOthers, {"other"}},
        {KRPrefMgr::kSelectAll, {"auto", "both", "pref", "other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        ASSERT_EQ(save(wpath("p.pref"), pool, c.selection), KRPrefMgr::kDone);
        // Loading into an empty pool creates one parameter per record.
        KRParamPool read;
        ASSERT_EQ(load(wpath("p.pref"), read, KRPrefMgr::kSelectAll), KRPrefMgr::kDone);
        EXPECT_EQ(idsOf(read), c.written);
    }
}

// ---- Round trip ----------------------------------------------------------------

TEST_F(KRPrefMgrTest, RoundTripRestoresEveryType) {
    KRParamPool saved;
    addParam(saved, new KRFloatParam("f", 2.5f), kPref);
    addParam(saved, new KRIntParam("i", -42), kPref);
    addParam(saved, new KRBoolParam("b", true), kPref);
    // Characters beyond ASCII show that wide strings survive the way through the file.
    addParam(saved, new KRStringParam("s"), kPref)->setValue(KRStringW(L"d\u00e9j\u00e0 \u4e2d"), nullptr);
    addParam(saved, new KRStringCParam("c"), kPref)->setValue("bytes");
    // The engine's own file name: any path is a plain call.
    const KRStringW path = wpath("loftan_prefs.prefs");
    ASSERT_EQ(save(path, saved, KRPrefMgr::kSelectPrefs), KRPrefMgr::kDone);

    KRParamPool read;
    // The receiving parameters start at their defaults, so each expected value below can only have
    // come from the file.
    KRFloatParam* f = addParam(read, new KRFloatParam("f"), kPref);
    KRIntParam* i = addParam(read, new KRIntParam("i"), kPref);
    KRBoolParam* b = addParam(read, new KRBoolParam("b"), kPref);
    KRStringParam* s = addParam(read, new KRStringParam("s"), kPref);
    KRStringCParam* c = addParam(read, new KRStringCParam("c"), kPref);
    ASSERT_EQ(load(path, read, KRPrefMgr::kSelectPrefs), KRPrefMgr::kDone);
    EXPECT_EQ(f->getValue(), 2.5f);
    EXPECT_EQ(i->getValue(), -42);
    EXPECT_TRUE(b->getValue());
    EXPECT_EQ(s->getValue(), KRStringW(L"d\u00e9j\u00e0 \u4e2d"));
    EXPECT_EQ(c->getValue(), KRStringC("bytes"));
    // Still five: records whose id is already in the pool fill the existing parameter instead of
    // adding one.
    EXPECT_EQ(read.getNumParams(), 5);
}

TEST_F(KRPrefMgrTest, MissingParametersAreCreatedWithPreferenceFlags) {
    KRParamPool saved;
    addParam(saved, new KRIntParam("auto", 7), kBoth);
    addParam(saved, new KRIntParam("pref", 8), kPref);
    ASSERT_EQ(save(wpath("p.pref"), saved, KRPrefMgr::kSelectAll), KRPrefMgr::kDone);

    // Whatever the mask, every record of a missing id is created.
    struct Case {
        int selection;
        int flags;
    };
    // The file does not store flags, so a created parameter gets them from the selection: both
    // bits when loading auto-save preferences, the preference bit alone otherwise. Under
    // kSelectAll, "auto" was saved with both bits and comes back with one.
    const Case cases[] = {
        {KRPrefMgr::kSelectAutoSavePrefs, kConstruction | kBoth},
        {KRPrefMgr::kSelectPrefs, kConstruction | kPref},
        {KRPrefMgr::kSelectAll, kConstruction | kPref},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        KRParamPool read;
        ASSERT_EQ(load(wpath("p.pref"), read, c.selection), KRPrefMgr::kDone);
        ASSERT_EQ(idsOf(read), (std::vector<std::string>{"auto", "pref"}));
        for (const char* id : {"auto", "pref"}) {
            EXPECT_EQ(read.findParam(id)->getFlags(), c.flags) << id;
        }
        EXPECT_EQ(read.findIntParam("auto")->getValue(), 7);
        EXPECT_EQ(read.findIntParam("pref")->getValue(), 8);
    }
}

TEST_F(KRPrefMgrTest, UnselectedExistingParameterIsSkippedAndLaterRecordsLoad) {
    KRParamPool saved;
    addParam(saved, new KRIntParam("auto", 5), kAuto);
    addParam(saved, new KRIntParam("pref", 6), kPref);
    ASSERT_EQ(save(wpath("p.pref"), saved, KRPrefMgr::kSelectAll), KRPrefMgr::kDone);

    KRParamPool read;
    // The file says 5 for this one, but its flags are not in the selection, so it keeps 1. The
    // reader must still step over its record to reach "pref".
    KRIntParam* autoPref = addParam(read, new KRIntParam("auto", 1), kAuto);
    KRIntParam* pref = addParam(read, new KRIntParam("pref"), kPref);
    ASSERT_EQ(load(wpath("p.pref"), read, KRPrefMgr::kSelectPrefs), KRPrefMgr::kDone);
    EXPECT_EQ(autoPref->getValue(), 1);
    EXPECT_EQ(pref->getValue(), 6);
}

// ---- Records the pool cannot take as they are ----------------------------------------

TEST_F(KRPrefMgrTest, OddRecordsDoNotDisturbTheFollowingOnes) {
    struct Case {
        const char* what;
        KRTestBytes odd;
        int result;
    };
    // A valid number followed by five bytes that a KRIntParam does not read, so the payload ends
    // before its bloc does.
    KRTestBytes longPayload = intPayload(9);
    longPayload.raw("extra");
    // The first three are records that can simply be left out, and the load still counts as done.
    // The last is damage and changes the result, yet reading goes on after it.
    const Case cases[] = {
        {"unknown class", recordBloc("KRNoSuchParam", "x", intPayload(1)), KRPrefMgr::kDone},
        {"class that is no parameter", recordBloc("KRTimer", "x", intPayload(1)), KRPrefMgr::kDone},
        {"record of another class than the parameter", recordBloc("KRStringCParam", "x", stringCPayload("abc")),
         KRPrefMgr::kDone},
        {"payload shorter than its bloc", recordBloc("KRIntParam", "x", longPayload), KRPrefMgr::kBadContent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRTestBytes file = fileStart();
        file.raw(c.odd.bytes());
        // Follows the odd record directly; it is found only if the reader goes by the bloc's
        // length and not by how much it managed to read.
        file.raw(recordBloc("KRIntParam", "after", intPayload(77)).bytes());
        file.raw(endBloc().bytes());
        const std::string path = writeTempFile("odd.pref", file.bytes());

        KRParamPool read;
        KRIntParam* x = addParam(read, new KRIntParam("x", 3), kPref);
        KRIntParam* after = addParam(read, new KRIntParam("after"), kPref);
        EXPECT_EQ(load(KRStringW(path.c_str()), read, KRPrefMgr::kSelectPrefs), c.result);
        // x keeps 3 in every case, also for the surplus payload, where the number 9 itself could
        // be read: a record is taken whole or not at all.
        EXPECT_EQ(x->getValue(), 3);
        EXPECT_EQ(after->getValue(), 77);
        // No parameter was created for the unknown class or for the class that is no parameter.
        EXPECT_EQ(read.getNumParams(), 2);
    }
}

TEST_F(KRPrefMgrTest, BadFilesAreRefusedAsBadContent) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each of these has one thing wrong and is otherwise well formed. tinyBloc claims a length of
    // 4, less than the 8 bytes of its own header; hugeHeaderLength announces 0x7FFFFFFF characters
    // and has 5, which the reader must refuse without relying on the announced size.
    KRTestBytes wrongHeader;
    wrongHeader.str("prefz").i32(1).raw(endBloc().bytes());
    KRTestBytes wrongBloc = fileStart();
    wrongBloc.bloc(3, KRTestBytes()).raw(endBloc().bytes());
    KRTestBytes tinyBloc = fileStart();
    tinyBloc.u32(0).u32(4).raw(endBloc().bytes());
    KRTestBytes hugeHeaderLength;
    hugeHeaderLength.i32(0x7FFFFFFF).raw("prefs");
    const Case cases[] = {
        {"empty file", ""},
        {"wrong header string", wrongHeader.bytes()},
        {"unknown bloc id", wrongBloc.bytes()},
        {"bloc shorter than its header", tinyBloc.bytes()},
        {"header length beyond the file", hugeHeaderLength.bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = writeTempFile("bad.pref", c.bytes);
        KRParamPool read;
        EXPECT_EQ(load(KRStringW(path.c_str()), read, KRPrefMgr::kSelectAll), KRPrefMgr::kBadContent);
        EXPECT_EQ(read.getNumParams(), 0);
    }
    EXPECT_NE(logText().find("load preferences error : bad content!"), std::string::npos);
}

TEST_F(KRPrefMgrTest, TruncatedFileKeepsTheRecordsBeforeTheCut) {
    const KRTestBytes records[] = {
        recordBloc("KRBoolParam", "a", boolPayload(true)),
        recordBloc("KRIntParam", "b", intPayload(1234)),
        recordBloc("KRStringCParam", "c", stringCPayload("third")),
    };
    KRTestBytes file = fileStart();
    // The offset just after each record. With a 13 byte header and records of 29, 31 and 40 bytes,
    // they are 42, 73 and 113.
    std::vector<size_t> ends;
    for (const KRTestBytes& record : records) {
        file.raw(record.bytes());
        ends.push_back(file.bytes().size());
    }
    const size_t firstBloc = fileStart().bytes().size();
    file.raw(endBloc().bytes());

    struct Case {
        const char* where;
        size_t cut;
        int recordsKept;
    };
    // The sum in the second record's case is its bloc header (8), the length of its class name
    // (4), the ten letters of KRIntParam and 2 more, which is halfway into the length of the id:
    // 42 + 24 = 66.
    const Case cases[] = {
        {"inside the header string", 3, 0},
        {"inside the version", 11, 0},
        {"before the first bloc", firstBloc, 0},
        {"inside the first bloc header", firstBloc + 5, 0},
        {"inside the first record", ends[0] - 1, 0},
        {"after the first record", ends[0], 1},
        {"inside the second record's id length", ends[0] + 8 + 4 + 10 + 2, 1},
        {"one byte short of the third record", ends[2] - 1, 2},
        {"before the end bloc", ends[2], 3},
        {"inside the end bloc", ends[2] + 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const std::string path = writeTempFile("cut.pref", file.bytes().substr(0, c.cut));
        KRParamPool read;
        KRBoolParam* a = addParam(read, new KRBoolParam("a"), kPref);
        KRIntParam* b = addParam(read, new KRIntParam("b"), kPref);
        KRStringCParam* s = addParam(read, new KRStringCParam("c"), kPref);
        // The result is bad content even when all three records were read, because without the end
        // bloc the file is not complete. The values read before the cut stay in the pool.
        EXPECT_EQ(load(KRStringW(path.c_str()), read, KRPrefMgr::kSelectPrefs), KRPrefMgr::kBadContent);
        EXPECT_EQ(a->getValue(), c.recordsKept >= 1);
        EXPECT_EQ(b->getValue(), c.recordsKept >= 2 ? 1234 : 0);
        EXPECT_EQ(s->getValue(), KRStringC(c.recordsKept >= 3 ? "third" : ""));
        // All three ids were in the pool beforehand, so a half-read record must not have added a
        // fourth.
        EXPECT_EQ(read.getNumParams(), 3);
    }
}

TEST_F(KRPrefMgrTest, VersionZeroReadsWideStringsAsWholeCharacters) {
    KRTestBytes text;
    // In version 0 a wide string is its number of characters, then four bytes for each: 2, then
    // U+4E2D and x. The version in the header decides how the payload is read.
    text.i32(2).u32(0x4E2D).u32('x');
    KRTestBytes file;
    file.str("prefs").i32(0);
    file.raw(recordBloc("KRStringParam", "w", text).bytes());
    file.raw(endBloc().bytes());
    const std::string path = writeTempFile("old.pref", file.bytes());
    KRParamPool read;
    KRStringParam* w = addParam(read, new KRStringParam("w"), kPref);
    ASSERT_EQ(load(KRStringW(path.c_str()), read, KRPrefMgr::kSelectPrefs), KRPrefMgr::kDone);
    EXPECT_EQ(w->getValue(), KRStringW(L"\u4e2dx"));
}

TEST_F(KRPrefMgrTest, EmptyPathAndMissingFile) {
    KRParamPool pool;
    // Loading from an empty path is nothing to do rather than an error, and a missing file has its
    // own result, which a first start can meet.
    EXPECT_EQ(load(KRStringW(), pool, KRPrefMgr::kSelectAll), KRPrefMgr::kDone);
    EXPECT_EQ(load(wpath("none.pref"), pool, KRPrefMgr::kSelectAll), KRPrefMgr::kFileMissing);
    // Checked before the saves below, which do write to the log: neither of the two loads may
    // leave a message.
    EXPECT_EQ(logText(), "");
    EXPECT_EQ(save(KRStringW(), pool, KRPrefMgr::kSelectAll), KRPrefMgr::kCannotOpen);
    EXPECT_EQ(save(wpath("no-folder/p.pref"), pool, KRPrefMgr::kSelectAll), KRPrefMgr::kCannotOpen);
    EXPECT_NE(logText().find("cannot open file for writing"), std::string::npos);
}

// ---- Saving that fails ---------------------------------------------------------------

// Limits the size of files the process may write, as a full disk would, and
// puts the limit and the signal it raises back afterwards.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The old limit is saved first, then the signal is ignored: by default SIGXFSZ ends the
        // process, while with the signal ignored the write past the limit just fails and the code
        // under test can report it.
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft
        // limit again without special rights.
        limited.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        // The limit goes back before the signal handler, so no write can meet the lowered limit
        // with the default action in force.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    // A copy would restore the limit and the handler a second time, possibly in the middle of
    // another test.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = SIG_DFL;
    bool m_active = false;
};

TEST_F(KRPrefMgrTest, FailedSaveLeavesTheOldFileIntact) {
    KRParamPool old;
    addParam(old, new KRIntParam("i", 1), kPref);
    const KRStringW path = wpath("p.pref");
    ASSERT_EQ(save(path, old, KRPrefMgr::kSelectPrefs), KRPrefMgr::kDone);
    const std::string before = readFileBytes(tempPath("p.pref"));

    // A text that fits the stream's buffer fails when the file is flushed; a
    // longer one fails while it is written.
    for (size_t length : {300u, 20000u}) {
        SCOPED_TRACE(length);
        KRParamPool bigger;
        addParam(bigger, new KRStringCParam("text"), kPref)->setValue(KRStringC(length, 'x'));
        // Kept outside the inner scope, so that the checks, and whatever the test framework
        // writes, run with the limit lifted.
        int result = KRPrefMgr::kDone;
        {
            // The old file has 13 + 31 + 8 = 52 bytes, so the limit is 68: room for a file of that
            // size, but not for a text of 300 characters.
            FileSizeLimit limit(before.size() + 16);
            ASSERT_TRUE(limit.active());
            result = save(path, bigger, KRPrefMgr::kSelectPrefs);
        }
        EXPECT_EQ(result, KRPrefMgr::kWriteFailed);
        // The old bytes are still there because the failure hit the .tmp file and the target was
        // never opened for writing; the unfinished .tmp file is removed as well.
        EXPECT_EQ(readFileBytes(tempPath("p.pref")), before);
        EXPECT_FALSE(std::filesystem::exists(tempPath("p.pref.tmp")));
    }
    EXPECT_NE(logText().find("ERROR in save preferences: cannot write file"), std::string::npos);
}

TEST_F(KRPrefMgrTest, SaveOverAFolderFailsAndKeepsIt) {
    std::filesystem::create_directory(tempPath("taken"));
    KRParamPool pool;
    addParam(pool, new KRIntParam("i", 1), kPref);
    // The result is kWriteFailed, not kCannotOpen: the path is usable but a file cannot take the
    // folder's place. The folder stays and no .tmp file is left next to it.
    EXPECT_EQ(save(wpath("taken"), pool, KRPrefMgr::kSelectPrefs), KRPrefMgr::kWriteFailed);
    EXPECT_TRUE(std::filesystem::is_directory(tempPath("taken")));
    EXPECT_FALSE(std::filesystem::exists(tempPath("taken.tmp")));
}

// ---- The manager ---------------------------------------------------------------------

// Adds the application (its local data folder is the temporary folder), the
// parameter manager and the preference manager, all released afterwards.
class KRPrefMgrSingletonTest : public KRPrefMgrTest {
protected:
    void SetUp() override {
        KRPrefMgrTest::SetUp();
        // Set before the managers exist, because the default file paths are built from this folder
        // and then kept.
        m_app.setLocalAppDatasFolder(KRStringW(tempDir().c_str()));
        KRParamMgr::initSingleton();
        KRPrefMgr::initPrefMgr();
    }
    void TearDown() override {
        // Released in the reverse order of SetUp, the preference manager before the parameter
        // manager whose pool it works on.
        KRPrefMgr::releasePrefMgr();
        KRParamMgr::releaseSingleton();
        KRPrefMgrTest::TearDown();
    }

    static KRPrefMgr& mgr() { return *KRPrefMgr::s_prefMgr; }
    static KRParamPool& mainPool() { return KRParamMgr::s_mgr->getMainPool(); }

    KRApplication m_app;
};

TEST_F(KRPrefMgrSingletonTest, SingletonLifeAndAutoSaveHandler) {
    KRPrefMgr* first = KRPrefMgr::s_prefMgr;
    ASSERT_NE(first, nullptr);
    // A second init keeps the manager that is there, along with its paths and pending mark.
    KRPrefMgr::initPrefMgr();
    EXPECT_EQ(KRPrefMgr::s_prefMgr, first);
    EXPECT_FALSE(mgr().isAutoSavePending());

    KRIntParam* autoPref = addParam(mainPool(), new KRIntParam("a"), kAuto);
    KRIntParam* pref = addParam(mainPool(), new KRIntParam("p"), kPref);
    pref->setValue(3, nullptr);
    // A change to a plain preference requests nothing; only a parameter with the auto-save bit
    // sets the pending mark.
    EXPECT_FALSE(mgr().isAutoSavePending());
    autoPref->setValue(3, nullptr);
    EXPECT_TRUE(mgr().isAutoSavePending());

    KRPrefMgr::releasePrefMgr();
    EXPECT_EQ(KRPrefMgr::s_prefMgr, nullptr);
    // The handler has to go with the manager, or the change just below would call into a deleted
    // object.
    EXPECT_EQ(KRParam::s_autoSaveRequestHandler, nullptr);
    // No manager: a change asks nobody.
    autoPref->setValue(4, nullptr);
    KRPrefMgr::releasePrefMgr();
}

TEST_F(KRPrefMgrSingletonTest, DefaultPathsComeFromTheLocalDataFolder) {
    EXPECT_EQ(mgr().getMainPrefFile(), wpath("preferences.pref"));
    EXPECT_EQ(mgr().getMainAutoSavePrefFile(), wpath("auto-save-prefs.pref"));
    // Read once: a later change of the folder does not move the files.
    m_app.setLocalAppDatasFolder(KRStringW(L"/elsewhere"));
    EXPECT_EQ(mgr().getMainPrefFile(), wpath("preferences.pref"));
    // An explicit path replaces the default until an empty one is set. That drops the stored path,
    // so the next read builds the default again, now from the folder in force by then.
    mgr().setMainPrefFile(KRStringW(L"/x/mine.pref"));
    EXPECT_EQ(mgr().getMainPrefFile(), KRStringW(L"/x/mine.pref"));
    mgr().setMainPrefFile(KRStringW());
    EXPECT_EQ(mgr().getMainPrefFile(), KRStringW(L"/elsewhere/preferences.pref"));
    // Without a folder there is no default file (never one at the root).
    m_app.setLocalAppDatasFolder(KRStringW());
    mgr().setMainAutoSavePrefFile(KRStringW());
    EXPECT_EQ(mgr().getMainAutoSavePrefFile(), KRStringW());
}

TEST_F(KRPrefMgrSingletonTest, EachFileHoldsItsOwnKind) {
    addParam(mainPool(), new KRIntParam("pref", 1), kPref);
    addParam(mainPool(), new KRIntParam("auto", 2), kAuto);
    addParam(mainPool(), new KRIntParam("both", 3), kBoth);
    addParam(mainPool(), new KRIntParam("other", 4), 0);
    // Each call writes its own selection of the same pool. The parameter with both bits goes only
    // to the auto-save file, and the one without any goes to neither.
    mgr().savePreferences();
    mgr().saveAutoSavePreferencesNow(false);

    KRParamPool mainFile;
    ASSERT_EQ(load(mgr().getMainPrefFile(), mainFile, KRPrefMgr::kSelectAll), KRPrefMgr::kDone);
    EXPECT_EQ(idsOf(mainFile), (std::vector<std::string>{"pref"}));
    KRParamPool autoFile;
    ASSERT_EQ(load(mgr().getMainAutoSavePrefFile(), autoFile, KRPrefMgr::kSelectAll), KRPrefMgr::kDone);
    EXPECT_EQ(idsOf(autoFile), (std::vector<std::string>{"auto", "both"}));
}

TEST_F(KRPrefMgrSingletonTest, PendingMarkDecidesTheAutoSave) {
    KRIntParam* autoPref = addParam(mainPool(), new KRIntParam("auto"), kAuto);
    const std::string autoFile = tempPath("auto-save-prefs.pref");

    // With true, the call saves only if a change is pending. Nothing has changed yet, so not even
    // an empty file may appear; passing false writes in any case.
    mgr().saveAutoSavePreferencesNow(true);
    EXPECT_FALSE(std::filesystem::exists(autoFile));

    autoPref->setValue(9, nullptr);
    ASSERT_TRUE(mgr().isAutoSavePending());
    mgr().saveAutoSavePreferencesNow(true);
    // The save clears the mark, so another call with true would do nothing until the next change.
    EXPECT_FALSE(mgr().isAutoSavePending());
    ASSERT_TRUE(std::filesystem::exists(autoFile));

    // Loading the file back is a change, but leaves nothing to save.
    autoPref->setValue(0, nullptr);
    mgr().loadAutoSavePreferences();
    EXPECT_EQ(autoPref->getValue(), 9);
    EXPECT_FALSE(mgr().isAutoSavePending());
    autoPref->setValue(1, nullptr);
    // The same file by an explicit path; the second argument says that it holds auto-save
    // preferences, which is why this load clears the mark as well.
    mgr().loadPreferences(KRStringW(autoFile.c_str()), true);
    EXPECT_EQ(autoPref->getValue(), 9);
    EXPECT_FALSE(mgr().isAutoSavePending());
    EXPECT_NE(logText().find("load auto-save preferences..."), std::string::npos);
}

TEST_F(KRPrefMgrSingletonTest, MainFileRoundTripThroughTheManager) {
    KRFloatParam* f = addParam(mainPool(), new KRFloatParam("f"), kPref);
    f->setValue(0.75f, nullptr);
    mgr().savePreferences();
    // Put to zero before each load, so that 0.75 can only come back from the file.
    f->setValue(0.0f, nullptr);
    mgr().loadPreferences();
    EXPECT_EQ(f->getValue(), 0.75f);
    f->setValue(0.0f, nullptr);
    mgr().loadPreferences(mgr().getMainPrefFile(), false);
    EXPECT_EQ(f->getValue(), 0.75f);
}

TEST_F(KRPrefMgrSingletonTest, ResetPutsPreferencesBackToTheirDefaults) {
    // The value given here is not the default, which is 0; that is the value a reset goes back to.
    KRIntParam* pref = addParam(mainPool(), new KRIntParam("pref", 1), kPref);
    KRIntParam* both = addParam(mainPool(), new KRIntParam("both", 2), kBoth);
    KRIntParam* autoOnly = addParam(mainPool(), new KRIntParam("auto", 3), kAuto);
    KRIntParam* other = addParam(mainPool(), new KRIntParam("other", 4), 0);
    mgr().resetAllPreferences();
    EXPECT_EQ(pref->getValue(), 0);
    // The reset goes by the preference bit, so a parameter with both bits is reset although its
    // file is the auto-save one. One with the auto-save bit alone is left as it is.
    EXPECT_EQ(both->getValue(), 0);
    EXPECT_EQ(autoOnly->getValue(), 3);
    EXPECT_EQ(other->getValue(), 4);
}

TEST_F(KRPrefMgrSingletonTest, PathPreferencesAreRememberedAcrossRuns) {
    KRStringW path(L"untouched");
    // Without a stored path the call returns false and leaves the argument untouched, so a caller
    // can put its fallback there beforehand.
    EXPECT_FALSE(mgr().getPathPref("open", path));
    EXPECT_EQ(path, KRStringW(L"untouched"));

    ASSERT_TRUE(mgr().storePathPref("open", KRStringW(L"/data/m\u00e9shes")));
    EXPECT_TRUE(mgr().isAutoSavePending());
    ASSERT_TRUE(mgr().getPathPref("open", path));
    EXPECT_EQ(path, KRStringW(L"/data/m\u00e9shes"));
    // The path is kept as a string parameter named by a fixed prefix and the key. Its default is
    // the empty string, so a stored path differs from the default and gets written, and its two
    // bits send it to the auto-save file.
    KRStringParam* stored = mainPool().findStringParam("PathPref-open");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getFlags(), kConstruction | kBoth);
    EXPECT_EQ(stored->getDefaultValue(), KRStringW());
    mgr().saveAutoSavePreferencesNow(true);

    // The next run: a fresh pool loads the auto-save file.
    mainPool().removeAllParams();
    mgr().loadAutoSavePreferences();
    stored = mainPool().findStringParam("PathPref-open");
    ASSERT_NE(stored, nullptr);
    // The parameter did not exist in the emptied pool. It was created by the load, and the
    // auto-save selection gave it the same two bits it had before.
    EXPECT_EQ(stored->getFlags(), kConstruction | kBoth);
    EXPECT_EQ(stored->getValue(), KRStringW(L"/data/m\u00e9shes"));
}

// Two copies of the program share the files. "Another copy" here writes the
// file as it wants it, between this copy's load and its save; this copy's
// save keeps what the other wrote, except what this copy changed itself.
TEST_F(KRPrefMgrSingletonTest, ASaveKeepsWhatAnotherCopyWroteSinceTheLoad) {
    struct Case {
        const char* name;
        int selection;
        int flags;
        bool autoSave;
    };
    const Case cases[] = {
        {"auto-save file", KRPrefMgr::kSelectAutoSavePrefs, kBoth, true},
        {"preferences file", KRPrefMgr::kSelectPrefs, kPref, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mainPool().removeAllParams();
        KRBoolParam* agreed = addParam(mainPool(), new KRBoolParam("agreed"), c.flags);
        KRIntParam* mine = addParam(mainPool(), new KRIntParam("mine-pos", 3), c.flags);
        KRIntParam* theirs = addParam(mainPool(), new KRIntParam("their-pos", 4), c.flags);
        const KRStringW path = c.autoSave ? mgr().getMainAutoSavePrefFile() : mgr().getMainPrefFile();
        // The casts to void give both branches of the conditional one type, whatever the main-file
        // functions return.
        auto loadMain = [&] { c.autoSave ? mgr().loadAutoSavePreferences() : void(mgr().loadPreferences()); };
        auto saveMain = [&] { c.autoSave ? mgr().saveAutoSavePreferencesNow(false) : void(mgr().savePreferences()); };
        // Saving and then loading puts this copy in step with the file. From here on a parameter
        // counts as changed by this copy only if it moves away from 3 or 4.
        saveMain();
        loadMain();

        // The other copy agrees, moves its window and keeps a preference this
        // one does not know.
        {
            KRParamPool other;
            addParam(other, new KRBoolParam("agreed", true), c.flags);
            addParam(other, new KRIntParam("mine-pos", 3), c.flags);
            addParam(other, new KRIntParam("their-pos", 40), c.flags);
            addParam(other, new KRStringCParam("unknown-here", "kept"), c.flags);
            ASSERT_EQ(save(path, other, c.selection), KRPrefMgr::kDone);
        }
        // This one moves its own window only.
        mine->setValue(30, nullptr);
        saveMain();
        // An empty pool gets one parameter per record, so it shows exactly what is on disk.
        KRParamPool onDisk;
        ASSERT_EQ(load(path, onDisk, KRPrefMgr::kSelectAll), KRPrefMgr::kDone);
        ASSERT_NE(onDisk.findBoolParam("agreed"), nullptr);
        EXPECT_TRUE(onDisk.findBoolParam("agreed")->getValue());
        // 30 is this copy's change and wins over the 3 the other wrote. their-pos is still 4 here,
        // but this copy never touched it, so the other's 40 stays.
        EXPECT_EQ(onDisk.findIntParam("mine-pos")->getValue(), 30);
        EXPECT_EQ(onDisk.findIntParam("their-pos")->getValue(), 40);
        ASSERT_NE(onDisk.findStringCParam("unknown-here"), nullptr);
        EXPECT_EQ(onDisk.findStringCParam("unknown-here")->getValue(), "kept");
        EXPECT_FALSE(agreed->getValue()) << "the other copy's values are not loaded into this one";
        EXPECT_EQ(theirs->getValue(), 4);

        // A value put back to its default is this copy's change too: its
        // record goes; the ones this copy left alone stay.
        mine->setValue(0, nullptr);
        saveMain();
        KRParamPool after;
        ASSERT_EQ(load(path, after, KRPrefMgr::kSelectAll), KRPrefMgr::kDone);
        // "mine-pos" went back to 0, its default, and values at their default are not written.
        // "unknown-here" has survived a second save, though this pool never had such a parameter.
        EXPECT_EQ(idsOf(after), (std::vector<std::string>{"agreed", "their-pos", "unknown-here"}));
        // A file with .lock added to the name remains beside the preferences after the save.
        EXPECT_TRUE(std::filesystem::exists(path.toUtf8() + ".lock"));
    }
}

// A file this copy cannot merge with is replaced whole, as before: one that
// is damaged, and one of the version that stored wide strings otherwise.
TEST_F(KRPrefMgrSingletonTest, ADamagedFileIsReplacedByThePool) {
    KRIntParam* pref = addParam(mainPool(), new KRIntParam("pos", 1), kBoth);
    mgr().loadAutoSavePreferences();
    // The first file has a wrong header. The second is well formed but of version 0, so it cannot
    // be merged either. The loop variable is a copy because raw appends the end bloc to it.
    for (KRTestBytes bytes : {KRTestBytes().str("garbage"), KRTestBytes().str("prefs").i32(0)}) {
        writeTempFile("auto-save-prefs.pref", bytes.raw(endBloc().bytes()).bytes());
        // Goes from 1 to 2, then to 3, so each round has a change of its own to save.
        pref->setValue(pref->getValue() + 1, nullptr);
        mgr().saveAutoSavePreferencesNow(false);
        KRParamPool onDisk;
        ASSERT_EQ(load(wpath("auto-save-prefs.pref"), onDisk, KRPrefMgr::kSelectAll), KRPrefMgr::kDone);
        EXPECT_EQ(idsOf(onDisk), (std::vector<std::string>{"pos"}));
    }
}

// A damaged main file is copied byte for byte to "<file>.damaged" before
// the next save replaces it; the log and the user's notice name both paths,
// what could be read is used and comes back in the saved file.
TEST_F(KRPrefMgrSingletonTest, ADamagedMainFileIsKeptBesideItAndWhatCouldBeReadStays) {
    // A header and one whole record, then the first 9 bytes of the next: its bloc header and a
    // single byte of content.
    KRTestBytes readable = fileStart();
    readable.raw(recordBloc("KRIntParam", "first", intPayload(77)).bytes());
    const std::string cutInSecond =
        readable.bytes() + recordBloc("KRIntParam", "second", intPayload(5)).bytes().substr(0, 9);
    struct Case {
        const char* what;
        bool autoSave;
        std::string bytes;
        int firstAfterLoad;
    };
    // Four bytes hold only the length of the header string, so nothing is read and "first" stays
    // at 1. The cut files still yield the complete first record, 77.
    const Case cases[] = {
        {"four bytes of the main file", false, fileStart().bytes().substr(0, 4), 1},
        {"main file cut in its second record", false, cutInSecond, 77},
        {"auto-save file cut in its second record", true, cutInSecond, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRParamMgr::s_mgr->getMainPool().removeAllParams();
        const int flags = c.autoSave ? kBoth : kPref;
        KRIntParam* first = addParam(mainPool(), new KRIntParam("first", 1), flags);
        addParam(mainPool(), new KRIntParam("second", 2), flags);
        const char* name = c.autoSave ? "auto-save-prefs.pref" : "preferences.pref";
        const std::string path = writeTempFile(name, c.bytes);
        const std::string kept = path + ".damaged";
        // Two cases use the same file name, so the copy from the earlier one has to go or it could
        // pass for this one's.
        std::filesystem::remove(kept);

        c.autoSave ? mgr().loadAutoSavePreferences() : void(mgr().loadPreferences());
        EXPECT_EQ(first->getValue(), c.firstAfterLoad);
        EXPECT_EQ(readFileBytes(kept), c.bytes);
        // Taking the notices also clears them: the second call below gets an empty string, so the
        // user is told once.
        const std::string notice = mgr().takeDamageNotices().toUtf8();
        EXPECT_NE(notice.find(path), std::string::npos) << notice;
        EXPECT_NE(notice.find(kept), std::string::npos) << notice;
        EXPECT_EQ(mgr().takeDamageNotices(), KRStringW());
        EXPECT_NE(logText().find("kept as '" + kept + "'"), std::string::npos);
        EXPECT_NE(logText().find("bad content! ('" + path + "')"), std::string::npos);

        // The quit's save: what was read survives, the copy stays as it was.
        c.autoSave ? mgr().saveAutoSavePreferencesNow(false) : void(mgr().savePreferences());
        KRParamPool onDisk;
        // Starts at 1, so a record missing from the saved file would leave 1 here instead of 77.
        KRIntParam* saved = addParam(onDisk, new KRIntParam("first", 1), flags);
        EXPECT_EQ(load(KRStringW(path.c_str()), onDisk, KRPrefMgr::kSelectAll), KRPrefMgr::kDone);
        EXPECT_EQ(saved->getValue(), c.firstAfterLoad);
        // Saving over the damaged file and loading the result leave the kept copy alone.
        EXPECT_EQ(readFileBytes(kept), c.bytes);
    }
    // A sound file leaves no copy and no notice.
    std::filesystem::remove(tempPath("preferences.pref.damaged"));
    // By now the main file has been replaced by a sound save, so this load finds nothing to keep.
    EXPECT_EQ(mgr().loadPreferences(), KRPrefMgr::kDone);
    EXPECT_FALSE(std::filesystem::exists(tempPath("preferences.pref.damaged")));
    EXPECT_EQ(mgr().takeDamageNotices(), KRStringW());
}

TEST_F(KRPrefMgrSingletonTest, ResetLeavesTheKeptPreferencesAlone) {
    KRBoolParam* agreed = addParam(mainPool(), new KRBoolParam("agreed", false), kBoth);
    KRIntParam* pref = addParam(mainPool(), new KRIntParam("pref", 1), kBoth);
    agreed->setValue(true, nullptr);
    // Naming an id twice is allowed. The reset skips this parameter and still puts the other one
    // back to 0.
    mgr().keepOnReset(KRStringC("agreed"));
    mgr().keepOnReset(KRStringC("agreed"));
    mgr().resetAllPreferences();
    EXPECT_TRUE(agreed->getValue());
    EXPECT_EQ(pref->getValue(), 0);
}

TEST_F(KRPrefMgrSingletonTest, FolderPreferenceFromAFilePath) {
    struct Case {
        const wchar_t* file;
        const wchar_t* folder;
    };
    // Both kinds of slash end the folder part, whatever the platform. A name without any slash has
    // no folder to cut off and is stored whole.
    const Case cases[] = {
        {L"/a/b/c.obj", L"/a/b"},
        {L"c:\\m\\c.obj", L"c:\\m"},
        {L"c.obj", L"c.obj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KRStringW(c.file).toUtf8());
        ASSERT_TRUE(mgr().storeFolderPrefFromFile("dir", KRStringW(c.file)));
        KRStringW folder;
        ASSERT_TRUE(mgr().getPathPref("dir", folder));
        EXPECT_EQ(folder, KRStringW(c.folder));
    }
}

TEST_F(KRPrefMgrSingletonTest, PathPreferenceOfAnotherTypeIsNotReported) {
    // Takes the name that the key "odd" leads to, with a type that cannot hold a path. Storing
    // then returns false, and so does reading.
    addParam(mainPool(), new KRBoolParam("PathPref-odd"), kBoth);
    KRStringW path;
    EXPECT_FALSE(mgr().storePathPref("odd", KRStringW(L"/p")));
    EXPECT_FALSE(mgr().getPathPref("odd", path));
}

TEST_F(KRPrefMgrSingletonTest, NoParameterManagerMeansNothingToDo) {
    addParam(mainPool(), new KRIntParam("pref", 1), kPref);
    // The preference manager stays alive without a pool to work on. Each call below has to notice
    // this itself: saving creates no file, and the path functions return false. TearDown releases
    // the parameter manager once more, which is allowed.
    KRParamMgr::releaseSingleton();
    mgr().savePreferences();
    EXPECT_FALSE(std::filesystem::exists(tempPath("preferences.pref")));
    EXPECT_FALSE(mgr().storePathPref("k", KRStringW(L"/p")));
    KRStringW path;
    EXPECT_FALSE(mgr().getPathPref("k", path));
    mgr().loadPreferences();
    mgr().resetAllPreferences();
}

TEST_F(KRPrefMgrSingletonTest, EngineHasNoAutoSaveTimer) {
    KRIntParam* autoPref = addParam(mainPool(), new KRIntParam("auto"), kAuto);
    autoPref->setValue(1, nullptr);
    EXPECT_TRUE(mgr().isAutoSavePending());
    // The pending mark is set, but no timer is created unless enableAutoSaveTimer was called; the
    // save is then left to whoever calls saveAutoSavePreferencesNow.
    EXPECT_EQ(KRPrefMgr::s_autoSaveTimer, nullptr);
}

TEST_F(KRPrefMgrSingletonTest, AutoSaveTimerSavesPendingChangesOnItsTick) {
    mgr().enableAutoSaveTimer(true);
    KRIntParam* autoPref = addParam(mainPool(), new KRIntParam("auto"), kAuto);
    autoPref->setValue(5, nullptr);
    // The first change creates the timer. It is one-shot, so it covers one batch of changes rather
    // than ticking on.
    KRAutoSavePrefTimer* timer = KRPrefMgr::s_autoSaveTimer;
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isOneShot());
    EXPECT_EQ(timer->getInterval(), 500);
    // Further changes reuse the same timer.
    autoPref->setValue(6, nullptr);
    EXPECT_EQ(KRPrefMgr::s_autoSaveTimer, timer);

    // The tick is sent by hand, so the test does not wait for the interval or need a running event
    // loop.
    KRNotifyTimerEvent tick;
    timer->signalNotify(tick);
    EXPECT_FALSE(mgr().isAutoSavePending());
    KRParamPool read;
    ASSERT_EQ(load(wpath("auto-save-prefs.pref"), read, KRPrefMgr::kSelectAll), KRPrefMgr::kDone);
    ASSERT_NE(read.findIntParam("auto"), nullptr);
    // Both changes were covered by one save, which wrote the value current at the tick, 6 and not
    // 5.
    EXPECT_EQ(read.findIntParam("auto")->getValue(), 6);

    // Also drops the timer and clears the static pointer, so no later tick can reach the manager.
    mgr().releaseObjects();
    EXPECT_EQ(KRPrefMgr::s_autoSaveTimer, nullptr);
}

}  // namespace
