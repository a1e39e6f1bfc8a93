#include "app/KRScriptConsoleStore.h"

#include "framework/app/KRFileReplacer.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRFileLock.h"
#include "framework/core/KRLogServer.h"

#include <memory>
#include <utility>

namespace {

KRStringW& folder() {
    static KRStringW path;
    return path;
}

// A number an open console of this copy holds, with its lock (none where
// no lock file could be made).
struct HeldSlot {
    int number = 0;
    std::unique_ptr<KRFileLock> lock;
};

KRArray<HeldSlot>& held() {
    static KRArray<HeldSlot> slots;
    return slots;
}

// The number's lock, when no other copy holds it; null when one does.
std::unique_ptr<KRFileLock> lockUnlessHeldElsewhere(const KRStringW& path) {
    auto lock = std::make_unique<KRFileLock>(path, 0);
    // A lock file that cannot be made at all (a folder not writable) leaves
    // the number to this copy alone, as before there were locks.
    if (lock->isHeld() || !KRDiskServer::fileExists(KRFileLock::lockPathOf(path))) {
        return lock;
    }
    return nullptr;
}

}  // namespace

void KRScriptConsoleStore::setFolder(const KRStringW& path) {
    folder() = path;
    held().clear();
}

KRStringW KRScriptConsoleStore::pathOf(int slot) {
    if (folder().empty() || slot <= 0) {
        return KRStringW();
    }
    KRStringC name;
    name.printf("script-console-%d.py", slot);
    return KRDiskServer::concatPathAndFileName(folder(), name);
}

bool KRScriptConsoleStore::isHeld(int slot) {
    for (const HeldSlot& holding : held()) {
        if (holding.number == slot) {
            return true;
        }
    }
    return false;
}

void KRScriptConsoleStore::release(int slot) {
    for (long long i = 0; i < held().size(); ++i) {
        if (held()[i].number == slot) {
            held().erase(held().begin() + i);
            return;
        }
    }
}

int KRScriptConsoleStore::claim(KRStringW& keptText) {
    keptText.clear();
    if (folder().empty()) {
        return 0;
    }
    int slot = 1;
    std::unique_ptr<KRFileLock> lock;
    for (;; ++slot) {
        if (isHeld(slot)) {
            continue;
        }
        const KRStringW path = pathOf(slot);
        // Another copy's console holds it: its text is that console's.
        lock = lockUnlessHeldElsewhere(path);
        if (!lock) {
            continue;
        }
        if (!KRDiskServer::fileExists(path)) {
            break;
        }
        if (KRDiskServer::readFileAsString(path, keptText, -1)) {
            break;
        }
        KRLogServer::userLog("Script console: cannot read the kept script \"%s\"", path.toUtf8().c_str());
    }
    held().push_back(HeldSlot{slot, std::move(lock)});
    return slot;
}

void KRScriptConsoleStore::keep(int slot, const KRStringW& text) {
    if (slot <= 0) {
        return;
    }
    // Written while the lock still keeps the other copies from reading it.
    const KRStringW path = pathOf(slot);
    if (!path.empty() && !KRFileReplacer::replaceFile(path, text.toUtf8())) {
        KRLogServer::userLog("Script console: cannot keep the script in \"%s\"", path.toUtf8().c_str());
    }
    release(slot);
}
