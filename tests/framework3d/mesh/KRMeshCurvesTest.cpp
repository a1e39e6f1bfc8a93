/*
 * Tests the list of curves that a mesh carries: how curves are shared, copied, removed and
 * measured, and what becomes of them when the mesh changes. A curve has points and, optionally,
 * items that name vertices, edges or faces by index. A topological edit can make those indices
 * wrong, so it empties the items and sets itemsInvalidated, while the points stay. Lists hold
 * curves by counted reference: a raw pointer given to addCurve() is deleted when the last holder
 * lets go.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshTestFixtures.h"
#include "framework/core/KRBoolArray.h"
#include "framework3d/mesh/KR3DShapeServer.h"
#include "framework3d/mesh/KRCurvOnMesh.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCurves.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr KRTopoItem V(int index) { return KRTopoItem{kKRTopoItemVertex, index}; }
constexpr KRTopoItem E(int index) { return KRTopoItem{kKRTopoItemEdge, index}; }
constexpr KRTopoItem F(int index) { return KRTopoItem{kKRTopoItemFace, index}; }

// A curve that tells when it is deleted.
class KRWatchedCurve : public KRCurvOnMesh {
public:
    // The destructor writes to this flag, so the flag must outlive the last list that holds the
    // curve.
    explicit KRWatchedCurve(bool& deleted) : m_deleted(deleted) {}
    ~KRWatchedCurve() override { m_deleted = true; }

private:
    bool& m_deleted;
};

// The curve has no holder yet; the caller has to hand it to a list. Tests use x to tell curves
// apart after a move or removal.
KRCurvOnMesh* makeCurve(float x) {
    auto* curve = new KRCurvOnMesh();
    curve->points = {KRVec3f(x, 0, 0), KRVec3f(x, 1, 0)};
    return curve;
}

// On the cube: a curve lying on its last vertex, an edge and its last face,
// and a curve given by points only.
void addCubeCurves(KRMesh& cube) {
    KRCurvOnMesh* onMesh = makeCurve(0);
    onMesh->points.push_back(KRVec3f(1, 1, 1));
    onMesh->items = {V(0), E(3), F(5)};
    // Replaces the F(5) above by the real last face. The last face and vertex are the first to
    // fall out of range when an edit shrinks the mesh.
    onMesh->items.back() = F(cube.getNumFaces() - 1);
    onMesh->items.push_back(V(cube.getNumVertices() - 1));
    onMesh->points.push_back(KRVec3f(0, 1, 1));
    cube.getMeshCurvesForModif().addCurve(onMesh);
    cube.getMeshCurvesForModif().addCurve(makeCurve(2));
}

// Every curve either has items that all name an element of the mesh, or has
// dropped them and says so; the points are kept.
::testing::AssertionResult curvesFitMesh(const KRMesh& mesh, const KRArray<long long>& pointCounts,
                                         const KRArray<bool>& hadItems) {
    // Both arrays are read by curve index, so they need an entry for each curve in the mesh.
    const KRMeshCurves& curves = mesh.getMeshCurves();
    for (int i = 0; i < curves.getNumCurves(); ++i) {
        const KRCurvOnMesh& curve = *curves.getCurve(i);
        if (curve.points.size() != pointCounts[i]) {
            return ::testing::AssertionFailure() << "curve " << i << " lost points";
        }
        for (const KRTopoItem& item : curve.items) {
            if (!KR3DShapeServer::checkTopoItemValidity(item, &mesh)) {
                return ::testing::AssertionFailure() << "curve " << i << " keeps " << item.toStr().c_str();
            }
        }
        // For a curve that had items, being empty and being flagged must go together: emptied
        // without the flag fails, and so does flagged with items left.
        if (hadItems[i] && curve.items.empty() != curve.itemsInvalidated) {
            return ::testing::AssertionFailure() << "curve " << i << " dropped its items without saying so";
        }
        if (!hadItems[i] && curve.itemsInvalidated) {
            return ::testing::AssertionFailure() << "curve " << i << " had no items to drop";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(KRMeshCurvesTest, CurvesFollowEveryTopologicalEdit) {
    struct Case {
        const char* name;
        std::function<void(KRMesh&)> edit;
    };
    const Case cases[] = {
        {"face removal",
         [](KRMesh& mesh) {
             mesh.removeFaces(KRArray<int>{5, 1}, false, true);
         }},
        {"removal-only record",
         [](KRMesh& mesh) {
             const KRArray<int> removed = {0, 5};
             KRMeshTopoModifData edit;
             edit.removeFaces(removed);
             mesh.applyTopoModif(edit);
         }},
        {"faces replaced with an unknown renumbering",
         [](KRMesh& mesh) {
             // The record gives new faces but no link to the old ones, so there is no way to
             // renumber the items.
             KRMeshTopoModifData edit;
             KRArray<int> starts = {0, 4, 8};
             KRArray<int> corners = {4, 5, 6, 7, 0, 1, 5, 4};
             edit.swapFaces(starts, corners, kKRNGonMeshType);
             mesh.applyTopoModif(edit);
         }},
        {"corner indices replaced through the face storage",
         [](KRMesh& mesh) {
             KRArray<int> corners(mesh.getCornerIndices());
             // The mesh type is unchanged and the cube is made of quads, so 8 corners leave two
             // whole faces.
             corners.resize(8);
             mesh.swapFaceIndices(corners);
         }},
        {"fewer vertices",
         [](KRMesh& mesh) {
             KRArray<int> corners = {0, 1, 2, 3};
             // The faces are cut down first, to one quad on vertices 0 to 3. With the order
             // reversed, corners would name vertices beyond the four that are left.
             mesh.swapFaceIndices(corners);
             KRArray<KRVec3f> positions = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)};
             mesh.swapVertices(positions);
         }},
        {"another mesh appended",
         [](KRMesh& mesh) {
             auto quad = KRMeshTestFixtures::makeQuad();
             // Appending counts as a topological edit too: the items are dropped although the
             // cube's own elements are still in the mesh.
             mesh.addMesh(*quad, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cube = KRMeshTestFixtures::makeCube();
        addCubeCurves(*cube);
        const KRArray<long long> pointCounts = {4, 2};
        c.edit(*cube);
        EXPECT_TRUE(validateConnectivity(*cube));
        EXPECT_TRUE(curvesFitMesh(*cube, pointCounts, KRArray<bool>{true, false}));
        const KRCurvOnMesh& onMesh = *cube->getMeshCurves().getCurve(0);
        // Stricter than curvesFitMesh(), which would also accept items that were kept and are
        // still in range.
        EXPECT_TRUE(onMesh.items.empty());
        EXPECT_TRUE(onMesh.itemsInvalidated);
        EXPECT_FALSE(cube->getMeshCurves().getCurve(1)->itemsInvalidated);
    }
}

TEST(KRMeshCurvesTest, VertexMovesKeepTheItems) {
    auto cube = KRMeshTestFixtures::makeCube();
    addCubeCurves(*cube);
    KRArray<KRVec3f> moved(cube->getVerticesArray());
    moved[0] = KRVec3f(-1, -1, -1);
    // Same vertex count and same faces, so the indices in the items keep their meaning.
    cube->setVertices(moved);
    const KRCurvOnMesh& onMesh = *cube->getMeshCurves().getCurve(0);
    EXPECT_EQ(4, onMesh.items.size());
    EXPECT_FALSE(onMesh.itemsInvalidated);
}

TEST(KRMeshCurvesTest, NullCurvesAreRefusedAndNullEntriesSkipped) {
    KRMeshCurves list;
    list.addCurve(nullptr);
    EXPECT_EQ(0, list.getNumCurves());

    // A reader that sized the list before filling it.
    list.curves.resize(3);
    list.curves[1] = makeCurve(1);
    list.curves[1]->items = {V(0)};
    KRMeshTopoModifData edit;
    // The record is empty, yet the items are dropped: the call itself counts as an edit, whatever
    // the record holds. It also has to step over the two null entries.
    list.applyMeshTopoModif(edit);
    EXPECT_TRUE(list.curves[1]->itemsInvalidated);
    EXPECT_GT(list.getDynMemoryUsed(), 3 * static_cast<long long>(sizeof(void*)));

    KRMeshCurves copied;
    copied.copy(list);
    // The copy leaves out null entries, so the curve at index 1 in the source is at index 0 here.
    ASSERT_EQ(1, copied.getNumCurves());
    EXPECT_EQ(list.curves[1]->points, copied.getCurve(0)->points);
    KRCurvOnMesh out;
    // Entry 0 is null: it is removed from the list, and out stays empty because there is no data
    // to hand over.
    list.removeCurveExtractData(0, out);
    EXPECT_EQ(2, list.getNumCurves());
    EXPECT_TRUE(out.points.empty());
}

TEST(KRMeshCurvesTest, ACurveSharedByTwoListsLivesUntilBothLetGo) {
    bool deleted = false;
    auto* curve = new KRWatchedCurve(deleted);
    KRMeshCurves first;
    KRMeshCurves second;
    first.addCurve(curve);
    second.addCurve(curve);
    // One reference for each list; the raw pointer in this test does not count.
    EXPECT_EQ(2, curve->getRefCount());
    first.clear();
    EXPECT_FALSE(deleted);
    EXPECT_EQ(1, curve->getRefCount());
    second.releaseMemory();
    EXPECT_TRUE(deleted);
}

TEST(KRMeshCurvesTest, CopyCloneSharesCurvesAndCopyDoesNot) {
    KRMesh owner;
    KRMeshCurves list(&owner);
    list.addCurve(makeCurve(0));
    list.addCurve(makeCurve(1));

    std::unique_ptr<KRTyped> cloneObject(list.copyClone());
    auto* clone = dynamic_cast<KRMeshCurves*>(cloneObject.get());
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(&owner, clone->getOwner());
    ASSERT_EQ(2, clone->getNumCurves());
    // The change is made through the original list and read through the clone, which shows that
    // both hold the same curve.
    list.getCurve(0)->points[0] = KRVec3f(9, 9, 9);
    EXPECT_EQ(KRVec3f(9, 9, 9), clone->getCurve(0)->points[0]);
    EXPECT_EQ(2, list.getCurve(0)->getRefCount());

    KRMeshCurves deep;
    // This curve is there to be replaced: the count after the copy is 2, not 3.
    deep.addCurve(makeCurve(5));
    list.getCurve(1)->segments.push_back(KRCurvSegmentData());
    // The segments and the mesh pointer are set only to show that copy() does not carry them over.
    list.getCurve(1)->mesh = &owner;
    deep.copy(list);
    EXPECT_EQ(nullptr, deep.getOwner()) << "the owner stays";
    ASSERT_EQ(2, deep.getNumCurves());
    EXPECT_NE(list.getCurve(0), deep.getCurve(0));
    EXPECT_EQ(list.getCurve(0)->points, deep.getCurve(0)->points);
    EXPECT_TRUE(deep.getCurve(1)->segments.empty());
    EXPECT_EQ(nullptr, deep.getCurve(1)->mesh);
    list.getCurve(0)->points[0] = KRVec3f(1, 1, 1);
    EXPECT_EQ(KRVec3f(9, 9, 9), deep.getCurve(0)->points[0]);
    // Copying a list onto itself must not clear the source before it is read.
    deep.copy(deep);
    EXPECT_EQ(2, deep.getNumCurves());

    std::unique_ptr<KRTyped> emptyObject(list.emptyClone());
    auto* empty = dynamic_cast<KRMeshCurves*>(emptyObject.get());
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, empty->getNumCurves());
    EXPECT_EQ(nullptr, empty->getOwner());
}

TEST(KRMeshCurvesTest, RemovingCurves) {
    KRMeshCurves list;
    list.addCurve(makeCurve(0));
    list.addCurve(makeCurve(1));
    list.addCurve(makeCurve(2));
    list.getCurve(1)->type = 3;
    list.getCurve(1)->strength = 0.75f;

    list.removeCurve(7);
    list.removeCurve(-1);
    EXPECT_EQ(3, list.getNumCurves()) << "an index outside the list changes nothing";

    KRCurvOnMesh out;
    out.points = {KRVec3f(4, 4, 4)};
    // This extra reference keeps the curve alive once the list has dropped it, so its content can
    // be checked. Afterwards it is the only holder, hence the count of 1.
    KRCountedPtr<KRCurvOnMesh> kept(list.getCurve(1));
    // The data is exchanged rather than copied: out gets x = 1, type 3 and strength 0.75, and the
    // removed curve gets the point (4, 4, 4).
    list.removeCurveExtractData(1, out);
    ASSERT_EQ(2, list.getNumCurves());
    EXPECT_FLOAT_EQ(2.0f, list.getCurve(1)->points[0].x) << "later entries move up";
    EXPECT_FLOAT_EQ(1.0f, out.points[0].x);
    EXPECT_EQ(3, out.type);
    EXPECT_FLOAT_EQ(0.75f, out.strength);
    EXPECT_EQ(KRVec3f(4, 4, 4), kept->points[0]) << "the removed curve gets out's former content";
    EXPECT_EQ(1, kept->getRefCount());

    list.removeCurve(0);
    EXPECT_FLOAT_EQ(2.0f, list.getCurve(0)->points[0].x);
    list.removeAllCurves();
    EXPECT_EQ(0, list.getNumCurves());
}

TEST(KRMeshCurvesTest, SwapKeepsTheOwners) {
    KRMesh a;
    KRMesh b;
    KRMeshCurves first(&a);
    KRMeshCurves second(&b);
    first.addCurve(makeCurve(0));
    // Only the curves change sides. Each list belongs to its mesh, so the owner pointers must
    // stay.
    first.swap(second);
    EXPECT_EQ(0, first.getNumCurves());
    EXPECT_EQ(1, second.getNumCurves());
    EXPECT_EQ(&a, first.getOwner());
    EXPECT_EQ(&b, second.getOwner());
}

TEST(KRMeshCurvesTest, MemoryCounts) {
    KRMeshCurves list;
    EXPECT_EQ(static_cast<long long>(sizeof(KRMeshCurves)), list.getMemoryUsed());
    KRCurvOnMesh* curve = makeCurve(0);
    list.addCurve(curve);
    // Memory is counted by capacity, so slots reserved but not in use are included.
    const long long slots = list.curves.capacity() * static_cast<long long>(sizeof(KRCountedPtr<KRCurvOnMesh>));
    EXPECT_EQ(slots + curve->getDynMemoryUsed(), list.getDynMemoryUsed());
    EXPECT_EQ(list.getDynMemoryUsed() + static_cast<long long>(sizeof(KRMeshCurves)), list.getMemoryUsed());
}

TEST(KRMeshCurvesTest, TheMeshCopiesSwapsClearsAndCountsItsCurves) {
    auto cube = KRMeshTestFixtures::makeCube();
    addCubeCurves(*cube);
    EXPECT_EQ(cube.get(), cube->getMeshCurves().getOwner());

    KRMesh copied(*cube);
    // The copied mesh owns its list and has curves of its own, with equal items, so editing one
    // mesh leaves the curves of the other alone.
    EXPECT_EQ(&copied, copied.getMeshCurves().getOwner());
    ASSERT_EQ(2, copied.getMeshCurves().getNumCurves());
    EXPECT_NE(cube->getMeshCurves().getCurve(0), copied.getMeshCurves().getCurve(0));
    EXPECT_EQ(cube->getMeshCurves().getCurve(0)->items, copied.getMeshCurves().getCurve(0)->items);

    KRMesh other;
    const KRCurvOnMesh* first = cube->getMeshCurves().getCurve(0);
    other.swap(*cube);
    EXPECT_EQ(0, cube->getMeshCurves().getNumCurves());
    // A mesh swap moves the curve objects themselves: the address is the same, and only the owner
    // differs.
    EXPECT_EQ(first, other.getMeshCurves().getCurve(0));
    EXPECT_EQ(&other, other.getMeshCurves().getOwner());

    // Taken before the clear, since the test compares the mesh's total with and without its
    // curves.
    const long long withCurves = other.getDynMemoryUsed();
    other.getMeshCurvesForModif().clear();
    EXPECT_LT(other.getDynMemoryUsed(), withCurves);
    copied.clear();
    EXPECT_EQ(0, copied.getMeshCurves().getNumCurves());
}
