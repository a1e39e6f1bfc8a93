/*
 * Starts and releases the framework around an application object, and answers process-wide
 * questions about folders, arguments and the main thread. init_Fmk makes the manager singletons
 * first, then the objects that buildParamsAndCommands_Fmk later works on; release_Fmk takes those
 * objects down before the command and param managers. Functions registered through
 * addStaticInitFunc run before and after both start steps. The start state, the application that
 * started the framework and the main thread's id are file-level variables shared by the
 * application objects, with no lock. Without LOFTAN_DESKTOP the UI steps drop out and several
 * services give fixed answers.
 */
#include "framework/app/KRApplication.h"

#include "framework/app/KRAppThreadMgr.h"
#include "framework/app/KRApplication_NO.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRFmkCommands.h"
#include "framework/app/KRFmkParams.h"
#include "framework/app/KRFmkPrefs.h"
#include "framework/app/KRNativeObject.h"
#include "framework/app/KRPlugInMgr.h"
#include "framework/app/KRPrefMgr.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#if LOFTAN_DESKTOP
#include "framework/app/KRApplicationHooks.h"
#include "framework/app/KRRecentFileList.h"
#endif
#include "framework/app/KRScriptMgr.h"
#include "framework/app/KRUndoMgr.h"
#include "framework/core/KRStringServer.h"
#include "framework/core/KRSystemServer.h"
#include "framework/core/KRTimeServer.h"

#include <pthread.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

KR_TYPED_DEFINE(KRApplication, KRTyped, KRNativeObjectContainer);

KRApplication* KRApplication::s_app = nullptr;

namespace {

pthread_t g_mainThreadId;
// Kept apart from the id because pthread_t has no portable value meaning "not set".
bool g_mainThreadIdStored = false;

void recordMainThread() {
    g_mainThreadId = pthread_self();
    g_mainThreadIdStored = true;
}

// Functions registered to run around the initialisation steps, in
// registration order; made on first use so that registering from any unit's
// static initialiser is safe.
struct StaticInitRegistry {
    // Entry i of the three arrays together makes one registration: the function, its step, and
    // whether it runs before or after that step.
    KRArray<void (*)()> functions;
    KRArray<_KRAppInitStep> steps;
    KRArray<_KRAppInitStep_When> moments;
};

StaticInitRegistry& staticInitRegistry() {
    static StaticInitRegistry registry;
    return registry;
}

// The framework's start state: 0 never started, 1 started, 2 released.
int g_fmkInitState = 0;
// The application whose init_Fmk started the framework; only its destructor
// releases it, so that a copy going away cannot pull the managers from under
// the running application.
const KRApplication* g_fmkStartedBy = nullptr;

bool g_jpegPluginLoaded = false;
bool g_tiffPluginLoaded = false;
bool g_gifPluginLoaded = false;

// The flag goes on by reference, so a loader can set it and spare later calls the work. Once it is
// true the loader is not asked again.
bool needPluginLoaded(const char* pluginName, bool& loadedFlag) {
    if (loadedFlag) {
        return true;
    }
    return KRApplication::genericNeedPluginLoaded(KRStringW(pluginName), loadedFlag);
}

// The home folder of the account running the process; empty when the
// account has no entry or the entry names no home.
KRStringW accountHomeFolder() {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system states no size, and 16384 bytes are used then. From there
    // the six attempts reach 16384 * 4^5 bytes, 16 MiB, before the lookup is given up.
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    // The entry may not fit the suggested size: grow the buffer a few times.
    for (int attempt = 0; attempt < 6; ++attempt) {
        error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error != ERANGE) {
            break;
        }
        buffer.resize(buffer.size() * 4);
    }
    // An account without an entry is no error to getpwuid_r: it returns 0 and leaves found null,
    // so both are tested. pw_dir points into buffer, which lives only as long as this call.
    if (error != 0 || found == nullptr || found->pw_dir == nullptr) {
        return KRStringW();
    }
    return KRStringW(found->pw_dir);
}

KRStringW homeFolder() {
    // A HOME set in the environment wins over the account's entry; unset and empty are treated
    // alike.
    KRStringW home = KRSystemServer::getEnvVar("HOME");
    if (!home.empty()) {
        return home;
    }
    return accountHomeFolder();
}

}  // namespace

KRApplication::KRApplication() {
#if LOFTAN_DESKTOP
    m_recentFiles = std::make_unique<KRRecentFileList>();
#endif
    // The application constructed last becomes the current one, and the thread constructing it
    // counts as the main thread from here on.
    s_app = this;
    recordMainThread();
}

// Copying leaves s_app and the recorded main thread as they are, so a copy never becomes the
// current application by itself. The owned timer is not taken over either, since two owners would
// delete it twice.
KRApplication::KRApplication(const KRApplication& other)
    : KRTyped(other),
      KRNativeObjectContainer(other),
      m_appFolder(other.m_appFolder),
      m_startupFolder(other.m_startupFolder),
      m_norvaleLocalDataFolder(other.m_norvaleLocalDataFolder),
      m_norvaleSharedDataFolder(other.m_norvaleSharedDataFolder),
      m_localAppDatasFolder(other.m_localAppDatasFolder),
      m_roamingAppDatasFolder(other.m_roamingAppDatasFolder),
      m_sharedAppDatasFolder(other.m_sharedAppDatasFolder),
      m_autoSaveFolder(other.m_autoSaveFolder),
      m_tempFilesFolder(other.m_tempFilesFolder),
      m_cmdLine(other.m_cmdLine),
      m_argc(other.m_argc),
      m_args(other.m_args),
      m_backgroundMode(other.m_backgroundMode),
      m_singleInstanceAppId(other.m_singleInstanceAppId),
      m_appInternalId(other.m_appInternalId),
      m_quitRequested(other.m_quitRequested),
      m_documentLockCount(other.m_documentLockCount) {
#if LOFTAN_DESKTOP
    m_recentFiles = std::make_unique<KRRecentFileList>(*other.m_recentFiles);
#endif
}

KRApplication::~KRApplication() {
    // False after an explicit release_Fmk, which sets the state to 2, so the managers are not
    // released a second time.
    if (g_fmkInitState == 1 && g_fmkStartedBy == this) {
        release_Fmk();
    }
    // Reset by hand so that the timer goes before s_app is cleared; left to the member's own
    // destruction it would go after.
    m_ownedTimer.reset();
    // Only the current application clears the pointer: a copy or an older
    // application going away must not leave the running one unreachable.
    if (s_app == this) {
        s_app = nullptr;
    }
}

#if !LOFTAN_DESKTOP
void KRApplication::onAppInitStep(KROnAppInitStepEvent&) {}
#endif

// Belongs before release_Fmk, which releases the manager that does the saving.
void KRApplication::onQuit() {
    if (KRPrefMgr::s_prefMgr != nullptr) {
        KRPrefMgr::s_prefMgr->savePreferences();
    }
}

KRNativeObject* KRApplication::getNativeObject() { return getHeldNativeObject(); }

// The first argument is ignored: the id is looked up in the main pool whatever object is asked
// about. Null means that there is no pool or no such param.
KRParam* KRApplication::getObjectParam(unsigned int, const KRStringC& id) {
    const KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    return pool != nullptr ? pool->findParam(id) : nullptr;
}

void KRApplication::signalBeforeUndo() {}

void KRApplication::signalUndo() {}

void KRApplication::signalBeforeRedo() {}

void KRApplication::signalRedo() {}

void KRApplication::reinitApplication() {
    KRUndoMgr* undoMgr = KRUndoMgr::getUndoMgr();
    if (undoMgr != nullptr) {
        undoMgr->clearUndoRedoStack();
    }
}

void KRApplication::lockDocument() { ++m_documentLockCount; }

// Locks nest: after two calls of lockDocument the first unlock leaves the document locked. A
// surplus unlock is ignored, so the count cannot go below 0 and swallow a later lock.
void KRApplication::unlockDocument() {
    if (m_documentLockCount > 0) {
        --m_documentLockCount;
    }
}

bool KRApplication::documentIsLocked() { return m_documentLockCount > 0; }

int KRApplication::getProductMajorVersion() { return 1; }

int KRApplication::getProductMinorVersion() { return 0; }

int KRApplication::getBetaNumber() { return -1; }

bool KRApplication::doHttpRequest(KRNetworkReply*, KRNetworkRequest&) { return false; }

void KRApplication::init_Fmk() {
    // Only the started state returns early; state 2 passes, so the framework can be started again
    // after a release.
    if (g_fmkInitState == 1) {
        return;
    }
    // Set before any step runs, so a start function that calls init_Fmk again returns at once
    // instead of making the managers twice.
    g_fmkInitState = 1;
    g_fmkStartedBy = this;
    KRTimeServer::InitTimeServer();
    // These functions run with the time server started but before this start has made its
    // managers; code that needs a manager must register for the after moment.
    executeStaticInitFuncs(kKRAppInitStepFmkStart, kKRAppInitBeforeStep);
    KRAppThreadMgr::initSingleton();
    KRCommandMgr::initSingleton();
    KRParamMgr::initSingleton();
    KRUndoMgr::initSingleton();
    KRScriptMgr::initSingleton();
#if LOFTAN_DESKTOP
    createUIManagers_Fmk();
#endif
    KRFmkParams::initFmkParams();
    KRFmkCommands::initFmkCommands();
    KRFmkPrefs::initFmkPrefs();
#if LOFTAN_DESKTOP
    if (KRApplicationHooks* hooks = KRApplicationHooks::get()) {
        hooks->initUIPrefs();
    }
#endif
    KRPlugInMgr::initPlugInMgr();
    KRPrefMgr::initPrefMgr();
#if LOFTAN_DESKTOP
    startPlatform_Fmk();
#else
    takeNativeObject(new KRApplication_NO());
#endif
    init_LogServer();
    executeStaticInitFuncs(kKRAppInitStepFmkStart, kKRAppInitAfterStep);
}

// Needs init_Fmk first: an object that does not exist is skipped silently, and then only the
// registered functions run. Preferences are created before params, and params before commands.
void KRApplication::buildParamsAndCommands_Fmk() {
    executeStaticInitFuncs(kKRAppInitStepBuildParamsAndCommands, kKRAppInitBeforeStep);
    if (KRFmkPrefs::s_prefs != nullptr) {
        KRFmkPrefs::s_prefs->createPreferences();
    }
#if LOFTAN_DESKTOP
    if (KRApplicationHooks* hooks = KRApplicationHooks::get()) {
        hooks->createUIPreferences();
    }
#endif
    if (KRFmkParams::s_fmkParams != nullptr) {
        KRFmkParams::s_fmkParams->createParams();
    }
    if (KRFmkCommands::m_fmkCmds != nullptr) {
        KRFmkCommands::m_fmkCmds->createCommands();
    }
#if LOFTAN_DESKTOP
    if (KRApplicationHooks* hooks = KRApplicationHooks::get()) {
        hooks->buildReplayParams();
    }
#endif
    executeStaticInitFuncs(kKRAppInitStepBuildParamsAndCommands, kKRAppInitAfterStep);
}

// Undoes buildParamsAndCommands_Fmk and belongs before release_Fmk, which does not call it and
// releases the three objects used here.
void KRApplication::releaseParamsAndCommands_Fmk() {
    if (KRFmkPrefs::s_prefs != nullptr) {
        KRFmkPrefs::s_prefs->releasePreferences();
    }
#if LOFTAN_DESKTOP
    if (KRApplicationHooks* hooks = KRApplicationHooks::get()) {
        hooks->releaseUIPreferences();
    }
#endif
    if (KRFmkParams::s_fmkParams != nullptr) {
        KRFmkParams::s_fmkParams->releaseParams();
    }
    if (KRFmkCommands::m_fmkCmds != nullptr) {
        KRFmkCommands::m_fmkCmds->releaseCommands();
    }
#if LOFTAN_DESKTOP
    if (KRApplicationHooks* hooks = KRApplicationHooks::get()) {
        hooks->releaseReplayParams();
    }
#endif
}

void KRApplication::release_Fmk() {
    // Both variables change before anything is taken down, so code running during the release
    // already reads state 2 from getFmkInitState.
    g_fmkInitState = 2;
    g_fmkStartedBy = nullptr;
    // The preference manager lets go of its objects first, while the params, commands and
    // preferences objects and the other managers still exist.
    if (KRPrefMgr::s_prefMgr != nullptr) {
        KRPrefMgr::s_prefMgr->releaseObjects();
    }
    KRFmkParams::releaseFmkParams();
    KRFmkCommands::releaseFmkCommands();
    KRFmkPrefs::releaseFmkPrefs();
#if LOFTAN_DESKTOP
    if (KRApplicationHooks* hooks = KRApplicationHooks::get()) {
        hooks->releaseUIPrefs();
    }
#endif
    KRPlugInMgr::releasePlugInMgr();
    KRPrefMgr::releasePrefMgr();
#if LOFTAN_DESKTOP
    releaseUIManagers_Fmk();
#endif
    KRScriptMgr::releaseSingleton();
    KRCommandMgr::releaseSingleton();
    KRParamMgr::releaseSingleton();
    // Deleted too, so that a later start gets a fresh manager rather than
    // one still pointing at a stack of the released session.
    KRUndoMgr::releaseSingleton();
    KRAppThreadMgr::releaseSingleton();
}

int KRApplication::getFmkInitState() { return g_fmkInitState; }

void KRApplication::signalPluginMessage(_KRAppInitStep step) {
    KRPlugInMgr* mgr = KRPlugInMgr::getMgr();
    if (mgr != nullptr) {
        mgr->sendPlugInsMessage(step);
    }
}

void KRApplication::init_LogServer() {
    const bool windowWasEnabled = KRLogServer::isLogInWindowEnabled();
    KRLogServer::init(windowWasEnabled);
    // The flag is read again because init may change it: the window is shown only when logging to
    // it was enabled before and still is.
    if (windowWasEnabled && KRLogServer::isLogInWindowEnabled()) {
        KRLogServer::showLogWindow(true);
    }
}

void KRApplication::setAppArgs(int argc, char** argv) {
    // A null argv or a negative argc counts as no arguments: argc 3 with a null argv stores a
    // count of 0 and an empty list.
    const int count = (argv != nullptr && argc > 0) ? argc : 0;
    KRArray<KRStringW> args;
    args.reserve(count);
    for (int i = 0; i < count; ++i) {
        args.push_back(KRStringW(argv[i]));
    }
    // The new list is built aside and swapped in, so an exception while converting an argument
    // leaves the old list and count in place.
    m_args.swap(args);
    m_argc = count;
}

void KRApplication::setCmdLine(const KRStringW& cmdLine) {
    m_cmdLine = cmdLine;
    KRStringServer::splitCmdLineArgs(m_args, m_cmdLine);
}

bool KRApplication::isInMainThread() {
    // Answers false on every thread until an id has been recorded. The ids go through
    // pthread_equal because pthread_t need not be a type that == can compare.
    return g_mainThreadIdStored && pthread_equal(g_mainThreadId, pthread_self()) != 0;
}

void KRApplication::storeMainThreadId() { recordMainThread(); }

#if !LOFTAN_DESKTOP
// Quitting only raises the flag, here and in exit: the call returns and the process goes on until
// its owner acts on the request.
void KRApplication::quit(bool) { m_quitRequested = true; }

void KRApplication::exit(int, bool) { m_quitRequested = true; }
#endif

void KRApplication::setOwnedTimer(KRTyped* timer) {
    // Handing in the timer already held must do nothing: a reset to the same pointer would delete
    // the object and keep its address.
    if (timer != m_ownedTimer.get()) {
        m_ownedTimer.reset(timer);
    }
}

void KRApplication::addStaticInitFunc(void (*fn)(), _KRAppInitStep step, _KRAppInitStep_When when) {
    // A null function is dropped here, so executeStaticInitFuncs can call its entries unchecked.
    // Duplicates are kept, and a function registered twice for a moment runs twice.
    if (fn == nullptr) {
        return;
    }
    StaticInitRegistry& registry = staticInitRegistry();
    registry.functions.push_back(fn);
    // A failed growth of a later array takes back the entries already made,
    // so that the three arrays stay parallel.
    try {
        registry.steps.push_back(step);
        try {
            registry.moments.push_back(when);
        } catch (...) {
            registry.steps.pop_back();
            throw;
        }
    } catch (...) {
        registry.functions.pop_back();
        throw;
    }
}

// Entries are not used up, so a start after a release runs them again. A function that registers
// another for the same step and moment gets it run in this same pass, as it lands behind the
// current index; one registered for a moment already past waits for the next start.
void KRApplication::executeStaticInitFuncs(_KRAppInitStep step, _KRAppInitStep_When when) {
    const StaticInitRegistry& registry = staticInitRegistry();
    // Indexed, re-reading the size: a function may register another one.
    for (long long i = 0; i < registry.functions.size(); ++i) {
        if (registry.steps[i] == step && registry.moments[i] == when) {
            void (*fn)() = registry.functions[i];
            fn();
        }
    }
}

void KRApplication::signalAppInitStep(KROnAppInitStepEvent& event) { onAppInitStep(event); }

KRStringW KRApplication::__getLocalAppDataFolder() {
    const KRStringW home = homeFolder();
    // An unknown home gives an empty answer rather than a path relative to the working folder.
    if (home.empty()) {
        return KRStringW();
    }
    // The default data folder of the XDG convention; the XDG_DATA_HOME variable is not consulted.
    return KRDiskServer::concatPathAndFileName(home, KRStringC(".local/share"));
}

// Shared and local data have the same folder, so file names must not clash between the two.
KRStringW KRApplication::__getSharedAppDataFolder() { return __getLocalAppDataFolder(); }

// There is no roaming folder here, and callers get an empty path they must not build file names
// on.
KRStringW KRApplication::__getRoamingAppDataFolder() { return KRStringW(); }

#if !LOFTAN_DESKTOP
bool KRApplication::openUrl(const KRStringW&, bool) { return true; }
#endif

KRStringC KRApplication::encodeUrl(const KRStringW&) { return KRStringC(); }

KRStringW KRApplication::decodeUrl(const KRStringC&) { return KRStringW(); }

#if LOFTAN_DESKTOP
bool KRApplication::needJpegPluginLoaded() { return needPluginLoaded("imageformats/qjpeg", g_jpegPluginLoaded); }

bool KRApplication::needTiffPluginLoaded() { return needPluginLoaded("imageformats/qtiff", g_tiffPluginLoaded); }

bool KRApplication::needGifPluginLoaded() { return needPluginLoaded("imageformats/qgif", g_gifPluginLoaded); }
#else
// In this build genericNeedPluginLoaded refuses every name and leaves the flag alone, so the three
// functions answer false on each call.
bool KRApplication::needJpegPluginLoaded() { return needPluginLoaded("imageformats/qjpeg4", g_jpegPluginLoaded); }

bool KRApplication::needTiffPluginLoaded() { return needPluginLoaded("imageformats/qtiff4", g_tiffPluginLoaded); }

bool KRApplication::needGifPluginLoaded() { return needPluginLoaded("imageformats/qgif4", g_gifPluginLoaded); }

bool KRApplication::genericNeedPluginLoaded(const KRStringW&, bool&) { return false; }
#endif

// Null when no native object is held or when it is of another type, so callers must check the
// answer.
KRApplication_NO* KRApplication::getNativeObject2() { return dynamic_cast<KRApplication_NO*>(getNativeObject()); }

// A fixed text that does not follow the day of compilation.
KRStringC KRApplication::getBuildDateStr() { return KRStringC("Jan  8 2021"); }

// Both overloads do nothing, so calling them creates no log file.
void initBetaLogFile(const KRStringC&) {}

void initBetaLogFile(const KRStringW&) {}
