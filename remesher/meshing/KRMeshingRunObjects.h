#pragma once

#include "framework/core/KRArrayByBlocs.h"
#include "remesher/meshing/VertexNodeChains.h"

struct ARA_SubMeshData;

// The run-local objects of one quad extraction: the polygon store and the
// node chains, pointed at by the part's meshing block while the object
// lives. On destruction the block's run pointers are cleared and the nodes
// still chained are freed, on every exit path.
class KRMeshingRunObjects {
public:
    // The polygon store reserves room for the expected polygon count, the
    // chains hold one empty chain per part triangle.
    explicit KRMeshingRunObjects(ARA_SubMeshData& part);
    KRMeshingRunObjects(const KRMeshingRunObjects&) = delete;
    KRMeshingRunObjects& operator=(const KRMeshingRunObjects&) = delete;
    ~KRMeshingRunObjects();

    KRArrayByBlocs<int>& polygons() { return m_polygons; }
    VertexNodeChains& chains() { return m_chains; }

private:
    ARA_SubMeshData& m_part;
    KRArrayByBlocs<int> m_polygons;
    VertexNodeChains m_chains;
};
