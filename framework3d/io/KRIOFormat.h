#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/core/KRTyped.h"

class KRBoolParam;
class KRExecuteCommandEvent;
class KRScene;
class KRSceneObject;

// A mesh file format: its name, the file-name extensions it answers to, four
// flags saying whether the registry may pick it for import and for export,
// and the reading of a file into a scene and the writing of a scene to a
// file, steered by two plain option records. The option switches can be
// mirrored as boolean parameters of the global pool, named after the
// format's identifier.
//
// This base reads and writes nothing: a format derives from it and
// overrides fileImport and fileExport. A format object does not change after
// its constructor.
class KRIOFormat : public virtual KRTyped {
    KR_TYPED_DECLARE();

public:
    static constexpr int kNumFormatFlags = 11;
    // formatFlags positions that make the format eligible for the look-ups:
    // both import ones for import, both export ones for export.
    static constexpr int kImportFlagA = 1;
    static constexpr int kImportFlagB = 3;
    static constexpr int kExportFlagA = 2;
    static constexpr int kExportFlagB = 4;

    // Results of fileImport and fileExport.
    static constexpr int kSuccess = 0;
    static constexpr int kFailure = 1;

    // What an import reads; a plain record owned by the caller.
    struct FileImportOptions {
        bool importUVs = true;
        bool importTex = true;
        bool importVtxColors = true;
        // Every imported vertex colour gets alpha 255.
        bool vtxColorsOpaque = false;
        bool importNormals = false;
        // What stored edge creases become (the FBX reader's values).
        int edgeCreaseMode = 3;
        // The import command whose named arguments steer the clean-up after
        // the import; not owned, may be null (no arguments).
        KRExecuteCommandEvent* commandEvent = nullptr;
    };

    // What an export writes; a plain record owned by the caller.
    struct FileExportOptions {
        bool exportUVs = true;
        bool exportTex = true;
        bool exportMatIds = true;
        bool exportSmoothing = true;
        bool exportVtxColors = true;
        bool exportVisibility = true;
        bool exportPolygonGroups = true;
        bool exportNormals = false;
        bool exportBinary = false;
        // When writing fails, create the missing folder and try once more.
        bool createMissingFolder = false;
        // The objects to write, not owned; empty means the whole scene.
        KRArray<KRSceneObject*> objectsToExport;
    };

    KRIOFormat();
    KRIOFormat(const KRIOFormat& other) = default;
    KRIOFormat& operator=(const KRIOFormat&) = delete;
    ~KRIOFormat() override;

    // Reads the file into the scene: kSuccess, or kFailure (this base always
    // fails).
    virtual int fileImport(const KRStringW& path, KRScene& scene, FileImportOptions& options);
    // Writes the scene (or the listed objects) to the file: kSuccess, or
    // kFailure (this base always fails).
    virtual int fileExport(const KRStringW& path, KRScene& scene, FileExportOptions& options);
    // The defaults of the records above (no command event, no objects).
    virtual void getDefaultImportOptions(FileImportOptions& options);
    virtual void getDefaultExportOptions(FileExportOptions& options);
    // Whether a mesh this format imported may be cleaned of bad faces, of
    // unused points, and made manifold; all three here.
    virtual void getFormatPolicy_CleanMeshAtImport(bool& cleanBadFaces, bool& removeUnusedPoints, bool& makeManifold);
    virtual void createOptionsParams();
    virtual void fillImportOptionsFromParams(FileImportOptions& options);
    virtual void fillExportOptionsFromParams(FileExportOptions& options);

    // The flags the registry's look-ups test.
    bool isEligibleForImport() const { return formatFlags[kImportFlagA] && formatFlags[kImportFlagB]; }
    bool isEligibleForExport() const { return formatFlags[kExportFlagA] && formatFlags[kExportFlagB]; }
    // One of extensions equals ext, letter case aside.
    bool hasExtension(const KRStringW& ext) const;

    // Also the prefix of the option parameters; empty: no parameters.
    KRStringC identifier;
    KRStringW displayName;
    // Without the dot, in the order they are tested.
    KRArray<KRStringW> extensions;
    bool formatFlags[kNumFormatFlags];

protected:
    // A boolean parameter "prefix-key" of the global pool, labelled, with its
    // default (and value) set.
    static KRBoolParam* _createBoolOption(const KRStringC& prefix, const KRStringC& key, const KRStringC& label,
                                          bool defaultValue);
    // value takes the parameter "prefix-key" when it exists.
    static void _setBoolFromParam(const KRStringC& prefix, const KRStringC& key, bool& value);
    void _autoCreateOptionsParams();
    void _autoFillImportOptionsFromParams(FileImportOptions& options);
    void _autoFillExportOptionsFromParams(FileExportOptions& options);
};
