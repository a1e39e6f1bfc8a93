// The application peer over Qt: the platform application it makes (in
// processes of their own, since a process holds one), its loop, names,
// single-instance test and diagnostics.

#include "KRDesktopAppTestEnv.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRApplication_NO.h"
#include "framework/app/KRResourceServer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTimer>

#include <unistd.h>
#include <cstdlib>
#include <string>

namespace {

// What a fresh process makes of an application in that mode; its exit
// status says what was wrong (0 when all is as expected).
int startFreshApplication(bool background) {
    // Qt allows one application object per process, so an existing one would make the checks below
    // meaningless.
    if (QCoreApplication::instance() != nullptr) {
        return 10;
    }
    int status = 0;
    {
        KRApplication app;
        // Set before the peer exists, since the kind of Qt application depends on it.
        app.setBackgroundMode(background);
        auto* peer = new KRApplication_NO();
        // The application takes the peer over, so there is no delete here.
        app.takeNativeObject(peer);
        peer->afterNew();
        QCoreApplication* made = QCoreApplication::instance();
        const bool gui = qobject_cast<QApplication*>(made) != nullptr;
        // The two flags must differ: a background process has no QApplication, an ordinary one
        // has. Equal values mean the wrong kind was made. With no instance at all the cast gives
        // null, and the first test catches it.
        if (made == nullptr || gui == background) {
            status = 11;
        }
        // Qt's own plug-in folder, and nothing else (not the program's).
        else if (QCoreApplication::libraryPaths() != QStringList{QLibraryInfo::location(QLibraryInfo::PluginsPath)}) {
            status = 12;
        } else if (!background) {
            // Tablet proximity stops at the application.
            QEvent proximity(QEvent::TabletEnterProximity);
            // A new QEvent starts out accepted. It is ignored first, so that finding it accepted
            // afterwards proves that the application handled it.
            proximity.ignore();
            if (!QCoreApplication::sendEvent(made, &proximity) || !proximity.isAccepted()) {
                status = 13;
            }
        }
    }
    return status;
}

TEST(KRApplicationPeerProcess, AGuiApplicationFindsItsPlatformInQtsOwnPluginFolder) {
    // In this style the child starts the test program anew and runs only this test. A plain fork
    // would inherit any Qt application an earlier test had left, and the function would return 10.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(startFreshApplication(false)), ::testing::ExitedWithCode(0), "");
}

TEST(KRApplicationPeerProcess, BackgroundModeMakesACoreApplicationOnly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(startFreshApplication(true)), ::testing::ExitedWithCode(0), "");
}

// The answer of a process that declares the same single-instance id as its
// parent, which holds it: 0 when it sees itself as a second instance.
int declareAsSecondInstance(const KRStringW& id) {
    KRApplication app;
    app.setSingleInstanceAppId(id);
    app.takeNativeObject(new KRApplication_NO());
    app.declareAppInstance();
    // Uses 20 rather than 1, so a failure here is not mistaken for one of the codes 10 to 13
    // above.
    return app.appIsAlreadyInstanciated() ? 0 : 20;
}

TEST(KRApplicationPeerProcess, ASecondProcessOfTheSameIdIsAlreadyInstanciated) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The parent's id, handed to the child through the environment.
    setenv("LOFTAN_TEST_INSTANCE_ID", ("loftan-test-" + std::to_string(getpid())).c_str(), 0);
    // The setenv above does not overwrite. The child runs this body again from the top with the
    // inherited environment, so it keeps the parent's id, for example loftan-test-4711, instead of
    // making one from its own process id.
    const KRStringW id(getenv("LOFTAN_TEST_INSTANCE_ID"));
    KRApplication app;
    app.setSingleInstanceAppId(id);
    app.takeNativeObject(new KRApplication_NO());
    EXPECT_FALSE(app.appIsAlreadyInstanciated());
    // Must come before the child starts, and the application must live until the child has ended:
    // the child can only find an id that is held at that time.
    app.declareAppInstance();
    EXPECT_EXIT(std::exit(declareAsSecondInstance(id)), ::testing::ExitedWithCode(0), "");
}

using KRApplicationPeer = KRDesktopAppTest;

TEST_F(KRApplicationPeer, TheLoopNamesTheApplicationFromItsResource) {
    EXPECT_STREQ(KRApplication_NO::getClassTypeStatic()->getName(), "KRApplication_NO_Qt");
    KRApplication app;
    app.init_Fmk();
    // Runs the loop once and returns the application name as seen from inside it. The name is read
    // in a timer because the loop sets it.
    const auto nameInLoop = [&app] {
        QString name;
        QTimer::singleShot(0, [&] {
            name = QCoreApplication::applicationName();
            app.exit(0, false);
        });
        // If the first timer never fires, this ends the loop with -99 and the comparison with 0
        // below fails.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(-99); });
        KRApplication_NO* peer = app.getNativeObject2();
        // Enters the loop through the peer. The exit in the first run leaves a quit request on the
        // application, which would keep the application's own doEventLoop from starting a second
        // time.
        EXPECT_EQ(peer->doEventLoop(), 0);
        return name;
    };
    // No name resource exists yet, so the fallback is used. The second call, after the resource is
    // added, shows that the name is looked up again at each start of the loop.
    EXPECT_EQ(nameInLoop(), QStringLiteral("NoName"));
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Norvale"));
    KRResourceServer::addOrReplaceTextRsc(KRStringC("app-name"), KRStringW(L"Loftan View é"));
    EXPECT_EQ(nameInLoop(), QString::fromUtf8("Loftan View é"));

    KRApplication_NO* peer = app.getNativeObject2();
    EXPECT_EQ(KRApplication::getApplicationPid(), static_cast<int>(getpid()));
    EXPECT_EQ(peer->getApplicationPid(), static_cast<int>(getpid()));
    EXPECT_FALSE(KRApplication::getApplicationFilePath().empty());
    // The expected folder is derived from the file path, so the test holds wherever the program is
    // placed.
    EXPECT_EQ(KRApplication::getApplicationDirPath().toUtf8(),
              QFileInfo(QString::fromStdString(KRApplication::getApplicationFilePath().toUtf8())).path().toStdString());
    EXPECT_EQ(KRApplication::getKeyboardModifiers(), 0);
    EXPECT_EQ(KRApplication::getMouseButtonStates(), 0);
    peer->processEvents();
    app.release_Fmk();
}

TEST_F(KRApplicationPeer, DiagnosticsNeverGoThroughAShell) {
    const std::string marker = tempPath("made-by-a-shell");
    // Each argument holds something a shell would act on: a separator, a command substitution and
    // a redirection. Passed directly, they are plain text.
    const KRArray<KRStringC> args{KRStringC("a b;"), KRStringC("$(touch " + marker + ")"), KRStringC("> x")};
    const KRStringC output = KRApplication_NO::logShellCommand(KRStringC("/bin/echo"), args);
    // The echo program joins its arguments with one space and adds a line end, so this exact text
    // shows three arguments that arrived whole.
    EXPECT_EQ(output, "a b; $(touch " + marker + ") > x\n");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(marker)));
    // A program that cannot be started gives empty output.
    EXPECT_EQ(KRApplication_NO::logShellCommand(KRStringC("/nonexistent/program"), {}), "");

    const KRStringC libraries = KRApplication_NO::logAllLoadedLibraries();
    EXPECT_NE(libraries.find("libQt5Core"), std::string::npos);
    // The first and the last match are at the same place, so the library is listed once.
    EXPECT_EQ(libraries.find("libQt5Core"), libraries.rfind("libQt5Core"));
    const KRStringC paths = KRApplication_NO::logCurrentQtLibraryPaths(KRStringC("paths:"));
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(paths.rfind("paths:", 0), 0u);
    bool logged = false;
    // The log holds lines from the other calls too, so one matching line is enough.
    for (const std::string& line : userLogLines()) {
        logged = logged || line.find("/bin/echo: a b;") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

}  // namespace
