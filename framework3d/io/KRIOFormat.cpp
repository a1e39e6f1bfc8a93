/*
 * Supplies the common behaviour a mesh format inherits: import and export that fail, default
 * option records, extension matching, and a bridge between the option records and boolean
 * parameters of the main pool. Two switch tables drive that bridge in both directions: creation
 * walks them to make the parameters, and filling walks them again to copy parameter values back
 * into a record. Both directions build the parameter id from identifier and the switch key, so
 * identifier must not change in between. Creation has to come first, since filling skips
 * parameters it cannot find.
 */
#include "framework3d/io/KRIOFormat.h"

#include "framework/app/KRResourceServer.h"
#include "framework/core/KRTypedMacros.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"

KR_TYPED_DEFINE(KRIOFormat, KRTyped);

namespace {

// Positions 1 to 4 are true, so a derived format that leaves formatFlags alone is eligible for
// both import and export.
constexpr bool kDefaultFormatFlags[KRIOFormat::kNumFormatFlags] = {false, true, true,  true,  true, false,
                                                                   true,  true, false, false, false};

// Prefix objio and key importUVs give objio-importUVs; creation and look-up must agree on this
// form.
KRStringC optionParamId(const KRStringC& prefix, const KRStringC& key) { return prefix + "-" + key; }

// One option switch mirrored by a parameter: its key, its label and where it
// lives in the record.
template <typename Options>
struct OptionSwitch {
    const char* key;
    const char* label;
    // A pointer to member, so one loop can read a default from a record or pass the field to be
    // written.
    bool Options::*field;
};

using ImportSwitch = OptionSwitch<KRIOFormat::FileImportOptions>;
using ExportSwitch = OptionSwitch<KRIOFormat::FileExportOptions>;
using Import = KRIOFormat::FileImportOptions;
using Export = KRIOFormat::FileExportOptions;

// vtxColorsOpaque, edgeCreaseMode and commandEvent have no entry here, so filling a record from
// the parameters keeps what the caller put in them.
const ImportSwitch kImportSwitches[] = {
    {"importUVs", "Import UVs", &Import::importUVs},
    {"importTex", "Import Textures", &Import::importTex},
    {"importVtxColors", "Import Vertex Colors", &Import::importVtxColors},
    {"importNormals", "Import Normals", &Import::importNormals},
};

// In the order the parameters are created.
const ExportSwitch kExportSwitches[] = {
    {"exportUVs", "Export UVs", &Export::exportUVs},
    {"exportTex", "Export Textures", &Export::exportTex},
    {"exportMatIds", "Export Material Ids", &Export::exportMatIds},
    {"exportVtxColors", "Export Vertex Colors", &Export::exportVtxColors},
    {"exportPolygonGroups", "Export PolygonGroups", &Export::exportPolygonGroups},
    {"exportNormals", "Export Normals", &Export::exportNormals},
    {"exportBinary", "Binary export", &Export::exportBinary},
};

}  // namespace

KRIOFormat::KRIOFormat() {
    for (int i = 0; i < kNumFormatFlags; ++i) {
        formatFlags[i] = kDefaultFormatFlags[i];
    }
}

KRIOFormat::~KRIOFormat() = default;

int KRIOFormat::fileImport(const KRStringW&, KRScene&, FileImportOptions&) { return kFailure; }

int KRIOFormat::fileExport(const KRStringW&, KRScene&, FileExportOptions&) { return kFailure; }

void KRIOFormat::getDefaultImportOptions(FileImportOptions& options) { options = FileImportOptions(); }

void KRIOFormat::getDefaultExportOptions(FileExportOptions& options) { options = FileExportOptions(); }

void KRIOFormat::getFormatPolicy_CleanMeshAtImport(bool& cleanBadFaces, bool& removeUnusedPoints, bool& makeManifold) {
    cleanBadFaces = true;
    removeUnusedPoints = true;
    makeManifold = true;
}

// The virtual entry points only forward, so an override can replace the step or call the protected
// helper and add to it.
void KRIOFormat::createOptionsParams() { _autoCreateOptionsParams(); }

void KRIOFormat::fillImportOptionsFromParams(FileImportOptions& options) { _autoFillImportOptionsFromParams(options); }

void KRIOFormat::fillExportOptionsFromParams(FileExportOptions& options) { _autoFillExportOptionsFromParams(options); }

bool KRIOFormat::hasExtension(const KRStringW& ext) const {
    for (const KRStringW& own : extensions) {
        if (own.compareNoCase(ext) == 0) {
            return true;
        }
    }
    return false;
}

// ---- Option parameters ----

KRBoolParam* KRIOFormat::_createBoolOption(const KRStringC& prefix, const KRStringC& key, const KRStringC& label,
                                           bool defaultValue) {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    if (pool == nullptr) {
        return nullptr;
    }
    const KRStringC id = optionParamId(prefix, key);
    // The label is stored as text under the id that the parameter also takes.
    KRResourceServer::addTextRsc_PRIVATE(id, KRStringW(label));
    KRBoolParam* param = pool->createBoolParam(nullptr, id, id, false);
    if (param != nullptr) {
        param->setDefaultValue(defaultValue, true);
    }
    return param;
}

void KRIOFormat::_setBoolFromParam(const KRStringC& prefix, const KRStringC& key, bool& value) {
    const KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    const KRBoolParam* param = pool != nullptr ? pool->findBoolParam(optionParamId(prefix, key)) : nullptr;
    // Without a pool or a parameter, value keeps what the caller passed in.
    if (param != nullptr) {
        value = param->getValue();
    }
}

void KRIOFormat::_autoCreateOptionsParams() {
    // An empty identifier would yield ids such as -importUVs, the same for every format without
    // one.
    if (identifier.empty()) {
        return;
    }
    // Through the virtual getters, so that a format's own defaults become
    // the parameters' defaults.
    FileImportOptions importDefaults;
    getDefaultImportOptions(importDefaults);
    FileExportOptions exportDefaults;
    getDefaultExportOptions(exportDefaults);
    for (const ImportSwitch& s : kImportSwitches) {
        _createBoolOption(identifier, KRStringC(s.key), KRStringC(s.label), importDefaults.*s.field);
    }
    for (const ExportSwitch& s : kExportSwitches) {
        _createBoolOption(identifier, KRStringC(s.key), KRStringC(s.label), exportDefaults.*s.field);
    }
}

void KRIOFormat::_autoFillImportOptionsFromParams(FileImportOptions& options) {
    if (identifier.empty()) {
        return;
    }
    for (const ImportSwitch& s : kImportSwitches) {
        _setBoolFromParam(identifier, KRStringC(s.key), options.*s.field);
    }
}

void KRIOFormat::_autoFillExportOptionsFromParams(FileExportOptions& options) {
    if (identifier.empty()) {
        return;
    }
    // exportSmoothing, exportVisibility, createMissingFolder and objectsToExport are not in the
    // table and stay as passed in.
    for (const ExportSwitch& s : kExportSwitches) {
        _setBoolFromParam(identifier, KRStringC(s.key), options.*s.field);
    }
}
