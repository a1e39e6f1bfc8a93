/*
 * Reads the per-corner flags of diagonals added inside faces and combines them over the uses of an
 * edge.
 */
#include "framework3d/mesh/KRMeshTriangulationEdges.h"

#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"

const KRBoolArray& getTriangulationHalfEdgeFlags(const KRMesh& mesh) {
    // Static, so the returned reference stays valid after the call.
    static const KRBoolArray s_none;
    const KRBoolArray* flags = mesh.getMeshMaps().getTriangulationEdgeUseFlags();
    return flags != nullptr ? *flags : s_none;
}

bool isTriangulationEdge(int edge, const KRArrayByBlocs<int>& edgeToCorners, const KRBoolArray& edgeUseFlags,
                         bool any) {
    const long long numFlags = edgeUseFlags.size();
    for (int c : edgeToCorners.getBloc(edge)) {
        // The size test comes first, so an empty flag array is never indexed.
        const bool flagged = c < numFlags && edgeUseFlags.getBit(c);
        if (any && flagged) {
            return true;
        }
        if (!any && !flagged) {
            return false;
        }
    }
    return !any;
}
