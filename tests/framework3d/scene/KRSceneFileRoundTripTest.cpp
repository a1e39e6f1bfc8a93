/*
 * Tests saving and loading whole scene files. The fixture builds one rich scene in SetUp, and its
 * save and load helpers run a fresh writer or reader each time, keeping the error text in
 * lastError. Round-trip tests compare the loaded tree, selection and history with the originals by
 * value and UId. Layout tests walk the raw bytes with blocStarts and objectClasses, and the
 * refusal tests load cut, patched or hand-built bytes and check that the target scene is
 * unchanged. Hand-built files follow one pattern: a header bloc, other blocs, an end bloc, then
 * the selection.
 */
#include "KRBinaryFileTestSupport.h"
#include "KRMeshEquality.h"
#include "KRMeshFileFixtures.h"
#include "KRMeshTestFixtures.h"
#include "KRSceneTestEnv.h"
#include "KRTestFileSizeLimit.h"
#include "framework/app/KRUndoRedoStack.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/mesh/KRMeshCurves.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRPolyline.h"
#include "framework3d/scene/KRBasicMaterial.h"
#include "framework3d/scene/KRCameraSO.h"
#include "framework3d/scene/KRFullMeshURI.h"
#include "framework3d/scene/KRGroupSO.h"
#include "framework3d/scene/KRLightSO.h"
#include "framework3d/scene/KRMaterialMgr.h"
#include "framework3d/scene/KRNativeFormatIO_Fmk3D.h"
#include "framework3d/scene/KRRootSO.h"
#include "framework3d/scene/KRTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

// Everything the mesh record stores on top of the decorated mesh: a second
// UV set, a current selection, symmetry inputs and every curve field.
std::unique_ptr<KRMesh> makeSceneMesh(_KRMeshType type) {
    std::unique_ptr<KRMesh> mesh = KRMeshFileFixtures::makeDecoratedMesh(type);
    KRArray<int> corners(mesh->getNumCorners(), 0);
    KRArray<KRVec2f> coords = {KRVec2f(0.5f, 0.5f)};
    // Passing true asks for UV set 1 to be created, as the decorated mesh need not have it. All
    // corners index the one coordinate, so the corner array is filled with zeros.
    EXPECT_TRUE(mesh->getUVsForModif(1, true)->commitUVs_swap(corners, coords));
    auto* selection = new KRSelection();
    selection->setId("chosen");
    mesh->getMeshSelectionsForModif().addSelection(selection);
    // The selection is filled after it has joined the mesh, and only then made current by its id.
    // The file thus has to carry both the named selection and the id that points to it.
    selection->selectItems(kKRTopoItemFace, KRArray<int>{0, 1}, KRSelection::kReplace, false);
    mesh->getMeshSelectionsForModif().setCurrentSelectionId("chosen");
    KRMeshSymmetryCache& symmetry = *mesh->getSymmetryCache(false);
    symmetry.setSymmetryEnabled(true);
    symmetry.setInputTopologicalFlag(false);
    symmetry.setInputSymmetryPlaneAxis(1);
    symmetry.setInputSymmetryPlaneAxisVec(KRVec3f(0, 0, 2));
    symmetry.setInputSymmetryPlane_Center(KRVec3f(0.5f, 0.25f, 0));
    symmetry.setInputSymmetryPlane_CenterToBBox(false);
    symmetry.setInputSymSourceEdges({0, 1});
    // Relies on the decorated mesh already having a curve at index 0; this only fills in its
    // fields.
    KRCurvOnMesh& curve = *mesh->getMeshCurvesForModif().getCurve(0);
    curve.enabled = false;
    curve.reservedValue = 2.5f;
    curve.flags = 5;
    // Items, point faces and point tags are given the same length of three, with one item of each
    // topological kind. The -1 among the faces makes sure a negative entry survives the round
    // trip.
    curve.items = {KRTopoItem{kKRTopoItemVertex, 0}, KRTopoItem{kKRTopoItemEdge, 1}, KRTopoItem{kKRTopoItemFace, 0}};
    curve.pointFaces = {0, 0, -1};
    curve.pointTags = {3, 2, 1};
    curve.segments = {KRCurvSegmentData{KRVec3f(1, 2, 3), KRVec3f(4, 5, 6), 7}};
    return mesh;
}

// A scene with a tree of groups, two shapes with meshes and maps sharing one
// material whose texture serves two channels, a third shape with its own
// material, a light, a camera, a selection and an undo history of two steps,
// one of them undone.
class KRSceneFileTest : public KRSceneTestEnv {
protected:
    void SetUp() override {
        // The base environment has to be set up before anything is added to the scene.
        KRSceneTestEnv::SetUp();
        KRCountedPtr<KRGroupSO> outer(new KRGroupSO());
        outer->setUserName(KRStringW("outer"));
        KRCountedPtr<KRGroupSO> inner(new KRGroupSO());
        // The tree becomes: outer holding inner and the light, inner holding first, and then
        // second, third and the camera beside outer. That makes four top-level objects, the number
        // the refusal tests expect from getNumObjects(true).
        scene.addObject(outer);
        outer->addChild(inner);
        std::unique_ptr<KRMesh> ngons = makeSceneMesh(kKRNGonMeshType);
        first = new KR3DShapeSO();
        first->swap3DShape(ngons.get(), -1);
        inner->addChild(first);
        std::unique_ptr<KRMesh> quads = makeSceneMesh(kKRQuadMeshType);
        second = scene.addMesh(*quads);
        std::unique_ptr<KRMesh> triangles = makeSceneMesh(kKRTriMeshType);
        third = scene.addMesh(*triangles);
        KRCountedPtr<KRTexture> texture(new KRTexture());
        texture->setTexId(KRStringW("tex-1"));
        texture->setFilename(KRStringW("wood.png"), false, true);
        KRCountedPtr<KRBasicMaterial> shared(new KRBasicMaterial());
        shared->id = KRStringC("shared");
        shared->diffuseColor = KRColor4ub(10, 20, 30, 255);
        shared->diffuseTex.texture = texture;
        // One texture object in two channels lets the tests check that it is written once and
        // comes back as a single shared instance.
        shared->bumpMapTex.texture = texture;
        first->material = shared.get();
        second->material = shared.get();
        KRCountedPtr<KRBasicMaterial> own(new KRBasicMaterial());
        own->id = KRStringC("own");
        third->material = own.get();
        KRCountedPtr<KRLightSO> light(new KRLightSO());
        light->light.name = KRStringW("key");
        light->light.kind = 1;
        light->light.floatE = 7.0f;
        // Switched off on purpose: expectSameTree requires the light to be on after loading, so
        // the switch is not among the values that come back.
        light->light.lightSwitch = false;
        outer->addChild(light);
        KRCountedPtr<KRCameraSO> camera(new KRCameraSO());
        camera->camera.setFov(1.25f);
        camera->camera.setProjParam(99.0f, 5);
        camera->camera.setViewportSize(KRPixSize(640, 480));
        camera->camera.lockRotate(true);
        // The label is the camera's counterpart to the light switch: it is set here and must be
        // empty in the loaded scene.
        camera->label = KRStringW("not stored");
        scene.addObject(camera);
        // Selects one top-level object and one inside a group, so the selection cannot be restored
        // from top-level positions alone.
        scene.getSelectionMgr().setSelectedObjects({second, light});
        recordHistory();
    }

    void recordHistory() {
        // Recording starts only now, after the scene is built, so the history holds nothing but
        // the two mesh changes below.
        scene.setUndoRedoEnabled(true);
        std::unique_ptr<KRMesh> quad = KRMeshTestFixtures::makeQuad();
        third->getBaseMesh(-1)->swapFullMesh(*quad);
        stack().defineNewUndoStep();
        std::unique_ptr<KRMesh> cube = KRMeshTestFixtures::makeCube();
        second->getBaseMesh(-1)->swapFullMesh(*cube);
        stack().defineNewUndoStep();
        // Undoing the second step leaves one item on each side: the change to third can be undone,
        // the change to second redone. After this, second has its decorated mesh again while third
        // keeps the plain quad.
        stack().doUndo();
        ASSERT_EQ(stack().getUndoItems().items.size(), 1);
        ASSERT_EQ(stack().getRedoItems().items.size(), 1);
    }
    KRUndoRedoStack& stack() { return *scene.getUndoRedoStack(); }

    KRStringW path(const char* name) const { return KRStringW(tempPath(name).c_str()); }

    // The defaults write history and date to the same file name that load reads by default, so a
    // bare save followed by a bare load is a full round trip.
    bool save(KRScene& from, const char* name = "scene.varno", bool history = true, bool date = true) {
        KRNativeFormatIO_Fmk3D writer;
        writer.setScene(&from);
        writer.setSaveUndoRedo(history);
        writer.setSaveDateTime(date);
        const bool ok = writer.saveFile(path(name));
        lastError = writer.getErrorMessage();
        return ok;
    }
    bool load(KRScene& into, const char* name = "scene.varno", bool history = true) {
        KRNativeFormatIO_Fmk3D reader;
        reader.setScene(&into);
        reader.setLoadUndoRedo(history);
        const bool ok = reader.loadFile(path(name));
        lastError = reader.getErrorMessage();
        return ok;
    }
    bool loadBytes(KRScene& into, const std::string& bytes, bool history = true) {
        // Uses a name of its own, so that loading patched bytes does not overwrite a scene.varno
        // saved earlier in the same test.
        writeTempFile("in.varno", bytes);
        return load(into, "in.varno", history);
    }

    static void expectSameTree(const KRSceneObject& a, const KRSceneObject& b) {
        // Compares two objects and then their children in order, so both trees must list children
        // alike. A failed ASSERT returns only from the current call of this recursion; the caller
        // goes on with the next child.
        EXPECT_EQ(a.getClassType(), b.getClassType());
        EXPECT_EQ(a.getUId(), b.getUId());
        EXPECT_EQ(a.getUserName(), b.getUserName());
        EXPECT_EQ(a.getFlags(), b.getFlags());
        if (const auto* shape = dynamic_cast<const KR3DShapeSOBase*>(&a)) {
            const auto* other = dynamic_cast<const KR3DShapeSOBase*>(&b);
            ASSERT_NE(other->getBaseMesh(-1), nullptr);
            KRMeshEquality::expectSameMesh(*shape->getBaseMesh(-1), *other->getBaseMesh(-1), KRMeshEquality::Parts(),
                                           "object " + std::to_string(a.getUId()));
            // Either both shapes have a material or neither has; only then is it possible to
            // compare the ids. The materials are separate objects in the two scenes, so their
            // addresses say nothing.
            ASSERT_EQ(shape->material == nullptr, other->material == nullptr);
            if (shape->material != nullptr) {
                EXPECT_EQ(shape->material->id, other->material->id);
            }
        }
        if (const auto* light = dynamic_cast<const KRLightSO*>(&a)) {
            const KRLight& other = dynamic_cast<const KRLightSO&>(b).light;
            EXPECT_EQ(other.name, light->light.name);
            EXPECT_EQ(other.kind, light->light.kind);
            EXPECT_EQ(other.floatE, light->light.floatE);
            // Not compared with the original, which was saved with the switch off.
            EXPECT_TRUE(other.lightSwitch);
        }
        if (const auto* camera = dynamic_cast<const KRCameraSO*>(&a)) {
            const KRCameraSO& other = dynamic_cast<const KRCameraSO&>(b);
            EXPECT_EQ(other.camera.getFov(), camera->camera.getFov());
            EXPECT_EQ(other.camera.getProjParam(5), camera->camera.getProjParam(5));
            EXPECT_EQ(other.camera.getViewDirection(), camera->camera.getViewDirection());
            EXPECT_EQ(other.camera.getUpVector(), camera->camera.getUpVector());
            EXPECT_EQ(other.camera.getViewportSize(), camera->camera.getViewportSize());
            EXPECT_TRUE(other.camera.getLockRotate());
            EXPECT_TRUE(other.label.empty());
        }
        ASSERT_EQ(a.getNumChildren(), b.getNumChildren());
        for (int i = 0; i < a.getNumChildren(); ++i) {
            // Checks the link back to the parent as well, since the loader has to attach children
            // that were read before their parent.
            EXPECT_EQ(b.getChild(i)->getParent(), &b);
            expectSameTree(*a.getChild(i), *b.getChild(i));
        }
    }

    // The offsets at which the file's top-level blocs start, the step
    // boundaries behind the history messages passed over.
    static std::vector<size_t> blocStarts(const std::string& bytes) {
        // A bloc starts with a four-byte id and a four-byte size, and the size counts these eight
        // bytes too: the header bloc of size 37 at offset 0 puts the next one at 37. Sizes are
        // followed as written, so the walk needs a complete, well-formed file.
        std::vector<size_t> starts;
        for (size_t at = 0; at + 8 <= bytes.size();) {
            starts.push_back(at);
            std::uint32_t id = 0;
            std::uint32_t size = 0;
            std::memcpy(&id, bytes.data() + at, 4);
            std::memcpy(&size, bytes.data() + at + 4, 4);
            // The end bloc is recorded as the last start, and the selection behind it is not a
            // bloc, so the walk has to stop here.
            if (id == 0xFFFFFFFFu) {
                break;
            }
            // Read for any bloc, but it means a message number only when the id is 5.
            std::int32_t message = 0;
            std::memcpy(&message, bytes.data() + at + 8, 4);
            at += size;
            // The boundary list behind these two messages lies outside the bloc's size. With a
            // 12-byte message bloc and two boundaries, the next bloc starts 12 + 8 + 2 * 4 = 28
            // bytes further on; without this step the list would be taken for a bloc header.
            if (id == 5 && (message == 20 || message == 21)) {
                std::uint64_t count = 0;
                std::memcpy(&count, bytes.data() + at, 8);
                at += 8 + 4 * count;
            }
        }
        return starts;
    }
    // The class names of the object blocs, in file order.
    static std::vector<std::string> objectClasses(const std::string& bytes) {
        std::vector<std::string> names;
        for (size_t at : blocStarts(bytes)) {
            std::uint32_t id = 0;
            std::memcpy(&id, bytes.data() + at, 4);
            // An object bloc begins with its class name, stored as a four-byte length at offset 8
            // and the characters from offset 12. Blocs nested inside an object are not visited, as
            // the walk jumps over the whole object.
            if (id == 1) {
                std::int32_t length = 0;
                std::memcpy(&length, bytes.data() + at + 8, 4);
                names.push_back(bytes.substr(at + 12, static_cast<size_t>(length)));
            }
        }
        return names;
    }

    KRScene scene;
    // Shapes of the scene above, kept so that tests can look up their loaded counterparts by UId.
    KRCountedPtr<KR3DShapeSO> first;
    KRCountedPtr<KR3DShapeSO> second;
    KRCountedPtr<KR3DShapeSO> third;
    KRStringC lastError;
};

TEST_F(KRSceneFileTest, SceneComesBackByValueWithMaterialsSelectionAndHistory) {
    ASSERT_TRUE(save(scene)) << lastError;
    KRScene loaded;
    ASSERT_TRUE(load(loaded)) << lastError;
    expectSameTree(*scene.getRoot(), *loaded.getRoot());
    // The loaded root must point to the scene it now belongs to, not to one the reader used on the
    // way.
    EXPECT_EQ(loaded.getRoot()->scene, &loaded);
    // Loading must also mark the UIds as used, otherwise a new object could be given one that a
    // loaded object already has.
    EXPECT_TRUE(loaded.getUIdGenerator().isUIdUsed(scene.getObject(0)->getUId()));

    KRArray<unsigned int> expectedSelection;
    KRArray<unsigned int> selection;
    // Selected objects are different instances in the two scenes, so the comparison goes through
    // their UIds.
    scene.getSelectionMgr().getSelectedObjectsUIds(expectedSelection);
    loaded.getSelectionMgr().getSelectedObjectsUIds(selection);
    EXPECT_EQ(selection, expectedSelection);

    const auto* a = dynamic_cast<KR3DShapeSOBase*>(loaded.findSOFromUId(first->getUId()));
    const auto* b = dynamic_cast<KR3DShapeSOBase*>(loaded.findSOFromUId(second->getUId()));
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(a->material, b->material) << "one material read for both";
    const auto* material = dynamic_cast<const KRBasicMaterial*>(a->material.get());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->diffuseColor, KRColor4ub(10, 20, 30, 255));
    ASSERT_NE(material->diffuseTex.texture, nullptr);
    // Pointer equality: both channels must share the one texture read from the file rather than
    // hold equal copies.
    EXPECT_EQ(material->diffuseTex.texture, material->bumpMapTex.texture);
    EXPECT_EQ(material->diffuseTex.texture->getFilename(), KRStringW("wood.png"));

    const KRUndoRedoStack& history = *loaded.getUndoRedoStack();
    // The offsets are the step boundaries. Equal items with other boundaries would undo in
    // different portions, so both are compared.
    EXPECT_EQ(history.getUndoItems().offsets, stack().getUndoItems().offsets);
    EXPECT_EQ(history.getRedoItems().offsets, stack().getRedoItems().offsets);
    // Runs the same checks on the undo side and the redo side, pairing what was read with what was
    // written.
    for (const auto& [read, written] : {std::pair{&history.getUndoItems(), &stack().getUndoItems()},
                                        std::pair{&history.getRedoItems(), &stack().getRedoItems()}}) {
        ASSERT_EQ(read->items.size(), 1);
        const auto* item = dynamic_cast<const KRFullMeshURI*>(read->items[0].get());
        const auto* original = dynamic_cast<const KRFullMeshURI*>(written->items[0].get());
        ASSERT_TRUE(item != nullptr && original != nullptr);
        KRMeshEquality::expectSameMesh(original->mesh, item->mesh, KRMeshEquality::Parts(), "history item");
    }
}

TEST_F(KRSceneFileTest, FileLayoutFollowsTheSwitches) {
    KRScene empty;
    ASSERT_TRUE(save(empty, "empty.varno", false, true));
    const std::string bytes = readFileBytes(tempPath("empty.varno"));
    KRTestBytes header;
    // The size 37 is the eight bytes of id and size plus 4 + 1 + 6 * 4 = 29 bytes of content.
    header.u32(3).u32(37).i32(8).u8(1).i32(9).i32(4).i32(3).i32(1).i32(2).i32(0);
    EXPECT_EQ(bytes.substr(0, 37), header.bytes());
    const std::vector<size_t> starts = blocStarts(bytes);
    std::vector<std::uint32_t> ids;
    for (size_t at : starts) {
        std::uint32_t id = 0;
        std::memcpy(&id, bytes.data() + at, 4);
        ids.push_back(id);
    }
    // Header, date, a message, the root object, a message and the end bloc. An empty scene still
    // writes its root, and with history switched off no further messages appear.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{3, 4, 5, 1, 5, 0xFFFFFFFFu}));
    EXPECT_EQ(bytes.substr(bytes.size() - 16), KRTestBytes().u32(0xFFFFFFFFu).u32(8).u64(0).bytes())
        << "the end bloc, then no selected object";

    ASSERT_TRUE(save(scene, "plain.varno", false, false));
    const std::string plain = readFileBytes(tempPath("plain.varno"));
    for (size_t at : blocStarts(plain)) {
        std::uint32_t id = 0;
        std::int32_t message = 0;
        std::memcpy(&id, plain.data() + at, 4);
        std::memcpy(&message, plain.data() + at + 8, 4);
        EXPECT_NE(id, 4u) << "no date bloc";
        // History messages are numbered from 20 upwards; the messages around the object tree have
        // lower numbers and remain.
        EXPECT_FALSE(id == 5 && message >= 20) << "no history";
    }
    KRScene loaded;
    // The file with no objects must load as well and give an empty tree and an empty selection.
    ASSERT_TRUE(load(loaded, "empty.varno")) << lastError;
    EXPECT_EQ(loaded.getNumObjects(true), 0);
    EXPECT_EQ(loaded.getSelectionMgr().getNumSelectedObjects(), 0);
}

TEST_F(KRSceneFileTest, ObjectsComeChildrenFirstAndEachMaterialAndTextureOnce) {
    KRScene tree;
    KRCountedPtr<KRGroupSO> a = add(tree.getRoot());
    a->setUserName(KRStringW("A"));
    add(a);
    add(a);
    ASSERT_TRUE(save(tree, "tree.varno", false));
    // Two children, then their group A, then the root: a parent's record names its children by
    // UId, so they have to come before it.
    EXPECT_EQ(objectClasses(readFileBytes(tempPath("tree.varno"))),
              (std::vector<std::string>{"KRGroupSO", "KRGroupSO", "KRGroupSO", "KRRootSO"}));

    ASSERT_TRUE(save(scene, "scene.varno", false));
    std::vector<std::string> names = objectClasses(readFileBytes(tempPath("scene.varno")));
    // Guards the step back of three from the end on the next lines.
    ASSERT_GE(names.size(), 3u);
    // The texture precedes the materials that refer to it. There are two materials for three
    // shapes, because first and second share one.
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"KRTexture", "KRBasicMaterial", "KRBasicMaterial"}));
    EXPECT_EQ(std::count(names.begin(), names.end(), "KRTexture"), 1);
}

TEST_F(KRSceneFileTest, HistoryIsConsumedButNotKeptWhenLoadingItIsOff) {
    ASSERT_TRUE(save(scene)) << lastError;
    KRScene loaded;
    // Switched on before loading, so that the last check can tell whether the load turned
    // recording off.
    loaded.setUndoRedoEnabled(true);
    ASSERT_TRUE(load(loaded, "scene.varno", false)) << lastError;
    EXPECT_TRUE(loaded.getUndoRedoStack()->getUndoItems().items.empty());
    EXPECT_TRUE(loaded.getUndoRedoStack()->getRedoItems().items.empty());
    EXPECT_TRUE(loaded.getUndoRedoStack()->isUndoRedoEnabled()) << "the scene keeps its recording switch";
    // The objects still match, which shows that the history's bytes were read past and did not
    // upset the rest of the file.
    expectSameTree(*scene.getRoot(), *loaded.getRoot());
}

TEST_F(KRSceneFileTest, CameraBlocsAndOlderFilesAreRead) {
    // Builds a camera record by hand: a four-byte field, twelve floats, a flag byte, two integers,
    // six floats and four integers, 101 bytes in all, the size the camera record test also
    // expects.
    KRTestBytes camera;
    camera.i32(0);
    for (int i = 0; i < 12; ++i) {
        camera.f32(1.0f);
    }
    camera.u8(0).i32(1).i32(1).f32(-1).f32(1).f32(-1).f32(1).f32(0.1f).f32(10).i32(0).i32(0).i32(0).i32(0);
    KRTestBytes withCamera;
    withCamera.bloc(3, KRTestBytes().i32(8).u8(1).i32(9).i32(4).i32(3).i32(1).i32(2).i32(0))
        .bloc(2, camera)
        .bloc(2, KRTestBytes())
        .u32(0xFFFFFFFFu)
        .u32(8)
        .u64(0);
    KRScene loaded;
    EXPECT_TRUE(loadBytes(loaded, withCamera.bytes())) << lastError;

    // Version 2: UIds one below, scene-object records of layout 0, the
    // selection as a top-level index; objects join the scene's tree.
    KRTestBytes group;
    // Stored as 41 in the old layout and expected as 42 in the scene.
    group.str("KRGroupSO").i32(41);
    for (int i = 0; i < 16; ++i) {
        // Indices 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, so this writes an identity
        // transform.
        group.f32(i % 5 == 0 ? 1.0f : 0.0f);
    }
    group.i32(0);
    KRTestBytes old;
    // The old header holds just the version number, and the single integer after the end bloc is
    // the selected index, here 1.
    old.bloc(3, KRTestBytes().i32(2)).bloc(1, group).u32(0xFFFFFFFFu).u32(8).i32(1);
    KRScene target;
    // Puts an object at index 0 beforehand, so the loaded group arrives at index 1 and does not
    // replace what was there.
    add(target.getRoot());
    ASSERT_TRUE(loadBytes(target, old.bytes())) << lastError;
    ASSERT_EQ(target.getNumObjects(true), 2);
    EXPECT_EQ(target.getObject(1)->getUId(), 42u);
    EXPECT_EQ(target.getSelectionMgr().getFirstSelectedObject(), target.getObject(1));
}

TEST_F(KRSceneFileTest, CameraRecordWithGivenBoundsComesBack) {
    KRCamera camera;
    camera.setCameraPlacement(KRVec3f(1, 2, 3), KRVec3f(0, 0, -1), KRVec3f(0, 1, 0));
    camera.setProjectionMode(KRCamera::kOrthographic);
    camera.setProjectionInputLayer(1);
    // These values have exact float representations, so the comparisons after reading can ask for
    // equality without a tolerance.
    const float bounds[6] = {-2, 2, -1, 1, 0.5f, 50};
    for (int i = 0; i < 6; ++i) {
        camera.setProjParam(bounds[i], i);
    }
    camera.setViewportPos(KRVec2i(5, 6));
    {
        // The writer goes out of scope at the end of this block, before the file's size is taken
        // and the file is opened again.
        KRNativeFormatIO_Fmk3D writer;
        ASSERT_TRUE(writer.getBinaryFile().open(path("camera.bin"), "wb"));
        ASSERT_TRUE(KRNativeFormatIO_Fmk3D::writeCamera(writer, camera));
    }
    // The sum is 101 bytes: the 48 is twelve floats, and 16 + 8 makes up the six bounds.
    EXPECT_EQ(readFileBytes(tempPath("camera.bin")).size(), 4u + 48 + 1 + 8 + 16 + 8 + 16);
    KRNativeFormatIO_Fmk3D reader;
    ASSERT_TRUE(reader.getBinaryFile().open(path("camera.bin"), "rb"));
    KRCamera back;
    ASSERT_TRUE(KRNativeFormatIO_Fmk3D::readCamera(reader, back));
    EXPECT_EQ(back.getPosition(), KRVec3f(1, 2, 3));
    EXPECT_EQ(back.getProjectionMode(), KRCamera::kOrthographic);
    EXPECT_EQ(back.getProjectionInputLayer(), 1);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(back.getProjParam(i), bounds[i]) << i;
    }
    EXPECT_EQ(back.getViewportPos(), KRVec2i(5, 6));
}

TEST_F(KRSceneFileTest, AbortClosesTheFileAndClearsTheScene) {
    ASSERT_TRUE(save(scene));
    KRNativeFormatIO_Fmk3D reader;
    reader.setScene(&scene);
    // Opens the file directly instead of calling loadFile, which leaves the reader holding an open
    // file as it would in the middle of a load.
    ASSERT_TRUE(reader.getBinaryFile().open(path("scene.varno"), "rb"));
    reader.abortLoad(0);
    EXPECT_FALSE(reader.getBinaryFile().isOpen());
    // The scene that loses its objects is the one given to the reader, here the full scene of the
    // fixture.
    EXPECT_EQ(scene.getNumObjects(true), 0);
}

TEST_F(KRSceneFileTest, ClaimingATakenUIdStillGivesTheObjectThatUId) {
    KRCountedPtr<KRGroupSO> holder = add(scene.getRoot());
    // The smallest input the UId reader accepts: one four-byte number, already in use by holder.
    KRTestBytes bytes;
    bytes.u32(holder->getUId());
    writeTempFile("uid.bin", bytes.bytes());
    KRNativeFormatIO_Fmk3D reader;
    reader.setScene(&scene);
    ASSERT_TRUE(reader.getBinaryFile().open(path("uid.bin"), "rb"));
    KRGroupSO object;
    ASSERT_TRUE(KRNativeFormatIO_Fmk3D::readSceneObjectUId(reader, &object));
    // The read succeeds and two objects now carry the same UId; the reader does not pick a
    // different one for the newcomer.
    EXPECT_EQ(object.getUId(), holder->getUId());
}

TEST_F(KRSceneFileTest, QuickSaveAndLoadOfOneMesh) {
    std::unique_ptr<KRMesh> mesh = makeSceneMesh(kKRQuadMeshType);
    KRCountedPtr<KRBasicMaterial> material(new KRBasicMaterial());
    // The map id given here ends up as the loaded mesh's current map, checked below.
    ASSERT_TRUE(KRNativeFormatIO_Fmk3D::quickSaveMesh(path("quick.VRN"), *mesh, KRMeshMaps::s_polygroupMapId,
                                                      KRStringW(), material, nullptr));
    KRScene loaded;
    // A quick-saved file is read by the ordinary scene loader: one object, named after the file
    // without its folder and extension.
    ASSERT_TRUE(load(loaded, "quick.VRN")) << lastError;
    ASSERT_EQ(loaded.getNumObjects(true), 1);
    EXPECT_EQ(loaded.getObject(0)->getUserName(), KRStringW("quick"));
    EXPECT_EQ(loaded.getMeshFromSO(loaded.getObject(0), 1, -1)->getMeshMaps().getCurrentMapId(),
              KRMeshMaps::s_polygroupMapId);

    KRMesh back;
    ASSERT_TRUE(KRNativeFormatIO_Fmk3D::quickLoadMesh(path("quick.VRN"), back));
    // The saved object holds a copy of the mesh, which leaves out the
    // selections' names and the curves' segment records.
    KRMeshEquality::Parts parts;
    parts.selections = false;
    parts.allCurveFields = false;
    KRMeshEquality::expectSameMesh(*mesh, back, parts, "quick load");
    KRPolyline line;
    // A polyline is refused in both directions, as the mesh to save here and as the target of a
    // load two lines on.
    EXPECT_FALSE(
        KRNativeFormatIO_Fmk3D::quickSaveMesh(path("line.VRN"), line, KRStringC(), KRStringW(), nullptr, nullptr));
    EXPECT_FALSE(KRNativeFormatIO_Fmk3D::quickLoadMesh(path("quick.VRN"), line));
    // Uses the mesh filled by the earlier quick load, so that a failure which cleared its target
    // would show in the face count.
    EXPECT_FALSE(KRNativeFormatIO_Fmk3D::quickLoadMesh(path("missing.VRN"), back));
    EXPECT_EQ(back.getNumFaces(), 6) << "untouched";
}

// Every damaged file is refused with a message, and the scene it was to be
// loaded into is left as it was.
TEST_F(KRSceneFileTest, DamagedFilesAreRefusedAndTheSceneIsLeftAsItWas) {
    ASSERT_TRUE(save(scene)) << lastError;
    const std::string whole = readFileBytes(tempPath("scene.varno"));
    std::vector<std::pair<std::string, std::string>> cases;
    const std::vector<size_t> starts = blocStarts(whole);
    // Makes sure the saved scene is rich enough for the cuts to reach many kinds of blocs.
    ASSERT_GE(starts.size(), 12u);
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : whole.size();
        // Four cuts for each bloc: before it, between its id and its size, halfway to the next
        // one, and one byte short of its end. The first cut of all gives an empty file. Anything
        // behind a bloc, such as a boundary list or the final selection, falls into that bloc's
        // range.
        for (size_t cut : {starts[i], starts[i] + 4, (starts[i] + end) / 2, end - 1}) {
            cases.push_back({"cut at " + std::to_string(cut), whole.substr(0, cut)});
        }
    }
    // The header the writer produces for current files; the version cases change one number in it
    // and keep the rest.
    const KRTestBytes header =
        KRTestBytes().bloc(3, KRTestBytes().i32(8).u8(1).i32(9).i32(4).i32(3).i32(1).i32(2).i32(0));
    const auto withHeader = [&header](const KRTestBytes& rest) { return header.bytes() + rest.bytes(); };
    const KRTestBytes end = KRTestBytes().u32(0xFFFFFFFFu).u32(8).u64(0);
    cases.push_back({"not a scene file", "this is not a scene file at all"});
    // File version 9 where the writer gives 8, followed by a proper end, so the version is the
    // only thing wrong.
    cases.push_back(
        {"newer file version", KRTestBytes()
                                   .bloc(3, KRTestBytes().i32(9).u8(1).i32(9).i32(4).i32(3).i32(1).i32(2).i32(0))
                                   .raw(end.bytes())
                                   .bytes()});
    // Here the file version is the current 8 and the mesh version is 10, one above the 9 that is
    // written.
    cases.push_back(
        {"newer mesh version", KRTestBytes()
                                   .bloc(3, KRTestBytes().i32(8).u8(1).i32(10).i32(4).i32(3).i32(1).i32(2).i32(0))
                                   .raw(end.bytes())
                                   .bytes()});
    cases.push_back({"unknown bloc id", withHeader(KRTestBytes().bloc(77, KRTestBytes()).raw(end.bytes()))});
    // The bloc announces 1000 bytes, and only four follow its id and size.
    cases.push_back({"bloc larger than the file", withHeader(KRTestBytes().u32(4).u32(1000).i32(0))});
    cases.push_back({"date bloc holding more than a date",
                     withHeader(KRTestBytes().bloc(4, KRTestBytes().raw(std::string(28, '\0'))).raw(end.bytes()))});
    cases.push_back(
        {"unknown class", withHeader(KRTestBytes().bloc(1, KRTestBytes().str("KRNoSuchClass")).raw(end.bytes()))});
    // Message 10 opens the object tree, where only scene objects belong. The material's class is
    // known to the reader, so its place has to be what is refused.
    cases.push_back(
        {"material inside the tree", withHeader(KRTestBytes()
                                                    .bloc(5, KRTestBytes().i32(10))
                                                    .bloc(1, KRTestBytes().str("KRBasicMaterial").str("").i32(0))
                                                    .raw(end.bytes()))});
    // The reverse case: a known class of history item with no history message before it.
    cases.push_back({"undo item outside the history",
                     withHeader(KRTestBytes().bloc(1, KRTestBytes().str("KRFullMeshURI")).raw(end.bytes()))});
    // Boundaries 0 and 0 leave no room for an item, and what follows is a scene object.
    cases.push_back({"scene object inside the history", withHeader(KRTestBytes()
                                                                       .bloc(5, KRTestBytes().i32(20))
                                                                       .u64(2)
                                                                       .i32(0)
                                                                       .i32(0)
                                                                       .bloc(1, KRTestBytes().str("KRGroupSO"))
                                                                       .raw(end.bytes()))});
    // Boundaries 0 and 3 call for three undo items, but the redo message comes at once with no
    // item bloc in between.
    cases.push_back({"history boundaries not matching its items", withHeader(KRTestBytes()
                                                                                 .bloc(5, KRTestBytes().i32(20))
                                                                                 .u64(2)
                                                                                 .i32(0)
                                                                                 .i32(3)
                                                                                 .bloc(5, KRTestBytes().i32(21))
                                                                                 .u64(1)
                                                                                 .i32(0)
                                                                                 .bloc(5, KRTestBytes().i32(22))
                                                                                 .raw(end.bytes()))});
    // Claims 2^30 boundaries of four bytes each, 4 GiB, with nothing but an end bloc behind the
    // count.
    cases.push_back({"history boundary count beyond the file",
                     withHeader(KRTestBytes().bloc(5, KRTestBytes().i32(20)).u64(1u << 30).raw(end.bytes()))});
    // The root's record ends with a child count of 1 and the child's UId 5, and the file holds no
    // object with that UId.
    cases.push_back({"child missing from the file", withHeader(KRTestBytes()
                                                                   .bloc(5, KRTestBytes().i32(10))
                                                                   .bloc(1,
                                                                         [] {
                                                                             KRTestBytes root;
                                                                             root.str("KRRootSO")
                                                                                 .u32(0)
                                                                                 .raw(std::string(128, '\0'))
                                                                                 .i32(6)
                                                                                 .str("")
                                                                                 .u32(1)
                                                                                 .i32(0)
                                                                                 .u64(1)
                                                                                 .u32(5);
                                                                             return root;
                                                                         }())
                                                                   .raw(end.bytes()))});
    // A shape whose record fails after its material bloc was read: the
    // binding the reader made must not outlive the refused object.
    const std::vector<std::string> classes = objectClasses(whole);
    // Finds the position of the first shape among the object blocs; the loop below turns this
    // count back into a byte offset.
    const auto shape = std::find(classes.begin(), classes.end(), "KR3DShapeSO");
    ASSERT_NE(shape, classes.end());
    size_t shapeEnd = 0;
    for (size_t i = 0, objects = 0; i + 1 < starts.size() && shapeEnd == 0; ++i) {
        // The first byte of a bloc is the low byte of its id, 1 for objects. The counter goes up
        // only for those, because the right side of the && is not evaluated otherwise. The next
        // bloc's start is then the shape's end.
        if (whole[starts[i]] == 1 && objects++ == static_cast<size_t>(shape - classes.begin())) {
            shapeEnd = starts[i + 1];
        }
    }
    ASSERT_EQ(whole.substr(shapeEnd - 8, 4), std::string(4, '\xFF')) << "the record ends with its end bloc";
    std::string unboundShape = whole;
    // Turns the size of the record's own end bloc from 8 into 0. All that precedes it, the
    // material bloc included, is still valid and gets read before the failure.
    unboundShape.replace(shapeEnd - 4, 4, std::string(4, '\0'));
    cases.push_back({"shape refused after its material binding", unboundShape});
    for (const auto& [name, bytes] : cases) {
        // All cases load into the fixture's scene one after another, so a change made by one
        // refused file would also show in the cases that follow.
        EXPECT_FALSE(loadBytes(scene, bytes)) << name;
        EXPECT_FALSE(lastError.empty()) << name;
        EXPECT_EQ(scene.getNumObjects(true), 4) << name << ": the scene keeps its objects";
        EXPECT_EQ(scene.getRoot()->scene, &scene) << name;
        EXPECT_EQ(stack().getUndoItems().items.size(), 1) << name << ": and its history";
    }
    // A directory bearing a scene file's name must be refused as well, with a message that tells
    // what it is.
    std::filesystem::create_directory(tempPath("folder.varno"));
    EXPECT_FALSE(load(scene, "folder.varno"));
    EXPECT_NE(lastError.find("folder"), std::string::npos) << lastError;
    // A reader that was given no scene has nowhere to load into and must fail, even on a good
    // file.
    KRNativeFormatIO_Fmk3D noScene;
    EXPECT_FALSE(noScene.loadFile(path("scene.varno")));
}

// The scene's UIds live in a bit array as long as the largest: a file may
// not claim more UIds than its bytes could number (885 bytes once claimed
// 512 MiB), while the UIds editing leaves behind still load.
TEST_F(KRSceneFileTest, AUIdBeyondWhatTheFileNumbersIsRefused) {
    // The UId 0xF0000000 is 4026531840 in decimal, the number looked for in the message. The bytes
    // stop after the group without an end bloc, so checking the message shows that the UId itself
    // caused the refusal.
    const std::string hostile =
        KRTestBytes()
            .bloc(3, KRTestBytes().i32(8).u8(1).i32(9).i32(4).i32(3).i32(1).i32(2).i32(0))
            .bloc(5, KRTestBytes().i32(10))
            .bloc(1, KRTestBytes().str("KRGroupSO").u32(0xF0000000u).raw(std::string(128, '\0')).i32(6))
            .bytes();
    EXPECT_FALSE(loadBytes(scene, hostile));
    EXPECT_NE(lastError.find("UId 4026531840"), std::string::npos) << lastError;
    EXPECT_EQ(scene.getNumObjects(true), 4);

    KRScene edited;
    KRCountedPtr<KRGroupSO> group = add(edited.getRoot());
    // Gives the generated UId back before the object takes 40000, then claims 40000, so that the
    // scene's record of used UIds agrees with its object. The scene holds one object, so the UId
    // is far above the object count.
    edited.releaseUId(group->getUId());
    group->setUId(40000);
    edited.getThisUId(40000);
    ASSERT_TRUE(save(edited, "edited.varno")) << lastError;
    KRScene back;
    ASSERT_TRUE(load(back, "edited.varno")) << lastError;
    ASSERT_EQ(back.getNumObjects(true), 1);
    EXPECT_EQ(back.getObject(0)->getUId(), 40000u);
}

// A mesh record that fails the input check refuses the whole file.
TEST_F(KRSceneFileTest, MeshFailingTheInputCheckRefusesTheFile) {
    struct Case {
        const char* name;
        std::function<void(KRMesh&)> damage;
    };
    // Each case breaks one thing in a mesh already in the scene, writing through accessors that
    // let bad values stand.
    const Case cases[] = {
        {"vertex index out of range", [](KRMesh& m) { (*m.getCornerIndicesForModif_internal())[0] = 99; }},
        {"NaN position",
         [](KRMesh& m) { m.getVerticesArrayForModif_internal()[1].x = std::numeric_limits<float>::quiet_NaN(); }},
        {"UV index out of range",
         [](KRMesh& m) { (*m.getUVsForModif(0, false)->getCornerIndicesForModif_internal())[2] = 1000; }},
        {"map of another length",
         [](KRMesh& m) {
             // Takes one entry off the polygroup map, so its length no longer fits the mesh it
             // belongs to.
             const_cast<KRArray<int>*>(m.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId))->pop_back();
         }},
    };
    for (const Case& c : cases) {
        KRScene damaged;
        std::unique_ptr<KRMesh> mesh = makeSceneMesh(kKRNGonMeshType);
        KR3DShapeSO* object = damaged.addMesh(*mesh);
        c.damage(*object->getBaseMesh(-1));
        // Saving is expected to succeed with the damaged mesh; it is the loader that has to find
        // the damage.
        ASSERT_TRUE(save(damaged, "damaged.varno")) << c.name;
        KRScene into;
        EXPECT_FALSE(load(into, "damaged.varno")) << c.name;
        // The message must name the class of the object whose record failed.
        EXPECT_NE(lastError.find("KR3DShapeSO"), std::string::npos) << c.name << ": " << lastError;
        EXPECT_EQ(into.getNumObjects(true), 0) << c.name;
    }
}

TEST_F(KRSceneFileTest, FailedSaveKeepsTheFormerFile) {
    KRScene empty;
    // Puts a small but complete file under the default name, which the failing save then tries to
    // replace.
    ASSERT_TRUE(save(empty));
    const std::string former = readFileBytes(tempPath("scene.varno"));
    // Starts as true so that the later check can pass only if the save itself reported failure.
    bool written = true;
    {
        // The block confines the limit of 300 to the one save; the full scene needs far more than
        // that.
        KRTestFileSizeLimit limit(300);
        ASSERT_TRUE(limit.isActive());
        written = save(scene);
    }
    EXPECT_FALSE(written);
    EXPECT_NE(lastError.find("did not go through"), std::string::npos) << lastError;
    // Byte-for-byte equality: a failed save must leave neither a shortened nor a partly replaced
    // file.
    EXPECT_EQ(readFileBytes(tempPath("scene.varno")), former);
    // Saving into a folder that does not exist must fail too.
    EXPECT_FALSE(save(scene, "missing/scene.varno"));
}

}  // namespace
