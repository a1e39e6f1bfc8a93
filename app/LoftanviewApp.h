#pragma once

#include "framework/app/KRApplication.h"
#include "framework/app/KRCommandHandler.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/params/KRParamListener.h"
#include "framework/ui/layouts/KRSMenuListener.h"

class KRAppInputHooks;
class KRTopWindowRoomHooks;

// The desktop program's application: it recognises its host, creates its
// data folders, loads its resources and preferences, builds the framework's
// parameters, commands and top-window classes, then either runs the event
// loop behind the main window (normal mode) or opens the pending news link
// and ends (news-link mode, "-cn"), and releases everything in reverse
// order. Everything runs on the main thread.
//
// Exit status of main(): 0 after a normal run or a news link handed over;
// kExitInitFailed when initialisation fails (no home folder, no news file
// in the news-link mode); kExitLinkRefused when the news link was no link
// the program opens.
class LoftanviewApp : public KRApplication,
                      public virtual KRCommandHandler,
                      public virtual KRParamListener,
                      public virtual KRSMenuListener {
    KR_TYPED_DECLARE();

    static constexpr int kModeNormal = 0;
    static constexpr int kModeNewsLink = 4;

    static constexpr int kExitInitFailed = 1;
    static constexpr int kExitLinkRefused = 2;

    // Becomes the one application ("lfac") and s_lfActApp.
    LoftanviewApp();
    // A member-wise copy of the application part and the mode; the copy is
    // not s_lfActApp.
    LoftanviewApp(const LoftanviewApp& other);
    ~LoftanviewApp() override;

    static LoftanviewApp* s_lfActApp;
    // The host application's name (see recognizeHostApp), whether it was
    // recognised from the installed files, and the product version. (HTTP
    // requests share the HTTP layer's own network manager.)
    static KRStringC s_hostAppId;
    static bool s_hostAppId_isAutoDetected;
    static KRStringC s_productVersionStr;

    int getProductMajorVersion() override { return 1; }
    int getProductMinorVersion() override { return 1; }
    int getBetaNumber() override { return -1; }
    bool doHttpRequest(KRNetworkReply* reply, KRNetworkRequest& request) override;
    void onValueChanged(KRParamValueChangedEvent&) override {}
    // The shell's own command "quit" ends the event loop.
    bool onExecuteCommand(const KRCommand* cmd, KRExecuteCommandEvent& event) override;

    // The whole run; the process exit status (see the class comment).
    int main();
    // Logs on, the user log named after the mode and truncated. True.
    bool doPreInitStuff();
    // Initialisation and, in the news-link mode, the news link; false ends
    // the run at once.
    bool initApp();
    // Image resources of the images folder, then every "*.txt.csv" text
    // table of the resource folder.
    void loadResources();
    // Release in reverse order of initialisation. True.
    bool releaseApp();
    // Takes the main frame away from the components manager (deleted when
    // that was its last reference).
    void closeMainWindow();
    // The news-link mode: reads and deletes "ServerNews.txt" of the local app
    // data folder, stores the item's date in "SkipNewsDate" when it is a
    // valid "yyyy-MM-dd", saves the auto-save preferences and opens the
    // link when it is an http or https link. False when there is no news
    // file; a refused link sets the exit status.
    bool doClickNews();

    void buildTopWindowsClass();
    void buildCommandsAndParams();
    void releaseCommandsAndParams();
    void buildPrefWindowPanels() {}
    void releasePrefWindowPanels() {}

    int getMode() const { return m_mode; }

    // ---- Start-up rules, exposed for tests ----

    // The value following the first argument equal to the option (exact,
    // case-sensitive). False, value unchanged, when the option is missing,
    // is the last argument, or is followed by an empty argument or by an
    // option (an argument starting with '-').
    static bool findOptionValue(const KRArray<KRStringW>& args, const char* option, KRStringC& value);
    static bool hasOption(const KRArray<KRStringW>& args, const char* option);
    // A host name becomes part of a folder name: 1 to 32 letters, digits
    // and underscores.
    static bool isAcceptableHostAppId(const KRStringC& id);
    // The host recognised from what is installed beside an executable in
    // that folder, first rule first: "Tessaro.ms" (3dsMax), "../Tessaro.pyp"
    // (Cinema4D), the folder "../Scripts/lxserv" (Modo), the folder
    // "../shelves" (Maya), a folder path holding "Datas_Blender" (Blender)
    // or "Datas_Houdini" (Houdini). Empty when none holds.
    static KRStringC recognizeHostApp(const KRStringW& executableFolder);
    // The data folders under the user's data folder (HOME/.local/share or
    // the account's home) for that host, stored in the application, then
    // created in order; a folder that cannot be created is logged and
    // skipped. False, storing nothing, when there is no home folder. A local
    // app data folder that cannot be written afterwards is told in the user
    // log, with its path: nothing the program keeps can be kept.
    bool setUpDataFolders(const KRStringC& hostAppId);
    // Whether the local app data folder could be written when it was set up.
    bool isDataFolderWritable() const { return m_dataFolderWritable; }
    // The user is told once, in a message box naming the folder, when it
    // could not be written; nothing when it could, or when told already.
    void tellIfDataFolderNotWritable();

    static void addNewImageRsc(const KRStringC& id, const KRStringW& file);

private:
    void takeHostAppFromArgs();
    void runEventLoop();
    void useUserLogFolder(const KRStringW& folder);
    void installShellHooks();
    void removeShellHooks();
    // The news item goes: its file is deleted, its date recorded as
    // "SkipNewsDate" and the auto-save preferences saved.
    void consumeNewsItem(const KRStringW& path, const KRStringC& dateLine);
    void buildShellCommands();

    int m_mode = kModeNormal;
    int m_exitStatus = 0;
    // The program's folder cannot take the user log: it goes to the local
    // app data folder once that exists.
    bool m_userLogNeedsDataFolder = false;
    bool m_dataFolderWritable = true;
    bool m_toldDataFolderNotWritable = false;
    KRAppInputHooks* m_inputHooks = nullptr;
    KRTopWindowRoomHooks* m_roomHooks = nullptr;
};

// Creates the application, hands it the arguments, runs it and deletes it;
// the run's exit status. The first argument is not used.
int DoMain(const char* unused, int argc, char** argv);
