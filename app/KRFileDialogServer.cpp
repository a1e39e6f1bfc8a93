#include "KRFileDialogServer.h"

#include <utility>

namespace {

KRFileDialogServer::Shower& shower() {
    static KRFileDialogServer::Shower s_shower;
    return s_shower;
}

KRStringW show(KRFileDialogServer::Kind kind, const KRStringW& filter, const KRStringW& folder,
               const KRStringW& caption) {
    if (!shower()) {
        return KRStringW();
    }
    KRFileDialogServer::Request request;
    request.kind = kind;
    request.filter = filter;
    request.folder = folder;
    request.caption = caption;
    return shower()(request);
}

}  // namespace

bool KRFileDialogServer::openFileDialog(KRStringW& out, const KRStringW& filter, int, const KRStringW& folder,
                                        const KRStringW& caption, KRFrame*) {
    out = show(kOpenFile, filter, folder, caption);
    return !out.empty();
}

bool KRFileDialogServer::openFolderDialog(KRStringW& out, const KRStringW& folder, const KRStringW& caption,
                                          KRFrame*) {
    out = show(kOpenFolder, KRStringW(), folder, caption);
    return true;
}

bool KRFileDialogServer::saveFileDialog(KRStringW& out, const KRStringW& filter, int, const KRStringW& folder,
                                        const KRStringW& caption, KRFrame*) {
    out = show(kSaveFile, filter, folder, caption);
    return !out.empty();
}

bool KRFileDialogServer::addExtensionIfMissing(KRStringW&, const KRStringW&, int) { return false; }

KRFileDialogServer::Shower KRFileDialogServer::setShower(Shower newShower) {
    Shower previous = std::move(shower());
    shower() = std::move(newShower);
    return previous;
}
