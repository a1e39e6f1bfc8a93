// Topological measures: the Euler characteristic, the genus, and the topology
// statistics of a shape.

#include "KR3DShapeSOBase.h"
#include "KR3DShapeServer.h"
#include "KRApplication3D.h"
#include "KRMesh.h"
#include "KRMeshChartsCache.h"
#include "KRMeshSymmetryCache.h"
#include "KRMeshTopoAlgo.h"
#include "KRMeshTopoCache.h"
#include "KRMiscMeshAlgo.h"
#include "KRScene.h"
#include "KRSubSelAlgo.h"

namespace {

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

}  // namespace

int KRMiscMeshAlgo::calcEulerCharacteristic(const KRMeshTopology& topology) {
    const KRMeshTopoCache& cache = *topology.getTopoCache(true);
    const int usedVertices = topology.getNumVertices() - KRSubSelAlgo::getUnusedVerticesCount(topology);
    return usedVertices + faceCount(topology) - cache.numEdges;
}

float KRMiscMeshAlgo::calcGenus(const KRMeshTopology& topology) {
    const int chi = calcEulerCharacteristic(topology);
    const int loops = topology.getChartsCache(true)->getTotalBoundaryLoopCount();
    return static_cast<float>(1 - (chi + loops) / 2);
}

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
    if (!onUVs) {
        mesh->getSymmetryCache(true)->hasSymmetry();
    }
}

void KRMiscMeshAlgo::analyseAndLogTopology(bool onUVs) {
    KRApplication3D* application = dynamic_cast<KRApplication3D*>(KRApplication::s_app);
    if (application == nullptr) {
        return;
    }
    KRScene* scene = application->getCurScene();
    if (scene == nullptr) {
        return;
    }
    const auto* selected = dynamic_cast<const KR3DShapeSOBase*>(scene->getSelectionMgr().getFirstSelectedObject());
    if (selected != nullptr) {
        analyseAndLogTopology(selected->get3DShape(-1), onUVs);
        return;
    }
    for (int i = 0; i < scene->getNumObjects(true); ++i) {
        if (const auto* object = dynamic_cast<const KR3DShapeSOBase*>(scene->getObject(i))) {
            analyseAndLogTopology(object->get3DShape(-1), onUVs);
        }
    }
}
