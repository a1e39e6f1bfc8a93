#include "remesher/meshing/KRMeshingRunObjects.h"

#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/meshing/KRMeshingBlockServer.h"

KRMeshingRunObjects::KRMeshingRunObjects(ARA_SubMeshData& part)
    : m_part(part),
      m_chains(part.inputRefMesh != nullptr ? KRMeshingBlockServer::getPartTriangleCount(*part.inputRefMesh) : 0) {
    const long long expected = KRMeshingBlockServer::getExpectedPolygonCount(part);
    m_polygons.offsets.reserve(expected + 1);
    m_polygons.items.reserve(4 * expected);
    part.tracedPolygons = &m_polygons;
    part.triNodeChains = &m_chains;
}

KRMeshingRunObjects::~KRMeshingRunObjects() {
    m_part.tracedPolygons = nullptr;
    m_part.triNodeChains = nullptr;
}
