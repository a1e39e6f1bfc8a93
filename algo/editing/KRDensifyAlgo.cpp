// Densification: iterations that split the long edges, sharing one new vertex
// between the two long edges of a sharp triangle corner.

#include "algo/editing/KRDensifyAlgo.h"

#include "algo/topology/KRMiscMeshAlgo.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace {

// A corner at most this sharp (12 degrees) may share one new vertex between
// its two long edges.
constexpr float kSharpCornerAngle = 0.2094395f;
// An edge whose faces meet at 5 degrees or more is a crease.
constexpr float kCreaseAngle = 0.08726646f;
constexpr float kPiFloat = 3.1415927f;
constexpr double kTwoPi = 2.0 * 3.141592653589793;

int nextInTriangle(int c) { return c % 3 == 2 ? c - 2 : c + 1; }
int prevInTriangle(int c) { return c % 3 == 0 ? c + 2 : c - 1; }

bool bitOf(const KRBoolArray& bits, int i) { return i >= 0 && i < bits.size() && bits.getBit(i); }

// The angle from u to w seen along the normal: in (pi, 2 pi) when w lies
// clockwise of u.
double orientedAngle(const KRVec3f& u, const KRVec3f& w, const KRVec3f& normal) {
    const double angle = KRMiscMeshAlgo::cornerAngleFromEdges(u, w);
    if (angle != 0.0 && u.cross(w).dot(normal) <= 0.0f) {
        return kTwoPi - angle;
    }
    return angle;
}

// What the sharp-corner tests read of the mesh. The angles and normals cost
// a pass over the whole mesh, so they are fetched at the first corner that
// passes the selection tests: most iterations meet none.
class CornerContext {
public:
    CornerContext(const KRMesh& source, const KRDensifyAlgo& densify)
        : mesh(source), cache(*source.getTopoCache(false)), algo(densify) {}

    int vertex(int c) const { return mesh.getCornerIndices()[c]; }
    const KRVec3f& position(int v) const { return mesh.getPositions()[v]; }
    float cornerAngle(int c) const { return measures().cornerAngles[c]; }
    const KRVec3f& faceNormal(int f) const { return measures().faceNormals[f]; }
    bool isFeature(int e) const {
        return measures().edgeAngles[e] >= kCreaseAngle ||
               (algo.featureEdges != nullptr && bitOf(*algo.featureEdges, e)) ||
               (algo.bordersAsFeatures && cache.e2c.getBlocSize(e) == 1);
    }

    const KRMesh& mesh;
    const KRMeshTopoCache& cache;
    const KRDensifyAlgo& algo;

private:
    struct Measures {
        const KRArray<float>& cornerAngles;
        const KRArray<float>& edgeAngles;
        const KRArray<KRVec3f>& faceNormals;
    };
    const Measures& measures() const {
        if (!m_measures) {
            const KRMeshCentersCache& centres = *mesh.getCentersCache(true);
            m_measures = std::make_unique<Measures>(Measures{centres.getCornerAngles(), centres.getEdgeAngles(),
                                                             mesh.getNormalsCache(true)->getFaceNormals()});
        }
        return *m_measures;
    }

    mutable std::unique_ptr<Measures> m_measures;
};

// The valence rule: an inner vertex of at most four triangles keeps a
// sharp-corner vertex only when that does not leave a neighbour triangle
// with all its edges split by one vertex.
bool valenceAllows(const CornerContext& context, int v, int ei, int ep, const KRBoolArray& selected) {
    const KRStaticArray<const int> edges = context.cache.v2e.getBloc(v);
    const long long corners = context.cache.v2c.getBlocSize(v);
    if (corners > 4 || edges.size() != corners) {
        return true;
    }
    int flaggedOthers = 0;
    int entries[2] = {-2, -2};
    for (const int e : edges) {
        if (e == ei || e == ep || !bitOf(selected, e)) {
            continue;
        }
        if (flaggedOthers < 2) {
            entries[flaggedOthers] = context.algo.edgeNewVertex[e];
        }
        ++flaggedOthers;
    }
    if (edges.size() == 3) {
        return flaggedOthers == 0;
    }
    return !(edges.size() == 4 && flaggedOthers == 2 && entries[0] == entries[1]);
}

// The fold test across the edge of corner c, at the neighbour's vertex W
// opposite that edge: the two angles at W from toFirst to M and from M to
// toSecond may not exceed limit. No test without exactly one neighbour.
bool foldAllows(const CornerContext& context, int c, int e, const KRVec3f& m, const KRVec3f& first,
                const KRVec3f& second, double limit) {
    const KRStaticArray<const int> uses = context.cache.e2c.getBloc(e);
    if (uses.size() != 2) {
        return true;
    }
    const int other = uses[0] == c ? uses[1] : (uses[1] == c ? uses[0] : -1);
    if (other < 0) {
        return true;
    }
    const KRVec3f& w = context.position(context.vertex(prevInTriangle(other)));
    const KRVec3f& normal = context.faceNormal(other / 3);
    return !(orientedAngle(m - w, first - w, normal) > limit) && !(orientedAngle(second - w, m - w, normal) > limit);
}

// The candidate test of a sharp corner: a corner of at most 12 degrees
// between two selected edges without a new vertex, whose opposite edge is not
// selected, that passes the valence, feature and fold tests. position gets
// the shared vertex's place.
bool acceptSharpCorner(const CornerContext& context, int corner, const KRBoolArray& selected, KRVec3f& position) {
    const KRArray<int>& edgeNewVertex = context.algo.edgeNewVertex;
    const int next = nextInTriangle(corner);
    const int prev = prevInTriangle(corner);
    const int ei = context.cache.fae[corner];
    const int ep = context.cache.fae[prev];
    const int eo = context.cache.fae[next];
    if (!bitOf(selected, ei) || !bitOf(selected, ep) || bitOf(selected, eo) || edgeNewVertex[ei] >= 0 ||
        edgeNewVertex[ep] >= 0) {
        return false;
    }
    const float alpha = context.cornerAngle(corner);
    if (!(alpha <= kSharpCornerAngle)) {
        return false;
    }
    const int v = context.vertex(corner);
    if (!valenceAllows(context, v, ei, ep, selected) || context.isFeature(ep)) {
        return false;
    }
    const KRVec3f& a = context.position(v);
    const KRVec3f& b = context.position(context.vertex(next));
    const KRVec3f& c = context.position(context.vertex(prev));
    position = context.isFeature(ei) ? (a + b) * 0.5f : (a * 2.0f + b + c) * 0.25f;
    const double limit = static_cast<double>(kPiFloat) - (static_cast<double>(alpha) + 1e-6);
    return foldAllows(context, corner, ei, position, a, b, limit) &&
           foldAllows(context, prev, ep, position, c, a, limit);
}

}  // namespace

KRDensifyAlgo::KRDensifyAlgo()
    : mesh(nullptr),
      maxEdgeLength(0.0f),
      maxNumIter(3),
      handleSymmetry(false),
      shortestDiagonal(true),
      keepQuads(false),
      interpolateVertexMaps(true),
      keepFaceMaps(true),
      keepEdgeMaps(true),
      freezeBorders(false),
      maxNumVertex(-1),
      featureEdges(nullptr),
      bordersAsFeatures(true),
      triangulateOneSplitQuads(true),
      twoAdjacentSplitQuadMode(0),
      numNewVerticesTotal(-1),
      faceSplitFlags(nullptr),
      firstNewVertex(-1),
      firstEdgeSplitVertex(-1),
      numIterDone(0),
      vertexMapsActive(false),
      numNewVerticesLastIter(0),
      m_vertexBase(0) {}

void KRDensifyAlgo::resetWorkArrays() {
    newVertexPositions.clear();
    newVertexSources.clear();
    newVertexWeights.clear();
    edgeNewVertex.clear();
    edgeNewVertex.resize(mesh->getTopoCache(true)->numEdges, -1);
    m_vertexBase = mesh->getNumVertices();
}

const KRMeshSymmetryCache* KRDensifyAlgo::usableSymmetry() const {
    if (!handleSymmetry) {
        return nullptr;
    }
    const KRMeshSymmetryCache* symmetry = mesh->getSymmetryCache(true);
    return symmetry->hasSymmetry() && !symmetry->getSymEdgesInd().empty() ? symmetry : nullptr;
}

int KRDensifyAlgo::appendNewVertex(const KRVec3f& position, KRStaticArray<const int> sources, const float* weights,
                                   bool recordSources) {
    const int index = m_vertexBase + static_cast<int>(newVertexPositions.size());
    newVertexPositions.push_back(position);
    if (!recordSources) {
        return index;
    }
    // Item by item: a range insert would build a temporary array per vertex.
    for (long long i = 0; i < sources.size(); ++i) {
        newVertexSources.items.push_back(sources[i]);
        if (weights != nullptr) {
            newVertexWeights.push_back(weights[i]);
        }
    }
    newVertexSources.offsets.push_back(static_cast<int>(newVertexSources.items.size()));
    return index;
}

bool KRDensifyAlgo::startDensify() {
    if (mesh == nullptr) {
        return false;
    }
    numIterDone = 0;
    numNewVerticesTotal = 0;
    numNewVerticesLastIter = 0;
    vertexMapsActive = interpolateVertexMaps && mesh->getMeshMaps().hasMapsByTarget(2);
    return true;
}

bool KRDensifyAlgo::mustReIter() const {
    if (numIterDone > 0 && numNewVerticesLastIter == 0) {
        return false;
    }
    return maxNumIter == -1 || numIterDone < maxNumIter;
}

bool KRDensifyAlgo::doDensification() {
    if (!startDensify()) {
        return false;
    }
    while (mustReIter()) {
        doDensifyIteration();
    }
    return true;
}

bool KRDensifyAlgo::doDensifyIteration() {
    ++numIterDone;
    const KRMeshTopoCache& cache = *mesh->getTopoCache(true);
    const KRMeshSymmetryCache* symmetry = usableSymmetry();
    resetWorkArrays();
    const int vertexCount = mesh->getNumVertices();
    const int budget = maxNumVertex < 0 ? INT_MAX : maxNumVertex - vertexCount;
    if (budget < 1) {
        numNewVerticesLastIter = 0;
        return true;
    }
    const int room = std::min(budget, cache.numEdges / 2);
    newVertexPositions.reserve(room);
    if (vertexMapsActive) {
        newVertexSources.offsets.reserve(room + 1LL);
        newVertexSources.items.reserve(2LL * room);
    }
    KRBoolArray selected;
    selectLongEdges(selected, symmetry != nullptr ? &symmetry->getSymEdgesInd() : nullptr);
    firstNewVertex = vertexCount;
    if (mesh->getMeshType() == kKRTriMeshType) {
        runCornerPass(selected, budget);
    }
    firstEdgeSplitVertex = vertexCount + static_cast<int>(newVertexPositions.size());
    runEdgePass(selected, budget);
    numNewVerticesLastIter = static_cast<int>(newVertexPositions.size());
    if (numNewVerticesLastIter == 0) {
        return true;
    }
    numNewVerticesTotal += numNewVerticesLastIter;
    if (mesh->getMeshType() != kKRTriMeshType) {
        runQuadPass();
    }
    return _tesselateEdgesAndFaces_();
}

void KRDensifyAlgo::selectLongEdges(KRBoolArray& selected, const KRArray<int>* mirrorEdges) const {
    const KRMeshTopoCache& cache = *mesh->getTopoCache(false);
    const KRStaticArray<KRVec3f>& positions = mesh->getPositions();
    const float limit = maxEdgeLength * maxEdgeLength;
    selected.assign(cache.numEdges, false);
    for (int e = 0; e < cache.numEdges; ++e) {
        if (selected.getBit(e) || (freezeBorders && cache.e2c.getBlocSize(e) == 1)) {
            continue;
        }
        if (!(positions[cache.edges[2 * e]].squaredDistance(positions[cache.edges[2 * e + 1]]) > limit)) {
            continue;
        }
        selected.setBit(e);
        const int mirror = mirrorEdges != nullptr && e < mirrorEdges->size() ? (*mirrorEdges)[e] : -1;
        if (mirror >= 0 && mirror < cache.numEdges) {
            selected.setBit(mirror);
        }
    }
}

void KRDensifyAlgo::runCornerPass(const KRBoolArray& selected, int budget) {
    const KRArray<int>& vertices = mesh->getCornerIndices();
    const KRArray<int>& cornerEdges = mesh->getTopoCache(false)->fae;
    const int cornerCount = mesh->getNumCorners();
    const CornerContext context(*mesh, *this);
    KRVec3f position;
    for (int c = 0; c < cornerCount && newVertexPositions.size() < budget; ++c) {
        if (!acceptSharpCorner(context, c, selected, position)) {
            continue;
        }
        const int sources[3] = {vertices[c], vertices[nextInTriangle(c)], vertices[prevInTriangle(c)]};
        const int index = appendNewVertex(position, KRStaticArray<const int>(sources, 3), nullptr, vertexMapsActive);
        edgeNewVertex[cornerEdges[c]] = index;
        edgeNewVertex[cornerEdges[prevInTriangle(c)]] = index;
    }
}

void KRDensifyAlgo::runEdgePass(const KRBoolArray& selected, int budget) {
    const KRArray<int>& ends = mesh->getTopoCache(false)->edges;
    const KRStaticArray<KRVec3f>& positions = mesh->getPositions();
    for (int e = -1; newVertexPositions.size() < budget && (selected.goToNextSet(e), e >= 0);) {
        if (edgeNewVertex[e] >= 0) {
            continue;
        }
        const int pair[2] = {ends[2 * e], ends[2 * e + 1]};
        edgeNewVertex[e] = appendNewVertex((positions[pair[0]] + positions[pair[1]]) * 0.5f,
                                           KRStaticArray<const int>(pair, 2), nullptr, vertexMapsActive);
    }
}

void KRDensifyAlgo::runQuadPass() {
    const KRMeshTopoCache& cache = *mesh->getTopoCache(false);
    const KRStaticArray<KRVec3f>& positions = mesh->getPositions();
    KRArray<unsigned char> raised(cache.numEdges, 0);
    const int faceCount = mesh->getNumFaces();
    for (int f = 0; f < faceCount; ++f) {
        const int first = mesh->getFaceStart(f);
        if (mesh->getFaceEnd(f) - first != 4) {
            continue;
        }
        const int* edges = cache.fae.data() + first;
        if (edges[0] < 0 || edges[1] < 0 || edges[2] < 0 || edges[3] < 0) {
            continue;
        }
        int splits = 0;
        for (int k = 0; k < 4; ++k) {
            splits += edgeNewVertex[edges[k]] >= 0 ? 1 : 0;
        }
        if (splits != 1 && splits != 3) {
            continue;
        }
        // One split: that edge's counter; three: the unsplit edge's.
        const bool lookForSplit = splits == 1;
        int k = 0;
        while ((edgeNewVertex[edges[k]] >= 0) != lookForSplit) {
            ++k;
        }
        const int e = edges[k];
        raised[e] = static_cast<unsigned char>(std::min(raised[e] + 1, 2));
        if (raised[e] > 1 && edgeNewVertex[e] < 0) {
            const int pair[2] = {cache.edges[2 * e], cache.edges[2 * e + 1]};
            edgeNewVertex[e] = appendNewVertex((positions[pair[0]] + positions[pair[1]]) * 0.5f,
                                               KRStaticArray<const int>(pair, 2), nullptr, vertexMapsActive);
        }
    }
}
