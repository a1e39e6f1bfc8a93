// Topological measures: the Euler characteristic, the genus, and the topology
// statistics of a shape.

#include "algo/topology/KRMeshTopoAlgo.h"
#include "algo/topology/KRMiscMeshAlgo.h"
#include "algo/topology/KRSubSelAlgo.h"
#include "framework/core/KRBoolArray.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KR3DShapeServer.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/scene/KR3DShapeSOBase.h"
#include "framework3d/scene/KRApplication3D.h"
#include "framework3d/scene/KRScene.h"

namespace {

// Triangle and quad counts follow from the corner count. Otherwise the starts hold one entry more
// than there are faces: 0, 3, 7 means two faces.
int faceCount(const KRMeshTopology& topology) {
    switch (topology.getMeshType()) {
        case kKRQuadMeshType:
            return topology.getNumCorners() / 4;
        case kKRTriMeshType:
            return topology.getNumCorners() / 3;
        default:
            return static_cast<int>(topology.getFaceStarts().size()) - 1;
    }
}

// Finds the representative of a group, which is its own parent. Each step links v to its
// grandparent, which shortens later searches without changing any root: from 3 in the chain 3, 2,
// 1, 0, entry 3 is relinked to 1 and the result is 0.
int rootOf(KRArray<int>& parent, int v) {
    while (parent[v] != v) {
        parent[v] = parent[parent[v]];
        v = parent[v];
    }
    return v;
}

// The chart of each edge: that of its first use's face; -1 for an edge
// without use.
KRArray<int> chartOfEdges(const KRMeshTopoCache& cache, const KRMeshChartsCache& charts) {
    // Must outlive cornerToFace, which may refer to it.
    KRArray<int> scratch;
    const KRArray<int>& cornerToFace = cache.getOrFillCornerToFace(scratch);
    KRArray<int> chart(cache.numEdges, -1);
    for (int e = 0; e < cache.numEdges; ++e) {
        if (cache.e2c.getBlocSize(e) == 0) {
            continue;
        }
        // One use is enough, because faces that meet at an edge belong to the same chart.
        const int face = cornerToFace[cache.e2c.items[cache.e2c.offsets[e]]];
        chart[e] = face >= 0 && face < charts.chartIdByFace.size() ? charts.chartIdByFace[face] : -1;
    }
    return chart;
}

}  // namespace

// Works in two passes: the loops already walked are counted per chart and their edges marked, then
// the border edges left unmarked are grouped by union-find over the vertices, and each group adds
// one.
int KRMiscMeshAlgo::countBorderLoops(const KRMeshTopology& topology, KRArray<int>* perChart) {
    const KRMeshChartsCache& charts = *topology.getChartsCache(true);
    const KRMeshTopoCache& cache = *topology.getTopoCache(true);
    // Called for its effect on the cache: it fills boundaryLoopsAsEdges, which is read just below.
    // The total itself is not needed.
    charts.getTotalBoundaryLoopCount();
    KRArray<int> counts(charts.getNumCharts(), 0);
    KRBoolArray walked(cache.numEdges, false);
    for (long long c = 0; c < charts.boundaryLoopsAsEdges.size() && c < counts.size(); ++c) {
        const KRArrayByBlocs<int>& loops = charts.boundaryLoopsAsEdges[c];
        counts[c] += static_cast<int>(loops.getNumBlocs());
        for (const int e : loops.items) {
            walked.setBit(e);
        }
    }
    // The border edges left: groups joined through their vertices.
    const KRArray<int> chartOfEdge = chartOfEdges(cache, charts);
    // Every vertex starts as a group of its own.
    KRArray<int> parent(topology.getNumVertices());
    for (int v = 0; v < parent.size(); ++v) {
        parent[v] = v;
    }
    KRArray<int> leftOver;
    for (int e = 0; e < cache.numEdges; ++e) {
        // Left over are edges with a single use that no walked loop holds and whose chart is
        // known, so chartOfEdge[e] can index counts below.
        if (cache.e2c.getBlocSize(e) == 1 && !walked.getBit(e) && chartOfEdge[e] >= 0) {
            leftOver.push_back(e);
            // Joins the groups of the two ends. Left-over edges 4-5, 5-6 and 9-10 end up as two
            // groups and so add two loops.
            parent[rootOf(parent, cache.edges[2 * e])] = rootOf(parent, cache.edges[2 * e + 1]);
        }
    }
    // Counting has to wait until all edges are joined, since a root can still change before that.
    // A group counts once, for the chart of its first edge, even if it touches another chart at a
    // vertex.
    KRBoolArray counted(topology.getNumVertices(), false);
    for (const int e : leftOver) {
        const int root = rootOf(parent, cache.edges[2 * e]);
        if (!counted.getBit(root)) {
            counted.setBit(root);
            ++counts[chartOfEdge[e]];
        }
    }
    int total = 0;
    for (const int count : counts) {
        total += count;
    }
    // Comes after the sum, because the swap takes the counts away.
    if (perChart != nullptr) {
        perChart->swap(counts);
    }
    return total;
}

// Collects the counts that genus() combines. A single quad has 4 vertices, 4 edges, 1 face and 1
// border loop, hence chi = 1 and genus (2 - 1 - 1) / 2 = 0.
KRArray<KRMiscMeshAlgo::PieceTopology> KRMiscMeshAlgo::calcPiecesTopology(const KRMeshTopology& topology) {
    const KRMeshChartsCache& charts = *topology.getChartsCache(true);
    const KRMeshTopoCache& cache = *topology.getTopoCache(true);
    KRArray<PieceTopology> pieces(charts.getNumCharts());
    KRArray<int> loops;
    // Only the count per chart is wanted here. It has one entry per chart, so loops[c] below is in
    // range for each piece.
    countBorderLoops(topology, &loops);
    const KRArray<KRArray<int>>& vertices = charts.getVtxIndicesByCharts();
    for (long long c = 0; c < pieces.size(); ++c) {
        pieces[c].faces = static_cast<int>(charts.chartsFaceBlocs.getBlocSize(c));
        pieces[c].vertices = c < vertices.size() ? static_cast<int>(vertices[c].size()) : 0;
        pieces[c].borderLoops = loops[c];
    }
    // The list has one entry per edge, so an edge counts once however many faces use it. Edges
    // without use carry -1 and are skipped.
    for (const int chart : chartOfEdges(cache, charts)) {
        if (chart >= 0 && chart < pieces.size()) {
            ++pieces[chart].edges;
        }
    }
    return pieces;
}

int KRMiscMeshAlgo::calcEulerCharacteristic(const KRMeshTopology& topology) {
    const KRMeshTopoCache& cache = *topology.getTopoCache(true);
    // Each vertex without a face would otherwise raise the result by one. A closed cube gives 8 +
    // 6 - 12 = 2.
    const int usedVertices = topology.getNumVertices() - KRSubSelAlgo::getUnusedVerticesCount(topology);
    return usedVertices + faceCount(topology) - cache.numEdges;
}

float KRMiscMeshAlgo::calcGenus(const KRMeshTopology& topology) {
    const int chi = calcEulerCharacteristic(topology);
    // Takes the total of the charts cache alone, without the left-over groups that
    // countBorderLoops adds.
    const int loops = topology.getChartsCache(true)->getTotalBoundaryLoopCount();
    // The division is done in integers, so the float is always whole. A closed torus has chi 0 and
    // gives 1; two separate spheres have chi 4 and give -1, because the formula assumes one
    // connected surface.
    return static_cast<float>(1 - (chi + loops) / 2);
}

// Leaves early for a missing mesh, UV topology or vertex. After that the measures run for the
// caches they fill, and their results are dropped.
void KRMiscMeshAlgo::analyseAndLogTopology(const KR3DShape* shape, bool onUVs) {
    const KRMesh* mesh = KR3DShapeServer::getBaseMeshPtr(shape);
    if (mesh == nullptr) {
        return;
    }
    const KRMeshTopology* topology = onUVs ? KR3DShapeServer::getUVTopology(mesh) : mesh;
    if (topology == nullptr) {
        return;
    }
    const KRMeshTopoCache& cache = *topology->getTopoCache(true);
    const int vertexCount = topology->getNumVertices();
    if (vertexCount <= 0) {
        return;
    }
    KRArray<int> singleEdgeVertices;
    KRArray<int> butterflies;
    for (int v = 0; v < vertexCount; ++v) {
        if (cache.v2e.getBlocSize(v) == 1) {
            singleEdgeVertices.push_back(v);
        }
        if (KRMeshTopoAlgo::isButterflyVertex(*topology, v, false)) {
            butterflies.push_back(v);
        }
    }
    calcGenus(*topology);
    const KRMeshChartsCache& charts = *topology->getChartsCache(true);
    charts.getNumVertexInMultipleChart();
    KRMeshTopoAlgo::isOrientable(*topology, nullptr, false);
    // Symmetry is asked of the 3D mesh, so a run on UVs leaves it out.
    if (!onUVs) {
        mesh->getSymmetryCache(true)->hasSymmetry();
    }
}

void KRMiscMeshAlgo::analyseAndLogTopology(bool onUVs) {
    // A cast from null gives null, so this one test covers both a missing application and one that
    // is not 3D.
    KRApplication3D* application = dynamic_cast<KRApplication3D*>(KRApplication::s_app);
    if (application == nullptr) {
        return;
    }
    KRScene* scene = application->getCurScene();
    if (scene == nullptr) {
        return;
    }
    // Also null when the first selected object is not a shape object, in which case the whole
    // scene is analysed below.
    const auto* selected = dynamic_cast<const KR3DShapeSOBase*>(scene->getSelectionMgr().getFirstSelectedObject());
    if (selected != nullptr) {
        analyseAndLogTopology(selected->get3DShape(-1), onUVs);
        return;
    }
    for (int i = 0; i < scene->getNumObjects(true); ++i) {
        // Scene objects of other kinds fail the cast and are skipped.
        if (const auto* object = dynamic_cast<const KR3DShapeSOBase*>(scene->getObject(i))) {
            analyseAndLogTopology(object->get3DShape(-1), onUVs);
        }
    }
}
