// Per-face tags read as groups: the groups in use or touched by the
// selection, the faces of chosen groups, faces grouped by tag, and border
// tests of single vertices and edges.

#include "algo/topology/KRSubSelAlgo.h"

#include "algo/topology/KRDenseTagIds.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>
#include <climits>

namespace {

// Ordinary polygroup ids stay below this, so the used-group flags start with
// this many bits and are resized only for larger ids.
constexpr int kDefaultGroupCount = 65536;

const KRArray<int>* polygroupTags(const KRMesh& mesh) {
    return mesh.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
}

// The polygroup map when it holds one tag per face.
const KRArray<int>* polygroupTagsPerFace(const KRMesh& mesh) {
    const KRArray<int>* tags = polygroupTags(mesh);
    return tags != nullptr && tags->size() == mesh.getNumFaces() ? tags : nullptr;
}

// The faces a selection's main channel touches, read on the working topology.
void selectedFacesOf(KRArray<int>& faces, const KRSelection& selection, const KRMesh& mesh) {
    KRTopoItemType type = kKRTopoItemUndefined;
    bool uv = false;
    selection.getMainChannel(type, uv);
    // The uv flag picks the topology the selection was made on, so that edge and vertex indices
    // match its numbering.
    const KRMeshTopology& topology = _getWorkingTopology(mesh, uv);
    KRBoolArray flags;
    if (type == kKRTopoItemEdge) {
        // The result needs no check: flags starts empty, so a failed conversion yields no faces.
        KRSubSelAlgo::convertEdgeSelToFaceSel(flags, selection.getSelectedItems(type, uv), topology);
        flags.getIndicesSet(faces);
    } else if (type == kKRTopoItemVertex) {
        KRSubSelAlgo::convertVertexSelToFaceSel(flags, selection.getSelectedItems(type, uv), topology);
        flags.getIndicesSet(faces);
    } else if (type == kKRTopoItemFace) {
        faces = selection.getSelectedItemsIndices(kKRTopoItemFace);
    }
}

// Compares each face with the first one only, which is enough to find a change. Tags are read
// unchecked, so there must be one for each face reached; an empty corner list gives false.
template <typename FaceOf>
bool cornersLeaveFirstTag(KRStaticArray<const int> corners, const KRArray<int>& tags, FaceOf faceOf) {
    if (corners.empty()) {
        return false;
    }
    const int first = tags[faceOf(corners[0])];
    for (long long k = 1; k < corners.size(); ++k) {
        if (tags[faceOf(corners[k])] != first) {
            return true;
        }
    }
    return false;
}

// Triangle and quad corners are stored in fixed runs, so corner 7 belongs to face 2 of a triangle
// mesh and to face 1 of a quad mesh. Only other mesh types read the c2f table.
int faceOfCornerByType(const KRMeshTopoCache& cache, int c) {
    switch (cache.topology->getMeshType()) {
        case kKRTriMeshType:
            return c / 3;
        case kKRQuadMeshType:
            return c / 4;
        default:
            return cache.c2f[c];
    }
}

}  // namespace

// The start value is a lower limit and is also the result for an empty range.
int __getMaxValue(const KRArray<int>& values, int from, int to, int start) {
    int largest = start;
    for (int i = from; i < to; ++i) {
        largest = std::max(largest, values[i]);
    }
    return largest;
}

void KRSubSelAlgo::buildPGisUsedBoolArray(KRBoolArray& used, const KRArray<int>& faceTags, const int* groupCount) {
    // A given count is only the starting size: a negative one becomes 0, and larger tags still
    // grow the flags below.
    used.assign(groupCount != nullptr ? std::max(0, *groupCount) : kDefaultGroupCount, false);
    const int faceCount = static_cast<int>(faceTags.size());
    for (int f = 0; f < faceCount; ++f) {
        const int tag = faceTags[f];
        if (tag < 0) {
            continue;
        }
        if (tag >= used.size()) {
            // Growing to the largest tag still ahead means this happens at most once. With 4 flags
            // and tags 1, 9, 12, face 1 grows them to 13 and the 12 then fits. Bits set so far
            // must survive the resize, and the cast keeps the + 1 from overflowing.
            used.resize(static_cast<long long>(__getMaxValue(faceTags, f, faceCount, tag)) + 1, false);
        }
        used.setBit(tag);
    }
}

void KRSubSelAlgo::buildPGisUsedBoolArray(KRBoolArray& used, const KRMesh& mesh) {
    if (const KRArray<int>* tags = polygroupTags(mesh)) {
        buildPGisUsedBoolArray(used, *tags, nullptr);
    }
}

bool KRSubSelAlgo::getPolygroupSel(KRBoolArray& faces, int face, const KRMesh& mesh) {
    const KRArray<int>* tags = polygroupTagsPerFace(mesh);
    if (tags == nullptr) {
        return false;
    }
    faces.resize(tags->size(), false);
    // The face must be a valid index. Its tag is compared as is, so a negative tag selects the
    // faces with the same negative value.
    const int tag = (*tags)[face];
    for (long long f = 0; f < tags->size(); ++f) {
        if ((*tags)[f] == tag) {
            faces.setBit(f);
        }
    }
    return true;
}

bool KRSubSelAlgo::getPolygroupSel(KRArray<int>& faces, int face, const KRMesh& mesh) {
    const KRArray<int>* tags = polygroupTagsPerFace(mesh);
    if (tags == nullptr) {
        return false;
    }
    faces.reserve(std::max(100LL, faces.size()));
    const int tag = (*tags)[face];
    for (long long f = 0; f < tags->size(); ++f) {
        if ((*tags)[f] == tag) {
            // Matching faces are appended in ascending order, the given face among them.
            faces.push_back(static_cast<int>(f));
        }
    }
    return true;
}

void KRSubSelAlgo::buildFaceSelFromPGSelected(KRBoolArray& faces, const KRBoolArray& groups, const KRMesh& mesh) {
    const int faceCount = mesh.getNumFaces();
    faces.resize(faceCount, false);
    const KRArray<int>* tags = polygroupTags(mesh);
    if (tags == nullptr) {
        return;
    }
    // The map may be shorter or longer than the face list, and only the common part is read. With
    // 10 faces and 8 tags, faces 8 and 9 stay unset.
    const long long covered = std::min<long long>(faceCount, tags->size());
    for (long long f = 0; f < covered; ++f) {
        if (krBitOrFalse(groups, (*tags)[f])) {
            faces.setBit(f);
        }
    }
}

void KRSubSelAlgo::buildPGSelectedBoolArray(KRBoolArray& groups, const KRMesh& mesh) {
    int minGroup = INT_MAX;
    int maxGroup = 0;
    buildPGSelectedBoolArray(groups, minGroup, maxGroup, mesh);
}

void KRSubSelAlgo::buildPGSelectedBoolArray(KRBoolArray& groups, int& minGroup, int& maxGroup, const KRMesh& mesh) {
    groups.clearArray();
    // These values remain when nothing tagged is selected, so minGroup > maxGroup tells the caller
    // there is no group. A maxGroup of 0 alone can't, as it may also be group 0.
    minGroup = INT_MAX;
    maxGroup = 0;
    const KRSelection* selection = mesh.getMeshSelections().getCurrentSelection();
    const KRArray<int>* tags = polygroupTags(mesh);
    if (selection == nullptr || tags == nullptr) {
        return;
    }
    KRArray<int> faces;
    selectedFacesOf(faces, *selection, mesh);
    // A separate flag is needed because maxGroup is 0 both for no tag and for group 0.
    bool anyTag = false;
    for (const int f : faces) {
        if (f < tags->size() && (*tags)[f] >= 0) {
            minGroup = std::min(minGroup, (*tags)[f]);
            maxGroup = std::max(maxGroup, (*tags)[f]);
            anyTag = true;
        }
    }
    if (!anyTag) {
        return;
    }
    // The range is found first so that the flags are sized once. Selected tags 3, 7 and -1 give a
    // minimum of 3, a maximum of 7 and 8 flags.
    groups.assign(static_cast<long long>(maxGroup) + 1, false);
    for (const int f : faces) {
        if (f < tags->size() && (*tags)[f] >= 0) {
            groups.setBit((*tags)[f]);
        }
    }
}

bool KRSubSelAlgo::getFaceGroupsByTagsAsFaceBlocs(KRArrayByBlocs<int>& blocks, const KRArray<int>& faceTags) {
    const KRDenseTagIds ids(faceTags);
    // Dense id -> block number, in the order the tags first occur (0: none
    // yet, else block + 1).
    KRArray<int> blockOfId(ids.count(), 0);
    KRArray<int> counts;
    counts.reserve(std::min(500, ids.count()));
    for (const int id : ids.idOfFace()) {
        if (blockOfId[id] == 0) {
            counts.push_back(0);
            blockOfId[id] = static_cast<int>(counts.size());
        }
        ++counts[blockOfId[id] - 1];
    }
    const long long blockCount = counts.size();
    // Clearing first makes all offsets start at 0. Empty tags leave the single offset 0 and no
    // blocks.
    blocks.offsets.clear();
    blocks.offsets.resize(blockCount + 1, 0);
    blocks.items.resize(faceTags.size());
    // Starts are stored one place late: offsets[b + 1] holds the start of block b and serves as
    // its write position below. Tags 5, 9, 5 give counts 2, 1 and offsets 0, 0, 2.
    for (long long b = 0; b + 1 < blockCount; ++b) {
        blocks.offsets[b + 2] = blocks.offsets[b + 1] + counts[b];
    }
    for (long long f = 0; f < faceTags.size(); ++f) {
        const int b = blockOfId[ids.idOfFace(f)] - 1;
        // Each write moves its block's position on, so after the loop offsets[b + 1] is the end of
        // block b and the start of the next. In the example the offsets become 0, 2, 3 and the
        // items 0, 2, 1, with faces ascending inside each block.
        blocks.items[blocks.offsets[b + 1]++] = static_cast<int>(f);
    }
    return true;
}

bool KRSubSelAlgo::vertexIsOnPolygroupBorder(int vertex, const KRArray<int>& faceTags,
                                             const KRArrayByBlocs<int>& vertexToCorners, const KRMeshTopoCache& cache) {
    // A vertex without corners is not on a border.
    return cornersLeaveFirstTag(vertexToCorners.getBloc(vertex), faceTags,
                                [&cache](int c) { return faceOfCornerByType(cache, c); });
}

bool KRSubSelAlgo::vertexIsOnPolygroupBorder_TriMesh(int vertex, const KRArray<int>& faceTags,
                                                     const KRArrayByBlocs<int>& vertexToCorners) {
    // Needs no cache, but c / 3 holds only for triangle meshes.
    return cornersLeaveFirstTag(vertexToCorners.getBloc(vertex), faceTags, [](int c) { return c / 3; });
}

bool KRSubSelAlgo::edgeIsOnPolygroupBorder(int edge, const KRArray<int>& faceTags,
                                           const KRArrayByBlocs<int>& edgeToCorners, const KRMeshTopoCache& cache,
                                           bool borderCounts) {
    const KRStaticArray<const int> uses = edgeToCorners.getBloc(edge);
    // With a single face there is no second tag to compare, so the caller decides. An edge without
    // uses gives false, whatever borderCounts says.
    if (uses.size() == 1) {
        return borderCounts;
    }
    return cornersLeaveFirstTag(uses, faceTags, [&cache](int c) { return faceOfCornerByType(cache, c); });
}

bool KRSubSelAlgo::edgeIsOnPolygroupBorder_TriMesh(int edge, const KRArray<int>& faceTags,
                                                   const KRArrayByBlocs<int>& edgeToCorners, bool borderCounts) {
    const KRStaticArray<const int> uses = edgeToCorners.getBloc(edge);
    if (uses.size() == 1) {
        return borderCounts;
    }
    // For triangle meshes only, as in vertexIsOnPolygroupBorder_TriMesh.
    return cornersLeaveFirstTag(uses, faceTags, [](int c) { return c / 3; });
}

bool KRSubSelAlgo::vertexIsOnCreasedEdges(int, const KRBoolArray&, const KRArrayByBlocs<int>&) { return false; }
