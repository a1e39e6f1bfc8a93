// The desktop build's application peer over Qt's application object.
#if LOFTAN_DESKTOP

#include "framework/app/KRApplication_NO.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRFourCharCode.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRProcessServer.h"
#include "framework/core/KRStringW_Qt.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QSet>
#include <QSharedMemory>
#include <QStyle>
#include <QStyleFactory>

#include <memory>
#include <string>
#include <vector>

namespace {

// Every native event goes on to Qt.
class __MyNativeEventFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray&, void*, long*) override { return false; }
};

// The GUI application: tablet proximity events stop here, as nothing in the
// framework reads them and Qt's own handler would only log them.
class myQApplication : public QApplication {
public:
    myQApplication(int& argc, char** argv) : QApplication(argc, argv), m_filter(new __MyNativeEventFilter()) {
        installNativeEventFilter(m_filter.get());
    }
    // This body runs before m_filter and the QApplication base are destroyed, so the filter is
    // unhooked while both still exist.
    ~myQApplication() override { removeNativeEventFilter(m_filter.get()); }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::TabletEnterProximity || event->type() == QEvent::TabletLeaveProximity) {
            event->accept();
            return true;
        }
        return QApplication::event(event);
    }

private:
    std::unique_ptr<__MyNativeEventFilter> m_filter;
};

class myQCoreApplication : public QCoreApplication {
public:
    myQCoreApplication(int& argc, char** argv) : QCoreApplication(argc, argv) {}
};

// Qt keeps references to the argument count and vector for the life of the
// application object: they live here, UTF-8 copies of the application's
// arguments.
int g_argc = 0;
// g_argv points into the characters of these strings: changing or clearing this vector alone would
// leave Qt with dangling pointers. keepArguments refills the two together.
std::vector<std::string> g_argStorage;
std::vector<char*> g_argv;

// Has to run before the application object is made, as afterNew does. The arguments "view" and
// "a.txt" give a g_argc of 2 and a g_argv of three entries, the last one null.
void keepArguments(const KRApplication* app) {
    g_argStorage.clear();
    if (app != nullptr) {
        for (const KRStringW& arg : app->getAppArgs()) {
            g_argStorage.push_back(arg.toUtf8());
        }
    }
    // Qt takes the program's name from the first argument, so there has to be one even without an
    // application or arguments.
    if (g_argStorage.empty()) {
        g_argStorage.push_back("loftanview");
    }
    g_argv.clear();
    // The pointers are taken in a second pass, once g_argStorage has its final size: a push_back
    // that makes the vector grow moves the strings and can invalidate pointers taken earlier.
    for (std::string& arg : g_argStorage) {
        g_argv.push_back(&arg[0]);
    }
    g_argv.push_back(nullptr);
    g_argc = static_cast<int>(g_argStorage.size());
}

QSharedMemory* s_singleAppInstanceSharedMem = nullptr;
bool s_singleAppInstanceSharedMem_createOk = false;
// The peer that declared the block, and gives it back (not its copies).
const KRApplication_NO* s_declaringPeer = nullptr;

// No plug-in from the default places (the program's folder, the
// environment), but Qt's own installed ones: without them there is no
// platform and no image format.
void useQtsOwnPlugInFolderOnly() {
    QCoreApplication::setLibraryPaths(QStringList{QLibraryInfo::location(QLibraryInfo::PluginsPath)});
}

// The application the peer serves: its owner, else the current one.
const KRApplication* applicationOf(const KRApplication_NO& peer) {
    // A peer without an owner, or with an owner of another type, gives null here. The fallback
    // s_app may be null as well, so callers test the result.
    const auto* owner = dynamic_cast<const KRApplication*>(peer.getOwner());
    return owner != nullptr ? owner : KRApplication::s_app;
}

KRModifierFlags flagsOf(bool on, std::int32_t bit) { return on ? bit : 0; }

}  // namespace

KR_TYPED_DEFINE_NAMED(KRApplication_NO, "KRApplication_NO_Qt", KRNativeObject);

// Deleting the object detaches this process from the block. Clearing the pointer and the flag lets
// a later peer declare the instance again.
KRApplication_NO::~KRApplication_NO() {
    if (s_declaringPeer != this) {
        return;
    }
    s_declaringPeer = nullptr;
    delete s_singleAppInstanceSharedMem;
    s_singleAppInstanceSharedMem = nullptr;
    s_singleAppInstanceSharedMem_createOk = false;
}

void KRApplication_NO::afterNew() {
    const KRApplication* app = applicationOf(*this);
    KRStringW folder;
    KRStringW fileName;
    KRDiskServer::getPathComponents(folder, fileName, KRProcessServer::getCurrentProcessFileName(), false);
    const bool restrictPlugIns = app == nullptr || app->getAppInternalId() != krFourCharCode("vrno");
    if (restrictPlugIns) {
        // Done before the application object is made, because the QApplication constructor already
        // loads the platform plug-in through these paths.
        useQtsOwnPlugInFolderOnly();
    }
    const bool background = app != nullptr && app->getBackgroundMode();
    // An application object that exists already is kept, whatever its kind; background mode only
    // decides which kind is made here.
    if (QCoreApplication::instance() == nullptr) {
        // Never deleted: see the class comment.
        if (background) {
            g_argc = 0;
            new myQCoreApplication(g_argc, nullptr);
        } else {
            keepArguments(app);
            new myQApplication(g_argc, g_argv.data());
        }
        // The new application appends the program's folder: take it out
        // again.
        if (restrictPlugIns) {
            useQtsOwnPlugInFolderOnly();
        }
    }
    if (!fileName.empty()) {
        QCoreApplication::setApplicationName(krToQString(fileName));
    }
    // A false background is not enough: the process may already have had a plain core application,
    // and styles need a QApplication.
    if (!background && hasGuiApplication()) {
        // create answers null for a style the platform does not have; setStyle takes over the
        // ownership of the one it is given.
        if (QStyle* style = QStyleFactory::create(QStringLiteral("macintosh"))) {
            QApplication::setStyle(style);
        }
    }
}

int KRApplication_NO::doEventLoop() {
    if (QCoreApplication::instance() == nullptr) {
        return -1;
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Norvale"));
    const KRTextResource* name = KRResourceServer::findTextRsc(KRStringC("app-name"));
    QCoreApplication::setApplicationName(name != nullptr ? krToQString(name->getText()) : QStringLiteral("NoName"));
    return QCoreApplication::exec();
}

// Qt's exit ends the event loops that are running and leaves nothing behind for a loop started
// later; KRApplication's m_quitRequested covers that case. A wait in waitForAndProcessEvents is
// not such a loop, so it needs the wakeUp.
void KRApplication_NO::exit(int code) {
    QCoreApplication::exit(code);
    wakeUp();
}

void KRApplication_NO::quit() {
    QCoreApplication::quit();
    wakeUp();
}

void KRApplication_NO::processEvents() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// True says that a round was run, not that an event was handled, as wakeUp ends the wait too. A
// caller that waits for something has to test its own condition after each return.
bool KRApplication_NO::waitForAndProcessEvents() {
    if (QCoreApplication::instance() == nullptr) {
        return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return true;
}

void KRApplication_NO::wakeUp() {
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        dispatcher->wakeUp();
    }
}

void KRApplication_NO::beep() {
    if (hasGuiApplication()) {
        QApplication::beep();
    }
}

KRStringW KRApplication_NO::getApplicationDirPath() const {
    return QCoreApplication::instance() ? krFromQString(QCoreApplication::applicationDirPath()) : KRStringW();
}

KRStringW KRApplication_NO::getApplicationFilePath() const {
    return QCoreApplication::instance() ? krFromQString(QCoreApplication::applicationFilePath()) : KRStringW();
}

KRStringW KRApplication_NO::getApplicationName() const { return krFromQString(QCoreApplication::applicationName()); }

int KRApplication_NO::getApplicationPid() const { return static_cast<int>(QCoreApplication::applicationPid()); }

bool KRApplication_NO::hasGuiApplication() {
    // The cast gives null for no application object and for a plain core one alike, so one test
    // covers both.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// The answer is Qt's record from the events it has received, not a fresh query of the keyboard.
// Shift and Ctrl held together give 0x1 | 0x4 = 0x5.
KRModifierFlags KRApplication_NO::getKeyboardModifiers() const {
    if (!hasGuiApplication()) {
        return 0;
    }
    const Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers();
    return flagsOf(held.testFlag(Qt::ShiftModifier), kKRModifierShift) |
           flagsOf(held.testFlag(Qt::AltModifier), kKRModifierAlt) |
           flagsOf(held.testFlag(Qt::ControlModifier), kKRModifierControl) |
           flagsOf(held.testFlag(Qt::MetaModifier), kKRModifierMeta);
}

KRModifierFlags KRApplication_NO::getMouseButtonStates() const {
    if (!hasGuiApplication()) {
        return 0;
    }
    const Qt::MouseButtons held = QGuiApplication::mouseButtons();
    return flagsOf(held.testFlag(Qt::LeftButton), kKRModifierLeftButton) |
           flagsOf(held.testFlag(Qt::RightButton), kKRModifierRightButton) |
           flagsOf(held.testFlag(Qt::MiddleButton), kKRModifierMiddleButton);
}

void KRApplication_NO::onDeclareAppInstance() {
    const KRApplication* app = applicationOf(*this);
    if (s_singleAppInstanceSharedMem != nullptr || app == nullptr) {
        return;
    }
    s_declaringPeer = this;
    // The object stays even when create fails, as it does when another process has a block with
    // this key: a set pointer with a false flag is what onAppIsAlreadyInstanciated reports. The
    // four bytes are not used here; only the block's existence counts.
    s_singleAppInstanceSharedMem = new QSharedMemory(krToQString(app->getSingleInstanceAppId()));
    s_singleAppInstanceSharedMem_createOk = s_singleAppInstanceSharedMem->create(4, QSharedMemory::ReadWrite);
}

bool KRApplication_NO::onAppIsAlreadyInstanciated() const {
    return s_singleAppInstanceSharedMem != nullptr && !s_singleAppInstanceSharedMem_createOk;
}

// Blocks the caller: up to 5 seconds for the start, 5 for the end and 1 after a kill, so 11 at
// worst. The exit code is not looked at, so the output of a program that reports a failure is
// returned as well.
KRStringC KRApplication_NO::logShellCommand(const KRStringC& program, const KRArray<KRStringC>& arguments) {
    QStringList args;
    for (const KRStringC& arg : arguments) {
        args << QString::fromUtf8(arg.c_str());
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromUtf8(program.c_str()), args);
    KRStringC output;
    if (process.waitForStarted(5000) && process.waitForFinished(5000)) {
        output = KRStringC(process.readAll().toStdString());
    } else {
        process.kill();
    }
    // Gives a killed program time to go before the QProcess is destroyed; when the program has
    // ended or never started, this returns at once.
    process.waitForFinished(1000);
    KRLogServer::userLog("%s: %s", program.c_str(), output.c_str());
    return output;
}

KRStringC KRApplication_NO::logAllLoadedLibraries() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    KRStringC text;
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return text;
    }
    QSet<QByteArray> seen;
    // Each line: address, permissions, offset, device, inode, then the path
    // of a mapped file (absolute) or a pseudo name.
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // The columns before the path hold no slash, so the first one starts the path: "7f10-7f20
        // r-xp 0000 08:01 42 /usr/lib/libm.so" gives "/usr/lib/libm.so", and a line ending in
        // "[heap]" is skipped.
        const int slash = line.indexOf('/');
        if (slash < 0) {
            continue;
        }
        const QByteArray path = line.mid(slash).trimmed();
        // One library is usually mapped in several pieces, each with its own line; the set lets
        // only the first through.
        if (seen.contains(path)) {
            continue;
        }
        seen.insert(path);
        text += path.toStdString() + "\n";
    }
    KRLogServer::userLog("Loaded libraries:\n%s", text.c_str());
    return text;
}

KRStringC KRApplication_NO::logCurrentQtLibraryPaths(const KRStringC& label) {
    KRStringC text(label);
    for (const QString& path : QCoreApplication::libraryPaths()) {
        text += "\n" + path.toStdString();
    }
    KRLogServer::userLog("%s", text.c_str());
    return text;
}

#endif
