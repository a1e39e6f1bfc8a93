/*
 * Takes one FBX file through two round trips and aborts through KRFuzzEnv::require when a step
 * breaks its promise. The bytes first go through the document codec in memory; then they are
 * written to a file, imported into a scene, exported and imported again by a second reader. A
 * refusal of the original input ends that part quietly if it carries a message, but a refusal of
 * anything the writer produced is a finding. The switches choose the options, and the same format
 * object must do both the first import and the export, since the kept FBX scene ties the two
 * together.
 */
#include "KRFuzzFbxRound.h"

#include "KRFuzzEnv.h"
#include "framework3d/io/fbx/KRFbxDocument.h"
#include "framework3d/io/fbx/KRFbxDocumentFile.h"
#include "framework3d/io/fbx/KRIOFormat_Fbx.h"
#include "framework3d/scene/KRScene.h"
#include "framework3d/scene/KRSceneObject.h"

namespace {

// The input is not compared with its first encoding, as one document can be stored in more than
// one way. The two encodings are compared instead: once written by this encoder, the bytes must no
// longer change.
void codecRound(const std::string& file) {
    KRFbxDocument document;
    std::string message;
    if (!KRFbxDocumentFile::readBytes(file.data(), file.size(), document, message)) {
        KRFuzzEnv::require(!message.empty(), "FBX codec: a refused file gives no message");
        return;
    }
    std::string encoded;
    KRFuzzEnv::require(KRFbxDocumentFile::encode(document, encoded, message),
                       "FBX codec: a document read cannot be written", message);
    KRFbxDocument again;
    KRFuzzEnv::require(KRFbxDocumentFile::readBytes(encoded.data(), encoded.size(), again, message),
                       "FBX codec: what the writer wrote is refused", message);
    std::string reencoded;
    KRFuzzEnv::require(KRFbxDocumentFile::encode(again, reencoded, message) && reencoded == encoded,
                       "FBX codec: a written document does not read back as it was", message);
}

// Switches of 0xD8 (binary 11011000) give normals and UVs but no vertex colours, and 0xD8 >> 6
// gives crease mode 3. The mode stays within 0 to 3 as long as switches fits a byte.
KRIOFormat::FileImportOptions importOptions(KRIOFormat_Fbx& format, unsigned switches) {
    KRIOFormat::FileImportOptions options;
    format.getDefaultImportOptions(options);
    options.importNormals = (switches & 8u) != 0;
    options.importUVs = (switches & 16u) != 0;
    options.importVtxColors = (switches & 32u) != 0;
    options.edgeCreaseMode = static_cast<int>(switches >> 6);
    return options;
}

// Stops at the first object that has a mesh; a scene without one is left with its selection as it
// was.
void selectFirstMesh(KRScene& scene) {
    KRSceneObjectArray objects;
    scene.getAllObjects(objects, false);
    for (const KRCountedPtr<KRSceneObject>& object : objects) {
        if (scene.getMeshFromSO(object.get(), 1, -1) != nullptr) {
            scene.getSelectionMgr().selectObject_Internal(object.get());
            return;
        }
    }
}

}  // namespace

void KRFuzzFbxRound::run(const std::string& file, unsigned switches) {
    KRFuzzEnv::start3D();
    codecRound(file);

    const std::string path = KRFuzzEnv::writeFile("in.fbx", file);
    const bool keep = (switches & 2u) != 0;
    KRIOFormat_Fbx format;
    format.localSpace = (switches & 1u) != 0;
    // Must be set before fileImport, because the export below can reuse just what the import kept.
    format.keepFbxScene = keep;
    KRIOFormat::FileImportOptions options = importOptions(format, switches);
    KRScene scene;
    if (format.fileImport(KRStringW(path.c_str()), scene, options) != KRIOFormat::kSuccess) {
        KRFuzzEnv::require(!format.getLastMessage().empty(), "FBX: a refused file gives no message");
        return;
    }
    KRFuzzEnv::requireSoundScene(scene, "FBX: a mesh read fails the input check");

    // Into the kept scene, replacing its first mesh's geometry (and what was
    // bound to it) by the first mesh read, selected as the command-line job
    // selects its result; else a new scene.
    if (keep) {
        selectFirstMesh(scene);
    }
    format.reuseKeptScene = keep;
    format.replaceMeshGeometry = keep;
    format.useImportedVersion = keep;
    KRIOFormat::FileExportOptions exportOptions;
    format.getDefaultExportOptions(exportOptions);
    // The bit asks for ASCII, so it is inverted here: switches of 0 write binary.
    exportOptions.exportBinary = (switches & 4u) == 0;
    exportOptions.exportNormals = options.importNormals;
    const std::string written = KRFuzzEnv::folder() + "/out.fbx";
    KRFuzzEnv::require(format.fileExport(KRStringW(written.c_str()), scene, exportOptions) == KRIOFormat::kSuccess,
                       "FBX: the writer fails on a scene it read", format.getLastMessage());
    // A new reader and an empty scene, so that nothing kept by the first import can stand in for
    // what the file lacks.
    KRIOFormat_Fbx reader;
    KRScene back;
    KRIOFormat::FileImportOptions backOptions = importOptions(reader, switches);
    KRFuzzEnv::require(reader.fileImport(KRStringW(written.c_str()), back, backOptions) == KRIOFormat::kSuccess,
                       "FBX: what the writer wrote is refused", reader.getLastMessage());
    KRFuzzEnv::requireSoundScene(back, "FBX: a mesh written and read back fails the input check");
}
