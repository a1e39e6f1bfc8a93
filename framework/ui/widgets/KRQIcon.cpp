/*
 * Creates, replaces and deletes the one QIcon behind a raw pointer; a rebuild frees the former
 * icon first, so copies of the old pointer must not be used afterwards.
 */
#include "framework/ui/widgets/KRQIcon.h"

#include "framework/app/KRResourceServer.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRStringW_Qt.h"

#include <QIcon>

KRQIcon::~KRQIcon() { delete icon; }

void KRQIcon::buildFromFile(const KRStringW& path) {
    delete icon;
    icon = new QIcon(krToQString(path));
}

void KRQIcon::buildFromImageFileName(const KRStringW& name) {
    buildFromFile(KRDiskServer::concatPathAndFileName(KRResourceServer::m_imagesFolder, name));
}

void KRQIcon::createIconIfNull() {
    if (!icon) {
        icon = new QIcon();
    }
}
