#pragma once

#include "framework/app/KRPrefRecords.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRCounted.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

class KRAutoSavePrefTimer;
class KRBackInEventLoopEvent;
class KRParam;
class KRParamPool;
class KRPrefWindow;
class KRUIComponent;

// The preference manager: it knows the two preference files of the user's
// local data folder, reads and writes them, keeps the "auto-save preferences
// need saving" mark and stores remembered paths.
//
// Preferences are ordinary parameters of the parameter manager's main pool,
// told apart by their flags:
//   auto-save preferences  flags hold 0x8 (KRParam::kAutoSavePreference)
//   preferences            flags hold 0x1 (kPreference) but not 0x8
//   other parameters       neither
// The main file "preferences.pref" holds the preferences; the auto-save file
// "auto-save-prefs.pref" holds the auto-save preferences (remembered
// folders...), saved on their own soon after they change.
//
// Preference file (little-endian; strings are an int32 byte count then the
// bytes; blocs are KRBinaryFile blocs):
//   string "prefs", int32 version 1,
//   one bloc of id 0 per saved parameter, holding its parameter record
//   (KRBinaryFileParamHelper: class name, id, value payload), in pool order,
//   an end bloc of id 0xFFFFFFFF and size 8.
// Wide strings of the payloads are UTF-8 (wide-string mode 0); a file of a
// version below 1 is read with 32-bit characters (mode 2).
//
// The two static operations loadPreferences(path, pool, options) and
// savePreferences(path, pool, options) work on any pool and any path; the
// start-up of a program that keeps its preferences in a file of another name
// loads it with the same call. Everything else is built on them.
//
// One instance, s_prefMgr, between initPrefMgr and releasePrefMgr; while it
// exists, every value change of an auto-save preference reaches
// needSaveAutoSavePreferences. Main thread only, no lock.
class KRPrefMgr {
public:
    // Results of the static load and save.
    enum Result : int {
        kDone = 0,
        // Load: the file exists but cannot be opened. Save: the file cannot
        // be created (an empty path, a missing folder, no permission).
        kCannotOpen = 4,
        // Load: the file is not a preference file, or is damaged or cut.
        kBadContent = 5,
        // Load: there is no file at the path.
        kFileMissing = 6,
        // Save: a write, the closing or the final renaming failed; the file
        // that was at the path before is left as it was.
        kWriteFailed = 7,
    };

    // Bits of a selection mask; a parameter belongs to exactly one class,
    // decided by 0x8 first, then 0x1.
    enum Selection : int {
        kSelectAutoSavePrefs = 1,
        kSelectPrefs = 2,
        kSelectOthers = 4,
        kSelectAll = kSelectAutoSavePrefs | kSelectPrefs | kSelectOthers,
    };

    struct LoadPrefOptions {
        explicit LoadPrefOptions(int selection) : m_selection(selection) {}
        int m_selection;
    };
    struct SavePrefOptions {
        explicit SavePrefOptions(int selection) : m_selection(selection) {}
        int m_selection;
    };

    // Default file names, joined to the local data folder.
    static const char* const s_mainPrefFileName;          // "preferences.pref"
    static const char* const s_mainAutoSavePrefFileName;  // "auto-save-prefs.pref"

    // ---- Singleton ------------------------------------------------------

    // The manager; null before initPrefMgr and after releasePrefMgr.
    static KRPrefMgr* s_prefMgr;
    // The timer of the deferred auto-save, while one exists (only a manager
    // with the timer enabled makes one).
    static KRAutoSavePrefTimer* s_autoSaveTimer;

    // Creates the manager when there is none and installs it as the
    // parameters' auto-save request handler.
    static void initPrefMgr();
    // Deletes the manager (and the timer) when there is one.
    static void releasePrefMgr();

    // Not pending, both paths empty, no timer.
    KRPrefMgr();
    // Stops and deletes the timer.
    ~KRPrefMgr();
    KRPrefMgr(const KRPrefMgr&) = delete;
    KRPrefMgr& operator=(const KRPrefMgr&) = delete;

    // Nothing to build.
    void build() {}
    // Stops and deletes the auto-save timer, if there is one, and lets go of
    // the preferences window.
    void releaseObjects();

    // ---- Paths ------------------------------------------------------------

    // The cached path; when empty, the application's local data folder
    // joined with the default name, cached from then on. Empty while there is
    // no application or its local data folder is not set (never a file at
    // the root of the file system).
    KRStringW getMainPrefFile();
    KRStringW getMainAutoSavePrefFile();
    // Replace the cached path; an empty path makes the next get compute the
    // default again.
    void setMainPrefFile(const KRStringW& path) { m_mainPrefFile = path; }
    void setMainAutoSavePrefFile(const KRStringW& path) { m_mainAutoSavePrefFile = path; }

    // ---- Any pool, any path -----------------------------------------------

    // True when the selection mask holds the class of the parameter.
    static bool isSelected(const KRParam& param, int selection);

    // Reads a preference file into pool. Every bloc is read on its own and
    // reading always goes on at the bloc's end, so one odd record cannot
    // shift the ones after it:
    // - an id found in the pool: read when the mask selects the parameter,
    //   skipped otherwise; a record of another class reaches the parameter
    //   only through its own value conversion;
    // - an id not in the pool: a parameter of the record's class is made
    //   (only a class derived from KRParam), whatever the mask, and added
    //   with flags | 0x9 when the mask is exactly kSelectAutoSavePrefs,
    //   (flags & ~0x8) | 0x1 otherwise;
    // - a record of an unknown class is skipped.
    // A damaged record changes nothing. Values read before an error are
    // kept. Results: kDone (also for an empty path, nothing read),
    // kCannotOpen, kFileMissing (nothing logged), kBadContent (the header,
    // a bloc id or a record is wrong, or the file ends before its end bloc).
    // Errors are written to the user log.
    static int loadPreferences(const KRStringW& path, KRParamPool& pool, LoadPrefOptions& options);

    // Writes, in pool order, every parameter the mask selects and that is not
    // at its default value. The file is first written whole to a temporary
    // file beside it, which then replaces it: on any failure the file that
    // was at the path is left untouched and the temporary file is removed.
    // Results: kDone, kCannotOpen, kWriteFailed; errors go to the user log.
    static int savePreferences(const KRStringW& path, const KRParamPool& pool, SavePrefOptions& options);

    // ---- The main pool and the two files ------------------------------------
    // Nothing happens while there is no parameter manager (kDone). Only the
    // main file's own load and save pass their result codes on.

    // Loads path into the main pool, the auto-save preferences (and then
    // clears the pending mark) when autoSave, the preferences otherwise.
    // Nothing for an empty path.
    void loadPreferences(const KRStringW& path, bool autoSave);
    // Loads the main file's preferences; the result of the static load.
    int loadPreferences();
    // Loads the auto-save file's auto-save preferences and clears the
    // pending mark.
    void loadAutoSavePreferences();
    // Saves the main pool's auto-save preferences (autoSave) or preferences
    // to path; the pending mark is left alone. Saved to its main file, the
    // pool's preferences change only what this program changed since it
    // last loaded or saved that file: under the file's lock (KRFileLock) the
    // file is read again, and the records of the other preferences stay as
    // they are there, so that two copies of the program keep each other's
    // changes.
    void savePreferences(const KRStringW& path, bool autoSave);
    // Saves the preferences to the main file; the result of the write.
    int savePreferences();
    // Saves the auto-save preferences to the auto-save file and clears the
    // pending mark; with onlyIfPending, only when the mark is set.
    void saveAutoSavePreferencesNow(bool onlyIfPending);

    // Sets the pending mark. With the auto-save timer enabled, a mark that
    // was not set yet also starts the timer (made on first use), whose tick
    // saves the pending auto-save preferences.
    void needSaveAutoSavePreferences();
    bool isAutoSavePending() const { return m_autoSavePending; }

    // A program with an event loop enables the deferred save; without it (the
    // engine) there is no timer and the mark is cleared only by the explicit
    // loads and saves. Disabling stops and deletes a timer made before.
    void enableAutoSaveTimer(bool enabled);
    bool isAutoSaveTimerEnabled() const { return m_autoSaveTimerEnabled; }

    // Every parameter of the main pool whose flags hold 0x1 goes back to its
    // default value, in pool order, but for those kept on reset.
    void resetAllPreferences();
    // A preference that resetAllPreferences leaves alone: a decision of the
    // user's (the licence agreement), not a setting.
    void keepOnReset(const KRStringC& id);

    // A main file found damaged at its load is copied beside it, as
    // "<file>.damaged", before anything replaces it; what could be read of
    // it is used. The user's notice of each (both paths named) waits here
    // until the program shows it: the notices, one paragraph each, cleared;
    // empty when there is none.
    KRStringW takeDamageNotices();

    // ---- Remembered paths ---------------------------------------------------
    // A path is kept in the main pool as the KRStringParam "PathPref-" + key,
    // an auto-save preference.

    // True and the stored path when the main pool holds that string
    // parameter; false with path untouched otherwise.
    bool getPathPref(const KRStringC& key, KRStringW& path) const;
    // Sets the parameter (created when missing, the path reaching it as a
    // value change, its default empty); a parameter that is not yet an
    // auto-save preference gets 0x9 and the pending mark is set. False when
    // there is no parameter manager, or the first parameter of that id is not
    // a string parameter holding the path afterwards.
    bool storePathPref(const KRStringC& key, const KRStringW& path);
    // Stores the folder of file, without its trailing separator (everything
    // before the last slash or backslash; a name without one is stored
    // whole), as storePathPref does.
    bool storeFolderPrefFromFile(const KRStringC& key, const KRStringW& file);

    // ---- Hooks of the programs with a user interface ------------------------
    // Nothing to do in a build without windows.

#if LOFTAN_DESKTOP
    // The preferences window, made and its content built on first use, kept
    // (counted) until releaseObjects and handed to its top-window class
    // (when registered), which then keeps it when it is closed.
    KRPrefWindow* getPrefWindow();
    // Every parameter bound to a widget of the preferences window (of the
    // subtree) becomes a preference (0x1); nothing before the window exists.
    void autoSetAllParamsInWindowAsPreference();
    void autoSetAllParamsInWindowAsPreference_Rec(KRUIComponent* component);
#else
    void autoSetAllParamsInWindowAsPreference() {}
    void autoSetAllParamsInWindowAsPreference_Rec(KRUIComponent*) {}
#endif
    void backInEventLoop(KRBackInEventLoopEvent&) {}

private:
    static void onAutoSaveRequest();
    static KRStringC pathPrefId(const KRStringC& key);
    static KRStringW defaultPath(KRStringW& cached, const char* fileName);
    int loadIntoMainPool(const KRStringW& path, int selection);
    void keepDamagedFile(const KRStringW& path);
    bool isKeptOnReset(const KRStringC& id) const;
    int saveMainPool(const KRStringW& path, int selection);
    // The records the main pool gave for path at its last load or save, when
    // path is the main file of the selection; null otherwise.
    KRPrefRecords* recordsOfMainFile(const KRStringW& path, int selection);
    void deleteAutoSaveTimer();
    void releasePrefWindow();

    bool m_autoSavePending = false;
    KRStringW m_mainPrefFile;
    KRStringW m_mainAutoSavePrefFile;
    bool m_autoSaveTimerEnabled = false;
    KRPrefRecords m_prefsAsStored;
    KRPrefRecords m_autoSavePrefsAsStored;
    KRArray<KRStringW> m_damageNotices;
    KRArray<KRStringC> m_keptOnReset;
    // The preferences window of the desktop program (its top window
    // class lies above this layer).
    KRCountedPtr<KRCounted> m_prefWindow;
};
