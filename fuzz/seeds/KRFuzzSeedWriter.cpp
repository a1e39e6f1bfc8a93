/*
 * Turns fixture meshes into the bytes each harness reads. Most steps export to a scratch file,
 * read it back, add the switches byte or marker line where the harness wants one, and hand the
 * result to put. Polyline text and host cases are built in memory instead. Each step makes its own
 * meshes, so a change made in one does not reach the next. Between steps the first failure ends
 * the run, while inside a step the loops go on and gather the result in ok.
 */
#include "KRFuzzSeedWriter.h"

#include "KRFuzzEnv.h"
#include "KRFuzzHostCase.h"
#include "KRMeshFeatureFixtures.h"
#include "KRMeshFileFixtures.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTubeFixtures.h"
#include "engine/ZozedudeSavedCase.h"
#include "engine/Zozedude_RemeshingData.h"
#include "framework/app/KRUndoRedoStack.h"
#include "framework3d/io/KRObjExportOptions.h"
#include "framework3d/io/KRObjIO.h"
#include "framework3d/io/KRZemMeshIO.h"
#include "framework3d/io/fbx/KRIOFormat_Fbx.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/scene/KR3DShapeSO.h"
#include "framework3d/scene/KRBasicMaterial.h"
#include "framework3d/scene/KRCameraSO.h"
#include "framework3d/scene/KRGroupSO.h"
#include "framework3d/scene/KRLightSO.h"
#include "framework3d/scene/KRNativeFormatIO_Fmk3D.h"
#include "framework3d/scene/KRRootSO.h"
#include "framework3d/scene/KRScene.h"
#include "framework3d/scene/KRTexture.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace {

using NamedMesh = std::pair<std::string, std::unique_ptr<KRMesh>>;

// Every mesh type with every map and curve the files store, and surfaces
// of some size for the runs.
std::vector<NamedMesh> seedMeshes() {
    // The order is part of the contract, as callers pick by index: 0 to 2 are the decorated meshes
    // that go into scenes and saved cases, 3 to 5 the surfaces that become polylines. Add new
    // meshes at the end.
    std::vector<NamedMesh> meshes;
    meshes.emplace_back("decorated_triangles", KRMeshFileFixtures::makeDecoratedMesh(kKRTriMeshType));
    meshes.emplace_back("decorated_quads", KRMeshFileFixtures::makeDecoratedMesh(kKRQuadMeshType));
    meshes.emplace_back("decorated_ngons", KRMeshFileFixtures::makeDecoratedMesh(kKRNGonMeshType));
    meshes.emplace_back("sphere", KRMeshTubeFixtures::makeQuadSphere(12, 8, 1.0f));
    meshes.emplace_back("torus", KRMeshTubeFixtures::makeQuadTorus(16, 8, 2.0f, 0.5f));
    meshes.emplace_back("box", KRMeshFeatureFixtures::makeTriangulatedBox(3, 1.0f));
    meshes.emplace_back("grid", KRMeshGeneratedSurfaces::makeQuadGrid(6, 6, 0.25f));
    meshes.emplace_back("fan", KRMeshTestFixtures::makeNonManifoldFan());
    // A face selection, which the decorated meshes lack.
    auto* picked = new KRSelection();
    picked->setId("picked");
    KRMesh& ngons = *meshes[2].second;
    // The selection goes to the mesh first and is filled through the same pointer afterwards, so
    // this relies on the mesh keeping that very object.
    ngons.getMeshSelectionsForModif().addSelection(picked);
    picked->selectItems(kKRTopoItemFace, KRArray<int>{0}, KRSelection::kReplace, false);
    return meshes;
}

// Passes ok through unchanged, so it can stand inside an && chain and still print the reason for a
// failure.
bool report(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "loftan_fuzz_seeds: %s failed\n", what.c_str());
    }
    return ok;
}

// The same scratch names serve many seeds, so a file has to be read back before the next export
// replaces it.
std::string scratch(const std::string& name) { return KRFuzzEnv::folder() + "/" + name; }

// A scene of groups, the meshes with a shared textured material, a light,
// a camera, a selection and an undo history.
void fillScene(KRScene& scene, std::vector<NamedMesh>& meshes) {
    KRCountedPtr<KRGroupSO> group(new KRGroupSO());
    group->setUserName(KRStringW("group"));
    scene.addObject(group);
    KRCountedPtr<KRTexture> texture(new KRTexture());
    texture->setTexId(KRStringW("tex-1"));
    texture->setFilename(KRStringW("wood.png"), false, true);
    KRCountedPtr<KRBasicMaterial> material(new KRBasicMaterial());
    material->id = KRStringC("shared");
    material->diffuseTex.texture = texture;
    for (size_t i = 0; i < 3; ++i) {
        KRCountedPtr<KR3DShapeSO> shape(new KR3DShapeSO());
        KRMesh copy;
        // The shape gets a copy, so the caller's mesh keeps its content; writeSceneFiles still
        // quick-saves meshes[2] after the scene is filled.
        copy.copy(*meshes[i].second, true);
        shape->swap3DShape(&copy, -1);
        shape->setUserName(KRStringW(meshes[i].first.c_str()));
        shape->material = material.get();
        group->addChild(shape);
    }
    KRCountedPtr<KRLightSO> light(new KRLightSO());
    scene.getRoot()->addChild(light.get());
    KRCountedPtr<KRCameraSO> camera(new KRCameraSO());
    scene.addObject(camera);
    scene.getSelectionMgr().setSelectedObjects({group->getChild(1), light.get()});
    // Undo is switched on before the mesh swap below, which is the change the history is meant to
    // hold; the step is defined once the swap is done.
    scene.setUndoRedoEnabled(true);
    KRMesh cube(*KRMeshTestFixtures::makeCube());
    scene.getMeshFromSO(group->getChild(0), 1, -1)->swapFullMesh(cube);
    scene.getUndoRedoStack()->defineNewUndoStep();
}

// Variant 0 is the base and each of 1 to 6 moves its own setting away from it, while curvature and
// material ids follow the number. Variant 5 freezes borders with a coefficient of 0.125, has a
// curvature value of 62.5 and uses material ids. Returns the handle so that the export can be
// chained to the call.
Zozedude_RemeshingData& withSettings(Zozedude_RemeshingData& handle, int variant) {
    handle.SymAxis = variant == 1 ? "XZ" : "";
    handle.TargetQuadCount = variant == 2 ? 300 : 5000;
    // With six decimals 1e-7 would print as zero, so variant 3 needs a settings text that keeps
    // small values.
    handle.TargetEdgeLength = variant == 3 ? 1e-7f : -1.0f;
    handle.TargetQuadCountAsInputPercentage = variant == 4 ? 33.3f : -1.0f;
    handle.FreezeBorders = variant == 5;
    handle.FreezeBordersCoef = variant == 5 ? 0.125f : 1.0f;
    handle.MaxThreadCount = variant == 6 ? 2 : -1;
    handle.CurvatureAdaptivness = 12.5f * static_cast<float>(variant);
    handle.UseMaterialIds = variant % 2 == 1;
    handle.UseIndexedNormals = variant == 6;
    return handle;
}

// The positions and faces of a mesh as a host passes them, with maps.
KRFuzzHostCase hostCase(const KRMesh& mesh, int variant) {
    KRFuzzHostCase c;
    c.mesh = HostMesh::fromMesh(mesh);
    c.faceKind = KRFuzzHostCase::faceKindOf(c.mesh);
    // One id of each kind per face, in repeating patterns of different length: face 4 gets
    // material 1 and polygroup 1, face 5 material 2 and polygroup 2.
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        c.mesh.materialIds.push_back(f % 3);
        c.mesh.polygroups.push_back(f % 2 + 1);
    }
    c.settings = Zozedude_RemeshingData::defaultInputSettings();
    c.settings.MaxThreadCount = 1;
    // Gives 60, 100, 140 and 180 quads for variants 0 to 3.
    c.settings.TargetQuadCount = 60 + 40 * variant;
    c.settings.UseMaterialIds = variant == 1;
    c.settings.UsePolygonGroups = variant == 2;
    // Only variant 3 names a symmetry axis. The flag and the string hang on the same test and have
    // to change together.
    c.nullSymAxis = variant != 3;
    c.symAxis = variant == 3 ? "X" : "";
    c.saveCase = variant == 0;
    const std::vector<float>& positions = c.mesh.vertices;
    if (variant == 2 && !positions.empty()) {
        // A guide curve over the first vertices.
        KRFuzzHostCase::Curve curve;
        // Twelve floats are four points of three coordinates; a smaller mesh gives all the floats
        // it has.
        curve.points.assign(positions.begin(), positions.begin() + std::min<size_t>(positions.size(), 12));
        c.curves.push_back(curve);
    }
    return c;
}

}  // namespace

KRFuzzSeedWriter::KRFuzzSeedWriter(std::string root, std::string fbxFixtures)
    : m_root(std::move(root)), m_fbxFixtures(std::move(fbxFixtures)) {}

bool KRFuzzSeedWriter::put(const std::string& harness, const std::string& name, const std::string& bytes) {
    const std::filesystem::path folder = std::filesystem::path(m_root) / harness;
    std::error_code error;
    // The error code is not looked at here, because a folder that could not be made shows up as a
    // null file just below.
    std::filesystem::create_directories(folder, error);
    // Binary mode keeps line ends and zero bytes as they are, which the seeds need to match their
    // harness byte for byte.
    FILE* file = std::fopen((folder / name).string().c_str(), "wb");
    const bool ok = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close comes before ok in the chain, so a short write still closes the file. Its result
    // counts too, since buffered bytes may reach the disk only then.
    return report(file != nullptr && std::fclose(file) == 0 && ok, "writing " + harness + "/" + name);
}

bool KRFuzzSeedWriter::writeAll() {
    // Has to come before the writers, which ask KRFuzzEnv for its folder through scratch.
    KRFuzzEnv::start3D();
    return writeNativeMeshes() && writeObjFiles() && writeFbxFiles() && writeSceneFiles() && writeSettingsFiles() &&
           writePolylineFiles() && writeHostCases();
}

bool KRFuzzSeedWriter::writeNativeMeshes() {
    bool ok = true;
    for (const NamedMesh& named : seedMeshes()) {
        // Two seeds per mesh, such as sphere.zmh and sphere_starts_first.zmh. The one flag drives
        // both options, so the pair differs in face starts and in curve normals.
        for (const bool startsFirst : {false, true}) {
            KRZemMeshExportOptions options = KRZemMeshExportOptions::allMeshData();
            options.writeFaceStartsFirst = startsFirst;
            options.writeCurveNormals = startsFirst;
            const std::string path = scratch("seed.zmh");
            // The old ok stands last, so an earlier failure does not stop this mesh from being
            // written, while a failed export does skip its put. The other loops use the same
            // order.
            ok =
                report(KRZemMeshIO().exportMesh(KRStringW(path.c_str()), *named.second, options),
                       "the native file of " + named.first) &&
                put("zemmesh", named.first + (startsFirst ? "_starts_first.zmh" : ".zmh"), KRFuzzEnv::readFile(path)) &&
                ok;
        }
    }
    return ok;
}

bool KRFuzzSeedWriter::writeObjFiles() {
    bool ok = true;
    for (const NamedMesh& named : seedMeshes()) {
        KRObjExportOptions options;
        options.writeNormals = true;
        options.writeVertexColors = true;
        options.writePolygroups = true;
        options.writeMaterialIds = true;
        options.writeMaterials = true;
        // The name matters: the harness stores the material text as in.mtl, and the OBJ has to
        // refer to it by that name.
        const std::string path = scratch("in.obj");
        // Removes the previous mesh's materials, which would otherwise be read back into this seed
        // if the export wrote none.
        std::remove(scratch("in.mtl").c_str());
        // The switches byte 0x1f is 1+2+4+8+16, which turns on the harness's five import options
        // and leaves its three optional writer settings off.
        ok = report(KRObjIO().exportMesh(KRStringW(path.c_str()), *named.second, &options) == 1,
                    "the OBJ file of " + named.first) &&
             put("obj", named.first + ".obj",
                 std::string(1, '\x1f') + KRFuzzEnv::readFile(path) + "\n#%%mtl\n" +
                     KRFuzzEnv::readFile(scratch("in.mtl"))) &&
             ok;
    }
    return ok;
}

bool KRFuzzSeedWriter::writeFbxFiles() {
    std::vector<NamedMesh> meshes = seedMeshes();
    KRScene scene;
    fillScene(scene, meshes);
    bool ok = true;
    // The switches byte: normals, UVs and colours read, crease mode 3; with
    // and without the kept scene.
    for (const int year : {0, 2016, 2020}) {
        // Both kinds share a file name and are kept apart by folder: scene_2016.fbx exists under
        // fbx_binary and under fbx_ascii.
        for (const bool binary : {true, false}) {
            KRIOFormat_Fbx format;
            format.exportVersionYear = year;
            KRIOFormat::FileExportOptions options;
            // The defaults are fetched first, so that the two settings below are not overwritten
            // by them.
            format.getDefaultExportOptions(options);
            options.exportBinary = binary;
            options.exportNormals = true;
            const std::string path = scratch("seed.fbx");
            const std::string name = std::string("scene_") + std::to_string(year) + ".fbx";
            // The two switches bytes differ in bit 1 alone: 0xfa is 11111010 for binary seeds,
            // 0xf8 is 11111000 for ASCII ones.
            ok = report(format.fileExport(KRStringW(path.c_str()), scene, options) == KRIOFormat::kSuccess,
                        "the FBX file " + name) &&
                 put(binary ? "fbx_binary" : "fbx_ascii", name,
                     std::string(1, binary ? '\xfa' : '\xf8') + KRFuzzEnv::readFile(path)) &&
                 ok;
        }
    }
    std::error_code error;
    // With the error code given, a folder that cannot be opened yields an end iterator, so the
    // loop does not run and the step can still succeed.
    for (const auto& entry : std::filesystem::directory_iterator(m_fbxFixtures, error)) {
        if (entry.path().extension() != ".fbx") {
            continue;
        }
        const std::string bytes = KRFuzzEnv::readFile(entry.path().string());
        // A search limited to position 0 is a test for a prefix. The sorting matters because the
        // ASCII harness returns at once on a file with this magic.
        const bool binary = bytes.rfind("Kaydara FBX Binary", 0) == 0;
        ok = put(binary ? "fbx_binary" : "fbx_ascii", entry.path().filename().string(),
                 std::string(1, '\xfa') + bytes) &&
             ok;
    }
    return ok;
}

bool KRFuzzSeedWriter::writeSceneFiles() {
    std::vector<NamedMesh> meshes = seedMeshes();
    KRScene scene;
    fillScene(scene, meshes);
    bool ok = true;
    for (const bool history : {false, true}) {
        KRNativeFormatIO_Fmk3D writer;
        writer.setScene(&scene);
        writer.setSaveUndoRedo(history);
        writer.setSaveDateTime(history);
        const std::string path = scratch("seed.varno");
        // 0x07 sets bits 0 to 2, so the harness loads the history, saves it and saves the date.
        // The count-and-character constructor is needed for 0x00, as a literal would end at the
        // zero and add no byte.
        ok = report(writer.saveFile(KRStringW(path.c_str())), "the scene file") &&
             put("scene", history ? "scene_history.varno" : "scene.varno",
                 std::string(1, history ? '\x07' : '\x00') + KRFuzzEnv::readFile(path)) &&
             ok;
    }
    const std::string quick = scratch("quick.VRN");
    // meshes[2] is the n-gon mesh, the one that carries the face selection added in seedMeshes.
    ok = report(KRNativeFormatIO_Fmk3D::quickSaveMesh(KRStringW(quick.c_str()), *meshes[2].second, KRStringC(),
                                                      KRStringW(), nullptr, nullptr),
                "the quick scene file") &&
         put("scene", "quick.VRN", std::string(1, '\x00') + KRFuzzEnv::readFile(quick)) && ok;
    return ok;
}

bool KRFuzzSeedWriter::writeSettingsFiles() {
    bool ok = true;
    // The bound has to follow the variants that withSettings tells apart, 0 to 6.
    for (int variant = 0; variant < 7; ++variant) {
        Zozedude_RemeshingData handle;
        const std::string path = scratch("settings.txt");
        // exportSettingsFile returns true on failure, hence the negation. No mesh marker is added,
        // so the harness sees one part and reads no case mesh.
        ok = report(!withSettings(handle, variant)
                         .exportSettingsFile(KRStringW(path.c_str()), KRStringW(L"./in.zemmesh"), KRStringW(),
                                             KRStringW(), false),
                    "the settings file") &&
             put("settings", "settings_" + std::to_string(variant) + ".txt", KRFuzzEnv::readFile(path)) && ok;
    }
    // Saved cases: a host's record saved as the job's settings and mesh.
    std::vector<NamedMesh> meshes = seedMeshes();
    // The index is also the host variant: the n-gon mesh at 2 gets polygroups, a guide curve and a
    // target of 140 quads.
    for (size_t i = 0; i < 3; ++i) {
        const KRFuzzHostCase host = hostCase(*meshes[i].second, static_cast<int>(i));
        Zozedude_RemeshingData handle;
        handle.inputMesh = host.meshRecord();
        handle.inputSettings = host.settingsRecord();
        const std::string path = scratch("case.txt");
        // The save leaves the mesh beside the settings, under the settings name plus
        // _inputMesh.zemmesh, so the two scratch names have to change together.
        ok = report(ZozedudeSavedCase::save(handle, KRStringW(path.c_str()), KRStringW()), "the saved case") &&
             put("settings", "case_" + meshes[i].first + ".txt",
                 KRFuzzEnv::readFile(path) + "\n#%%mesh\n" + KRFuzzEnv::readFile(scratch("case_inputMesh.zemmesh"))) &&
             ok;
    }
    return ok;
}

bool KRFuzzSeedWriter::writePolylineFiles() {
    // No writer of its own: the files as the hosts' scripts write them, a
    // flag line, a count line, then "x y z" lines.
    std::vector<NamedMesh> meshes = seedMeshes();
    std::string series;
    bool ok = true;
    // Takes the sphere, torus and box, whose flag lines come out as 1, 0 and 1.
    for (size_t i = 3; i < 6; ++i) {
        const KRArray<KRVec3f>& points = meshes[i].second->getVerticesArray();
        KRStringC text = KRStringC::SPrintf("%d\n%lld\n", static_cast<int>(i % 2), points.size());
        for (const KRVec3f& p : points) {
            text += KRStringC::floatStr(p.x) + " " + KRStringC::floatStr(p.y) + " " + KRStringC::floatStr(p.z) + "\n";
        }
        ok = put("polyline", meshes[i].first + ".pol", text) && ok;
        // The marker goes only between files, so the series splits into exactly three parts,
        // within the four the harness keeps.
        series += (series.empty() ? "" : "\n#%%pol\n") + text;
    }
    return put("polyline", "series.pol", series) && ok;
}

bool KRFuzzSeedWriter::writeHostCases() {
    bool ok = true;
    std::vector<NamedMesh> meshes = seedMeshes();
    for (size_t i = 0; i < meshes.size(); ++i) {
        // The eight meshes go through the four variants twice: the sphere at 3 gets the symmetry
        // axis, the torus at 4 starts again with variant 0.
        const KRFuzzHostCase host = hostCase(*meshes[i].second, static_cast<int>(i % 4));
        ok = put("tslib", meshes[i].first + ".case", host.encode()) && ok;
    }
    return ok;
}
