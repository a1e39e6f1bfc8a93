// Copies of chosen faces of a mesh into new meshes of the same mesh type,
// with their vertices (shared or compacted), UVs and maps.

#include "algo/topology/KRMeshTopoAlgo.h"

#include "framework/core/KRRetCode.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshUVs.h"

namespace {

// Map targets the extraction carries.
constexpr int kFaceMaps = 1;
constexpr int kVertexMaps = 2;
constexpr int kCornerMaps = 3;
constexpr int kEdgeUseMaps = 7;

// The flags win when both forms are given. Flagged indices at or beyond the face count are cut
// off: with 5 faces, flags 1, 3 and 7 give faces 1 and 3. A list is taken as it stands, so its
// order and repeated faces carry over into the new mesh, and its indices must already be valid.
KRArray<int> chosenFaces(const KRMesh& mesh, const KRBoolArray* faceFlags, const KRStaticArray<int>* faceList) {
    KRArray<int> faces;
    if (faceFlags != nullptr) {
        faceFlags->getIndicesSet(faces);
        long long kept = 0;
        // Stopping at the first index out of range is enough only because the set bits come in
        // ascending order.
        while (kept < faces.size() && faces[kept] < mesh.getNumFaces()) {
            ++kept;
        }
        faces.resize(kept);
        return faces;
    }
    return KRArray<int>(faceList->begin(), faceList->end());
}

// Renumbers the indices met in corner order from 0 (negative ones stay -1);
// oldToNew covers the old range.
int numberInOrderMet(KRArray<int>& renumbered, KRArray<int>& oldToNew, const KRArray<int>& indices, int range) {
    // Emptied first so that no entry of an earlier call stays where -1 is expected.
    oldToNew.clear();
    oldToNew.resize(range, -1);
    renumbered.resize(indices.size());
    int count = 0;
    for (long long k = 0; k < indices.size(); ++k) {
        const int old = indices[k];
        // An index outside the range gets no number and must not be used to read oldToNew.
        if (old < 0 || old >= range) {
            renumbered[k] = -1;
            continue;
        }
        // The first meeting hands out the next number and later ones reuse it: indices 7, 4, 7, 9
        // become 0, 1, 0, 2 and the count is 3.
        if (oldToNew[old] < 0) {
            oldToNew[old] = count++;
        }
        renumbered[k] = oldToNew[old];
    }
    return count;
}

// Moves each kept value to its new place. The table must come from numberInOrderMet with the same
// count, which gives every new index exactly one old one, so no slot is left unfilled or written
// twice. values needs an entry for each kept old index.
template <typename T>
KRArray<T> gatherByOldToNew(const KRArray<int>& oldToNew, int count, const T* values) {
    KRArray<T> gathered(count);
    for (long long old = 0; old < oldToNew.size(); ++old) {
        if (oldToNew[old] >= 0) {
            gathered[oldToNew[old]] = values[old];
        }
    }
    return gathered;
}

// Triangle and quad meshes take no starts, since their fixed corner count already gives the face
// limits. The arrays are swapped in, so the caller must not rely on their content afterwards.
void swapFacesByType(KRMesh& dst, _KRMeshType type, KRArray<int>& starts, KRArray<int>& corners) {
    if (type == kKRTriMeshType) {
        dst.swapTriangles(corners);
    } else if (type == kKRQuadMeshType) {
        dst.swapQuads(corners);
    } else {
        dst.swapFaces(starts, corners);
    }
}

KRStaticArray<const int> viewOf(const KRArray<int>& a) { return KRStaticArray<const int>(a.begin(), a.end()); }

}  // namespace

// Everything is driven by two tables: faces gives the source face of each new face, and
// sourceCorners the source corner of each new corner. Positions, UVs and maps are then fetched
// through them. Without flags or list, dst is left untouched.
int KRMeshTopoAlgo::extractSubMesh(KRMesh& dst, const KRMesh& mesh, const KRBoolArray* faceFlags,
                                   const KRStaticArray<int>* faceList, ExtractSubMeshOptions& options) {
    if (faceFlags == nullptr && faceList == nullptr) {
        return RC_BAD_INPUT;
    }
    // Maps follow the faces actually copied, also when a list is given
    // beside the flags that choose them.
    const KRArray<int> faces = chosenFaces(mesh, faceFlags, faceList);
    const KRMeshUVs* uvs = mesh.getCurrentUVs();
    // UV corners are read below with mesh corner indices, so the UV set must have exactly one
    // corner per mesh corner; otherwise the copy goes without UVs.
    const bool withUVs =
        options.withUVs && uvs != nullptr && uvs->getNumUVCoords() > 0 && uvs->getNumCorners() == mesh.getNumCorners();

    KRArray<int> sourceCorners;
    // One entry more than there are faces, beginning with 0: a triangle followed by a quad gives
    // 0, 3, 7.
    KRArray<int> starts = {0};
    for (const int f : faces) {
        for (int c = mesh.getFaceStart(f); c < mesh.getFaceEnd(f); ++c) {
            sourceCorners.push_back(c);
        }
        starts.push_back(static_cast<int>(sourceCorners.size()));
    }
    const KRArray<int>& meshCorners = mesh.getCornerIndices();
    KRArray<int> corners(sourceCorners.size());
    for (long long k = 0; k < corners.size(); ++k) {
        corners[k] = meshCorners[sourceCorners[k]];
    }

    KRArray<int> vertexOldToNew;
    // When sharing, dst gets the address of the source's own vertex array, so the corner indices
    // stay valid as they are, and the source must live as long as dst reads through that address.
    // vertexOldToNew then stays empty.
    if (options.shareSourceVertices) {
        dst.setExternalVerticesConstPtr(&mesh.getVerticesArray());
    } else {
        KRArray<int> renumbered;
        // Only vertices met in a chosen face get a number, so the others drop out of the new mesh.
        const int count = numberInOrderMet(renumbered, vertexOldToNew, corners, mesh.getNumVertices());
        corners.swap(renumbered);
        KRArray<KRVec3f> positions = gatherByOldToNew(vertexOldToNew, count, mesh.getVerticesArray().data());
        dst.swapVertices(positions);
    }
    swapFacesByType(dst, mesh.getMeshType(), starts, corners);

    if (withUVs) {
        const KRArray<int>& uvSourceCorners = uvs->getCornerIndices();
        KRArray<int> uvCorners(sourceCorners.size());
        for (long long k = 0; k < uvCorners.size(); ++k) {
            uvCorners[k] = uvSourceCorners[sourceCorners[k]];
        }
        KRArray<KRVec2f> coords;
        // The corners keep their source numbers in this mode, so all coordinates are taken over,
        // including those no chosen face uses.
        if (options.shareSourceVertices) {
            coords = uvs->getUVCoords();
        } else {
            // UVs need a numbering of their own, because a vertex on a seam has several UV
            // vertices.
            KRArray<int> uvOldToNew;
            KRArray<int> renumbered;
            const int count = numberInOrderMet(renumbered, uvOldToNew, uvCorners, uvs->getNumUVCoords());
            uvCorners.swap(renumbered);
            coords = gatherByOldToNew(uvOldToNew, count, uvs->getUVCoords().data());
        }
        KRMeshUVs* dstUVs = dst.getCurrentUVs();
        dstUVs->commitUVs_swap(uvCorners, coords);
        // Read from dst only now, after its faces are in place, so that both sides share one face
        // layout.
        dstUVs->setMeshType_internal(dst.getMeshType());
    }

    const KRMeshMaps& maps = mesh.getMeshMaps();
    KRMeshMaps& dstMaps = dst.getMeshMapsForModif();
    if (options.withVertexMaps) {
        // A shared vertex keeps its index, so new to old is the identity. The compacted case has
        // only the old to new table, where -1 marks a dropped vertex, hence the call in the other
        // direction with the new vertex count.
        if (options.shareSourceVertices) {
            KRArray<int> identity(mesh.getNumVertices());
            for (long long v = 0; v < identity.size(); ++v) {
                identity[v] = static_cast<int>(v);
            }
            dstMaps.addMapsFromOtherWithThisToOther(maps, kVertexMaps, viewOf(identity));
        } else {
            dstMaps.addMapsFromOtherWithOtherToThis(maps, kVertexMaps, viewOf(vertexOldToNew), dst.getNumVertices());
        }
    }
    if (options.withFaceMaps) {
        dstMaps.addMapsFromOtherWithThisToOther(maps, kFaceMaps, viewOf(faces));
    }
    if (options.withCornerMaps) {
        dstMaps.addMapsFromOtherWithThisToOther(maps, kCornerMaps, viewOf(sourceCorners));
    }
    // Edge uses are indexed by corner, so the corner table serves them too.
    if (options.withEdgeUseMaps) {
        dstMaps.addMapsFromOtherWithThisToOther(maps, kEdgeUseMaps, viewOf(sourceCorners));
    }
    // Must stay after the vertex maps, which still read the table that is swapped away here. The
    // caller receives an empty table when the vertices are shared.
    if (options.outVertexMap != nullptr) {
        options.outVertexMap->swap(vertexOldToNew);
    }
    return RC_OK;
}

// Uses whichever form is current, which also decides the face order: the bits give ascending
// faces, the list keeps its own order.
int KRMeshTopoAlgo::extractSubMesh(KRMesh& dst, const KRMesh& mesh, const KRFlaggedIndexArray<int>& faces,
                                   ExtractSubMeshOptions& options) {
    if (faces.m_bitsCurrent) {
        return extractSubMesh(dst, mesh, &faces.getBoolArray(), nullptr, options);
    }
    KRArray<int>& list = faces.getIndexArray();
    const KRStaticArray<int> view(list.begin(), list.end());
    return extractSubMesh(dst, mesh, nullptr, &view, options);
}

// Makes one mesh per block, an empty block included. The meshes are allocated here and belong to
// the caller, and pointers already in subMeshes are dropped without being deleted. All blocks
// share the same options, so outVertexMap, when set, ends up with the table of the last block.
int KRMeshTopoAlgo::extractSubMeshes(KRArray<KRMesh*>& subMeshes, const KRMesh& mesh,
                                     const KRArrayByBlocs<int>& faceBlocks, ExtractSubMeshOptions& options) {
    subMeshes.clear();
    subMeshes.resize(faceBlocks.getNumBlocs(), nullptr);
    for (long long b = 0; b < subMeshes.size(); ++b) {
        subMeshes[b] = new KRMesh();
        const KRStaticArray<const int> block = faceBlocks.getBloc(b);
        // Copied because the list parameter wants a view of non-const ints, while a block is
        // const.
        KRArray<int> faces(block.begin(), block.end());
        const KRStaticArray<int> list(faces.begin(), faces.end());
        extractSubMesh(*subMeshes[b], mesh, nullptr, &list, options);
    }
    return RC_OK;
}
