#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRFlaggedIndexArray.h"
#include "framework/core/KRIncrFlagArray.h"

class KRMesh;
class KRMeshMaps;
class KRToNewToOld;

// The helpers of the mesh's topological edits.

// Builds the face arrays of mesh after removing the flagged faces and
// appending the faces of addedFaces (whose vertex array must be mesh's own):
// new face starts (n-gons) and corners, one UV corner array per UV-set slot
// (empty where that set must be cleared), and the renumberings: toOldFaces
// (kept faces then addedToOld, or -1 per added face when faces were removed)
// and, with withEdgeUses, toOldEdgeUses (kept corners then -1 per added
// corner). All outputs start empty. False, nothing produced, when addedFaces
// uses another vertex array. removed may be given in any form; its missing
// forms are built (and owned by it).
bool __buildArraysForRmvAndAddNewFaces(KRArray<int>& newFaceStarts, KRArray<int>& newCorners,
                                       KRArray<KRArray<int>>& newUVCorners, const KRMesh& mesh,
                                       const KRMesh* addedFaces, const KRFlaggedIndexArray<int>& removed,
                                       const KRArray<int>* addedToOld, KRArray<int>& toOldFaces,
                                       KRArray<int>& toOldEdgeUses, bool withEdgeUses);

// Makes maps ready to receive otherMesh appended after their mesh: every map
// of other with the same target and id is appended; an unmatched map is grown
// by the count of its target in otherMesh when growUnmatched. Vertex, face,
// corner and edge maps are handled only when their flag is set.
void mergeMaps(KRMeshMaps& maps, const KRMeshMaps& other, const KRMesh& otherMesh, bool vertexMaps, bool faceMaps,
               bool cornerMaps, bool edgeMaps, bool growUnmatched);

// Re-finds hard-edge chains (paths of old vertex indices) on the edited mesh:
// edges is sized to the mesh's edge count and the edges joining consecutive
// surviving path vertices (directly, or through one common neighbour) are
// flagged. Nothing is done when the vertex renumbering is unknown.
void getNewEdgesFromOldEdgPath(KRBoolArray& edges, const KRArrayByBlocs<int>& paths, int oldVertexCount,
                               const KRToNewToOld& verticesRemap, const KRMesh& mesh);
void __tagNewEdges(KRBoolArray& edges, const KRMesh& mesh, KRIncrFlagArray<unsigned int>& marks, int from, int to);
