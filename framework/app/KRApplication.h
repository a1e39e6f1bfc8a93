#pragma once

#include "framework/app/KRModifierFlags.h"
#include "framework/app/KRNativeObjectContainer.h"
#include "framework/app/KROnAppInitStepEvent.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/core/KRTyped.h"

#include <cstdint>
#include <memory>

#if LOFTAN_DESKTOP
#include "framework/app/KRBackInEventLoopListener.h"
#include "framework/params/KRListenerArray.h"

class KRBackInEventLoopEvent;
class KRContextMenu;
class KRFrame;
class KRKeyEvent;
class KRKeyEventHandler;
class KRRecentFileList;
class KRUIComponent;
#endif

class KRApplication_NO;
class KRCommand;
class KREvent;
class KRExecuteCommandEvent;
class KRNativeObject;
class KRNetworkReply;
class KRNetworkRequest;
class KRParam;

// The process-wide application object: the application id, the command-line
// arguments, the folders the program works with, the main thread, a document
// lock counter and the registry of functions run around the framework's
// initialisation steps.
//
// Constructing an application makes it the current one (s_app) and records
// the constructing thread as the main thread. Destroying the current
// application leaves no current one; destroying another one (an older
// application, or a copy) leaves the current one in place.
//
// This build has no user interface: the operations that would ask a window
// system, a browser or the platform's process information answer fixed
// values, as each one says. Nothing here reports a failure, except the data
// folder lookup, which answers an empty path when there is no home folder.
class KRApplication : public virtual KRTyped, public virtual KRNativeObjectContainer {
    KR_TYPED_DECLARE();

public:
    // Every member empty or zero; becomes the current application and records
    // the calling thread as the main thread.
    KRApplication();
    // A member-wise copy that leaves the current application as it is. The
    // copy holds no native peer and no owned timer: both belong to the
    // original alone.
    KRApplication(const KRApplication& other);
    KRApplication& operator=(const KRApplication&) = delete;
    // When this application started the framework (init_Fmk) and it was not
    // released yet, release_Fmk runs first. Then deletes the owned timer,
    // stops being the current application when it is, and the container part
    // deletes the native peer.
    ~KRApplication() override;

    // The application being run; null when there is none.
    static KRApplication* s_app;

    // ---- Hooks and overridable answers ----

    // Called for every initialisation step signalled. Empty in this build;
    // in the desktop build the start of the event loop ('SEvL') builds the
    // main frame's menu bar and hands it to the main window.
    virtual void onAppInitStep(KROnAppInitStepEvent& event);
    // Called when the application quits: saves the preferences to the main
    // preference file (nothing while there is no preference manager).
    virtual void onQuit();
    // The native peer held by the container part (null before one is taken).
    KRNativeObject* getNativeObject() override;
    // The first parameter with that id in the parameter manager's main pool;
    // the object index is not used here. Null when there is none or no
    // parameter manager exists.
    virtual KRParam* getObjectParam(unsigned int objectIndex, const KRStringC& id);
    // Empty hooks around an undo and a redo.
    virtual void signalBeforeUndo();
    virtual void signalUndo();
    virtual void signalBeforeRedo();
    virtual void signalRedo();
    // Brings the application back to its state after start-up: clears the
    // current undo stack's history (nothing without an undo manager or a
    // current stack).
    virtual void reinitApplication();
    // The document lock is a counter: locked while more locks than unlocks
    // were made. An unlock without a matching lock is ignored, so that it
    // cannot cancel a later lock.
    virtual void lockDocument();
    virtual void unlockDocument();
    virtual bool documentIsLocked();
    virtual int getProductMajorVersion();  // 1
    virtual int getProductMinorVersion();  // 0
    virtual int getBetaNumber();           // -1: not a beta
    // No HTTP service in this build: does nothing, false.
    virtual bool doHttpRequest(KRNetworkReply* reply, KRNetworkRequest& request);

    // ---- Framework start-up and release ----
    //
    // The framework's managers are singletons reached through their static
    // pointers; they live from init_Fmk to release_Fmk. Calling order:
    // init_Fmk, buildParamsAndCommands_Fmk, ... releaseParamsAndCommands_Fmk,
    // release_Fmk. A start after a release starts afresh. Neither step loads
    // or saves a preference file: a caller that keeps its preferences in a
    // file loads it into the main pool after buildParamsAndCommands_Fmk
    // (KRPrefMgr::loadPreferences).

    // Starts the framework: the application clock, the ('BStn', before)
    // functions, then the thread, command, parameter, undo and script
    // managers, the framework parameters, commands and preferences
    // singletons, the plug-in and preference managers, this application's
    // native peer, the log server, and the ('BStn', after) functions.
    // Refused, doing nothing, while the framework is started and not
    // released (a second set of managers would leak the first).
    void init_Fmk();
    // The ('BCPs', before) functions, the framework preferences, parameters
    // and commands, then the ('BCPs', after) functions. A singleton that does
    // not exist (no init_Fmk) is skipped.
    static void buildParamsAndCommands_Fmk();
    // Drops the framework's own references to its parameters and commands;
    // they stay in the main pool and the command manager.
    void releaseParamsAndCommands_Fmk();
    // Releases what init_Fmk made, in reverse order: the preference manager's
    // objects, the framework singletons, the plug-in and preference managers,
    // the script and command managers, the main pool's parameters with the
    // parameter manager, the undo manager and the thread manager. Every
    // pointer is null afterwards. Nothing that does not exist is touched.
    static void release_Fmk();
    // 0 before any init_Fmk, 1 while started, 2 after release_Fmk.
    static int getFmkInitState();
    // Sends the step code to every plug-in (nothing without a plug-in
    // manager).
    void signalPluginMessage(_KRAppInitStep step);
    // Starts the log server (once per process).
    static void init_LogServer();

    // ---- Arguments and identity ----

    // Copies the first argc arguments, each decoded from UTF-8 into the
    // application's own wide strings (a null entry gives an empty string),
    // replacing the previous ones. The caller's argv is not kept. A negative
    // argc or a null argv gives no arguments.
    void setAppArgs(int argc, char** argv);
    // The argument count of the last setAppArgs (0 before any).
    int getAppArgc() const { return m_argc; }
    // The arguments: those of setAppArgs, followed by those split from the
    // command line of setCmdLine.
    const KRArray<KRStringW>& getAppArgs() const { return m_args; }
    // Stores the command line and appends its arguments (split at the spaces
    // outside double quotes) to the argument array.
    void setCmdLine(const KRStringW& cmdLine);
    const KRStringW& getCmdLine() const { return m_cmdLine; }

    // Stored only: nothing in the framework reacts to the switch.
    void setBackgroundMode(bool on) { m_backgroundMode = on; }
    bool getBackgroundMode() const { return m_backgroundMode; }
    // The application id, a four-character code (see krFourCharCode).
    void setAppInternalId(std::uint32_t id) { m_appInternalId = id; }
    std::uint32_t getAppInternalId() const { return m_appInternalId; }
    void setSingleInstanceAppId(const KRStringW& id) { m_singleInstanceAppId = id; }
    const KRStringW& getSingleInstanceAppId() const { return m_singleInstanceAppId; }
#if !LOFTAN_DESKTOP
    // No instance registry in this build: does nothing.
    void declareAppInstance() {}
    // Always false: no other instance can be seen.
    bool appIsAlreadyInstanciated() const { return false; }
#else
    // The peer's single-instance test (nothing, and false, without a peer).
    void declareAppInstance();
    bool appIsAlreadyInstanciated() const;
#endif

    // True on the thread that constructed the last application or last
    // called storeMainThreadId; false everywhere before either happened.
    static bool isInMainThread();
    static void storeMainThreadId();

#if !LOFTAN_DESKTOP
    // Mark the application as asked to quit; there is no event loop to leave.
    void quit(bool force);
    void exit(int code, bool force);
#else
    // Mark the application as asked to quit and ask the platform loop to end
    // with code 0 (quit) or the code given (exit); the bool is not used. A
    // request made before doEventLoop keeps the loop from starting.
    void quit(bool force);
    void exit(int code, bool force);
#endif
    bool isQuitRequested() const { return m_quitRequested; }

    // An object the application owns and deletes with itself (a timer in the
    // builds that have one; none is made here). A different one held before
    // is deleted.
    void setOwnedTimer(KRTyped* timer);
    KRTyped* getOwnedTimer() const { return m_ownedTimer.get(); }

    // ---- Static initialisation registry ----

    // Registers fn to run at the given moment of the given step; a null
    // function is not registered.
    static void addStaticInitFunc(void (*fn)(), _KRAppInitStep step, _KRAppInitStep_When when);
    // Runs, in registration order, every registered function of that step and
    // moment. A function registered while they run, for the same step and
    // moment, runs in the same pass.
    static void executeStaticInitFuncs(_KRAppInitStep step, _KRAppInitStep_When when);
    // Hands the step to onAppInitStep.
    void signalAppInitStep(KROnAppInitStepEvent& event);

    // ---- Folders (set by the application's owner, empty until then) ----

    // The application folder is also the resource folder.
    const KRStringW& getAppFolder() const { return m_appFolder; }
    const KRStringW& getResourceFolder() const { return m_appFolder; }
    void setAppFolder(const KRStringW& folder) { m_appFolder = folder; }
    const KRStringW& getStartupFolder() const { return m_startupFolder; }
    void setStartupFolder(const KRStringW& folder) { m_startupFolder = folder; }
    const KRStringW& getNorvaleLocalDataFolder() const { return m_norvaleLocalDataFolder; }
    void setNorvaleLocalDataFolder(const KRStringW& folder) { m_norvaleLocalDataFolder = folder; }
    const KRStringW& getNorvaleSharedDataFolder() const { return m_norvaleSharedDataFolder; }
    void setNorvaleSharedDataFolder(const KRStringW& folder) { m_norvaleSharedDataFolder = folder; }
    // Where the preference files are looked up.
    const KRStringW& getLocalAppDatasFolder() const { return m_localAppDatasFolder; }
    void setLocalAppDatasFolder(const KRStringW& folder) { m_localAppDatasFolder = folder; }
    const KRStringW& getRoamingAppDatasFolder() const { return m_roamingAppDatasFolder; }
    void setRoamingAppDatasFolder(const KRStringW& folder) { m_roamingAppDatasFolder = folder; }
    const KRStringW& getSharedAppDatasFolder() const { return m_sharedAppDatasFolder; }
    void setSharedAppDatasFolder(const KRStringW& folder) { m_sharedAppDatasFolder = folder; }
    const KRStringW& getAutoSaveFolder() const { return m_autoSaveFolder; }
    void setAutoSaveFolder(const KRStringW& folder) { m_autoSaveFolder = folder; }
    const KRStringW& getTempFilesFolder() const { return m_tempFilesFolder; }
    void setTempFilesFolder(const KRStringW& folder) { m_tempFilesFolder = folder; }

    // The user's data folder: the home folder joined with ".local/share".
    // The home folder is "HOME", or, when that is unset or empty, the home
    // of the user's account entry. Empty when neither gives one, so that a
    // caller never builds its folders under the file system's root.
    static KRStringW __getLocalAppDataFolder();
    // The same folder as __getLocalAppDataFolder.
    static KRStringW __getSharedAppDataFolder();
    // Empty: there is no roaming folder on this platform.
    static KRStringW __getRoamingAppDataFolder();

    // ---- Fixed answers of a build without a user interface ----

#if !LOFTAN_DESKTOP
    static KRStringW getApplicationDirPath() { return KRStringW(); }
    static KRStringW getApplicationFilePath() { return KRStringW(); }
    static KRStringW getApplicationName() { return KRStringW(); }
    static int getApplicationPid() { return 0; }
    // No modifier and no mouse button held: the empty flag word.
    static KRModifierFlags getKeyboardModifiers() { return 0; }
    static KRModifierFlags getMouseButtonStates() { return 0; }
    static void beep() {}
    // Opens nothing; true.
    static bool openUrl(const KRStringW& url, bool encode);
#else
    // The platform application's folder, program file, name and process id
    // (empty or 0 without a peer).
    static KRStringW getApplicationDirPath();
    static KRStringW getApplicationFilePath();
    static KRStringW getApplicationName();
    static int getApplicationPid();
    // The modifiers held now, as the platform tells them (1 Shift, 2 Alt,
    // 4 Ctrl, 8 Meta); 0 without a platform application.
    static KRModifierFlags getKeyboardModifiers();
    static KRModifierFlags getMouseButtonStates();
    static void beep();
    // Hands a link to the desktop's default handler: only an absolute http
    // or https URL with a host and no user name or password, parsed
    // strictly; through the desktop services with a GUI application, else
    // through "xdg-open" started with the link as its one argument (never a
    // shell). True when the link was handed over; a refused link is logged
    // to the user log. The bool is not used.
    static bool openUrl(const KRStringW& url, bool encode);
    // The check openUrl makes: true for a link it would hand over.
    static bool isOpenableUrl(const KRStringW& url);
    // Replaces the hand-over to the desktop (a test records the links
    // instead of starting a browser); null restores it. Answers the previous
    // one. The opener gets the checked, fully encoded link and answers
    // whether it was handed over.
    typedef bool (*UrlOpener)(const KRStringW& url);
    static UrlOpener setUrlOpener(UrlOpener opener);
#endif
    static KRStringC encodeUrl(const KRStringW& url);
    static KRStringW decodeUrl(const KRStringC& url);
    // Each asks genericNeedPluginLoaded with its plug-in's name while its
    // flag is false (so a failed load is tried again next time), and
    // answers whether the decoder is loaded.
    static bool needJpegPluginLoaded();
    static bool needTiffPluginLoaded();
    static bool needGifPluginLoaded();
    // Engine build: loads nothing, leaves the flag as it is; false.
    // Desktop build: loads the plug-in named ("imageformats/qjpeg") from
    // Qt's own installed plug-in folder only, never from the program's, the
    // working or a user-writable folder; the flag becomes the result. A
    // failed load shows the "Warning" box "Cannot load %s plugin". A loaded
    // plug-in stays loaded.
    static bool genericNeedPluginLoaded(const KRStringW& pluginName, bool& loadedFlag);
    // The native peer as the application's peer; null when there is none or
    // it is of another class.
    KRApplication_NO* getNativeObject2();
    // The fixed build date "Jan  8 2021" (two blanks before the day).
    static KRStringC getBuildDateStr();
    // Redraw hooks: nothing to redraw here.
    void _redrawViews() {}
    void _redrawViews(KREvent&) {}
    void _redrawViews(const KRCommand*, KRExecuteCommandEvent&) {}

#if LOFTAN_DESKTOP
    // ---- Event loop and user-interface work (desktop build) ----

    // -1 after construction; the program shell sets 10 while it starts and 0
    // once started. Back-in-event-loop work is skipped while it is not 0.
    int getStartUpStep() const { return m_startUpStep; }
    void setStartUpStep(int step) { m_startUpStep = step; }
    // Gives the step 'SEvL' to onAppInitStep, then, unless a quit was asked
    // already, runs the platform loop until it is left and keeps its code.
    void doEventLoop();
    bool isInEventLoop() const { return m_inEventLoop; }
    int getExitCode() const { return m_exitCode; }

    // The end of one unit of user-interface work (the outermost
    // KRAutoBackInEventLoop of a level): unless start-up is under way or the
    // components manager is closing a tree-modification bracket, the
    // listeners, the components manager and the preference manager get the
    // event, in that order.
    virtual void backInEventLoop(KRBackInEventLoopEvent& event);
    // A null listener is ignored; a listener added twice is called twice.
    void addBackInEventLoopListener(KRBackInEventLoopListener* listener);
    // Takes out the first entry equal to the listener (emptied during a
    // firing, compacted when the outermost firing ends).
    void removeBackInEventLoopListener(KRBackInEventLoopListener* listener);
    void fireBackInEventLoopEvent(KRBackInEventLoopEvent& event,
                                  const KRListenerArray<KRBackInEventLoopListener>& listeners) const;
    const KRListenerArray<KRBackInEventLoopListener>& getBackInEventLoopListeners() const {
        return m_backInEventLoopListeners;
    }

    // The key handlers that see the key events no component consumed, first
    // added first; not owned. A handler added twice is listed twice.
    void addKeyEventHandler(KRKeyEventHandler* handler);
    // Erases the first entry equal to the handler, keeping the order.
    void removeKeyEventHandler(KRKeyEventHandler* handler);
    // Calls every handler listed when the dispatch starts, whatever the
    // earlier ones did with the event; a handler removed during the dispatch
    // is not called after its removal.
    void dispatchKeyEventToHandlerStack(KRKeyEvent& event);

    // Redraws every view of the document (after an undo, a redo...); the
    // framework has no document view: nothing.
    virtual void redrawAllDocumentViews() {}

    // The user-interface work of this section reaches the layers above
    // through the program's hooks (KRApplicationHooks); without them there
    // is none.
    // The main frame held by the components manager; null when none.
    static KRFrame* getMainFrame_Static();
    // The application's one context menu, made empty on the first call and
    // kept until the framework is released.
    static KRContextMenu* getContextMenu();
    // The framework's hot keys, in the hot-key manager's root context:
    // "undo" Ctrl+Z, "redo" Ctrl+Shift+Z and Ctrl+Y, "repeat" F4,
    // "pref-window" P (nothing without a manager; an id without command or
    // bool param is skipped).
    static void buildHotKeys_Fmk();
    // The ('BTWC', before) functions, then the framework's own top-window
    // classes (each kept in its class's m_topWindowClassStatic), then the
    // ('BTWC', after) functions.
    static void buildTopWindowClasses_Fmk();
    // Every framework top-window class forgets its record (the registry
    // deletes the records).
    static void releaseTopWindowClasses_Fmk();
    // Clears the valid flag, then rebuildMainMenuBar.
    void invalidateMainMenuBar();
    virtual void rebuildMainMenuBar() {}
    bool isMainMenuBarValid() const { return m_mainMenuBarValid; }

    // A file was saved (saved true) or loaded: onNewRecentFileName hears of
    // it with the same arguments.
    void signalNewRecentFileName(const KRStringW& path, bool saved, const KRArray<KRStringW>& flags);
    // Puts the file at the front of the recent-file list (setLastSavedFile
    // or setLastLoadedFile).
    virtual void onNewRecentFileName(const KRStringW& path, bool saved, const KRArray<KRStringW>& flags);
    // The application's recent-file list; its owner sets its file name and
    // loads and saves it when it wants to.
    KRRecentFileList& getRecentFileList() { return *m_recentFiles; }
    const KRRecentFileList& getRecentFileList() const { return *m_recentFiles; }

    // Around a room switch: the tool in use is left before the switch, and
    // the application hears of the new room after it. Nothing here.
    virtual void leaveCurrentTool() {}
    virtual void enteredCurrentRoom() {}

    // What a drop target without an answer of its own does with data
    // dragged over, or dropped on, the component: a drop effect (0 copy, 1
    // move, 2 link, 3 refused). Here every drag is refused: 3.
    virtual int onDefaultDragOver(KRUIComponent* component);
    virtual int onDefaultDrop(KRUIComponent* component);
#endif

private:
#if LOFTAN_DESKTOP
    void createUIManagers_Fmk();
    void startPlatform_Fmk();
    static void releaseUIManagers_Fmk();
#endif
    KRStringW m_appFolder;
    KRStringW m_startupFolder;
    KRStringW m_norvaleLocalDataFolder;
    KRStringW m_norvaleSharedDataFolder;
    KRStringW m_localAppDatasFolder;
    KRStringW m_roamingAppDatasFolder;
    KRStringW m_sharedAppDatasFolder;
    KRStringW m_autoSaveFolder;
    KRStringW m_tempFilesFolder;
    KRStringW m_cmdLine;
    int m_argc = 0;
    KRArray<KRStringW> m_args;
    bool m_backgroundMode = false;
    KRStringW m_singleInstanceAppId;
    std::uint32_t m_appInternalId = 0;
    bool m_quitRequested = false;
    std::unique_ptr<KRTyped> m_ownedTimer;
    int m_documentLockCount = 0;
#if LOFTAN_DESKTOP
    int m_startUpStep = -1;
    bool m_inEventLoop = false;
    int m_exitCode = 0;
    bool m_mainMenuBarValid = true;
    KRArray<KRKeyEventHandler*> m_keyHandlers;
    KRListenerArray<KRBackInEventLoopListener> m_backInEventLoopListeners;
    // Behind a pointer, so that the framework's users need not see its
    // header.
    std::unique_ptr<KRRecentFileList> m_recentFiles;
#endif
};

// The beta log is not opened in this build: both do nothing.
void initBetaLogFile(const KRStringC& path);
void initBetaLogFile(const KRStringW& path);
