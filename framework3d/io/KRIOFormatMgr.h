#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringW.h"

class KRIOFormat;

// The process-wide registry of mesh file formats, looked up by extension or
// file name for an import (mode 0), an export (mode 1) or either (any other
// mode). It owns the formats registered in it. One instance between
// initSingleton and releaseSingleton; used on one thread.
class KRIOFormatMgr {
public:
    static constexpr int kImportMode = 0;
    static constexpr int kExportMode = 1;
    static constexpr int kAnyMode = 2;

    // Creates the empty registry; nothing when one exists.
    static void initSingleton();
    // Deletes every registered format and the registry; nothing when none.
    static void releaseSingleton();
    // Null before initSingleton and after releaseSingleton.
    static KRIOFormatMgr* getMgr() { return s_mgr; }

    KRIOFormatMgr() = default;
    KRIOFormatMgr(const KRIOFormatMgr&) = delete;
    KRIOFormatMgr& operator=(const KRIOFormatMgr&) = delete;
    ~KRIOFormatMgr();

    // Takes ownership; null is ignored.
    void addFormat(KRIOFormat* format);
    int getNumFormat() const { return static_cast<int>(m_formats.size()); }
    // index in [0, getNumFormat()).
    KRIOFormat* getFormat(int index) const { return m_formats[index]; }
    // The first format, in registration order, eligible for the mode that
    // lists the extension (letter case aside; the text is compared as given,
    // so a leading dot matches nothing); null when none.
    KRIOFormat* getFormatFromExtension(const KRStringW& extension, int mode) const;
    // The same for the extension of the path's file name.
    KRIOFormat* getFormatFromFilename(const KRStringW& path, int mode) const;
    // Registers the native mesh format.
    void buildBuiltInFormats();

private:
    static KRIOFormatMgr* s_mgr;
    KRArray<KRIOFormat*> m_formats;
};
