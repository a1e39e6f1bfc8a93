#include "remesher/meshing/KRMeshingIslands.h"

#include "framework/core/KRLogServer.h"
#include "framework3d/mesh/KRMesh.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/meshing/KRMeshingOrientation.h"

namespace {

// The piece of the part mesh under a result face (through the reference
// triangle of its first placed vertex), -1.
int surfacePieceOf(const ARA_SubMeshData& part, const KRArray<int>& partPieces, int f) {
    for (const int v : part.resultMesh.getFaceVertices(f)) {
        const int t = v < part.outVtxRefTriangle.size() ? part.outVtxRefTriangle[v] : -1;
        if (t >= 0 && t < partPieces.size()) {
            return partPieces[t];
        }
    }
    return -1;
}

}  // namespace

int KRMeshingIslands::markTinyIslands(ARA_SubMeshData& part) {
    KRMesh& result = part.resultMesh;
    int pieces = 0;
    const KRArray<int> piece = KRMeshingOrientation::pieceOfFaces(result, pieces);
    if (pieces < 2 || part.inputRefMesh == nullptr) {
        return 0;
    }
    KRArray<int> faceCounts(pieces, 0);
    for (const int p : piece) {
        ++faceCounts[p];
    }
    // A tiny piece alone on its piece of the surface is that piece's whole
    // result (a small bone, a bolt): only one beside a larger result piece
    // on the same surface piece is an island.
    int surfacePieces = 0;
    const KRArray<int> partPieces = KRMeshingOrientation::pieceOfFaces(*part.inputRefMesh, surfacePieces);
    KRBoolArray carriesLargePiece(surfacePieces, false);
    for (int f = 0; f < result.getNumFaces(); ++f) {
        const int s = surfacePieces == 1 ? 0 : surfacePieceOf(part, partPieces, f);
        if (s >= 0 && faceCounts[piece[f]] > kMaxIslandFaces) {
            carriesLargePiece.setBit(s);
        }
    }
    KRArray<int> corners(result.getCornerIndices());
    KRBoolArray dropped(pieces, false);
    for (int f = 0; f < result.getNumFaces(); ++f) {
        // Vertices placed on no part triangle tell nothing: on a part of one
        // surface piece the island lies beside the larger result anyway.
        const int s = surfacePieces == 1 ? 0 : surfacePieceOf(part, partPieces, f);
        if (faceCounts[piece[f]] > kMaxIslandFaces || s < 0 || !carriesLargePiece.getBit(s)) {
            continue;
        }
        for (int c = result.getFaceStart(f) + 1; c < result.getFaceEnd(f); ++c) {
            corners[c] = corners[result.getFaceStart(f)];
        }
        dropped.setBit(piece[f]);
    }
    int islands = 0;
    for (int p = 0; p < pieces; ++p) {
        islands += dropped.getBit(p) ? 1 : 0;
    }
    if (islands == 0) {
        return 0;
    }
    result.swapFaceIndices(corners);
    KRLogServer::userLog("Quad extraction, part %d: %d island(s) of at most %d faces beside the result dropped",
                         part.partIndex, islands, kMaxIslandFaces);
    return islands;
}
