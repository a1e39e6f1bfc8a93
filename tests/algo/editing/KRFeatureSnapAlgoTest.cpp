#include "KRMeshGeneratedSurfaces.h"
#include "algo/editing/KRFeatureSnapAlgo.h"
#include "framework/core/KRParallelServer.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTreeCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <initializer_list>
#include <memory>

namespace {

// The fine reference: the square [0, 8] x [0, 8] in triangles of 0.5, one
// vertex (c, r) of its lattice lifted by height into a needle.
std::unique_ptr<KRMesh> referenceWithNeedle(int c, int r, float height) {
    auto reference = KRMeshGeneratedSurfaces::makeTriangleGrid(16, 16, 0.5f);
    KRArray<KRVec3f> positions(reference->getPositions().begin(), reference->getPositions().end());
    positions[r * 17 + c].z = height;
    reference->setVertices(positions);
    return reference;
}

// The fine reference with two needles, 1.2 high under the coarse mesh's
// corner (1, 1) and 1.0 high under its corner (3, 3).
std::unique_ptr<KRMesh> referenceWithTwoNeedles() {
    auto reference = KRMeshGeneratedSurfaces::makeTriangleGrid(16, 16, 0.5f);
    KRArray<KRVec3f> needles(reference->getPositions().begin(), reference->getPositions().end());
    needles[5 * 17 + 5].z = 1.2f;
    needles[11 * 17 + 11].z = 1.0f;
    reference->setVertices(needles);
    return reference;
}

// Vertex (c, r) of the coarse mesh, a 4 x 4 grid of quads of 2 over the
// same square.
int at(int c, int r) { return r * 5 + c; }

struct NeedleCase {
    const char* what;
    int column;
    int row;
    float height;
    bool lockCorner;
    int movedCorner;
};

}  // namespace

TEST(KRFeatureSnapAlgoTest, TheCornerNearestANeedleNarrowerThanAFaceGoesOntoItsTip) {
    const NeedleCase cases[] = {
        {"a needle half a face high beside an inner corner", 5, 5, 1.0f, false, at(1, 1)},
        {"a pit as deep", 5, 5, -1.0f, false, at(1, 1)},
        {"a bump below the gap that counts", 5, 5, 0.5f, false, -1},
        {"the nearest corner is locked: the next one of the face goes", 5, 5, 1.0f, true, at(2, 1)},
        {"beside a border corner, the needle inside the reference", 1, 1, 1.0f, false, -1},
        {"a needle nearly a face high", 5, 5, 1.9f, false, at(1, 1)},
        {"a spire beyond reach: something the mesh does not cover", 5, 5, 5.0f, false, -1},
    };
    for (const NeedleCase& c : cases) {
        auto reference = referenceWithNeedle(c.column, c.row, c.height);
        auto mesh = KRMeshGeneratedSurfaces::makeQuadGrid(4, 4, 2.0f);
        const KRArray<KRVec3f> before(mesh->getPositions().begin(), mesh->getPositions().end());
        KRBoolArray locked(mesh->getNumVertices(), false);
        locked.setBit(at(1, 1));
        KRFeatureSnapAlgo snap;
        snap.refMesh = reference.get();
        snap.lockedVertices = c.lockCorner ? &locked : nullptr;

        EXPECT_EQ(c.movedCorner >= 0 ? 1 : 0, snap.snapVertices(*mesh)) << c.what;
        const KRStaticArray<KRVec3f>& p = mesh->getPositions();
        for (int v = 0; v < mesh->getNumVertices(); ++v) {
            const KRVec3f expected = v == c.movedCorner ? KRVec3f(0.5f * c.column, 0.5f * c.row, c.height) : before[v];
            EXPECT_LT(expected.distance(p[v]), 1e-6f) << c.what << ": vertex " << v;
        }
    }
}

// A reference 32 times finer than the mesh's quads, hundreds of its
// vertices under each quad: the tip of a needle, sharp or blunt (its ring of
// neighbours raised nearly as high, all of them gaps), still draws the
// nearest corner onto it, and every other corner stays on the flat.
TEST(KRFeatureSnapAlgoTest, OnAReferenceMuchFinerThanTheFacesTheNearestCornerGoesOntoTheTip) {
    for (const float ring : {0.0f, 0.9f}) {
        auto reference = KRMeshGeneratedSurfaces::makeTriangleGrid(128, 128, 1.0f / 16.0f);
        KRArray<KRVec3f> lifted(reference->getPositions().begin(), reference->getPositions().end());
        for (int r = 39; r <= 41; ++r) {
            for (int c = 39; c <= 41; ++c) {
                lifted[r * 129 + c].z = r == 40 && c == 40 ? 1.0f : ring;
            }
        }
        reference->setVertices(lifted);
        auto mesh = KRMeshGeneratedSurfaces::makeQuadGrid(4, 4, 2.0f);
        KRFeatureSnapAlgo snap;
        snap.refMesh = reference.get();

        EXPECT_GT(snap.snapVertices(*mesh), 0) << ring;
        const KRStaticArray<KRVec3f>& p = mesh->getPositions();
        EXPECT_LT(p[at(1, 1)].distance(KRVec3f(2.5f, 2.5f, 1.0f)), 1e-6f) << ring;
        for (int v = 0; v < mesh->getNumVertices(); ++v) {
            if (v != at(1, 1)) {
                EXPECT_EQ(0.0f, p[v].z) << ring << ": vertex " << v;
            }
        }
    }
}

// A needle standing so steeply over the face that the move of the nearest
// corner onto its tip would turn the corner's faces too far at once: no
// corner goes onto it, but the nearest takes a step up its flank, and the
// other corners stay.
TEST(KRFeatureSnapAlgoTest, TheCornerNearestANeedleTooSteepForOneMoveStepsUpItsFlank) {
    auto reference = referenceWithNeedle(5, 5, 3.9f);
    auto mesh = KRMeshGeneratedSurfaces::makeQuadGrid(4, 4, 2.0f);
    const KRArray<KRVec3f> before(mesh->getPositions().begin(), mesh->getPositions().end());
    const KRVec3f tip(2.5f, 2.5f, 3.9f);
    KRFeatureSnapAlgo snap;
    snap.refMesh = reference.get();

    EXPECT_EQ(1, snap.snapVertices(*mesh));
    const KRStaticArray<KRVec3f>& p = mesh->getPositions();
    EXPECT_GT(p[at(1, 1)].z, 1.0f);
    EXPECT_LT(p[at(1, 1)].distance(tip), before[at(1, 1)].distance(tip) - 1.0f);
    for (int v = 0; v < mesh->getNumVertices(); ++v) {
        if (v != at(1, 1)) {
            EXPECT_EQ(before[v], p[v]) << "vertex " << v;
        }
    }
}

// The corner nearest a needle (or a pit) lies across the diagonal of one of
// its quads, which it turns over against the reference: the corner's move
// onto the tip turns that quad back, which a move alone may not do. Taken
// as the last resort of a gap nothing else reaches, the move is made, and
// every face ends facing the reference.
TEST(KRFeatureSnapAlgoTest, ACornerFoldingItsQuadOverGoesOntoTheTipTurningTheQuadBack) {
    for (const float height : {1.5f, -1.5f}) {
        auto reference = referenceWithNeedle(5, 5, height);
        auto mesh = KRMeshGeneratedSurfaces::makeQuadGrid(4, 4, 2.0f);
        KRArray<KRVec3f> folded(mesh->getPositions().begin(), mesh->getPositions().end());
        folded[at(1, 1)] = KRVec3f(4.5f, 4.5f, 0.0f);
        mesh->setVertices(folded);
        KRFeatureSnapAlgo snap;
        snap.refMesh = reference.get();

        EXPECT_GT(snap.snapVertices(*mesh), 0) << height;
        const KRStaticArray<KRVec3f>& p = mesh->getPositions();
        EXPECT_LT(p[at(1, 1)].distance(KRVec3f(2.5f, 2.5f, height)), 1e-6f) << height;
        for (int f = 0; f < mesh->getNumFaces(); ++f) {
            const KRStaticArray<const int> face = mesh->getFaceVertices(f);
            const KRVec3f normal = (p[face[2]] - p[face[0]]).cross(p[face[3]] - p[face[1]]);
            EXPECT_GT(normal.z, 0.0f) << height << ": face " << f;
        }
    }
}

TEST(KRFeatureSnapAlgoTest, NoReferenceNoFacesOrNoGapRatioMovesNothing) {
    auto reference = referenceWithNeedle(5, 5, 1.0f);
    auto mesh = KRMeshGeneratedSurfaces::makeQuadGrid(4, 4, 2.0f);
    KRFeatureSnapAlgo snap;
    EXPECT_EQ(0, snap.snapVertices(*mesh)) << "no reference";
    KRMesh empty;
    snap.refMesh = &empty;
    EXPECT_EQ(0, snap.snapVertices(*mesh)) << "a reference without faces";
    snap.refMesh = reference.get();
    EXPECT_EQ(0, snap.snapVertices(empty)) << "a mesh without faces";
    snap.minGapRatio = 0.0f;
    EXPECT_EQ(0, snap.snapVertices(*mesh));
    for (const KRVec3f& q : mesh->getPositions()) {
        EXPECT_EQ(0.0f, q.z);
    }
}

// The distance queries run on the thread team: the moves must not depend on
// how many threads share them. The reference is fine enough (4,225
// vertices) to be shared out, with needles beside several inner corners.
TEST(KRFeatureSnapAlgoTest, TheMovesAreTheSameOnAnyNumberOfThreads) {
    auto reference = KRMeshGeneratedSurfaces::makeTriangleGrid(64, 64, 0.125f);
    KRArray<KRVec3f> needles(reference->getPositions().begin(), reference->getPositions().end());
    for (const int column : {20, 36, 52}) {
        needles[20 * 65 + column].z = 1.0f;
        needles[44 * 65 + column].z = -1.0f;
    }
    reference->setVertices(needles);
    const int saved = KRParallelServer::getMaxThreadCount();
    KRArray<KRArray<KRVec3f>> results;
    for (const int threads : {1, 2, 8}) {
        KRParallelServer::setMaxThreadCount(threads);
        auto mesh = KRMeshGeneratedSurfaces::makeQuadGrid(4, 4, 2.0f);
        KRFeatureSnapAlgo snap;
        snap.refMesh = reference.get();
        EXPECT_GT(snap.snapVertices(*mesh), 0) << threads << " threads";
        results.push_back(KRArray<KRVec3f>(mesh->getPositions().begin(), mesh->getPositions().end()));
    }
    KRParallelServer::setMaxThreadCount(saved);
    for (long long k = 1; k < results.size(); ++k) {
        ASSERT_EQ(results[0].size(), results[k].size());
        for (long long v = 0; v < results[0].size(); ++v) {
            EXPECT_EQ(results[0][v], results[k][v]) << "vertex " << v << ", run " << k;
        }
    }
}

namespace {

// The points (xs[k], ys[k], z) for each z in turn.
KRArray<KRVec3f> stackedRings(const float* xs, const float* ys, int count, std::initializer_list<float> zs) {
    KRArray<KRVec3f> positions;
    for (const float z : zs) {
        for (int k = 0; k < count; ++k) {
            positions.push_back(KRVec3f(xs[k], ys[k], z));
        }
    }
    return positions;
}

std::unique_ptr<KRMesh> meshOf(KRArray<KRVec3f>& positions, KRArray<int>& corners, bool quads) {
    auto mesh = std::make_unique<KRMesh>();
    mesh->getVerticesArrayForModif_internal().swap(positions);
    mesh->refreshPositionsView();
    if (quads) {
        mesh->swapQuads(corners);
    } else {
        mesh->swapTriangles(corners);
    }
    return mesh;
}

// A horn flatter than it is wide: a tube of half-widths 1 by 0.25 and
// height 1 ending in a wedge whose tip stands 1.2 above the tube's top.
// Only its sides and wedge are surface; the bottom is open.
std::unique_ptr<KRMesh> hornReference() {
    const float xs[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
    const float ys[4] = {-0.25f, -0.25f, 0.25f, 0.25f};
    KRArray<KRVec3f> positions = stackedRings(xs, ys, 4, {0.0f, 1.0f});
    positions.push_back(KRVec3f(0.0f, 0.0f, 2.2f));
    KRArray<int> corners;
    for (int k = 0; k < 4; ++k) {
        const int next = (k + 1) % 4;
        for (const int c : {k, next, 4 + next, k, 4 + next, 4 + k, 4 + k, 4 + next, 8}) {
            corners.push_back(c);
        }
    }
    return meshOf(positions, corners, false);
}

// The coarse mesh of the same tube, capped flat at its top by four quads
// around the vertex kCapCentre, each as wide as the tube is thin; inside out
// when asked.
constexpr int kCapCentre = 16;

std::unique_ptr<KRMesh> cappedTube(bool insideOut) {
    const float xs[8] = {-1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, -1.0f, -1.0f};
    const float ys[8] = {-0.25f, -0.25f, -0.25f, 0.0f, 0.25f, 0.25f, 0.25f, 0.0f};
    KRArray<KRVec3f> positions = stackedRings(xs, ys, 8, {1.0f, 0.0f});
    positions.push_back(KRVec3f(0.0f, 0.0f, 1.0f));
    KRArray<int> corners;
    const auto quad = [&](int a, int b, int c, int d) {
        const int order[4] = {a, b, c, d};
        for (int k = 0; k < 4; ++k) {
            corners.push_back(order[insideOut ? 3 - k : k]);
        }
    };
    for (int i = 0; i < 4; ++i) {
        quad(kCapCentre, (2 * i + 1) % 8, (2 * i + 2) % 8, (2 * i + 3) % 8);
    }
    for (int j = 0; j < 8; ++j) {
        const int next = (j + 1) % 8;
        quad(8 + j, 8 + next, next, j);
    }
    return meshOf(positions, corners, true);
}

}  // namespace

// Put on the tip of a horn narrower than they are, the cap's faces turn by
// more than minNormalCos allows at once, but onto the horn's sides: the move
// is made in one pass and nothing else moves. A cap turned inside out faces
// away from the horn and stays off its tip.
TEST(KRFeatureSnapAlgoTest, TheCapOfAHornNarrowerThanItsFacesGoesOntoTheTipInOneMove) {
    auto reference = hornReference();
    const KRVec3f tip(0.0f, 0.0f, 2.2f);
    for (const bool insideOut : {false, true}) {
        auto mesh = cappedTube(insideOut);
        const KRArray<KRVec3f> before(mesh->getPositions().begin(), mesh->getPositions().end());
        KRFeatureSnapAlgo snap;
        snap.refMesh = reference.get();
        snap.maxPasses = 1;

        snap.snapVertices(*mesh);
        const KRStaticArray<KRVec3f>& p = mesh->getPositions();
        if (insideOut) {
            EXPECT_GT(p[kCapCentre].distance(tip), 0.5f) << "inside out";
            continue;
        }
        EXPECT_LT(p[kCapCentre].distance(tip), 1e-6f);
        for (int v = 0; v < kCapCentre; ++v) {
            EXPECT_EQ(before[v], p[v]) << "vertex " << v;
        }
    }
}

namespace {

// A tip where four creases meet at 41 degrees each, cut off by the quads of
// a result (taken from a remeshed polyhedral torus): the crease runs end a
// face or more short of it. The reference is the four faces of the input
// around the tip, its vertex 5.
std::unique_ptr<KRMesh> creaseTipReference() {
    KRArray<KRVec3f> positions = {
        {-0.32821f, 0.728949f, 0.785375f}, {1.3173f, 0.119589f, -0.65761f},    {0.876658f, -0.199807f, -0.131025f},
        {0.053903f, 0.104874f, 0.590467f}, {0.938527f, -0.503249f, 0.961862f}, {1.44104f, -0.487296f, 1.52816f},
        {1.25068f, 0.439809f, 0.0253912f}, {0.427929f, 0.74449f, 0.746884f},   {1.31255f, 0.136367f, 1.11828f}};
    KRArray<int> corners = {5, 0, 3, 4, 5, 4, 2, 1, 5, 8, 7, 0, 5, 1, 6, 8};
    return meshOf(positions, corners, true);
}

// The result's quads within 0.2 of the tip, the list started at quad first;
// kCreaseTipLocked are its vertices on the creases.
constexpr int kCreaseTipQuads = 44;
constexpr int kCreaseTipLocked[] = {0, 9, 10, 21, 30, 36};

std::unique_ptr<KRMesh> creaseTipResult(int first) {
    KRArray<KRVec3f> positions = {{1.43083823f, -0.43777892f, 1.49561667f},  {1.40215313f, -0.422839522f, 1.48675179f},
                                  {1.30595648f, -0.371193379f, 1.45599473f}, {1.33304846f, -0.358476669f, 1.4465307f},
                                  {1.35949504f, -0.353039145f, 1.44193065f}, {1.38520551f, -0.349482477f, 1.43860865f},
                                  {1.3628552f, -0.400702298f, 1.47349608f},  {1.37907612f, -0.396405578f, 1.47003531f},
                                  {1.39639413f, -0.395457417f, 1.46876025f}, {1.42133451f, -0.391649723f, 1.46529984f},
                                  {1.41184759f, -0.345602214f, 1.43503678f}, {1.41558588f, -0.363641143f, 1.41662979f},
                                  {1.42489588f, -0.408835143f, 1.44802964f}, {1.43150222f, -0.44093892f, 1.47978151f},
                                  {1.42679369f, -0.417962879f, 1.43005562f}, {1.41941953f, -0.382145166f, 1.3992821f},
                                  {1.42423105f, -0.405406833f, 1.38822782f}, {1.42953146f, -0.431018084f, 1.37224078f},
                                  {1.28564012f, -0.415168971f, 1.42880046f}, {1.28494883f, -0.402917534f, 1.44008887f},
                                  {1.28559518f, -0.392210126f, 1.4513247f},  {1.2885294f, -0.382454783f, 1.46413136f},
                                  {1.32737947f, -0.421351582f, 1.46845639f}, {1.31539357f, -0.408505797f, 1.46795344f},
                                  {1.28945851f, -0.431560785f, 1.41686797f}, {1.33267665f, -0.440488011f, 1.45544553f},
                                  {1.37802064f, -0.442433447f, 1.50067806f}, {1.33812988f, -0.46100536f, 1.44124806f},
                                  {1.34411621f, -0.477235705f, 1.43184996f}, {1.37950456f, -0.473000109f, 1.47478986f},
                                  {1.3483882f, -0.490237385f, 1.42374754f},  {1.37694061f, -0.485506177f, 1.45968473f},
                                  {1.36669827f, -0.480262965f, 1.4129132f},  {1.39185095f, -0.484153599f, 1.45696819f},
                                  {1.37664914f, -0.471249759f, 1.39498997f}, {1.43389285f, -0.457585573f, 1.41981101f},
                                  {1.30998981f, -0.4914563f, 1.38047516f},   {1.30375409f, -0.475234777f, 1.38959169f},
                                  {1.29869115f, -0.45969528f, 1.39932263f},  {1.29384637f, -0.444903463f, 1.4085573f},
                                  {1.32551837f, -0.450829834f, 1.43743408f}, {1.39301157f, -0.463492304f, 1.38918054f},
                                  {1.43006766f, -0.433829755f, 1.4336338f},  {1.39080632f, -0.438007206f, 1.49725914f},
                                  {1.41203582f, -0.472867638f, 1.44405198f}, {1.39308238f, -0.466626555f, 1.47987509f},
                                  {1.38785446f, -0.47796917f, 1.47905362f},  {1.3107698f, -0.408661544f, 1.46273386f},
                                  {1.3103478f, -0.413823187f, 1.45719659f},  {1.38217771f, -0.402445972f, 1.47393608f},
                                  {1.38132215f, -0.422770262f, 1.48748124f}, {1.39057398f, -0.420114398f, 1.48537076f},
                                  {1.39388144f, -0.474239141f, 1.42625725f}, {1.4022634f, -0.479937822f, 1.45568609f},
                                  {1.38876665f, -0.477591574f, 1.43118036f}, {1.39547729f, -0.472340435f, 1.47254467f}};
    KRArray<int> corners = {4,  3,  6,  7,  4,  7,  8,  5,  8,  9,  10, 5,  8,  1,  0,  9,  10, 9,  12, 11, 12, 9,
                            0,  13, 12, 14, 15, 11, 15, 14, 35, 16, 22, 6,  3,  2,  2,  21, 23, 22, 22, 18, 24, 25,
                            26, 27, 28, 29, 29, 28, 30, 31, 31, 30, 32, 33, 36, 30, 28, 37, 38, 37, 28, 27, 38, 27,
                            40, 39, 39, 40, 25, 24, 42, 44, 41, 17, 35, 42, 17, 16, 0,  1,  43, 13, 43, 22, 25, 26,
                            31, 33, 46, 29, 13, 43, 45, 44, 44, 42, 12, 13, 42, 35, 14, 12, 43, 26, 29, 45, 23, 21,
                            20, 47, 47, 48, 22, 23, 48, 47, 20, 19, 22, 48, 19, 18, 7,  6,  49, 8,  6,  50, 51, 49,
                            51, 50, 43, 1,  51, 1,  8,  49, 43, 50, 6,  22, 34, 41, 44, 52, 44, 53, 54, 52, 54, 53,
                            33, 32, 54, 32, 34, 52, 53, 55, 46, 33, 55, 53, 44, 45, 29, 46, 55, 45, 25, 40, 27, 26};
    std::rotate(corners.begin(), corners.begin() + 4 * first, corners.end());
    return meshOf(positions, corners, true);
}

float distanceToMesh(const KRMesh& mesh, const KRVec3f& point) {
    int face = -1;
    int triangle = -1;
    KRVec3f closest;
    float distance = 0.0f;
    mesh.getTreeCache(true)->projectPointOnMesh(face, triangle, closest, distance, point, 1.0f);
    return face >= 0 ? distance : FLT_MAX;
}

KRVec3f areaNormal(const KRMesh& mesh, int f) {
    const KRStaticArray<const int> face = mesh.getFaceVertices(f);
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    KRVec3f n;
    for (long long k = 1; k + 1 < face.size(); ++k) {
        n += (p[face[k]] - p[face[0]]).cross(p[face[k + 1]] - p[face[0]]);
    }
    return n;
}

}  // namespace

// The gap is as far from three faces that meet at a crease end: the face
// along the crease, whose crease corners stay and whose free corners would
// fold it, and two faces across the crease's end. Whichever of them the
// search reports, a free corner of the faces around that crease end takes
// the tip on, turning no face over and moving no crease vertex; the quads
// are listed from every start in turn, which changes the face reported.
TEST(KRFeatureSnapAlgoTest, ATipWhereCreasesMeetIsTakenOnWhicheverFaceAtTheCreaseEndIsNearest) {
    auto reference = creaseTipReference();
    const KRVec3f tip(1.44104f, -0.487296f, 1.52816f);
    for (int first = 0; first < kCreaseTipQuads; ++first) {
        auto mesh = creaseTipResult(first);
        const KRArray<KRVec3f> before(mesh->getPositions().begin(), mesh->getPositions().end());
        KRArray<KRVec3f> normals;
        for (int f = 0; f < mesh->getNumFaces(); ++f) {
            normals.push_back(areaNormal(*mesh, f));
        }
        const float gapBefore = distanceToMesh(*mesh, tip);
        KRBoolArray locked(mesh->getNumVertices(), false);
        for (const int v : kCreaseTipLocked) {
            locked.setBit(v);
        }
        KRFeatureSnapAlgo snap;
        snap.refMesh = reference.get();
        snap.lockedVertices = &locked;

        EXPECT_GT(snap.snapVertices(*mesh), 0) << "from quad " << first;
        EXPECT_LT(distanceToMesh(*mesh, tip), 0.7f * gapBefore) << "from quad " << first;
        for (const int v : kCreaseTipLocked) {
            EXPECT_EQ(before[v], mesh->getPositions()[v]) << "crease vertex " << v << ", from quad " << first;
        }
        for (int f = 0; f < mesh->getNumFaces(); ++f) {
            EXPECT_GT(areaNormal(*mesh, f).dot(normals[f]), 0.0f) << "face " << f << ", from quad " << first;
        }
    }
}

// A run asked to stop ends the snap at the next gap: asked at once, or while
// the gaps are measured, nothing moves; asked once the farthest gap is taken
// (the question comes before each pass, after the projection onto the mesh
// and after the gaps' measure, and before each gap), that move is kept and
// the other needle keeps its gap.
TEST(KRFeatureSnapAlgoTest, AStopAskedEndsTheSnapAtTheNextGapKeepingTheMovesMade) {
    auto reference = referenceWithTwoNeedles();
    struct StopCase {
        const char* what;
        int answersBeforeStop;
        int moves;
    };
    const StopCase cases[] = {
        {"never asked", -1, 2},
        {"asked at once", 0, 0},
        {"asked once the reference is projected", 1, 0},
        {"asked once the gaps are measured", 2, 0},
        {"asked once the farthest gap is taken", 4, 1},
    };
    for (const StopCase& c : cases) {
        auto mesh = KRMeshGeneratedSurfaces::makeQuadGrid(4, 4, 2.0f);
        KRFeatureSnapAlgo snap;
        snap.refMesh = reference.get();
        int asked = 0;
        if (c.answersBeforeStop >= 0) {
            snap.stopAsked = [&asked, &c] { return asked++ >= c.answersBeforeStop; };
        }
        EXPECT_EQ(c.moves, snap.snapVertices(*mesh)) << c.what;
        const KRStaticArray<KRVec3f>& p = mesh->getPositions();
        EXPECT_NEAR(c.moves >= 1 ? 1.2f : 0.0f, p[at(1, 1)].z, 1e-6f) << c.what;
        EXPECT_NEAR(c.moves >= 2 ? 1.0f : 0.0f, p[at(3, 3)].z, 1e-6f) << c.what;
    }
}

// The progress told through a snap that moves both needles' corners: it
// starts at 0, never goes back, stays below 1 (the last pass, finding no
// gap, ends within its own share) and comes past the first pass's share,
// so that a host watching it sees the snap move. With nobody to tell, the
// snap moves the same corners.
TEST(KRFeatureSnapAlgoTest, TheProgressToldRisesThroughThePassesAndTheMovesStayTheSame) {
    auto reference = referenceWithTwoNeedles();
    auto told = KRMeshGeneratedSurfaces::makeQuadGrid(4, 4, 2.0f);
    auto silent = KRMeshGeneratedSurfaces::makeQuadGrid(4, 4, 2.0f);
    KRFeatureSnapAlgo snap;
    snap.refMesh = reference.get();
    KRArray<float> shares;
    snap.progressed = [&shares](float done) { shares.push_back(done); };

    EXPECT_EQ(2, snap.snapVertices(*told));
    ASSERT_FALSE(shares.empty());
    EXPECT_EQ(0.0f, shares[0]);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_LT(shares.back(), 1.0f);
    EXPECT_GT(shares.back(), 1.0f / static_cast<float>(snap.maxPasses));
    snap.progressed = nullptr;
    EXPECT_EQ(2, snap.snapVertices(*silent));
    for (int v = 0; v < told->getNumVertices(); ++v) {
        EXPECT_EQ(told->getPositions()[v], silent->getPositions()[v]) << "vertex " << v;
    }
}
