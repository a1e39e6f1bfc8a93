#include "app/KRScriptConsoleStore.h"

#include "framework/app/KRFileReplacer.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"

namespace {

KRStringW& folder() {
    static KRStringW path;
    return path;
}

// The numbers the open consoles hold.
KRArray<int>& held() {
    static KRArray<int> slots;
    return slots;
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
    for (long long i = 0; i < held().size(); ++i) {
        if (held()[i] == slot) {
            return true;
        }
    }
    return false;
}

int KRScriptConsoleStore::claim(KRStringW& keptText) {
    keptText.clear();
    if (folder().empty()) {
        return 0;
    }
    int slot = 1;
    for (;; ++slot) {
        if (isHeld(slot)) {
            continue;
        }
        const KRStringW path = pathOf(slot);
        if (!KRDiskServer::fileExists(path)) {
            break;
        }
        if (KRDiskServer::readFileAsString(path, keptText, -1)) {
            break;
        }
        KRLogServer::userLog("Script console: cannot read the kept script \"%s\"", path.toUtf8().c_str());
    }
    held().push_back(slot);
    return slot;
}

void KRScriptConsoleStore::keep(int slot, const KRStringW& text) {
    if (slot <= 0) {
        return;
    }
    for (long long i = 0; i < held().size(); ++i) {
        if (held()[i] == slot) {
            held().erase(held().begin() + i);
            break;
        }
    }
    const KRStringW path = pathOf(slot);
    if (!path.empty() && !KRFileReplacer::replaceFile(path, text.toUtf8())) {
        KRLogServer::userLog("Script console: cannot keep the script in \"%s\"", path.toUtf8().c_str());
    }
}
