#include "app/KRFileDialogServer.h"

#include "framework/app/KRPrefMgr.h"
#include "framework/core/KRStringW_Qt.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStringList>

#include <utility>

namespace {

KRFileDialogServer::Shower& installedShower() {
    static KRFileDialogServer::Shower s_shower;
    return s_shower;
}

QFileDialog::FileMode fileModeOf(KRFileDialogServer::Kind kind) {
    switch (kind) {
        case KRFileDialogServer::kOpenFolder:
            return QFileDialog::Directory;
        case KRFileDialogServer::kSaveFile:
            return QFileDialog::AnyFile;
        case KRFileDialogServer::kOpenFile:
            break;
    }
    return QFileDialog::ExistingFile;
}

KRStringW showWithQt(const KRFileDialogServer::Request& request) {
    // A dialog needs a GUI application: a program or test without one sees
    // every dialog cancelled rather than a crash.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return KRStringW();
    }
    QFileDialog dialog(nullptr, krToQString(request.caption), krToQString(request.folder));
    dialog.setFileMode(fileModeOf(request.kind));
    if (request.kind == KRFileDialogServer::kOpenFolder) {
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else if (!request.filter.empty()) {
        dialog.setNameFilter(krToQString(request.filter));
    }
    if (request.kind == KRFileDialogServer::kSaveFile) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(krToQString(KRFileDialogServer::getFilterExtension(request.filter)));
    }
    if (dialog.exec() != QDialog::Accepted) {
        return KRStringW();
    }
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? KRStringW() : krFromQString(chosen.first());
}

// A dialog given no folder starts in the user's home folder: the working
// folder is the program's own, which an installed program cannot write.
KRStringW show(KRFileDialogServer::Kind kind, const KRStringW& filter, const KRStringW& folder,
               const KRStringW& caption) {
    KRFileDialogServer::Request request;
    request.kind = kind;
    request.filter = filter;
    request.folder = folder.empty() ? krFromQString(QDir::homePath()) : folder;
    request.caption = caption;
    const KRFileDialogServer::Shower& shower = installedShower();
    return shower ? shower(request) : showWithQt(request);
}

// The folder last chosen under the key, else the one given; the chosen
// file's folder is remembered under the key.
bool showKeyed(KRFileDialogServer::Kind kind, KRStringW& out, const KRStringW& filter, const KRStringW& folder,
               const KRStringC& key, const KRStringW& caption) {
    KRStringW startFolder = folder;
    if (KRPrefMgr::s_prefMgr != nullptr) {
        KRPrefMgr::s_prefMgr->getPathPref(key, startFolder);
    }
    out = show(kind, filter, startFolder, caption);
    if (!out.empty() && KRPrefMgr::s_prefMgr != nullptr) {
        KRPrefMgr::s_prefMgr->storeFolderPrefFromFile(key, out);
    }
    return !out.empty();
}

}  // namespace

bool KRFileDialogServer::openFileDialog(KRStringW& out, const KRStringW& filter, int, const KRStringW& folder,
                                        const KRStringW& caption, KRFrame*) {
    out = show(kOpenFile, filter, folder, caption);
    return !out.empty();
}

bool KRFileDialogServer::openFileDialog(KRStringW& out, const KRStringW& filter, int, const KRStringW& folder,
                                        const KRStringC& key, const KRStringW& caption, KRFrame*) {
    return showKeyed(kOpenFile, out, filter, folder, key, caption);
}

bool KRFileDialogServer::saveFileDialog(KRStringW& out, const KRStringW& filter, int, const KRStringW& folder,
                                        const KRStringC& key, const KRStringW& caption, KRFrame*) {
    return showKeyed(kSaveFile, out, filter, folder, key, caption);
}

bool KRFileDialogServer::openFolderDialog(KRStringW& out, const KRStringW& folder, const KRStringW& caption, KRFrame*) {
    out = show(kOpenFolder, KRStringW(), folder, caption);
    return !out.empty();
}

bool KRFileDialogServer::saveFileDialog(KRStringW& out, const KRStringW& filter, int, const KRStringW& folder,
                                        const KRStringW& caption, KRFrame*) {
    out = show(kSaveFile, filter, folder, caption);
    return !out.empty();
}

KRStringW KRFileDialogServer::getFilterExtension(const KRStringW& filter) {
    const QString text = krToQString(filter);
    const int open = text.indexOf(QLatin1Char('('));
    const int close = text.indexOf(QLatin1Char(')'), open + 1);
    const QString patterns = open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : text;
    const QString first = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
    if (!first.startsWith(QLatin1String("*."))) {
        return KRStringW();
    }
    const QString extension = first.mid(2);
    for (const QChar c : extension) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('_')) {
            return KRStringW();
        }
    }
    return krFromQString(extension);
}

bool KRFileDialogServer::addExtensionIfMissing(KRStringW& path, const KRStringW& filter, int) {
    const KRStringW extension = getFilterExtension(filter);
    const QString name = krToQString(path).section(QLatin1Char('/'), -1);
    // As the platform's dialog reads a name: any dot starts an extension.
    if (extension.empty() || name.isEmpty() || name.contains(QLatin1Char('.'))) {
        return false;
    }
    path += KRStringW(u".");
    path += extension;
    return true;
}

KRFileDialogServer::Shower KRFileDialogServer::setShower(Shower newShower) {
    Shower previous = std::move(installedShower());
    installedShower() = std::move(newShower);
    return previous;
}
