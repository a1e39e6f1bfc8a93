#pragma once

#include "framework3d/io/KRIOFormat.h"

// The format object of OBJ files (extension "obj"): its import reads a file
// into a scene as one mesh object, cleaned as the import command's arguments
// say, named after its one "o" line or the file, shown with the material of
// its first faces, and selected alone; its export writes the whole scene (its
// visible objects) or the listed objects. The writer's default options are
// used whatever the records passed in say. Not registered in the engine's
// registry: its users hold it.
class KRIOFormat_Obj : public virtual KRIOFormat {
    KR_TYPED_DECLARE();

public:
    KRIOFormat_Obj();
    KRIOFormat_Obj(const KRIOFormat_Obj& other) = default;
    ~KRIOFormat_Obj() override;

    // kFailure when the file is refused; the scene is then unchanged.
    int fileImport(const KRStringW& path, KRScene& scene, FileImportOptions& options) override;
    // kFailure when the OBJ file could not be written whole.
    int fileExport(const KRStringW& path, KRScene& scene, FileExportOptions& options) override;
};
