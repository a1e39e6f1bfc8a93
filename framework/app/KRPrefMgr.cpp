/*
 * Moves preferences between parameter pools and files, and decides when the main pool's auto-save
 * preferences are written. A load goes through readPrefContent bloc by bloc; a write goes through
 * replaceFile, which swaps in a finished temporary file. For its two main files the manager also
 * keeps the records as last loaded or saved, and saveMainPool compares the pool with them to merge
 * its own changes into what is on disk. Value changes arrive through the handler that initPrefMgr
 * installs, set the pending mark and may start the timer. The parameter manager has to exist
 * before a main pool operation has any effect.
 */
#include "framework/app/KRPrefMgr.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRAutoSavePrefTimer.h"
#include "framework/app/KRPrefIO.h"
#include "framework/app/KRPrefRecords.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRFileLock.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRStringServer.h"
#include "framework/params/KRBinaryFileParamHelper.h"
#include "framework/params/KRParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/params/KRStringParam.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

KRPrefMgr* KRPrefMgr::s_prefMgr = nullptr;
KRAutoSavePrefTimer* KRPrefMgr::s_autoSaveTimer = nullptr;
const char* const KRPrefMgr::s_mainPrefFileName = "preferences.pref";
const char* const KRPrefMgr::s_mainAutoSavePrefFileName = "auto-save-prefs.pref";

namespace {

constexpr unsigned int kParamBlocId = 0;
constexpr unsigned int kEndBlocId = 0xFFFFFFFFu;
// Files older than this version store wide strings as 32-bit characters.
constexpr int kFirstUtf8Version = 1;
constexpr int kRawWideStringMode = 2;
const char* const kPathPrefPrefix = "PathPref-";
const wchar_t* const kTempSuffix = L".tmp";
const wchar_t* const kDamagedSuffix = L".damaged";

// ---- Saving ---------------------------------------------------------------

// The payload writers report no failure of their own: the file on disk must
// hold every byte the writer went through.
bool fileHasSize(const KRStringW& path, long long expected) {
    // A negative expected size, as from a position that could not be told, counts as a failure
    // instead of being compared.
    struct stat info {};
    return expected >= 0 && ::stat(path.toUtf8().c_str(), &info) == 0 && info.st_size == expected;
}

// The data reaches the disk before the file replaces the old one, so that a
// crash right after the renaming cannot leave an empty preference file.
bool syncFile(const KRStringW& path) {
    // The writer has closed its own handle by now, so the file is opened again just for the fsync.
    const int fd = ::open(path.toUtf8().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    // close comes first in the condition so that the descriptor is released even when the fsync
    // failed.
    return ::close(fd) == 0 && synced;
}

// Writes the whole file through a temporary file beside it, which then
// replaces it: on any failure the file at the path is left untouched and
// the temporary file is removed.
int replaceFile(const KRStringW& path, const std::function<bool(KRPrefIO&)>& writeContent) {
    // The temporary file lies in the same folder, "preferences.pref.tmp" for "preferences.pref",
    // so the renaming stays within one file system and can replace the old file in one step.
    const KRStringW tempPath = path + kTempSuffix;
    KRPrefIO file;
    // The path is tested before the opening: an empty one would otherwise create a file named just
    // ".tmp" in the current folder.
    if (path.empty() || !file.open(tempPath, "wb")) {
        KRLogServer::userLog("  -> ERROR in save preferences: cannot open file for writing ! (%s)",
                             KRStringServer::toAscii(tempPath).c_str());
        return KRPrefMgr::kCannotOpen;
    }
    const bool written = writeContent(file);
    // The position has to be taken before the close; it is the byte count that the file on disk
    // must then match.
    const long long end = file.getPosition();
    const bool closed = file.close();
    // The order matters: the size is only final after the close, and the renaming comes last, so
    // it runs only when each check before it has passed. Any failure skips the rest and removes
    // the temporary file.
    if (!written || !closed || !fileHasSize(tempPath, end) || !syncFile(tempPath) ||
        !KRDiskServer::renameFile(tempPath, path)) {
        KRDiskServer::deleteFile(tempPath);
        KRLogServer::userLog("  -> ERROR in save preferences: cannot write file ! (%s)",
                             KRStringServer::toAscii(path).c_str());
        return KRPrefMgr::kWriteFailed;
    }
    return KRPrefMgr::kDone;
}

// ---- Loading --------------------------------------------------------------

// Reads one parameter bloc; false when its record was damaged. The file is
// at the bloc's end afterwards.
bool readParamBloc(KRPrefIO& file, KRParamPool& pool, const KRBinFileBlocHeader& header,
                   const KRBinaryFile::ReadBlocData& data, int selection) {
    // The id decides whether an existing parameter takes the record; the
    // record reader then reads the bloc from its start.
    KRStringC className;
    KRStringC id;
    const bool peeked = file.readClassType(className) && file.readStringC(id);
    // When the class name or id cannot be read, no parameter is looked up and the record reader
    // below judges the bloc.
    const KRParam* existing = peeked ? pool.findParam(id) : nullptr;
    if (existing != nullptr && !KRPrefMgr::isSelected(*existing, selection)) {
        file.skipBloc(header, data);
        return true;
    }
    // A bloc's size counts its own 8-byte header, so skipping a made-up bloc of size 8 from the
    // same start moves the file back to the first byte of the body, undoing the peek above.
    const KRBinFileBlocHeader bodyStart(0, 8);
    file.skipBloc(bodyStart, data);

    KRParam* receiver = nullptr;
    KRBinaryFileParamHelper helper(file);
    const KRBinaryFileParamHelper::RecordResult result = helper.readParamRecordBloc(pool, header, data, &receiver);
    // Only a parameter made from this record gets its flags here; one that was already in the pool
    // keeps the flags the program gave it.
    if (result == KRBinaryFileParamHelper::RecordResult::kCreated && receiver != nullptr) {
        const int flags = receiver->getFlags();
        if (selection == KRPrefMgr::kSelectAutoSavePrefs) {
            receiver->setFlags(flags | KRParam::kPreference | KRParam::kAutoSavePreference);
        } else {
            // The auto-save bit is taken out because isSelected tests it first: flags 0x9 become
            // 0x1, and the parameter then belongs to the main file.
            receiver->setFlags((flags & ~KRParam::kAutoSavePreference) | KRParam::kPreference);
        }
    }
    return result != KRBinaryFileParamHelper::RecordResult::kDamaged;
}

int readPrefContent(KRPrefIO& file, KRParamPool& pool, int selection) {
    KRStringC header;
    int version = 0;
    if (!file.readStringC(header) || !file.readInt(version)) {
        return KRPrefMgr::kBadContent;
    }
    // The mode must be set before the first bloc is read, since the payloads' wide strings depend
    // on it. Version 0 gets the 32-bit mode, version 1 keeps the default.
    if (version < kFirstUtf8Version) {
        file.setStringWMode(kRawWideStringMode);
    }
    if (header != KRPrefRecords::s_header) {
        return KRPrefMgr::kBadContent;
    }
    bool damaged = false;
    // Only the end bloc leads out of the loop without an error. A file cut between two blocs fails
    // at the next header read and is reported as bad content, though the values read so far stay
    // in the pool.
    for (;;) {
        KRBinFileBlocHeader bloc;
        KRBinaryFile::ReadBlocData data;
        if (!file.readBlocHeader(bloc, data)) {
            return KRPrefMgr::kBadContent;
        }
        if (bloc.id == kEndBlocId) {
            break;
        }
        // A bloc shorter than its header has no end to move to.
        if (bloc.id != kParamBlocId || bloc.size < 8) {
            return KRPrefMgr::kBadContent;
        }
        // A damaged record is noted but does not stop the reading: the file is at the bloc's end,
        // so the records after it can still be used.
        if (!readParamBloc(file, pool, bloc, data, selection)) {
            damaged = true;
        }
    }
    return damaged ? KRPrefMgr::kBadContent : KRPrefMgr::kDone;
}

}  // namespace

// ---- Singleton --------------------------------------------------------------

void KRPrefMgr::initPrefMgr() {
    if (s_prefMgr != nullptr) {
        return;
    }
    s_prefMgr = new KRPrefMgr();
    // From here on, auto-save requests of the parameters reach the manager through a static
    // function, which looks the singleton up at each call.
    KRParam::s_autoSaveRequestHandler = &KRPrefMgr::onAutoSaveRequest;
}

void KRPrefMgr::releasePrefMgr() {
    if (s_prefMgr == nullptr) {
        return;
    }
    // The handler is removed only if it is still this one, and before the delete, because
    // s_prefMgr stays non-null while the destructor runs and a request would reach a manager being
    // destroyed.
    if (KRParam::s_autoSaveRequestHandler == &KRPrefMgr::onAutoSaveRequest) {
        KRParam::s_autoSaveRequestHandler = nullptr;
    }
    delete s_prefMgr;
    s_prefMgr = nullptr;
}

void KRPrefMgr::onAutoSaveRequest() {
    if (s_prefMgr != nullptr) {
        s_prefMgr->needSaveAutoSavePreferences();
    }
}

KRPrefMgr::KRPrefMgr() = default;

KRPrefMgr::~KRPrefMgr() { releaseObjects(); }

// The destructor calls this too, so it has to bear a second call; the timer's null test and reset
// see to that for the timer.
void KRPrefMgr::releaseObjects() {
    deleteAutoSaveTimer();
    releasePrefWindow();
}

#if !LOFTAN_DESKTOP
void KRPrefMgr::releasePrefWindow() {}
#endif

void KRPrefMgr::deleteAutoSaveTimer() {
    if (s_autoSaveTimer == nullptr) {
        return;
    }
    // The timer is stopped before it is deleted, and the pointer is cleared so that a later
    // request makes a new one.
    s_autoSaveTimer->stopTimer();
    delete s_autoSaveTimer;
    s_autoSaveTimer = nullptr;
}

// ---- Paths ------------------------------------------------------------------

KRStringW KRPrefMgr::defaultPath(KRStringW& cached, const char* fileName) {
    // A path set by the caller or computed earlier wins. Without an application nothing is cached,
    // so a later call tries again.
    if (!cached.empty() || KRApplication::s_app == nullptr) {
        return cached;
    }
    const KRStringW& folder = KRApplication::s_app->getLocalAppDatasFolder();
    // An empty folder must not be joined with the name, or the path would no longer point into the
    // user's data folder. The cache stays empty until the folder is known.
    if (!folder.empty()) {
        cached = KRDiskServer::concatPathAndFileName(folder, KRStringC(fileName));
    }
    return cached;
}

KRStringW KRPrefMgr::getMainPrefFile() { return defaultPath(m_mainPrefFile, s_mainPrefFileName); }

KRStringW KRPrefMgr::getMainAutoSavePrefFile() {
    return defaultPath(m_mainAutoSavePrefFile, s_mainAutoSavePrefFileName);
}

// ---- Any pool, any path -------------------------------------------------------

bool KRPrefMgr::isSelected(const KRParam& param, int selection) {
    // The auto-save bit is tested first because auto-save preferences normally carry the
    // preference bit as well: flags 0x9 with the mask kSelectPrefs give false, flags 0x1 give
    // true.
    if (param.hasFlags(KRParam::kAutoSavePreference)) {
        return (selection & kSelectAutoSavePrefs) != 0;
    }
    if (param.hasFlags(KRParam::kPreference)) {
        return (selection & kSelectPrefs) != 0;
    }
    return (selection & kSelectOthers) != 0;
}

int KRPrefMgr::loadPreferences(const KRStringW& path, KRParamPool& pool, LoadPrefOptions& options) {
    if (path.empty()) {
        return kDone;
    }
    KRPrefIO file;
    if (!file.open(path, "rb")) {
        // Existence is asked only after the opening failed, to tell a first start, which has no
        // file and logs nothing, from a file that is there but cannot be read.
        if (!KRDiskServer::fileExists(path)) {
            return kFileMissing;
        }
        KRLogServer::userLog("  load preferences error! (cannot open file for reading: '%s')",
                             KRStringServer::toAscii(path).c_str());
        return kCannotOpen;
    }
    const int result = readPrefContent(file, pool, options.m_selection);
    file.close();
    if (result == kBadContent) {
        KRLogServer::userLog("  load preferences error : bad content! ('%s')", KRStringServer::toAscii(path).c_str());
    }
    return result;
}

int KRPrefMgr::savePreferences(const KRStringW& path, const KRParamPool& pool, SavePrefOptions& options) {
    return replaceFile(path, [&](KRPrefIO& file) { return KRPrefRecords::writePool(file, pool, options.m_selection); });
}

// ---- The main pool and the two files ------------------------------------------

KRPrefRecords* KRPrefMgr::recordsOfMainFile(const KRStringW& path, int selection) {
    // Both the mask and the path must match exactly. Any other pair gets null, which makes
    // saveMainPool write the pool directly, without a merge.
    if (selection == kSelectAutoSavePrefs && path == getMainAutoSavePrefFile()) {
        return &m_autoSavePrefsAsStored;
    }
    if (selection == kSelectPrefs && path == getMainPrefFile()) {
        return &m_prefsAsStored;
    }
    return nullptr;
}

int KRPrefMgr::loadIntoMainPool(const KRStringW& path, int selection) {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    if (pool == nullptr || path.empty()) {
        return kDone;
    }
    // One line per file, each named, so that a start logs each load once.
    KRLogServer::userLog(selection == kSelectAutoSavePrefs ? "load auto-save preferences..." : "load preferences...");
    LoadPrefOptions options(selection);
    const int result = loadPreferences(path, *pool, options);
    // The copy is made during the load because the next save may replace the damaged file.
    if (result == kBadContent) {
        keepDamagedFile(path);
    }
    // The records are taken from the pool after the load, whatever its result, so that later saves
    // can tell what this program has changed since.
    if (KRPrefRecords* asStored = recordsOfMainFile(path, selection)) {
        asStored->readPool(*pool, selection);
    }
    return result;
}

// The next save replaces the file with what could be read of it: the bytes
// as they were stay beside it, for the user to look into or restore.
void KRPrefMgr::keepDamagedFile(const KRStringW& path) {
    const KRStringW kept = path + kDamagedSuffix;
    const bool copied = KRDiskServer::copyFile_override(path, kept);
    KRLogServer::userLog(copied ? "  the damaged preference file '%s' is kept as '%s'; what could be read of it is used"
                                : "  the damaged preference file '%s' could not be copied to '%s'",
                         KRStringServer::toAscii(path).c_str(), KRStringServer::toAscii(kept).c_str());
    const KRStringW how(copied ? "\" is damaged. It is kept as \"" : "\" is damaged and could not be copied to \"");
    // The notice is only queued here, since a load can run before there is a window to show it in;
    // takeDamageNotices hands it over.
    m_damageNotices.push_back(KRStringW("The preference file \"") + path + how + kept +
                              KRStringW("\". The settings that could be read from it are used; the others are "
                                        "back to their defaults."));
}

KRStringW KRPrefMgr::takeDamageNotices() {
    KRStringW text;
    for (const KRStringW& notice : m_damageNotices) {
        // The blank line goes between notices only, so a single notice comes out without one.
        if (!text.empty()) {
            text += KRStringW("\n\n");
        }
        text += notice;
    }
    // Clearing the list makes each notice appear once; a second call returns an empty text.
    m_damageNotices.clear();
    return text;
}

void KRPrefMgr::keepOnReset(const KRStringC& id) {
    // An id already listed is not added again, so repeated calls do not make the list grow.
    for (const KRStringC& kept : m_keptOnReset) {
        if (kept == id) {
            return;
        }
    }
    m_keptOnReset.push_back(id);
}

bool KRPrefMgr::isKeptOnReset(const KRStringC& id) const {
    for (const KRStringC& kept : m_keptOnReset) {
        if (kept == id) {
            return true;
        }
    }
    return false;
}

int KRPrefMgr::saveMainPool(const KRStringW& path, int selection) {
    const KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    if (pool == nullptr) {
        return kDone;
    }
    KRPrefRecords* asStored = recordsOfMainFile(path, selection);
    KRPrefRecords now;
    // A path that is not the main file of this selection, or a pool whose records cannot be
    // collected, is saved directly: the file then holds just what the pool gives.
    if (asStored == nullptr || !now.readPool(*pool, selection)) {
        SavePrefOptions options(selection);
        return savePreferences(path, *pool, options);
    }
    // Another copy of the program may have saved since this one read the
    // file: what it wrote stays, except what this copy changed since.
    const KRFileLock lock(path);
    // The lock above is held until the return, so reading, merging and replacing form one step for
    // other copies that take the same lock. A file that cannot be read, such as a missing one, is
    // replaced by this pool's records alone.
    KRPrefRecords merged;
    if (merged.readFile(path)) {
        // Say A=1, B=2 were last stored, the pool now has A=5, B=2, and another copy has written
        // B=9. Only A differs from the stored records, so the file gets A=5, B=9.
        merged.takeChanges(*asStored, now);
    } else {
        merged = now;
    }
    const int result = replaceFile(path, [&](KRPrefIO& file) { return merged.write(file); });
    // The pool's records are kept, not the merged ones: the pool still has B=2 in the example
    // above, and compared with a merged B=9 the next save would take that as a change and undo the
    // other copy's value. After a failed write the old records stay, so the changes are still seen
    // as changes next time.
    if (result == kDone) {
        *asStored = now;
    }
    return result;
}

void KRPrefMgr::loadPreferences(const KRStringW& path, bool autoSave) {
    // The early return also leaves the pending mark alone, since no file was named to read from.
    if (path.empty()) {
        return;
    }
    loadIntoMainPool(path, autoSave ? kSelectAutoSavePrefs : kSelectPrefs);
    // The values just read are those of the file: nothing to write back.
    if (autoSave) {
        m_autoSavePending = false;
    }
}

int KRPrefMgr::loadPreferences() { return loadIntoMainPool(getMainPrefFile(), kSelectPrefs); }

void KRPrefMgr::loadAutoSavePreferences() {
    const KRStringW path = getMainAutoSavePrefFile();
    // Without a path there is nothing to load, and changes already marked as pending must stay
    // marked.
    if (path.empty()) {
        return;
    }
    loadIntoMainPool(path, kSelectAutoSavePrefs);
    m_autoSavePending = false;
}

void KRPrefMgr::savePreferences(const KRStringW& path, bool autoSave) {
    saveMainPool(path, autoSave ? kSelectAutoSavePrefs : kSelectPrefs);
}

int KRPrefMgr::savePreferences() { return saveMainPool(getMainPrefFile(), kSelectPrefs); }

void KRPrefMgr::saveAutoSavePreferencesNow(bool onlyIfPending) {
    if (onlyIfPending && !m_autoSavePending) {
        return;
    }
    // The mark is cleared before the save, so a request that arrives while it runs sets it again
    // and is not lost.
    m_autoSavePending = false;
    saveMainPool(getMainAutoSavePrefFile(), kSelectAutoSavePrefs);
}

void KRPrefMgr::needSaveAutoSavePreferences() {
    const bool wasPending = m_autoSavePending;
    m_autoSavePending = true;
    // Only the first request since the mark was cleared starts the timer: ten changes in a row
    // lead to one start and one save. Without the timer the mark alone is set.
    if (wasPending || !m_autoSaveTimerEnabled) {
        return;
    }
    if (s_autoSaveTimer == nullptr) {
        s_autoSaveTimer = new KRAutoSavePrefTimer();
    }
    s_autoSaveTimer->startTimer();
}

void KRPrefMgr::enableAutoSaveTimer(bool enabled) {
    // Enabling makes no timer by itself; needSaveAutoSavePreferences does that when it needs one.
    m_autoSaveTimerEnabled = enabled;
    if (!enabled) {
        deleteAutoSaveTimer();
    }
}

void KRPrefMgr::resetAllPreferences() {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    if (pool == nullptr) {
        return;
    }
    int index = pool->startGetParams();
    while (KRParam* param = pool->getNextParam(index)) {
        // The preference bit alone is tested, so auto-save preferences with flags 0x9 are reset
        // too, remembered paths among them, unless their id was given to keepOnReset.
        if (param->hasFlags(KRParam::kPreference) && !isKeptOnReset(param->getId())) {
            param->setWithDefaultValue();
        }
    }
}

// ---- Remembered paths -----------------------------------------------------------

KRStringC KRPrefMgr::pathPrefId(const KRStringC& key) { return KRStringC(kPathPrefPrefix) + key; }

bool KRPrefMgr::getPathPref(const KRStringC& key, KRStringW& path) const {
    const KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    // The lookup asks for a string parameter, so an id held by a parameter of another class does
    // not count as a stored path.
    const KRStringParam* param = pool != nullptr ? pool->findStringParam(pathPrefId(key)) : nullptr;
    if (param == nullptr) {
        return false;
    }
    path = param->getValue();
    return true;
}

bool KRPrefMgr::storePathPref(const KRStringC& key, const KRStringW& path) {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    if (pool == nullptr) {
        return false;
    }
    const KRStringC id = pathPrefId(key);
    KRParamPool::SetParamValueOptions options;
    options.createIfMissing = true;
    // Passed as a value change, the new path of a parameter that is already an auto-save
    // preference raises the save request by itself.
    options.asValueChange = true;
    KRParam* param = pool->setParamValueAsString(id, path, options);
    if (param == nullptr) {
        return false;
    }
    // A parameter just created lacks the auto-save flag, so its value change raised no request.
    // The flags are added here (0x9) and the save is asked for explicitly.
    if (!param->hasFlags(KRParam::kAutoSavePreference)) {
        param->addFlags(KRParam::kPreference | KRParam::kAutoSavePreference);
        needSaveAutoSavePreferences();
    }
    // The parameter is looked up again as a string: the id may belong to one of another class,
    // which converts the text its own way. Only a string parameter holding exactly this path
    // counts as success.
    const KRStringParam* stored = pool->findStringParam(id);
    return stored != nullptr && stored->getValue() == path;
}

bool KRPrefMgr::storeFolderPrefFromFile(const KRStringC& key, const KRStringW& file) {
    KRStringW folder;
    // For "/data/in/a.txt" the folder stored is "/data/in"; the false asks for no trailing
    // separator.
    KRDiskServer::extractPathFromFilename(folder, file, false);
    return storePathPref(key, folder);
}
