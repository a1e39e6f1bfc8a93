#pragma once

#include "framework/app/KRFourCharCode.h"
#include "framework3d/io/KRIOFormat.h"

// The format object of the native mesh file (extensions "zmh" and
// "zemmesh"), the one the registry holds in the engine. It reads one mesh
// into a new shape object and writes the mesh of the first selected object
// (or, with no selection, of the first object). The option records are not
// read.
class KRIOFormat_ZemMesh : public virtual KRIOFormat {
    KR_TYPED_DECLARE();

public:
    // The application id for which the export writes everything it can.
    static constexpr std::uint32_t kFullExportAppId = krFourCharCode("vrno");

    KRIOFormat_ZemMesh();
    KRIOFormat_ZemMesh(const KRIOFormat_ZemMesh& other) = default;
    ~KRIOFormat_ZemMesh() override;

    // kFailure when the file is refused (nothing is added to the scene); a
    // file holding no vertex adds nothing and succeeds.
    int fileImport(const KRStringW& path, KRScene& scene, FileImportOptions& options) override;
    // kFailure when there is no object to write, it holds no mesh, or the
    // file cannot be written whole.
    int fileExport(const KRStringW& path, KRScene& scene, FileExportOptions& options) override;
};
