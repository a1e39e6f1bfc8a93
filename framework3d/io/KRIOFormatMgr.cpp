/*
 * Keeps the list of formats and answers look-ups by walking it in registration order, so an
 * earlier format wins when two list the same extension. The list holds raw pointers that the
 * destructor deletes, hence a format must be heap-allocated and added once.
 */
#include "framework3d/io/KRIOFormatMgr.h"

#include "framework/core/KRDiskServer.h"
#include "framework3d/io/KRIOFormat.h"
#include "framework3d/io/KRIOFormat_ZemMesh.h"

KRIOFormatMgr* KRIOFormatMgr::s_mgr = nullptr;

void KRIOFormatMgr::initSingleton() {
    if (s_mgr == nullptr) {
        s_mgr = new KRIOFormatMgr();
    }
}

void KRIOFormatMgr::releaseSingleton() {
    delete s_mgr;
    s_mgr = nullptr;
}

KRIOFormatMgr::~KRIOFormatMgr() {
    for (KRIOFormat* format : m_formats) {
        delete format;
    }
}

void KRIOFormatMgr::addFormat(KRIOFormat* format) {
    if (format != nullptr) {
        m_formats.push_back(format);
    }
}

KRIOFormat* KRIOFormatMgr::getFormatFromExtension(const KRStringW& extension, int mode) const {
    for (KRIOFormat* format : m_formats) {
        // A mode other than import and export skips the eligibility test, so kAnyMode can return a
        // format whose flags exclude it from both.
        const bool eligible = mode == kImportMode   ? format->isEligibleForImport()
                              : mode == kExportMode ? format->isEligibleForExport()
                                                    : true;
        if (eligible && format->hasExtension(extension)) {
            return format;
        }
    }
    return nullptr;
}

KRIOFormat* KRIOFormatMgr::getFormatFromFilename(const KRStringW& path, int mode) const {
    return getFormatFromExtension(KRDiskServer::getFileNameExtension(path), mode);
}

void KRIOFormatMgr::buildBuiltInFormats() { addFormat(new KRIOFormat_ZemMesh()); }
