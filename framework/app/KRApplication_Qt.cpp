// The desktop build's forms of the application object: the platform
// application behind its peer, the event loop, the end of each unit of
// user-interface work, key handlers, Qt's messages and links.
#if LOFTAN_DESKTOP

#include "framework/app/KRApplication.h"

#include "framework/app/KRApplicationHooks.h"
#include "framework/app/KRApplication_NO.h"
#include "framework/app/KRBackInEventLoopEvent.h"
#include "framework/app/KRKeyEventHandler.h"
#include "framework/app/KRPrefMgr.h"
#include "framework/app/KRRecentFileList.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRStringW_Qt.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QProcess>
#include <QUrl>
#include <QtGlobal>

namespace {

// Qt's critical and fatal messages go to the user log; its debug, info and
// warning messages are dropped, so that none of them ends a run.
void myQtMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg) {
        KRLogServer::userLog("Qt>Critical: %s", message.toUtf8().constData());
    } else if (type == QtFatalMsg) {
        // Qt still ends the process once the handler has returned from a fatal message, so the log
        // line has to be written here.
        KRLogServer::userLog("Qt>Fatal: %s", message.toUtf8().constData());
    }
}

// QDesktopServices needs a GUI application, so a process with only a core application starts
// xdg-open itself. In that case true says that the opener was started, not that it showed the
// page.
bool platformOpenUrl(const QUrl& url) {
    if (KRApplication_NO::hasGuiApplication()) {
        return QDesktopServices::openUrl(url);
    }
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

KRApplication::UrlOpener g_urlOpener = nullptr;

// Strict parsing makes a malformed link invalid instead of repairing it: a raw space is an error
// here, where the tolerant mode would turn it into %20.
QUrl strictUrl(const KRStringW& text) { return QUrl(krToQString(text), QUrl::StrictMode); }

// A link has to meet all the conditions: valid, http or https, with a host, and no user name or
// password before the host. A file or mailto link therefore fails.
bool isOpenable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty() && url.userInfo().isEmpty();
}

}  // namespace

// The flag is set whether or not there is a peer, because a request made before the event loop
// runs has no loop to end: doEventLoop then finds the flag and does not start one. The request
// goes through the peer's exit with 0, not through its quit.
void KRApplication::quit(bool) {
    m_quitRequested = true;
    KRApplication_NO* peer = getNativeObject2();
    if (peer != nullptr) {
        peer->exit(0);
    }
}

void KRApplication::exit(int code, bool) {
    m_quitRequested = true;
    KRApplication_NO* peer = getNativeObject2();
    if (peer != nullptr) {
        peer->exit(code);
    }
}

namespace {

// Null without an application or while it has no peer, as before startPlatform_Fmk makes one. The
// static functions below then answer with no flags, an empty string or 0.
KRApplication_NO* appPeer() {
    return KRApplication::s_app != nullptr ? KRApplication::s_app->getNativeObject2() : nullptr;
}

}  // namespace

KRModifierFlags KRApplication::getKeyboardModifiers() {
    KRApplication_NO* peer = appPeer();
    return peer != nullptr ? peer->getKeyboardModifiers() : KRModifierFlags();
}

KRModifierFlags KRApplication::getMouseButtonStates() {
    KRApplication_NO* peer = appPeer();
    return peer != nullptr ? peer->getMouseButtonStates() : KRModifierFlags();
}

KRStringW KRApplication::getApplicationDirPath() {
    KRApplication_NO* peer = appPeer();
    return peer != nullptr ? peer->getApplicationDirPath() : KRStringW();
}

KRStringW KRApplication::getApplicationFilePath() {
    KRApplication_NO* peer = appPeer();
    return peer != nullptr ? peer->getApplicationFilePath() : KRStringW();
}

KRStringW KRApplication::getApplicationName() {
    KRApplication_NO* peer = appPeer();
    return peer != nullptr ? peer->getApplicationName() : KRStringW();
}

int KRApplication::getApplicationPid() {
    KRApplication_NO* peer = appPeer();
    return peer != nullptr ? peer->getApplicationPid() : 0;
}

void KRApplication::beep() {
    if (KRApplication_NO* peer = appPeer()) {
        peer->beep();
    }
}

void KRApplication::declareAppInstance() {
    if (KRApplication_NO* peer = getNativeObject2()) {
        peer->onDeclareAppInstance();
    }
}

// Also false without a peer or before declareAppInstance, so the answer means something only after
// that call.
bool KRApplication::appIsAlreadyInstanciated() const {
    const KRApplication_NO* peer = const_cast<KRApplication*>(this)->getNativeObject2();
    return peer != nullptr && peer->onAppIsAlreadyInstanciated();
}

bool KRApplication::isOpenableUrl(const KRStringW& url) { return isOpenable(strictUrl(url)); }

// The test comes before either opener, so a function set with setUrlOpener gets only links that
// passed isOpenable, and gets them fully encoded. True means that the link was handed over.
bool KRApplication::openUrl(const KRStringW& text, bool) {
    const QUrl url = strictUrl(text);
    if (!isOpenable(url)) {
        KRLogServer::userLog("Link not opened (only http and https links are): %s",
                             krToQString(text).toUtf8().constData());
        return false;
    }
    const bool handedOver =
        g_urlOpener != nullptr ? g_urlOpener(krFromQString(url.toString(QUrl::FullyEncoded))) : platformOpenUrl(url);
    if (!handedOver) {
        KRLogServer::userLog("Link not opened (the desktop's opener, xdg-open, did not take it): %s",
                             url.toString(QUrl::FullyEncoded).toUtf8().constData());
    }
    return handedOver;
}

// Null brings back the platform's opener. The previous one is returned so that a caller can put it
// back afterwards.
KRApplication::UrlOpener KRApplication::setUrlOpener(UrlOpener opener) {
    const UrlOpener previous = g_urlOpener;
    g_urlOpener = opener;
    return previous;
}

// The name "imageformats/qjpeg" becomes imageformats/libqjpeg.so in Qt's plug-in folder.
// loadedFlag is only an output: a true on entry does not spare the load.
bool KRApplication::genericNeedPluginLoaded(const KRStringW& pluginName, bool& loadedFlag) {
    const QFileInfo name(krToQString(pluginName));
    const QString path = QLibraryInfo::location(QLibraryInfo::PluginsPath) + QLatin1Char('/') + name.path() +
                         QStringLiteral("/lib") + name.fileName() + QStringLiteral(".so");
    const std::string ascii = pluginName.toUtf8();
    loadedFlag = false;
    // Only a folder name and a base name: nothing may climb out of Qt's
    // plug-in folder.
    if (!ascii.empty() && ascii.find("..") == std::string::npos) {
        // The library stays in memory after this local loader is gone, as QPluginLoader unloads
        // only on an explicit unload.
        QPluginLoader loader(path);
        loadedFlag = loader.load();
    }
    if (!loadedFlag) {
        KRStringC text;
        text.printf("Cannot load %s plugin", ascii.c_str());
        if (KRApplicationHooks* hooks = KRApplicationHooks::get()) {
            hooks->showMessage(KRStringC("Warning"), text);
        }
    }
    return loadedFlag;
}

// The init step runs before the test, so a quit asked for during it also keeps the loop from
// starting; m_exitCode then stays as it was. m_inEventLoop is set just around the peer's blocking
// call.
void KRApplication::doEventLoop() {
    KROnAppInitStepEvent event(krFourCharCode("SEvL"));
    onAppInitStep(event);
    KRApplication_NO* peer = getNativeObject2();
    if (m_quitRequested || peer == nullptr) {
        return;
    }
    m_inEventLoop = true;
    m_exitCode = peer->doEventLoop();
    m_inEventLoop = false;
}

// Reached when the last open KRAutoBackInEventLoop of a level ends. A call during start-up, or
// while the hooks report the end of a tree modification, is dropped and not queued here. One event
// object goes to the listeners, then the hooks, then the preferences, so a later one sees what an
// earlier one wrote in it.
void KRApplication::backInEventLoop(KRBackInEventLoopEvent& event) {
    if (m_startUpStep != 0) {
        return;
    }
    KRApplicationHooks* hooks = KRApplicationHooks::get();
    if (hooks != nullptr && hooks->isEndingTreeModif()) {
        return;
    }
    fireBackInEventLoopEvent(event, m_backInEventLoopListeners);
    if (hooks != nullptr) {
        hooks->backInEventLoop(event);
    }
    if (KRPrefMgr::s_prefMgr != nullptr) {
        KRPrefMgr::s_prefMgr->backInEventLoop(event);
    }
}

void KRApplication::addBackInEventLoopListener(KRBackInEventLoopListener* listener) {
    if (listener != nullptr) {
        m_backInEventLoopListeners.append(listener);
    }
}

void KRApplication::removeBackInEventLoopListener(KRBackInEventLoopListener* listener) {
    m_backInEventLoopListeners.removeFirst(listener);
}

void KRApplication::fireBackInEventLoopEvent(KRBackInEventLoopEvent& event,
                                             const KRListenerArray<KRBackInEventLoopListener>& listeners) const {
    listeners.fire([&event](KRBackInEventLoopListener& listener) { listener.onBackInEventLoop(event); });
}

// Handlers are called in the order they were added, and one added twice is called twice. The list
// does not own them: removal erases the pointer and deletes nothing.
void KRApplication::addKeyEventHandler(KRKeyEventHandler* handler) { m_keyHandlers.push_back(handler); }

// Takes out the first match only and keeps the order of the others; a handler that is not listed
// changes nothing.
void KRApplication::removeKeyEventHandler(KRKeyEventHandler* handler) {
    for (long long i = 0; i < m_keyHandlers.size(); ++i) {
        if (m_keyHandlers[i] == handler) {
            m_keyHandlers.erase(m_keyHandlers.begin() + i);
            return;
        }
    }
}

// There is no stop once a handler has used the event. If the first of three handlers removes the
// second and adds a fourth, the second is skipped, the third is called and the fourth waits for
// the next key event.
void KRApplication::dispatchKeyEventToHandlerStack(KRKeyEvent& event) {
    // A copy: a handler may add or remove handlers (itself too) meanwhile.
    const KRArray<KRKeyEventHandler*> handlers = m_keyHandlers;
    for (KRKeyEventHandler* handler : handlers) {
        // Looked up again just before the call, since a handler removed meanwhile may already be
        // deleted and its copied pointer must not be used.
        bool stillListed = false;
        for (KRKeyEventHandler* listed : m_keyHandlers) {
            stillListed = stillListed || listed == handler;
        }
        if (stillListed && handler != nullptr) {
            handler->onKeyEvent(event);
        }
    }
}

KRFrame* KRApplication::getMainFrame_Static() {
    KRApplicationHooks* hooks = KRApplicationHooks::get();
    return hooks != nullptr ? hooks->getMainFrame() : nullptr;
}

void KRApplication::onAppInitStep(KROnAppInitStepEvent& event) {
    if (static_cast<std::uint32_t>(event.getStep()) != krFourCharCode("SEvL")) {
        return;
    }
    if (KRApplicationHooks* hooks = KRApplicationHooks::get()) {
        hooks->updateSystemMenu();
    }
}

KRContextMenu* KRApplication::getContextMenu() {
    KRApplicationHooks* hooks = KRApplicationHooks::get();
    return hooks != nullptr ? hooks->getContextMenu() : nullptr;
}

void KRApplication::buildHotKeys_Fmk() {
    if (KRApplicationHooks* hooks = KRApplicationHooks::get()) {
        hooks->buildFmkHotKeys();
    }
}

// The functions registered for this step run on both sides of the framework's own registration,
// and they run without hooks as well.
void KRApplication::buildTopWindowClasses_Fmk() {
    executeStaticInitFuncs(kKRAppInitStepBuildTopWindowClasses, kKRAppInitBeforeStep);
    if (KRApplicationHooks* hooks = KRApplicationHooks::get()) {
        hooks->registerFmkTopWindowClasses();
    }
    executeStaticInitFuncs(kKRAppInitStepBuildTopWindowClasses, kKRAppInitAfterStep);
}

void KRApplication::releaseTopWindowClasses_Fmk() {
    if (KRApplicationHooks* hooks = KRApplicationHooks::get()) {
        hooks->forgetFmkTopWindowClasses();
    }
}

int KRApplication::onDefaultDragOver(KRUIComponent*) { return 3; }

int KRApplication::onDefaultDrop(KRUIComponent*) { return 3; }

void KRApplication::signalNewRecentFileName(const KRStringW& path, bool saved, const KRArray<KRStringW>& flags) {
    onNewRecentFileName(path, saved, flags);
}

void KRApplication::onNewRecentFileName(const KRStringW& path, bool saved, const KRArray<KRStringW>& flags) {
    if (saved) {
        m_recentFiles->setLastSavedFile(path, flags);
    } else {
        m_recentFiles->setLastLoadedFile(path, flags);
    }
}

void KRApplication::invalidateMainMenuBar() {
    m_mainMenuBarValid = false;
    rebuildMainMenuBar();
}

void KRApplication::createUIManagers_Fmk() {
    if (KRApplicationHooks* hooks = KRApplicationHooks::get()) {
        hooks->createUIManagers();
    }
}

void KRApplication::startPlatform_Fmk() {
    KRApplicationHooks* hooks = KRApplicationHooks::get();
    if (hooks != nullptr) {
        hooks->beforePlatformStart();
    }
    // Installed before the peer makes the Qt application, so that messages from that creation
    // already go through it.
    qInstallMessageHandler(myQtMessageHandler);
    KRApplication_NO* peer = new KRApplication_NO();
    // Handed over before afterNew, which looks for the peer's owner to learn the background mode,
    // the arguments and the application's id.
    takeNativeObject(peer);
    peer->afterNew();
    // With an event loop, a change of an auto-save preference is written
    // once, half a second after the first change of a burst.
    if (KRPrefMgr::s_prefMgr != nullptr) {
        KRPrefMgr::s_prefMgr->enableAutoSaveTimer(true);
    }
    if (hooks != nullptr) {
        hooks->afterPlatformStart(getBackgroundMode());
    }
}

// The message handler goes last, so that critical messages during the managers' release still
// reach the user log; null puts Qt's own handler back.
void KRApplication::releaseUIManagers_Fmk() {
    if (KRApplicationHooks* hooks = KRApplicationHooks::get()) {
        hooks->releaseUIManagers();
    }
    qInstallMessageHandler(nullptr);
}

#endif
