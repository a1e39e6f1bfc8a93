/*
 * Takes the program from its command line to its exit status. DoMain creates the application, and
 * main leads it through doPreInitStuff, initApp, the event loop and releaseApp. With "-cn",
 * initApp opens one stored news link instead of making the main window, and main returns without
 * event loop or releaseApp. The order in initApp matters: the host id names the data folders, the
 * folders hold the log and other files, and params, commands and window classes are built before
 * the preferences are loaded.
 */
#include "app/LoftanviewApp.h"

#include "app/KRAppInputHooks.h"
#include "app/KRAppShellHooks.h"
#include "app/KREULAWindow.h"
#include "app/KRPrefOutcome.h"
#include "app/KRProgramIcon.h"
#include "app/KRReplayMgr.h"
#include "app/KRScriptConsoleStore.h"
#include "app/KRTopWindowClass.h"
#include "app/KRTopWindowContainer.h"
#include "app/KRTopWindowMgr.h"
#include "app/KRTopWindowRoomHooks.h"
#include "app/LoftanviewMainWindow.h"
#include "framework/app/KRAutoBackInEventLoop.h"
#include "framework/app/KRBackInEventLoopEvent.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRPlugInMgr.h"
#include "framework/app/KRPrefMgr.h"
#include "framework/app/KRResourceServer.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRProcessServer.h"
#include "framework/core/KRStringServer.h"
#include "framework/core/KRTimeServer.h"
#include "framework/misc/KRFileFinder.h"
#include "framework/misc/KRHttpRequestImpl.h"
#include "framework/params/KRDateParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/params/KRStringCParam.h"
#include "framework/ui/KRFont.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRMessageBox.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/KRUIInputHooks.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/layouts/KRMainFrame.h"
#include "framework/ui/layouts/KRRoomHooks.h"
#include "framework/ui/layouts/KRSMenu.h"
#include "framework/ui/layouts/KRTopWindow.h"
#include "framework/ui/widgets/KRLabelLeftRight.h"

#include <unistd.h>

#include <cstdio>
#include <initializer_list>

KR_TYPED_DEFINE(LoftanviewApp, KRApplication, KRCommandHandler);

// Set by the default constructor and cleared by the destructor of that same object; a copy neither
// takes it over nor clears it.
LoftanviewApp* LoftanviewApp::s_lfActApp = nullptr;
KRStringC LoftanviewApp::s_hostAppId;
bool LoftanviewApp::s_hostAppId_isAutoDetected = false;
KRStringC LoftanviewApp::s_productVersionStr;

namespace {

const char* const kMakerFolder = "Norvale";
const char* const kProductFolder = "Tessaro";
const char* const kUnknownHost = "Unknown";

// Texts the program needs whether or not a resource table brings them; a
// table loaded earlier wins.
struct DefaultText {
    const char* id;
    const char* text;
};

const DefaultText kDefaultTexts[] = {
    {"lfv-menu-file", "&File"},
    {"lfv-menu-windows", "&Windows"},
    {"quit", "&Quit"},
    {"ui-comp-debugger", "Component Tree Debugger"},
    {"ui-comp-debugger-title", "Component Tree Debugger"},
};

// The skin images of the resources folder. The style manager also looks up
// the check boxes and the pop-up button by other ids than those of the list
// the shell was given ("checkbox...", "popupbtn-icon..."): loaded too, or
// no check box and no pop-up button would ever be drawn.
const char* const kImageResources[][2] = {
    {"topwin-close", "topwin-close.png"},
    {"topwin-close-hl", "topwin-close-hl.png"},
    {"topwin-minimize", "topwin-minimize.png"},
    {"topwin-minimize-hl", "topwin-minimize-hl.png"},
    {"topwin-maximize", "topwin-maximize.png"},
    {"topwin-maximize-hl", "topwin-maximize-hl.png"},
    {"button-bkg", "button.png"},
    {"button-hl", "button-hl.png"},
    {"button-sel", "button-sel.png"},
    {"slider-line", "slider-line.png"},
    {"slider-button", "slider-button.png"},
    {"slider-button-sliding", "slider-button-sliding.png"},
    {"radbut-ckbox", "radbut-ckbox.png"},
    {"radbut-ckbox-hl", "radbut-ckbox-hl.png"},
    {"radbut-ckbox-sel", "radbut-ckbox-sel.png"},
    {"separatorH", "separatorH.png"},
    {"checkbox", "checkbox.png"},
    {"checkbox-hl", "checkbox-hl.png"},
    {"checkbox-sel", "checkbox-sel.png"},
    {"checkbox-disabled", "checkbox-disabled.png"},
    {"popupbtn-icon", "popupbtn-icon.png"},
    {"popupbtn-icon-hl", "popupbtn-icon-hl.png"},
};

KRStringW join(const KRStringW& folder, const char* name) {
    return KRDiskServer::concatPathAndFileName(folder, KRStringC(name));
}

// The path is taken by value: unixifyFileName changes the copy, and the caller's string stays as
// it was.
KRStringW withSlashes(KRStringW path) {
    KRDiskServer::unixifyFileName(path);
    return path;
}

void createFolderOrWarn(const KRStringW& folder) {
    // An empty path is passed over without a word. A folder that cannot be made is only logged, so
    // the start goes on.
    if (folder.empty() || KRDiskServer::folderExists(folder)) {
        return;
    }
    if (!KRDiskServer::createFolder(folder)) {
        KRLogServer::userLog("WARNING : cannot create : %s", KRStringServer::toAscii(folder).c_str());
    }
}

// A fresh account may have no ".local/share" yet: it is made below the home
// folder (which is never made).
void createUserDataFolder(const KRStringW& userData) {
    // For "/home/user/.local/share" this is "/home/user/.local". The loop takes it before the
    // folder inside it, which needs it to exist.
    const KRStringW local = KRDiskServer::getFileNamePath(userData);
    for (const KRStringW& folder : {local, userData}) {
        if (!KRDiskServer::folderExists(folder)) {
            KRDiskServer::createFolder(folder);
        }
    }
}

KRStringC dataFolderNotWritableText(const KRStringW& folder) {
    KRStringC text;
    text.printf(
        "The folder \"%s\" cannot be written: preferences, window places and the replay script will not "
        "be kept.",
        folder.toUtf8().c_str());
    return text;
}

// access asks the system without creating a file and returns 0 when writing is permitted. An empty
// path counts as not writable.
bool isWritableFolder(const KRStringW& folder) { return !folder.empty() && access(folder.toUtf8().c_str(), W_OK) == 0; }

void signalSteps(KRApplication& app, std::initializer_list<_KRAppInitStep> steps) {
    // The steps are signalled one after the other in the order of the list, so the order at the
    // call is the order the plug-ins see.
    for (_KRAppInitStep step : steps) {
        app.signalPluginMessage(step);
    }
}

// "yyyy-MM-dd" with a month of 1 to 12 and a day of that month.
bool parseNewsDate(const KRStringC& text, KRDate& date) {
    // The length is tested first, so that the fixed positions 4 and 7, and the pieces cut out
    // below, lie inside the text.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return false;
    }
    // With digits guaranteed in the other eight places, std::stoi gets at most four digits and can
    // neither throw nor overflow.
    for (size_t i = 0; i < text.size(); ++i) {
        if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) {
            return false;
        }
    }
    const int year = std::stoi(text.substr(0, 4));
    const int month = std::stoi(text.substr(5, 2));
    const int day = std::stoi(text.substr(8, 2));
    // The conditions run from left to right, so numDayPerMonth sees only a month from 1 to 12. Day
    // 30 of month 2 has the right shape but is refused here.
    if (year < 1 || month < 1 || month > 12 || day < 1 ||
        day > numDayPerMonth(static_cast<unsigned short>(year), static_cast<unsigned char>(month))) {
        return false;
    }
    // The result is written only on success; after false the caller's date is unchanged.
    date = KRDate(year, month, day);
    return true;
}

KRDateParam* findOrCreateSkipNewsDate() {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    if (!pool) {
        return nullptr;
    }
    const KRStringC id("SkipNewsDate");
    // A param found in the pool is returned with the flags it has; the preference flags are set
    // only on one created here.
    if (auto* found = dynamic_cast<KRDateParam*>(pool->findParam(id))) {
        return found;
    }
    // The counted pointer gives up its reference on return, so the raw pointer handed out lives
    // only as long as the pool holds the param. That is why the param is added before returning.
    KRCountedPtr<KRDateParam> param(new KRDateParam(id));
    param->addFlags(KRParam::kPreference | KRParam::kAutoSavePreference);
    pool->addParam(param.get());
    return param.get();
}

// Every top window's class remembers whether its window is open and where
// its frame is, so that the window opens there again at the next start.
void rememberOpenTopWindows() {
    for (KRTopWindowClass* record : KRTopWindowMgr::getMgr()->getTopWindowClasses()) {
        record->rememberWhetherOpen();
    }
}

void reopenTopWindowsOpenAtQuit() {
    for (KRTopWindowClass* record : KRTopWindowMgr::getMgr()->getTopWindowClasses()) {
        record->reopenIfOpenAtQuit();
    }
}

}  // namespace

LoftanviewApp::LoftanviewApp() {
    setAppInternalId(krFourCharCode("lfac"));
    s_lfActApp = this;
}

// Of the application's own members only the mode is named here. The hook objects are not taken
// over, since each application deletes its own and two owners would delete them twice.
LoftanviewApp::LoftanviewApp(const LoftanviewApp& other)
    : KRTyped(other),
      KRNativeObjectContainer(other),
      KRCommandHandler(other),
      KRParamListener(other),
      KRApplication(other),
      m_mode(other.m_mode) {}

LoftanviewApp::~LoftanviewApp() {
    // After releaseApp this call finds nothing left to do. It matters on the ways that skip
    // releaseApp: a failed start and the news link.
    removeShellHooks();
    if (s_lfActApp == this) {
        s_lfActApp = nullptr;
    }
}

bool LoftanviewApp::doHttpRequest(KRNetworkReply* reply, KRNetworkRequest& request) {
    return KRHttpRequestImpl::doHttpRequest(reply, request);
}

bool LoftanviewApp::onExecuteCommand(const KRCommand* cmd, KRExecuteCommandEvent&) {
    if (cmd && cmd->getId() == "quit") {
        quit(false);
    }
    // True for other commands and for a null command too, not only after "quit".
    return true;
}

// ---- Command line ----

bool LoftanviewApp::hasOption(const KRArray<KRStringW>& args, const char* option) {
    const KRStringW wanted(option);
    for (const KRStringW& arg : args) {
        // The whole argument has to match, at any position, so "-cn" is also found where it
        // follows another option.
        if (arg == wanted) {
            return true;
        }
    }
    return false;
}

// Only the first occurrence of the option counts. An option at the end, or one followed by an
// empty text or another option, has no value: "-hostApp -cn" gives false. The caller's value is
// then left untouched, and callers rely on this for their defaults.
bool LoftanviewApp::findOptionValue(const KRArray<KRStringW>& args, const char* option, KRStringC& value) {
    const KRStringW wanted(option);
    for (long long i = 0; i < args.size(); ++i) {
        if (args[i] != wanted) {
            continue;
        }
        if (i + 1 >= args.size()) {
            return false;
        }
        const KRStringC found = KRStringServer::toAscii(args[i + 1]);
        if (found.empty() || found[0] == '-') {
            return false;
        }
        value = found;
        return true;
    }
    return false;
}

// The id becomes part of a folder name ("Datas_" and the id), so only ASCII letters, digits and
// the underscore pass, 32 characters at most. Dots and slashes are refused: "../x" cannot lead out
// of the product folder.
bool LoftanviewApp::isAcceptableHostAppId(const KRStringC& id) {
    if (id.empty() || id.size() > 32) {
        return false;
    }
    for (char c : id) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// The tests run from top to bottom and the first match decides, so their order is part of the
// result. The first four look for files or folders in or beside the program's folder; the last two
// search the path itself, where the name may stand at any place. An empty result means that no
// host was recognized.
KRStringC LoftanviewApp::recognizeHostApp(const KRStringW& folder) {
    if (KRDiskServer::fileExists(join(folder, "Tessaro.ms"))) {
        return "3dsMax";
    }
    if (KRDiskServer::fileExists(join(folder, "../Tessaro.pyp"))) {
        return "Cinema4D";
    }
    if (KRDiskServer::folderExists(join(folder, "../Scripts/lxserv"))) {
        return "Modo";
    }
    if (KRDiskServer::folderExists(join(folder, "../shelves"))) {
        return "Maya";
    }
    const KRStringC path = folder.toUtf8();
    if (path.find("Datas_Blender") != std::string::npos) {
        return "Blender";
    }
    if (path.find("Datas_Houdini") != std::string::npos) {
        return "Houdini";
    }
    return KRStringC();
}

void LoftanviewApp::takeHostAppFromArgs() {
    KRStringC given;
    s_hostAppId_isAutoDetected = false;
    if (findOptionValue(getAppArgs(), "-hostApp", given)) {
        // A value that was given but is not acceptable becomes "Unknown" without falling back to
        // the search below: "-hostApp a/b" is not replaced by a guess. The search runs only when
        // the option has no value.
        s_hostAppId = isAcceptableHostAppId(given) ? given : KRStringC(kUnknownHost);
        return;
    }
    s_hostAppId = kUnknownHost;
    const KRStringC found =
        recognizeHostApp(KRDiskServer::getFileNamePath(KRProcessServer::getCurrentProcessFileName()));
    // The flag is set only together with a recognized id, so "Unknown" never counts as detected.
    if (!found.empty()) {
        s_hostAppId = found;
        s_hostAppId_isAutoDetected = true;
    }
}

// ---- Folders ----

bool LoftanviewApp::setUpDataFolders(const KRStringC& hostAppId) {
    // Having no user data folder is the one failure that stops the start; folders that cannot be
    // made or written only lead to messages.
    const KRStringW userData = __getLocalAppDataFolder();
    if (userData.empty()) {
        KRLogServer::userLog("No home folder (HOME unset and no account entry): cannot start");
        return false;
    }
    createUserDataFolder(userData);
    const KRStringW makerShared = join(userData, kMakerFolder);
    // Both names start from the same folder, the local one with its separators unified. The
    // framework keeps them as two settings, and all the names below are derived from this pair.
    const KRStringW makerLocal = withSlashes(makerShared);
    const KRStringW productLocal = join(makerLocal, kProductFolder);
    const KRStringW productShared = join(makerShared, kProductFolder);
    // The host id separates the data of the hosts: without a recognized host the files lie under
    // "Norvale/Tessaro/Datas_Unknown".
    const KRStringC datas = KRStringC("Datas_") + hostAppId;
    setNorvaleLocalDataFolder(makerLocal);
    setNorvaleSharedDataFolder(makerShared);
    setSharedAppDatasFolder(join(productShared, datas.c_str()));
    setLocalAppDatasFolder(join(productLocal, datas.c_str()));
    setTempFilesFolder(join(productLocal, "Temp"));
    // Each folder stands after the one that contains it: maker, product, then data and temporary
    // files. Where the local and the shared name mean the same folder, the second is found to
    // exist and is skipped.
    for (const KRStringW& folder : {makerLocal, makerShared, productLocal, productShared, getSharedAppDatasFolder(),
                                    getLocalAppDatasFolder(), getTempFilesFolder()}) {
        createFolderOrWarn(folder);
    }
    // Tested after the folders were made, since a folder that does not exist yet would count as
    // not writable.
    m_dataFolderWritable = isWritableFolder(getLocalAppDatasFolder());
    if (!m_dataFolderWritable) {
        KRLogServer::userLog("%s", dataFolderNotWritableText(getLocalAppDatasFolder()).c_str());
    }
    return true;
}

void LoftanviewApp::tellIfDataFolderNotWritable() {
    if (m_dataFolderWritable || m_toldDataFolderNotWritable) {
        return;
    }
    // Set before the box opens, so a further call made while it is showing does not open a second
    // one.
    m_toldDataFolderNotWritable = true;
    KRMessageBox::messageBox(KRStringC("TessaroView"), dataFolderNotWritableText(getLocalAppDatasFolder()));
}

void LoftanviewApp::useUserLogFolder(const KRStringW& folder) {
    const char* name = m_mode == kModeNewsLink ? "_UserLog_Loftanview_cn.txt" : "_UserLog_Loftanview.txt";
    KRLogServer::setUserLogFile(join(folder, name), true, true);
}

// ---- Run ----

int LoftanviewApp::main() {
    if (!doPreInitStuff()) {
        return kExitInitFailed;
    }
    if (!initApp()) {
        // A failed start must not end with 0, which would read as success; a status that was set
        // on the way is kept.
        return m_exitStatus != 0 ? m_exitStatus : kExitInitFailed;
    }
    // The link was already handled inside initApp, and m_exitStatus tells whether it was handed
    // over. The event loop and releaseApp are skipped; the destructor, run from DoMain, takes the
    // hooks out.
    if (m_mode == kModeNewsLink) {
        KRTimeServer::sleep(500);
        return m_exitStatus;
    }
    runEventLoop();
    releaseApp();
    return m_exitStatus;
}

void LoftanviewApp::runEventLoop() {
    setStartUpStep(0);
    try {
        // Whatever is thrown stops here, so that the window places and preferences below are still
        // stored.
        doEventLoop();
    } catch (...) {
        KRLogServer::userLog("An exception left the event loop");
    }
    // The places and open states are noted before the save, or the file would miss them. All this
    // happens before releaseApp, while the windows and their class records still exist.
    LoftanviewMainWindow::storePlaceIfMoved();
    rememberOpenTopWindows();
    if (KRPrefMgr::s_prefMgr) {
        KRPrefMgr::s_prefMgr->saveAutoSavePreferencesNow(true);
    }
}

bool LoftanviewApp::doPreInitStuff() {
    KRLogServer::enableLogInFile(false);
    KRLogServer::enableLogInWindow(false);
    KRLogServer::enableBetaLog(false);
    KRLogServer::enableUserLog(true);
    // The mode is needed this early because useUserLogFolder chooses the log's file name by it;
    // initApp works it out again.
    if (hasOption(getAppArgs(), "-cn")) {
        m_mode = kModeNewsLink;
    }
    const KRStringW appFolder = KRProcessServer::getCurrentAppFolder();
    // The log goes beside the program if that folder can be written. Otherwise the flag makes
    // initApp open it once the local data folder is known, and until then no log file is set here.
    m_userLogNeedsDataFolder = !isWritableFolder(appFolder);
    if (!m_userLogNeedsDataFolder) {
        useUserLogFolder(appFolder);
    }
    return true;
}

bool LoftanviewApp::initApp() {
    KRAutoBackInEventLoop guard(0);
    setStartUpStep(10);
    KRResourceServer::addTextRsc_PRIVATE("app-name", "TessaroView");
    const KRStringW appFolder = KRProcessServer::getCurrentAppFolder();
    m_mode = kModeNormal;
    if (hasOption(getAppArgs(), "-cn")) {
        m_mode = kModeNewsLink;
        // Set before init_Fmk; further down it keeps the mouse cursor and the fonts from being
        // touched.
        setBackgroundMode(true);
    }
    takeHostAppFromArgs();
    // A missing option or one without a usable value leaves the version to the default below.
    if (!findOptionValue(getAppArgs(), "-prodVer", s_productVersionStr)) {
        s_productVersionStr = "1.1";
    }

    init_Fmk();
    setAppFolder(appFolder);
    KRResourceServer::autoSetResourceFolderFromAppPath(appFolder);
    if (KRPlugInMgr* plugIns = KRPlugInMgr::getMgr()) {
        plugIns->addPlugInsFolder(join(appFolder, "plugins"));
    }
    // This needs the id from takeHostAppFromArgs, and it has to precede the log, replay and
    // console settings, which take their folder from it.
    if (!setUpDataFolders(s_hostAppId)) {
        return false;
    }
    if (m_userLogNeedsDataFolder) {
        useUserLogFolder(getLocalAppDatasFolder());
    }
    // What the Replay Script window records while its switch is on.
    if (KRReplayMgr::s_mgr) {
        KRReplayMgr::s_mgr->setReplayFile(join(getLocalAppDatasFolder(), "replay-script.py"));
    }
    // What the script consoles hold when they close, for the next start.
    KRScriptConsoleStore::setFolder(getLocalAppDatasFolder());
    KRDiskServer::setCurrentPath(appFolder);
    loadResources();
    if (KRGUIStyleMgr::s_mgr) {
        KRGUIStyleMgr::s_mgr->init();
    }

    buildParamsAndCommands_Fmk();
    if (KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton()) {
        pool->createStringCParam(nullptr, KRStringC("lf-host-app"))->setValue(s_hostAppId);
    }
    buildShellCommands();
    installShellHooks();
    signalSteps(*this,
                {krFourCharCode("BPlg"), krFourCharCode("BRms"), krFourCharCode("BCPs"), krFourCharCode("BTls")});
    buildTopWindowClasses_Fmk();
    signalSteps(*this, {krFourCharCode("BTWC"), krFourCharCode("BIOF"), krFourCharCode("BShC")});

    if (KRPrefMgr::s_prefMgr) {
        KRPrefMgr::s_prefMgr->loadPreferences();
        KRPrefMgr::s_prefMgr->loadAutoSavePreferences();
    }
    // Cursors and fonts belong to a user interface, which background mode
    // has not.
    if (!getBackgroundMode()) {
        KRUIServer::changeMouseCursor(KRUIServer::s_mouseCursorId_ARROW, true);
    }
    guard.endItNow();
    if (!getBackgroundMode()) {
        KRTopWindowContainer::getFontByClassForModif().setPointSize(10);
        KRLabelLeftRight::getFontByClassForModif().setPointSize(10);
    }

    setStartUpStep(0);
    KRBackInEventLoopEvent firstReturn;
    backInEventLoop(firstReturn);
    KREULAWindow::m_licenseAgreementFilePath = join(KRProcessServer::getCurrentAppFolder(), "Tessaro_EULA.txt");

    // The news link ends the start here, before a window exists, and the result of doClickNews
    // becomes that of initApp.
    if (m_mode == kModeNewsLink) {
        return doClickNews();
    }
    // The main window comes first, then the messages about the data folder and damaged files, and
    // last the windows that were open at the previous quit.
    LoftanviewMainWindow::create(this);
    tellIfDataFolderNotWritable();
    KRPrefOutcome::tellDamagedFiles();
    reopenTopWindowsOpenAtQuit();
    return true;
}

void LoftanviewApp::buildShellCommands() {
    for (const DefaultText& entry : kDefaultTexts) {
        KRResourceServer::findOrCreateTextRsc(KRStringC(entry.id), KRStringW(entry.text));
    }
    LoftanviewMainWindow::buildParams();
    if (KRCommandMgr::s_mgr) {
        KRCommandMgr::s_mgr->createCommand(static_cast<KRCommandHandler*>(this), KRStringC("quit"), KRStringC("quit"));
    }
}

void LoftanviewApp::installShellHooks() {
    // A second call keeps the hook objects made by the first. The shell hooks need no such test:
    // they are one shared instance that the application neither creates nor deletes.
    if (!m_inputHooks) {
        m_inputHooks = new KRAppInputHooks();
        KRUIInputHooks::install(m_inputHooks);
    }
    if (!m_roomHooks) {
        m_roomHooks = new KRTopWindowRoomHooks();
        KRRoomHooks::install(m_roomHooks);
    }
    KRUIShellHooks::install(&KRAppShellHooks::instance());
}

void LoftanviewApp::removeShellHooks() {
    // Each slot is emptied only if it still holds this application's hooks, so hooks installed by
    // someone else stay. The slots are emptied before the objects are deleted, or they would point
    // to freed memory. Setting the members to null makes a second call harmless, as when the
    // destructor follows releaseApp.
    if (KRUIShellHooks::get() == &KRAppShellHooks::instance()) {
        KRUIShellHooks::install(nullptr);
    }
    if (m_inputHooks && KRUIInputHooks::get() == m_inputHooks) {
        KRUIInputHooks::install(nullptr);
    }
    if (m_roomHooks && KRRoomHooks::get() == m_roomHooks) {
        KRRoomHooks::install(nullptr);
    }
    delete m_inputHooks;
    m_inputHooks = nullptr;
    delete m_roomHooks;
    m_roomHooks = nullptr;
}

void LoftanviewApp::loadResources() {
    const KRStringW previous = KRDiskServer::getCurrentPathW();
    const KRStringW resources = KRResourceServer::m_resourceFolder;
    // Without a resource folder no images and no text tables are loaded; the default texts are
    // added separately in buildShellCommands.
    if (!resources.empty()) {
        // The images are listed by bare file name and are found through the current folder. It is
        // a setting of the whole process, so the previous one is put back as soon as they are
        // loaded.
        KRDiskServer::setCurrentPath(join(resources, "images"));
        for (const auto& image : kImageResources) {
            addNewImageRsc(KRStringC(image[0]), KRStringW(image[1]));
        }
        KRDiskServer::setCurrentPath(previous);
        KRProgramIcon::install(join(resources, "images"));
        KRFileFinder finder;
        finder.setFolder(resources);
        finder.setFileSpec(KRStringW("*.txt.csv"));
        finder.setFlag(0x1, true);
        finder.setFlag(0x2, false);
        // The finder gives names without their folder, which is why each is joined to the resource
        // folder before loading.
        for (KRStringW name; finder.findNext(name);) {
            KRResourceServer::loadTextResourceFile_CSV(KRDiskServer::concatPathAndFileName(resources, name));
        }
    }
}

void LoftanviewApp::addNewImageRsc(const KRStringC& id, const KRStringW& file) {
    KRResourceServer::loadAndAddImageRsc_PNG(id, file);
}

void LoftanviewApp::buildTopWindowsClass() { buildTopWindowClasses_Fmk(); }

void LoftanviewApp::buildCommandsAndParams() { buildParamsAndCommands_Fmk(); }

void LoftanviewApp::releaseCommandsAndParams() { releaseParamsAndCommands_Fmk(); }

// ---- News link ----

bool LoftanviewApp::doClickNews() {
    const KRStringW path = join(getLocalAppDatasFolder(), "ServerNews.txt");
    // Without a file there is no news item: the result is false, and main ends with the status of
    // a failed start.
    FILE* file = path.empty() ? nullptr : std::fopen(path.toUtf8().c_str(), "rb");
    if (!file) {
        KRLogServer::userLog("No news to open: %s", path.toUtf8().c_str());
        return false;
    }
    // Up to four lines are asked for; the second holds the link and the fourth the date, while the
    // first and the third are not used here.
    KRStringC lines[4];
    for (KRStringC& line : lines) {
        KRDiskServer::readTextLine(file, line);
    }
    // Closed before consumeNewsItem deletes the file.
    std::fclose(file);
    // A link that is no link is refused for good: the item goes. One the
    // desktop did not take (no xdg-open) may open at the next try: the item
    // stays until its link was handed over.
    const KRStringW link = KRStringServer::fromNonUnicode(lines[1]);
    const bool openable = isOpenableUrl(link);
    // openUrl logs a refusal and a failed hand-over.
    const bool handedOver = openUrl(link, true);
    // There are three outcomes. A link handed over leaves the status alone and the item goes; one
    // that is not openable sets the status and the item goes; one that is openable but was not
    // taken sets the status and the item stays. The last two return true as well, since the
    // refusal travels in m_exitStatus.
    if (!handedOver) {
        m_exitStatus = kExitLinkRefused;
    }
    if (openable && !handedOver) {
        KRLogServer::userLog("News item kept for the next try: %s", path.toUtf8().c_str());
        return true;
    }
    consumeNewsItem(path, lines[3]);
    return true;
}

void LoftanviewApp::consumeNewsItem(const KRStringW& path, const KRStringC& dateLine) {
    KRDiskServer::deleteFile(path);
    KRDateParam* skip = findOrCreateSkipNewsDate();
    KRDate date;
    // A date line that does not parse leaves the stored date as it was; the item is gone either
    // way.
    if (skip && parseNewsDate(dateLine, date)) {
        skip->setValue(date, nullptr);
    }
    // The news link never gets to the save in runEventLoop, so the new date would be lost without
    // this one.
    if (KRPrefMgr::s_prefMgr) {
        KRPrefMgr::s_prefMgr->saveAutoSavePreferencesNow(false);
    }
}

// ---- Release ----

void LoftanviewApp::closeMainWindow() {
    KRUIComponentsMgr* mgr = KRUIComponentsMgr::s_mgr;
    if (!mgr || !mgr->getMainFrame()) {
        return;
    }
    // Holds the frame until the end of the method, since the manager drops it in the two calls at
    // the bottom.
    KRCountedPtr<KRFrame> frame(mgr->getMainFrame());
    if (KRMenuBar* bar = frame->getMenuBar()) {
        // The menu bar may outlast this call through other references; it must not go on calling
        // the application while that is being taken down.
        bar->removeListener(this);
        bar->updateSystemMenu();
    }
    mgr->setMainFrame(nullptr);
    mgr->removeFrame(frame.get());
}

bool LoftanviewApp::releaseApp() {
    // The main window and the other frames go first, while the params, commands and resources they
    // may use still exist.
    closeMainWindow();
    signalSteps(*this, {krFourCharCode("RMen"), krFourCharCode("RWin")});
    if (KRUIComponentsMgr::s_mgr) {
        KRUIComponentsMgr::s_mgr->removeAllFrames();
    }
    if (KRGUIStyleMgr::s_mgr) {
        KRGUIStyleMgr::s_mgr->release();
    }
    // These undo the first five build signals of initApp in reverse: what was signalled first,
    // "BPlg", has its counterpart "RPlg" at the end.
    signalSteps(*this, {krFourCharCode("RTWC"), krFourCharCode("RTls"), krFourCharCode("RCPs"), krFourCharCode("RRms"),
                        krFourCharCode("RPlg")});
    if (KRPlugInMgr* plugIns = KRPlugInMgr::getMgr()) {
        // The plug-ins are deleted only after the signals above, which are meant for them.
        plugIns->deleteAllPlugIns();
    }
    // The class records go before the params and commands are released, and the images and texts
    // follow after both.
    KRTopWindowMgr::getMgr()->removeAllTopWindowClasses();
    releaseTopWindowClasses_Fmk();
    releaseParamsAndCommands_Fmk();
    KRResourceServer::releaseAllImgRsc();
    KRResourceServer::releaseAllTextRsc();
    KRResourceServer::releaseFoldersMemory();
    release_Fmk();
    // The hooks stay installed while windows and classes are being closed and go only now.
    removeShellHooks();
    return true;
}

int DoMain(const char*, int argc, char** argv) {
    auto* app = new LoftanviewApp();
    app->setAppArgs(argc, argv);
    // The status is copied out because the application is deleted before it is returned. That
    // deletion also cleans up after a failed start, where releaseApp did not run.
    const int status = app->main();
    delete app;
    return status;
}
