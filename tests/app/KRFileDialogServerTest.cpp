// The file dialogs: answered through the replaceable function (cancel,
// choose), the folder remembered under a key, the extension added to a bare
// name, and the platform's dialogs themselves on the display-less platform,
// answered by a timer.

#include "app/KRFileDialogServer.h"

#include "KRUITestEnv.h"
#include "LoftanTestEnv.h"
#include "framework/app/KRPrefMgr.h"
#include "framework/params/KRParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTimer>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Request = KRFileDialogServer::Request;

// The text is passed as a C string, so it would end at an embedded zero byte.
KRStringW w(const std::string& utf8) { return KRStringW(utf8.c_str()); }

// Answers every dialog with the next of the answers (empty: cancelled) and
// keeps what each one asked.
class AnsweredDialogs {
public:
    // The installed function captures this object, so the object has to stay in place for as long
    // as dialogs may be asked for. The function it replaces is kept for the destructor.
    explicit AnsweredDialogs(std::vector<std::string> answers) : m_answers(std::move(answers)) {
        m_previous = KRFileDialogServer::setShower([this](const Request& request) {
            asked.push_back(request);
            // Once the answers are used up, each further dialog counts as cancelled instead of
            // failing here; the tests notice extra dialogs by the size of asked.
            const std::string answer = m_next < m_answers.size() ? m_answers[m_next++] : std::string();
            return w(answer);
        });
    }
    // Puts back the function found at construction, so objects that overlap must be destroyed in
    // reverse order, as scopes do.
    ~AnsweredDialogs() { KRFileDialogServer::setShower(m_previous); }
    // A copy would restore the previous function a second time, while the installed one still
    // pointed at the first object.
    AnsweredDialogs(const AnsweredDialogs&) = delete;
    AnsweredDialogs& operator=(const AnsweredDialogs&) = delete;

    // Requests in the order they came: asked[i] is the one that got answer i.
    std::vector<Request> asked;

private:
    std::vector<std::string> m_answers;
    size_t m_next = 0;
    KRFileDialogServer::Shower m_previous;
};

using KRFileDialogs = LoftanTempEnvTest;

TEST_F(KRFileDialogs, EachDialogAnswersTheChoiceOrNothingWhenCancelled) {
    // Each of the three kinds is asked twice, first with a choice and then with a cancel. The
    // cancel must empty the result, which still holds a path or "stale" from before.
    AnsweredDialogs dialogs({"/m/a.obj", "", "/m/folder", "", "/m/out.py", ""});
    const KRStringW filter(u"py (*.py)");
    KRStringW out(u"stale");
    EXPECT_TRUE(KRFileDialogServer::openFileDialog(out, filter, 0, w("/start"), w("Open"), nullptr));
    EXPECT_EQ(out, w("/m/a.obj"));
    EXPECT_FALSE(KRFileDialogServer::openFileDialog(out, filter, 0, w("/start"), w("Open"), nullptr));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(KRFileDialogServer::openFolderDialog(out, w("/start"), w("Folder"), nullptr));
    EXPECT_EQ(out, w("/m/folder"));
    out = KRStringW(u"stale");
    EXPECT_FALSE(KRFileDialogServer::openFolderDialog(out, w("/start"), w("Folder"), nullptr));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(KRFileDialogServer::saveFileDialog(out, filter, 0, KRStringW(), w("Save"), nullptr));
    EXPECT_EQ(out, w("/m/out.py"));
    EXPECT_FALSE(KRFileDialogServer::saveFileDialog(out, filter, 0, KRStringW(), w("Save"), nullptr));
    EXPECT_TRUE(out.empty());

    // Fatal, because the lines below index into the list.
    ASSERT_EQ(dialogs.asked.size(), 6u);
    const std::vector<KRFileDialogServer::Kind> kinds{KRFileDialogServer::kOpenFile,   KRFileDialogServer::kOpenFile,
                                                      KRFileDialogServer::kOpenFolder, KRFileDialogServer::kOpenFolder,
                                                      KRFileDialogServer::kSaveFile,   KRFileDialogServer::kSaveFile};
    for (size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(dialogs.asked[i].kind, kinds[i]) << i;
    }
    EXPECT_EQ(dialogs.asked[0].filter, filter);
    EXPECT_EQ(dialogs.asked[0].folder, w("/start"));
    EXPECT_EQ(dialogs.asked[0].caption, w("Open"));
    // A folder dialog has no filter parameter, so its request carries an empty one.
    EXPECT_TRUE(dialogs.asked[2].filter.empty());
    EXPECT_EQ(dialogs.asked[2].caption, w("Folder"));
    EXPECT_EQ(dialogs.asked[4].caption, w("Save"));
}

TEST_F(KRFileDialogs, TheKeyedOpenDialogStartsWhereTheLastChoiceWas) {
    // The remembered folder is kept as a param, so the param manager is made before the preference
    // manager and released after it.
    KRParamMgr::initSingleton();
    KRPrefMgr::initPrefMgr();
    {
        // The first choice stores "/m/meshes", where the second dialog starts. That one is
        // cancelled and stores nothing, so the third starts in the same folder, and its choice
        // moves the memory to "/m/other". The "/first" passed each time counts only while nothing
        // is remembered.
        AnsweredDialogs dialogs({"/m/meshes/a.obj", "", "/m/other/b.obj"});
        KRStringW out;
        const KRStringC key("mesh");
        EXPECT_TRUE(KRFileDialogServer::openFileDialog(out, w("obj (*.obj)"), 0, w("/first"), key, w("Open"), nullptr));
        EXPECT_FALSE(
            KRFileDialogServer::openFileDialog(out, w("obj (*.obj)"), 0, w("/first"), key, w("Open"), nullptr));
        EXPECT_TRUE(KRFileDialogServer::openFileDialog(out, w("obj (*.obj)"), 0, w("/first"), key, w("Open"), nullptr));
        ASSERT_EQ(dialogs.asked.size(), 3u);
        EXPECT_EQ(dialogs.asked[0].folder, w("/first"));
        EXPECT_EQ(dialogs.asked[1].folder, w("/m/meshes"));
        EXPECT_EQ(dialogs.asked[2].folder, w("/m/meshes"));
        KRStringW remembered;
        ASSERT_TRUE(KRPrefMgr::s_prefMgr->getPathPref(key, remembered));
        EXPECT_EQ(remembered, w("/m/other"));
    }
    KRPrefMgr::releasePrefMgr();
    KRParamMgr::releaseSingleton();

    // With both managers released, the keyed dialog still works: it starts in the folder passed
    // and returns the choice, but has nowhere to look up or store a folder.
    AnsweredDialogs withoutPrefs({"/m/c.obj"});
    KRStringW out;
    EXPECT_TRUE(KRFileDialogServer::openFileDialog(out, w("obj (*.obj)"), 0, w("/first"), KRStringC("mesh"), w("Open"),
                                                   nullptr));
    // at() throws when no dialog was asked for, where an index would read past the end.
    EXPECT_EQ(withoutPrefs.asked.at(0).folder, w("/first"));
}

// Each dialog starts where the user last chose a file in it, else in the
// home folder (never the program's own folder, the working folder).
TEST_F(KRFileDialogs, EachKeyedDialogStartsInItsLastFolderElseTheHomeFolder) {
    KRParamMgr::initSingleton();
    KRPrefMgr::initPrefMgr();
    {
        // Two keys are used in turn, so a single shared memory would fail: after both choices,
        // "open" must start in "/m/scripts" and "save" in "/m/saved".
        AnsweredDialogs dialogs({"/m/scripts/a.py", "/m/saved/b.py", "", ""});
        KRStringW out;
        const KRStringW filter(u"py (*.py)");
        EXPECT_TRUE(
            KRFileDialogServer::openFileDialog(out, filter, 0, KRStringW(), KRStringC("open"), w("Open"), nullptr));
        EXPECT_TRUE(
            KRFileDialogServer::saveFileDialog(out, filter, 0, KRStringW(), KRStringC("save"), w("Save"), nullptr));
        // The results of these two cancelled dialogs do not matter; they are run only to record
        // the folders they start in.
        KRFileDialogServer::openFileDialog(out, filter, 0, KRStringW(), KRStringC("open"), w("Open"), nullptr);
        KRFileDialogServer::saveFileDialog(out, filter, 0, KRStringW(), KRStringC("save"), w("Save"), nullptr);
        ASSERT_EQ(dialogs.asked.size(), 4u);
        // No start folder was passed and none is remembered yet, so the home folder is used, which
        // in this fixture is the temporary folder.
        EXPECT_EQ(dialogs.asked[0].folder.toUtf8(), tempDir());
        EXPECT_EQ(dialogs.asked[1].folder.toUtf8(), tempDir());
        EXPECT_EQ(dialogs.asked[2].folder, w("/m/scripts"));
        EXPECT_EQ(dialogs.asked[3].folder, w("/m/saved"));
        EXPECT_EQ(dialogs.asked[3].kind, KRFileDialogServer::kSaveFile);
        // The param's id is "PathPref-" followed by the key, and its flag puts it among the
        // auto-saved preferences.
        const KRParam* remembered = KRParamMgr::s_mgr->getMainPool().findParam(KRStringC("PathPref-save"));
        ASSERT_NE(remembered, nullptr);
        EXPECT_TRUE(remembered->hasFlags(KRParam::kAutoSavePreference));
    }
    KRPrefMgr::releasePrefMgr();
    KRParamMgr::releaseSingleton();
}

TEST_F(KRFileDialogs, ABareNameGetsTheFiltersExtension) {
    struct Case {
        const char* path;
        const char* filter;
        const char* result;
    };
    // Only the last part of the path counts, so the dot in "/m.d/script" does not stop ".py" from
    // being added. Any extension already there is kept, even one the filter lacks, and a leading
    // dot as in ".profile" counts as one. Of several patterns the first is used, giving
    // "/m/mesh.obj". A filter that is empty, "*" or has a wildcard in its extension adds nothing,
    // nor does a path without a name.
    const std::vector<Case> cases{
        {"/m/script", "py (*.py)", "/m/script.py"},
        {"/m/script.py", "py (*.py)", "/m/script.py"},
        {"/m/script.txt", "py (*.py)", "/m/script.txt"},
        {"/m.d/script", "py (*.py)", "/m.d/script.py"},
        {"/m/.profile", "py (*.py)", "/m/.profile"},
        {"/m/mesh", "Meshes (*.obj *.fbx)", "/m/mesh.obj"},
        {"/m/any", "All (*)", "/m/any"},
        {"/m/any", "", "/m/any"},
        {"/m/any", "odd (*.p?)", "/m/any"},
        {"/m/", "py (*.py)", "/m/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + std::string(" ") + c.filter);
        KRStringW path = w(c.path);
        const bool added = KRFileDialogServer::addExtensionIfMissing(path, w(c.filter), 0);
        EXPECT_EQ(path.toUtf8(), c.result);
        // The result must be true exactly when the path was changed.
        EXPECT_EQ(added, std::string(c.path) != c.result);
    }
}

TEST_F(KRFileDialogs, WithoutAGuiApplicationEveryDialogIsCancelled) {
    // The platform tests below create an application in this same process, so this test can run
    // only if none of them came first.
    if (QCoreApplication::instance() != nullptr) {
        GTEST_SKIP() << "a Qt application is running in this test program already";
    }
    KRStringW out;
    EXPECT_FALSE(KRFileDialogServer::openFileDialog(out, w("py (*.py)"), 0, KRStringW(), w("Open"), nullptr));
    EXPECT_FALSE(KRFileDialogServer::openFolderDialog(out, KRStringW(), w("Folder"), nullptr));
    EXPECT_TRUE(out.empty());
}

// The active modal widget is tried first; failing that, any visible top-level file dialog is
// taken. The visibility check leaves out dialogs already closed but not yet deleted. Null when
// none is shown.
QFileDialog* shownFileDialog() {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        return dialog;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Runs the action on the next file dialog shown and cancels the dialog when
// the action left it open; gives up after ten seconds, so no test waits for
// a person.
void answerNextPlatformDialog(std::function<void(QFileDialog&)> action) {
    // Must be called before the dialog is opened, since that call blocks: the timer fires inside
    // the dialog's own event loop. The timer has no parent and deletes itself after its one answer
    // or the timeout.
    auto* timer = new QTimer();
    // Shared because the lambda goes on using the clock after this function has returned.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action]() {
        QFileDialog* dialog = shownFileDialog();
        if (dialog == nullptr && clock->elapsed() < 10000) {
            return;
        }
        // Stopped before the action runs, so that an event loop started by the action cannot bring
        // the timer back in here.
        timer->stop();
        timer->deleteLater();
        if (dialog == nullptr) {
            return;
        }
        action(*dialog);
        // Accepting can leave a Qt file dialog open, for instance when the named file does not
        // exist. Rejecting it then ends the blocked call, and the test fails instead of hanging.
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
    timer->start(20);
}

// Qt's dialog leaves its name line as it is when that line has the focus,
// which it gets or not depending on when the window became active: the
// focus is taken off first, so the chosen file always reaches the line.
void chooseFile(QFileDialog& dialog, const std::string& path) {
    if (QWidget* focused = dialog.focusWidget()) {
        focused->clearFocus();
    }
    dialog.selectFile(QString::fromStdString(path));
}

class KRPlatformFileDialogs : public LoftanTempEnvTest {
protected:
    void SetUp() override {
        LoftanTempEnvTest::SetUp();
        // The application has to exist before the platform name is asked for.
        ensureQtApplication();
        // Elsewhere the platform theme may show a native dialog, which no
        // timer here can answer.
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
            GTEST_SKIP() << "Qt's own dialogs are shown on the display-less platform only";
        }
    }
};

TEST_F(KRPlatformFileDialogs, ThePlatformsDialogsAskAndAnswer) {
    // The file has to exist, since a dialog in ExistingFile mode does not accept a missing one.
    const std::string existing = writeTempFile("mesh.py", "x");
    // The defaults of mode, accept, dirsOnly and parented differ from what the checks below
    // expect, so a dialog that was not looked at cannot pass them.
    struct Seen {
        QString title;
        QString directory;
        QStringList filters;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
        bool dirsOnly = false;
        bool parented = true;
    };
    Seen seen;
    // The properties are copied while the dialog is open, because they cannot be read once the
    // call has returned. Each dialog overwrites those of the one before.
    auto look = [&seen](QFileDialog& dialog) {
        seen.title = dialog.windowTitle();
        seen.directory = dialog.directory().absolutePath();
        seen.filters = dialog.nameFilters();
        seen.mode = dialog.fileMode();
        seen.accept = dialog.acceptMode();
        seen.dirsOnly = dialog.testOption(QFileDialog::ShowDirsOnly);
        seen.parented = dialog.parentWidget() != nullptr;
    };
    const QString folder = QString::fromStdString(tempDir());

    answerNextPlatformDialog([&](QFileDialog& dialog) {
        look(dialog);
        chooseFile(dialog, existing);
        // accept() is protected in QFileDialog but public in QDialog; the call through the base
        // still reaches the override.
        static_cast<QDialog&>(dialog).accept();
    });
    KRStringW out;
    EXPECT_TRUE(KRFileDialogServer::openFileDialog(out, w("py (*.py)"), 0, w(tempDir()), w("Open"), nullptr));
    EXPECT_EQ(out.toUtf8(), existing);
    EXPECT_EQ(seen.title, QString("Open"));
    EXPECT_EQ(seen.directory, folder);
    EXPECT_EQ(seen.filters, QStringList{"py (*.py)"});
    EXPECT_EQ(seen.mode, QFileDialog::ExistingFile);
    EXPECT_FALSE(seen.parented);

    answerNextPlatformDialog([&](QFileDialog& dialog) {
        look(dialog);
        dialog.reject();
    });
    EXPECT_FALSE(KRFileDialogServer::openFolderDialog(out, w(tempDir()), w("Folder"), nullptr));
    // The path chosen in the first dialog was still in the string, so the cancel has cleared it.
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(seen.mode, QFileDialog::Directory);
    EXPECT_TRUE(seen.dirsOnly);

    answerNextPlatformDialog([&](QFileDialog& dialog) {
        look(dialog);
        // The name is typed without an extension and no such file exists: saving accepts it, and
        // the result comes back as "script.py".
        chooseFile(dialog, tempPath("script"));
        static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_TRUE(KRFileDialogServer::saveFileDialog(out, w("py (*.py)"), 0, w(tempDir()), w("Save"), nullptr));
    EXPECT_EQ(out.toUtf8(), tempPath("script.py"));
    EXPECT_EQ(seen.accept, QFileDialog::AcceptSave);
    EXPECT_EQ(seen.title, QString("Save"));
}

}  // namespace
