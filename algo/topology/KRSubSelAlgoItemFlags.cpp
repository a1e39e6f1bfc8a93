// Item flags: faces by corner count, edges by use count, vertices by edge
// count or fan count.

#include "algo/topology/KRMeshTopoAlgo.h"
#include "algo/topology/KRSubSelAlgo.h"
#include "framework3d/mesh/KR3DShapeServer.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>

namespace {

// Flags reset to the face count, then the n-gon faces whose corner count
// passes the test; on triangle and quad topologies every face or none, by
// the corner count of their faces.
template <typename Test>
bool flagFacesByCornerCount(KRBoolArray& faceFlags, const KRMeshTopology& topology, Test test) {
    const int faceCount = topology.getNumFaces();
    krResetFlags(faceFlags, faceCount);
    for (int f = 0; f < faceCount; ++f) {
        // The size is asked for per face, so the same loop serves topologies with fixed and with
        // mixed face sizes.
        if (test(topology.getFaceSize(f))) {
            faceFlags.setBit(f);
        }
    }
    return true;
}

// Flags reset to the edge count, then the edges whose use count passes.
template <typename Test>
bool flagEdgesByUseCount(KRBoolArray& edgeFlags, const KRTopology& topology, Test test) {
    // Count and table both come from the shape server, which lets this work on a plain KRTopology
    // and not just on mesh topologies.
    const int edgeCount = KR3DShapeServer::getNumItem(kKRTopoItemEdge, &topology);
    const KRArrayByBlocs<int>& edgeToCorners = KR3DShapeServer::getEdgeToCorners(&topology);
    krResetFlags(edgeFlags, edgeCount);
    for (int e = 0; e < edgeCount; ++e) {
        // The size of an edge's bloc is the number of face corners that use it: 1 on an open
        // border, 2 between two faces, more where several faces meet.
        if (test(edgeToCorners.getBlocSize(e))) {
            edgeFlags.setBit(e);
        }
    }
    return true;
}

}  // namespace

// The test is strict: of faces with 3, 4 and 5 corners only the last is flagged.
bool KRSubSelAlgo::getFacesWithMoreThan4Vertices(KRBoolArray& faceFlags, const KRMeshTopology& topology) {
    return flagFacesByCornerCount(faceFlags, topology, [](int n) { return n > 4; });
}

bool KRSubSelAlgo::getFacesWith3Vertices(KRBoolArray& faceFlags, const KRMeshTopology& topology) {
    return flagFacesByCornerCount(faceFlags, topology, [](int n) { return n == 3; });
}

// Triangles are flagged here as well as faces with five or more corners.
bool KRSubSelAlgo::getNotQuadFaces(KRBoolArray& faceFlags, const KRMeshTopology& topology) {
    return flagFacesByCornerCount(faceFlags, topology, [](int n) { return n != 4; });
}

bool KRSubSelAlgo::getNotPlanarFaces(KRBoolArray&, const KRMeshTopology&) { return false; }

// An edge with exactly two uses passes neither this test nor the one in getBorderEdges, and
// neither does an edge with no use at all.
bool KRSubSelAlgo::getNotManifoldEdges(KRBoolArray& edgeFlags, const KRTopology& topology) {
    return flagEdgesByUseCount(edgeFlags, topology, [](long long uses) { return uses > 2; });
}

bool KRSubSelAlgo::getBorderEdges(KRBoolArray& edgeFlags, const KRTopology& topology) {
    return flagEdgesByUseCount(edgeFlags, topology, [](long long uses) { return uses == 1; });
}

bool KRSubSelAlgo::getNotManifoldVertices(KRBoolArray& vertexFlags, const KRTopology& topology) {
    // Cleared before the type check, so a topology that is not a mesh topology reports no vertices
    // and still returns true.
    vertexFlags.clearAll();
    const KRMeshTopology* meshTopology = krAsMeshTopology(topology);
    if (meshTopology == nullptr) {
        return true;
    }
    KRArray<int> butterflies;
    KRMeshTopoAlgo::getButterflyVertices(butterflies, *meshTopology, true);
    // getButterflyVertices yields a list of vertex indices, which is turned into flags here.
    vertexFlags.set(butterflies.size(), butterflies.data(), false);
    return true;
}

// Flags vertices whose edge count differs from 4, optionally sparing those on an open border. In a
// flat grid of quads, a border vertex with three edges is flagged only when skipBorderVertices is
// false.
bool KRSubSelAlgo::getNot4EdgesVertices(KRBoolArray& vertexFlags, const KRMeshTopology& topology,
                                        bool skipBorderVertices) {
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    cache.isBorderVertex_prepareForCalls();
    const int vertexCount = topology.getNumVertices();
    krResetFlags(vertexFlags, vertexCount);
    for (int v = 0; v < vertexCount; ++v) {
        const KRStaticArray<const int> edges = cache.v2e.getBloc(v);
        if (edges.size() == 4) {
            continue;
        }
        // A vertex is on the border when at least one of its edges has a single use. A vertex
        // without edges is therefore not on the border and is flagged even when border vertices
        // are skipped.
        const bool onBorder =
            std::any_of(edges.begin(), edges.end(), [&cache](int e) { return cache.e2c.getBlocSize(e) == 1; });
        if (!skipBorderVertices || !onBorder) {
            vertexFlags.setBit(v);
        }
    }
    return true;
}

bool KRSubSelAlgo::get2EdgesVertices(KRBoolArray& vertexFlags, const KRTopology& topology) {
    const int vertexCount = KR3DShapeServer::getNumItem(kKRTopoItemVertex, &topology);
    const KRArrayByBlocs<int>& vertexToEdges = KR3DShapeServer::getVertexToEdges(&topology);
    krResetFlags(vertexFlags, vertexCount);
    for (int v = 0; v < vertexCount; ++v) {
        // The table may hold fewer blocs than there are vertices; a vertex past its end counts as
        // having no edges and is not flagged.
        if (krBlocSizeOrZero(vertexToEdges, v) == 2) {
            vertexFlags.setBit(v);
        }
    }
    return true;
}
