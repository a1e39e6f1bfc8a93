/*
 * Saves the outcome of a part's UV solve in member fields and writes it back on request. take and
 * restore walk the same fields, so one added to take has to be added to restore too, or a restored
 * part mixes two solves. The UVs go back through putBackUVs, which also works alone on a caller's
 * array.
 */
#include "remesher/param/KRUVSolveSnapshot.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/param/KRUVCutServer.h"

void KRUVSolveSnapshot::take(const ARA_SubMeshData& part) {
    m_uvs = KRUVCutServer::partUVs(*part.inputRefMesh).getUVCoords();
    m_singularVertices = part.singularVertices;
    m_singularVertexIndex = part.singularVertexIndex;
    m_singularVertexFlags = part.singularVertexFlags;
    m_integerVertices = part.uvIntegerVertices;
    m_tel[0] = part.triTEL[0];
    m_tel[1] = part.triTEL[1];
    m_baseTEL = part.baseTEL;
    m_baseTELU = part.baseTELU;
    m_baseTELV = part.baseTELV;
    m_taken = true;
}

void KRUVSolveSnapshot::restore(ARA_SubMeshData& part) const {
    if (!m_taken) {
        return;
    }
    putBackUVs(part, m_uvs);
    part.singularVertices = m_singularVertices;
    part.singularVertexIndex = m_singularVertexIndex;
    part.singularVertexFlags = m_singularVertexFlags;
    part.uvIntegerVertices = m_integerVertices;
    part.triTEL[0] = m_tel[0];
    part.triTEL[1] = m_tel[1];
    part.baseTEL = m_baseTEL;
    part.baseTELU = m_baseTELU;
    part.baseTELV = m_baseTELV;
}

void KRUVSolveSnapshot::putBackUVs(ARA_SubMeshData& part, const KRArray<KRVec2f>& uvs) {
    KRMeshUVs& uvSet = KRUVCutServer::partUVs(*part.inputRefMesh);
    // Only coordinates come in, not the corner indices that point into them, so an array of
    // another length could not match the faces.
    if (uvSet.getUVCoords().size() != uvs.size()) {
        return;
    }
    uvSet.onBeforeUVsValueModif(nullptr);
    uvSet.getUVCoordsForModif_internal() = uvs;
    uvSet.onAfterUVsValueModif(nullptr);
}
