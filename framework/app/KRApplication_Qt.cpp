// The desktop build's forms of the application object: the platform
// application behind its peer, the event loop, the end of each unit of
// user-interface work, key handlers, Qt's messages and links.
#if LOFTAN_DESKTOP

#include "KRApplication.h"

#include "KRAdvancedEventsMgr.h"
#include "KRApplication_NO.h"
#include "KRBackInEventLoopEvent.h"
#include "KRComputerInfoWindow.h"
#include "KRFontMgr.h"
#include "KRFrame.h"
#include "KRGLBufferMgr.h"
#include "KRGUIStyleMgr.h"
#include "KRHotKeyContext.h"
#include "KRHotKeyMgr.h"
#include "KRRoomMgr.h"
#include "KRKeyEventHandler.h"
#include "KRLogServer.h"
#include "KRMessageBox.h"
#include "KRPauseServer.h"
#include "KRPrefMgr.h"
#include "KRPrefWindow.h"
#include "KRRecentFileList.h"
#include "KRReplayMgr.h"
#include "KRReplayScriptWindow.h"
#include "KRSMenu.h"
#include "KRScriptWindow.h"
#include "KRStringW_Qt.h"
#include "KRUIComponentsInternal.h"
#include "KRUIComponentsMgr.h"
#include "KRUICompTreeDebuggerTopWindow.h"
#include "KRUIEventTrackerTopWindow.h"
#include "KRUndoRedoStackWindow.h"
#include "KRWidgetFactory.h"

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
        KRLogServer::userLog("Qt>Fatal: %s", message.toUtf8().constData());
    }
}

bool platformOpenUrl(const QUrl& url) {
    if (KRApplication_NO::hasGuiApplication()) {
        return QDesktopServices::openUrl(url);
    }
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

KRApplication::UrlOpener g_urlOpener = nullptr;

KRContextMenu* g_contextMenu = nullptr;

// The framework's own top-window classes: how each registers its record and
// forgets it again. Registered in this order, so the "Windows" menu lists
// them so.
struct FmkTopWindowClass {
    void (*registerClass)();
    void (*forgetClass)();
};

const FmkTopWindowClass kFmkTopWindowClasses[] = {
    {&KRReplayScriptWindow::registerTopWindowClass, &KRReplayScriptWindow::forgetTopWindowClass},
    {&KRUIEventTrackerTopWindow::registerTopWindowClass, &KRUIEventTrackerTopWindow::forgetTopWindowClass},
    {&KRUICompTreeDebuggerTopWindow::registerTopWindowClass,
     &KRUICompTreeDebuggerTopWindow::forgetTopWindowClass},
    {&KRUndoRedoStackWindow::registerTopWindowClass, &KRUndoRedoStackWindow::forgetTopWindowClass},
    {&KRPrefWindow::registerTopWindowClass, &KRPrefWindow::forgetTopWindowClass},
    {&KRComputerInfoWindow::registerTopWindowClass, &KRComputerInfoWindow::forgetTopWindowClass},
    {&KRScriptWindow::registerTopWindowClass, &KRScriptWindow::forgetTopWindowClass},
};

QUrl strictUrl(const KRStringW& text) { return QUrl(krToQString(text), QUrl::StrictMode); }

bool isOpenable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty() && url.userInfo().isEmpty();
}

}  // namespace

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

bool KRApplication::appIsAlreadyInstanciated() const {
    const KRApplication_NO* peer = const_cast<KRApplication*>(this)->getNativeObject2();
    return peer != nullptr && peer->onAppIsAlreadyInstanciated();
}

bool KRApplication::isOpenableUrl(const KRStringW& url) { return isOpenable(strictUrl(url)); }

bool KRApplication::openUrl(const KRStringW& text, bool) {
    const QUrl url = strictUrl(text);
    if (!isOpenable(url)) {
        KRLogServer::userLog("Link not opened (only http and https links are): %s", krToQString(text).toUtf8().constData());
        return false;
    }
    const bool handedOver = g_urlOpener != nullptr ? g_urlOpener(krFromQString(url.toString(QUrl::FullyEncoded)))
                                                   : platformOpenUrl(url);
    if (!handedOver) {
        KRLogServer::userLog("Link not opened (the desktop's opener, xdg-open, did not take it): %s",
                             url.toString(QUrl::FullyEncoded).toUtf8().constData());
    }
    return handedOver;
}

KRApplication::UrlOpener KRApplication::setUrlOpener(UrlOpener opener) {
    const UrlOpener previous = g_urlOpener;
    g_urlOpener = opener;
    return previous;
}

bool KRApplication::genericNeedPluginLoaded(const KRStringW& pluginName, bool& loadedFlag) {
    const QFileInfo name(krToQString(pluginName));
    const QString path = QLibraryInfo::location(QLibraryInfo::PluginsPath) + QLatin1Char('/') + name.path() +
                         QStringLiteral("/lib") + name.fileName() + QStringLiteral(".so");
    const std::string ascii = pluginName.toUtf8();
    loadedFlag = false;
    // Only a folder name and a base name: nothing may climb out of Qt's
    // plug-in folder.
    if (!ascii.empty() && ascii.find("..") == std::string::npos) {
        QPluginLoader loader(path);
        loadedFlag = loader.load();
    }
    if (!loadedFlag) {
        KRStringC text;
        text.printf("Cannot load %s plugin", ascii.c_str());
        KRMessageBox::messageBox(KRStringC("Warning"), text);
    }
    return loadedFlag;
}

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

void KRApplication::backInEventLoop(KRBackInEventLoopEvent& event) {
    if (m_startUpStep != 0) {
        return;
    }
    KRUIComponentsMgr* components = KRUIComponentsMgr::s_mgr;
    if (components != nullptr && components->isEndingTreeModif()) {
        return;
    }
    fireBackInEventLoopEvent(event, m_backInEventLoopListeners);
    KRPauseServer::backInMainLoop(event);
    if (components != nullptr) {
        components->backInEventLoop(event);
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

void KRApplication::addKeyEventHandler(KRKeyEventHandler* handler) { m_keyHandlers.push_back(handler); }

void KRApplication::removeKeyEventHandler(KRKeyEventHandler* handler) {
    for (long long i = 0; i < m_keyHandlers.size(); ++i) {
        if (m_keyHandlers[i] == handler) {
            m_keyHandlers.erase(m_keyHandlers.begin() + i);
            return;
        }
    }
}

void KRApplication::dispatchKeyEventToHandlerStack(KRKeyEvent& event) {
    // A copy: a handler may add or remove handlers (itself too) meanwhile.
    const KRArray<KRKeyEventHandler*> handlers = m_keyHandlers;
    for (KRKeyEventHandler* handler : handlers) {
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
    return KRUIComponentsMgr::s_mgr != nullptr ? KRUIComponentsMgr::s_mgr->getMainFrame() : nullptr;
}

void KRApplication::onAppInitStep(KROnAppInitStepEvent& event) {
    if (static_cast<std::uint32_t>(event.getStep()) != krFourCharCode("SEvL")) {
        return;
    }
    KRFrame* mainFrame = getMainFrame_Static();
    if (KRMenuBar* bar = mainFrame != nullptr ? mainFrame->getMenuBar() : nullptr) {
        bar->updateSystemMenu();
    }
}

KRContextMenu* KRApplication::getContextMenu() {
    if (g_contextMenu == nullptr) {
        g_contextMenu = new KRContextMenu();
    }
    return g_contextMenu;
}

void KRApplication::buildHotKeys_Fmk() {
    if (KRHotKeyMgr::s_mgr == nullptr) {
        return;
    }
    KRHotKeyContext* root = KRHotKeyMgr::s_mgr->getRootContext();
    root->addHotKey(90, kKRModifierControl, KRStringC("undo"), false);
    root->addHotKey(90, kKRModifierControl | kKRModifierShift, KRStringC("redo"), false);
    root->addHotKey(89, kKRModifierControl, KRStringC("redo"), false);
    root->addHotKey(453, 0, KRStringC("repeat"), false);
    root->addHotKey(80, 0, KRStringC("pref-window"), false);
}

void KRApplication::buildTopWindowClasses_Fmk() {
    executeStaticInitFuncs(kKRAppInitStepBuildTopWindowClasses, kKRAppInitBeforeStep);
    for (const FmkTopWindowClass& entry : kFmkTopWindowClasses)
        entry.registerClass();
    executeStaticInitFuncs(kKRAppInitStepBuildTopWindowClasses, kKRAppInitAfterStep);
}

void KRApplication::releaseTopWindowClasses_Fmk() {
    for (const FmkTopWindowClass& entry : kFmkTopWindowClasses)
        entry.forgetClass();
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
    // Made before any command can run: every execution asks it whether to
    // record a replay line.
    KRReplayMgr::s_mgr = new KRReplayMgr();
    if (KRUIComponentsMgr::s_mgr == nullptr) {
        KRUIComponentsMgr::s_mgr = new KRUIComponentsMgr();
    }
    // The UI server makes its widgets for commands and params through it.
    KRWidgetFactory::installShared();
    if (KRFontMgr::s_mgr == nullptr) {
        KRFontMgr::s_mgr = new KRFontMgr();
        KRFontMgr::s_mgr->loadFonts();
    }
    // The skin images are built by the program once its image resources are
    // loaded (KRGUIStyleMgr::init); the framework only owns the instance.
    if (KRGUIStyleMgr::s_mgr == nullptr) {
        KRGUIStyleMgr::s_mgr = new KRGUIStyleMgr();
    }
    KRRoomMgr::initSingleton();
    KRAdvancedEventsMgr::initMgr();
    KRHotKeyMgr::initShortCutMgr();
}

void KRApplication::startPlatform_Fmk() {
    KRUIComponentsInternal::onInitApp();
    KRGLBufferMgr::onInitApp();
    qInstallMessageHandler(myQtMessageHandler);
    KRApplication_NO* peer = new KRApplication_NO();
    takeNativeObject(peer);
    peer->afterNew();
    // With an event loop, a change of an auto-save preference is written
    // once, half a second after the first change of a burst.
    if (KRPrefMgr::s_prefMgr != nullptr) {
        KRPrefMgr::s_prefMgr->enableAutoSaveTimer(true);
    }
    if (!getBackgroundMode()) {
        KRUIComponentsInternal::initDefaultFont();
    }
}

void KRApplication::releaseUIManagers_Fmk() {
    // While the components manager can still take its frame out of the tree.
    KRPauseServer::releasePauseWindow();
    KRReplayMgr::s_mgr = nullptr;
    // Before the components it still watches.
    KRAdvancedEventsMgr::releaseMgr();
    KRRoomMgr::releaseSingleton();
    KRHotKeyMgr::releaseShortCutMgr();
    delete g_contextMenu;
    g_contextMenu = nullptr;
    delete KRUIComponentsMgr::s_mgr;
    KRUIComponentsMgr::s_mgr = nullptr;
    KRWidgetFactory::uninstallShared();
    delete KRGUIStyleMgr::s_mgr;
    KRGUIStyleMgr::s_mgr = nullptr;
    delete KRFontMgr::s_mgr;
    KRFontMgr::s_mgr = nullptr;
    KRGLBufferMgr::onReleaseApp();
    KRUIComponentsInternal::releaseDefaultFont();
    qInstallMessageHandler(nullptr);
}

#endif
