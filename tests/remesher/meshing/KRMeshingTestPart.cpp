/*
 * Builds small part meshes from positions and UVs given by hand, runs the meshing stages on them,
 * and offers checks on the resulting mesh. Geometry is first collected in member arrays, where
 * equal corners are merged; build() then turns them into the part's input mesh and derives the UV
 * jumps across its edges. After that a run can be traced alone or traced and built. A run holds an
 * open progress level and its run objects until endRun().
 */
#include "KRMeshingTestPart.h"

#include "KRMeshConnectivityValidator.h"
#include "algo/topology/KRMiscMeshAlgo.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "remesher/meshing/KRMeshingBlockServer.h"

#include <cmath>

KRMeshingTestPart::KRMeshingTestPart() : part(&algo) {
    algo.progressBar = &bar;
    part.partIndex = 0;
}

// A run left open by traceOnly() or a failed beginRun() is closed here.
KRMeshingTestPart::~KRMeshingTestPart() { endRun(); }

// Corners are welded by exact coordinates, with no tolerance: positions differing by one rounding
// step become two vertices and leave a gap in the surface.
int KRMeshingTestPart::addVertex(const KRVec3f& p) {
    const auto key = std::make_tuple(p.x, p.y, p.z);
    const auto found = m_vertexIds.find(key);
    if (found != m_vertexIds.end()) {
        return found->second;
    }
    const int id = static_cast<int>(m_positions.size());
    m_positions.push_back(p);
    m_vertexIds[key] = id;
    return id;
}

// The vertex is part of the key, so two vertices at the same UV keep separate UV entries, while
// one vertex given two UVs gets two entries and forms a seam.
int KRMeshingTestPart::addUV(int vertex, const KRVec2f& uv) {
    const auto key = std::make_tuple(vertex, uv.x, uv.y);
    const auto found = m_uvIds.find(key);
    if (found != m_uvIds.end()) {
        return found->second;
    }
    const int id = static_cast<int>(m_uvs.size());
    m_uvs.push_back(uv);
    m_uvIds[key] = id;
    return id;
}

void KRMeshingTestPart::addTriangle(const KRVec3f p[3], const KRVec2f uv[3]) {
    for (int k = 0; k < 3; ++k) {
        const int vertex = addVertex(p[k]);
        m_corners.push_back(vertex);
        m_uvCorners.push_back(addUV(vertex, uv[k]));
    }
}

// The quad is cut along p[0]-p[2], and both triangles keep the winding of the four corners.
void KRMeshingTestPart::addQuad(const KRVec3f p[4], const KRVec2f uv[4]) {
    const KRVec3f lower[3] = {p[0], p[1], p[2]};
    const KRVec2f lowerUV[3] = {uv[0], uv[1], uv[2]};
    const KRVec3f upper[3] = {p[0], p[2], p[3]};
    const KRVec2f upperUV[3] = {uv[0], uv[2], uv[3]};
    addTriangle(lower, lowerUV);
    addTriangle(upper, upperUV);
}

// Neighbouring cells ask for a shared corner with the same (i, j), so the callbacks must return
// the same values for the same indices, or the cells would not be welded.
void KRMeshingTestPart::addGrid(int cells, const std::function<KRVec3f(int, int)>& position,
                                const std::function<KRVec2f(int, int)>& uv) {
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            const KRVec3f p[4] = {position(i, j), position(i + 1, j), position(i + 1, j + 1), position(i, j + 1)};
            const KRVec2f t[4] = {uv(i, j), uv(i + 1, j), uv(i + 1, j + 1), uv(i, j + 1)};
            addQuad(p, t);
        }
    }
}

// The UVs are the indices whatever the side length, so each part vertex lies on a whole UV point.
void KRMeshingTestPart::buildIndexGrid(int cells, float side) {
    addGrid(
        cells, [side](int i, int j) { return KRVec3f(side * i, side * j, 0.0f); },
        [](int i, int j) { return KRVec2f(float(i), float(j)); });
    build();
}

void KRMeshingTestPart::build() {
    auto mesh = std::make_unique<KRMesh>();
    mesh->getVerticesArrayForModif_internal() = m_positions;
    mesh->refreshPositionsView();
    // The swapping calls are given copies because computeJumps() still reads the member arrays
    // afterwards.
    KRArray<int> corners = m_corners;
    mesh->swapTriangles(corners);
    KRArray<int> uvCorners = m_uvCorners;
    KRArray<KRVec2f> uvs = m_uvs;
    mesh->getCurrentUVs()->commitUVs_swap(uvCorners, uvs);
    delete part.inputRefMesh;
    part.inputRefMesh = mesh.release();
    // Needs the new mesh in place, since the jumps are indexed by the edges of its topology cache.
    computeJumps();
}

// Matches exactly as addVertex() does, so the position must be computed the same way as when it
// was added; otherwise the result is -1.
int KRMeshingTestPart::vertexAt(const KRVec3f& position) const {
    const auto found = m_vertexIds.find(std::make_tuple(position.x, position.y, position.z));
    return found != m_vertexIds.end() ? found->second : -1;
}

KRAutoRetopoCurv& KRMeshingTestPart::addInterpolatingCurve() {
    KRCountedPtr<KRAutoRetopoCurv> curve(new KRAutoRetopoCurv());
    curve->curve.type = 2;
    curve->inputMeshCache.approxCurveValid = true;
    part.curves.push_back(curve);
    return *curve;
}

// A triangle whose centre lies exactly at x falls in group 2. The mesh must have been built
// before.
void KRMeshingTestPart::setPolygroupsBySide(float x) {
    KRArray<int> groups;
    for (int t = 0; t < mesh().getNumFaces(); ++t) {
        float centre = 0.0f;
        for (const int v : mesh().getFaceVertices(t)) {
            centre += mesh().getPositions()[v].x / 3.0f;
        }
        groups.push_back(centre < x ? 1 : 2);
    }
    mesh().getMeshMapsForModif().swapPolygroups(groups, false);
}

namespace {

// Turns counter-clockwise by swapping and negating coordinates, which adds no rounding. Since %
// keeps the sign in C++, the extra + 4 brings negative k into range: -1 becomes 3.
KRVec2f quarterTurns(const KRVec2f& p, int k) {
    switch (((k % 4) + 4) % 4) {
        case 1:
            return KRVec2f(-p.y, p.x);
        case 2:
            return KRVec2f(-p.x, -p.y);
        case 3:
            return KRVec2f(p.y, -p.x);
        default:
            return p;
    }
}

bool isWhole(const KRVec2f& p) { return p.x == std::trunc(p.x) && p.y == std::trunc(p.y); }

}  // namespace

// For an edge between two triangles, looks for the turn j such that the second side's UVs are the
// first side's turned by -j quarters plus one whole translation, the same at both end vertices.
// With a, b at (0, 0), (1, 0) on the first side and (5, 5), (5, 6) on the second, j = 3 gives the
// translation (5, 5) at both.
void KRMeshingTestPart::computeJumps() {
    const KRMeshTopoCache& topo = *mesh().getTopoCache(true);
    part.edgeJumpsForGradU.clear();
    part.edgeJumpsForGradU.resize(topo.numEdges, 0);
    for (int e = 0; e < topo.numEdges; ++e) {
        // Border edges, and edges with more than two corners, keep the jump 0.
        if (topo.e2c.getBlocSize(e) != 2) {
            continue;
        }
        const int c0 = topo.e2c.getBloc(e)[0];
        const int c1 = topo.e2c.getBloc(e)[1];
        const int a = topo.edges[2 * e];
        const int b = topo.edges[2 * e + 1];
        // Finds a vertex's UV as seen from the triangle owning the corner, since a seam vertex has
        // a different UV on each side.
        auto uvOf = [&](int corner, int vertex) {
            const int t = corner / 3;
            for (int k = 0; k < 3; ++k) {
                if (m_corners[3 * t + k] == vertex) {
                    return m_uvs[m_uvCorners[3 * t + k]];
                }
            }
            return KRVec2f();
        };
        bool found = false;
        for (int j = 0; j < 4 && !found; ++j) {
            const KRVec2f ta = uvOf(c1, a) - quarterTurns(uvOf(c0, a), -j);
            const KRVec2f tb = uvOf(c1, b) - quarterTurns(uvOf(c0, b), -j);
            // The comparison is exact. Continuous UVs always pass with j = 0, as their differences
            // are zero; across a seam the UVs must be values whose subtraction does not round.
            if (ta == tb && isWhole(ta)) {
                part.edgeJumpsForGradU[e] = j;
                found = true;
            }
        }
        EXPECT_TRUE(found) << "edge " << e << " joins charts no quarter turn relates";
    }
}

void KRMeshingTestPart::openProgressLevel() {
    bar.startNewLevel(1.0f);
    for (const float weight : {1.0f, 20.0f, 1.0f, 2.0f}) {
        bar.declareStep(weight);
    }
    bar.endDeclareSteps();
    bar.startNextStep();
}

// Closes any earlier run first, so progress levels do not pile up. On failure the level and run
// objects stay until the next endRun().
bool KRMeshingTestPart::beginRun() {
    endRun();
    openProgressLevel();
    m_run = std::make_unique<KRMeshingRunObjects>(part);
    if (!KRMeshingBlockServer::cachePartMeshPointers(part)) {
        return false;
    }
    // Clearing before the resize resets the flags left by an earlier run as well.
    part.triUVReversed.clear();
    part.triUVReversed.resize(mesh().getNumFaces(), 0);
    // The tolerance scales with the part: a diameter of 10 gives 1e-6.
    part.snapTolerance = static_cast<float>(mesh().getBBox().getDiameter() * 1e-7);
    return true;
}

// Leaves the run open so that a test can look at the traced state before it is released.
KRPartOutcome KRMeshingTestPart::traceOnly() {
    if (!beginRun()) {
        return KRPartOutcome::kMissingInput;
    }
    return algo.Meshing_A_TricoteQuads(part);
}

// Builds only after a complete trace, returns the code of the last stage run, and closes the run
// either way.
KRPartOutcome KRMeshingTestPart::traceAndBuild() {
    KRPartOutcome code = traceOnly();
    if (code == KRPartOutcome::kDone) {
        code = algo.Meshing_B_BuildOutputMesh(part);
    }
    endRun();
    return code;
}

void KRMeshingTestPart::endRun() {
    // m_run also tells whether a level is open, so repeated calls do nothing.
    if (m_run) {
        m_run.reset();
        bar.endCurrentLevel();
    }
}

namespace KRMeshingTestChecks {

::testing::AssertionResult isQuadMesh(const KRMesh& mesh, int quads, int vertices) {
    if (mesh.getNumFaces() != quads || mesh.getNumVertices() != vertices) {
        return ::testing::AssertionFailure() << mesh.getNumFaces() << " faces and " << mesh.getNumVertices()
                                             << " vertices, expected " << quads << " and " << vertices;
    }
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        if (mesh.getFaceSize(f) != 4) {
            return ::testing::AssertionFailure() << "face " << f << " has " << mesh.getFaceSize(f) << " corners";
        }
    }
    return validateConnectivity(mesh);
}

::testing::AssertionResult windingFollowsReference(const KRMeshingTestPart& test) {
    const ARA_SubMeshData& part = test.part;
    const KRMesh& result = part.resultMesh;
    const KRMeshTrianglesCache& triangles = *part.inputRefMesh->getTrianglesCache(true);
    // The normals are read directly from the cache below, so they must be brought up to date
    // first.
    triangles.makeNormalsCurrent();
    for (int f = 0; f < result.getNumFaces(); ++f) {
        KRArray<KRVec3f> points;
        KRVec3f reference;
        for (const int v : result.getFaceVertices(f)) {
            points.push_back(result.getPositions()[v]);
            // Vertices without a part triangle add nothing to the reference normal.
            const int t = v < part.outVtxRefTriangle.size() ? part.outVtxRefTriangle[v] : -1;
            if (t >= 0) {
                reference += triangles.triangleNormals[t];
            }
        }
        KRVec3f normal;
        KRMiscMeshAlgo::calcFaceNormal(normal, points);
        // Written as a negated comparison so that a zero or NaN dot product fails too, as for a
        // face without area.
        if (!(normal.dot(reference) > 0.0f)) {
            return ::testing::AssertionFailure() << "face " << f << " turns against the reference surface";
        }
    }
    return ::testing::AssertionSuccess();
}

// Counts corners: in a plain quad grid an inner vertex gets 4, a border vertex 2 and a corner 1;
// an unused vertex keeps 0.
KRArray<int> faceCountPerVertex(const KRMesh& mesh) {
    KRArray<int> counts(mesh.getNumVertices(), 0);
    for (const int v : mesh.getCornerIndices()) {
        ++counts[v];
    }
    return counts;
}

// On a tie the lowest index wins; an empty mesh gives -1.
int nearestVertex(const KRMesh& mesh, const KRVec3f& p) {
    int best = -1;
    for (int v = 0; v < mesh.getNumVertices(); ++v) {
        if (best < 0 || mesh.getPositions()[v].squaredDistance(p) < mesh.getPositions()[best].squaredDistance(p)) {
            best = v;
        }
    }
    return best;
}

}  // namespace KRMeshingTestChecks
