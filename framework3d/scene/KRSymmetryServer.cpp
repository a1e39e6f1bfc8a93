/*
 * Carries edits made on one side of a symmetric mesh over to the other, using the mirror tables of
 * the mesh's symmetry cache, where each edge or face index leads to its mirror index. One
 * operation adds mirror images to a selection, one picks the region where most selected edges lie,
 * and one copies polygon-group changes across the plane. They work on indices alone and leave the
 * mesh itself unmodified.
 */
#include "framework3d/scene/KRSymmetryServer.h"

#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

namespace {

// The cache when symmetry is on and was found; null otherwise.
const KRMeshSymmetryCache* activeSymmetry(const KRMesh& mesh) {
    // The enabled flag is checked first, so the cache is requested with true only when symmetry is
    // on.
    if (!mesh.getSymmetryCache(false)->isSymmetryEnabled()) {
        return nullptr;
    }
    const KRMeshSymmetryCache* cache = mesh.getSymmetryCache(true);
    return cache->hasSymmetry() ? cache : nullptr;
}

int numFacesOfLayout(const KRMesh& mesh) {
    switch (mesh.getMeshType()) {
        case kKRQuadMeshType:
            return static_cast<int>(mesh.getCornerIndices().size() / 4);
        case kKRTriMeshType:
            return static_cast<int>(mesh.getCornerIndices().size() / 3);
        default:
            // The starts hold one entry more than there are faces: 5 starts mean 4 faces. An empty
            // array gives -1, and the loops over faces then do not run.
            return static_cast<int>(mesh.getFaceStarts().size()) - 1;
    }
}

// A face beyond the end of the bits counts as not up.
bool isUp(const KRBoolArray& up, int face) { return face < up.size() && up.getBit(face); }

}  // namespace

bool KRSymmetryServer::computeSymUnionSelection(KRFlaggedIndexArray<int>& out, const KRFlaggedIndexArray<int>& in,
                                                KRTopoItemType type, bool uvChannel, const KRMesh& mesh,
                                                SymUnionOptions& options) {
    // With the option off, the mirror table is used even if symmetry is disabled on the mesh.
    if (options.onlyWhenSymmetryEnabled && !mesh.getSymmetryCache(false)->isSymmetryEnabled()) {
        return false;
    }
    const KRMeshSymmetryCache& symmetry = *mesh.getSymmetryCache(true);
    if ((type != kKRTopoItemEdge && type != kKRTopoItemFace) || (type == kKRTopoItemEdge && uvChannel)) {
        return false;
    }
    const KRArray<int>& mirrors = type == kKRTopoItemEdge ? symmetry.getSymEdgesInd() : symmetry.getSymFacesInd();
    if (mirrors.empty()) {
        return false;
    }
    // A copy: out may be in, and its list goes stale below.
    const KRArray<int> listed = in.getIndexArray();
    if (&out != &in) {
        out.getBoolArray() = in.getBoolArray();
    }
    KRBoolArray& bits = out.getBoolArray();
    const KRMeshTopoCache& topology = *mesh.getTopoCache(true);
    // The edge array holds two entries per edge, hence the halving.
    const long long count =
        type == kKRTopoItemEdge ? static_cast<long long>(topology.edges.size() / 2) : mesh.getNumFaces();
    // The bits must cover every element, or a mirror index past the old end would be skipped by
    // the range test below.
    bits.resize(count, false);
    bool added = false;
    // Only the original items are walked, so added mirrors are not mirrored again. With item 3
    // listed and mirrors[3] = 7, bit 7 is set and the answer is true; with 3 and 7 both listed
    // nothing is added and it is false.
    for (int index : listed) {
        const int mirror = index >= 0 && index < mirrors.size() ? mirrors[index] : -1;
        if (mirror >= 0 && mirror < bits.size() && !bits.getBit(mirror)) {
            bits.setBit(mirror);
            added = true;
        }
    }
    // The list still lacks the added mirrors, so the bits are declared the valid form and the list
    // stale.
    out.m_bitsCurrent = true;
    out.m_listCurrent = false;
    return added;
}

bool KRSymmetryServer::computeSymUnionSelection(KRSelection& out, const KRSelection& in, SymUnionOptions& options) {
    const auto* mesh = dynamic_cast<const KRMesh*>(in.getTarget());
    if (mesh == nullptr) {
        return false;
    }
    // The input's main channel decides the type and channel for both selections, whatever the
    // output's own main channel is.
    const KRTopoItemType type = in.getMainChannelItemType();
    const bool uv = in.isMainChannelOnUVs();
    return computeSymUnionSelection(out.getSelectedItems_(type, uv), in.getSelectedItems(type, uv), type, uv, *mesh,
                                    options);
}

int KRSymmetryServer::chooseRegionFromEdgeSelection(const KRBoolArray& edges, const KRMesh& mesh) {
    const KRMeshSymmetryCache* symmetry = activeSymmetry(mesh);
    if (symmetry == nullptr) {
        return 0;
    }
    // crossing, region 0, region 1, plane
    int counts[4] = {0, 0, 0, 0};
    for (long long e = 0; e < edges.size(); ++e) {
        if (!edges.getBit(e)) {
            continue;
        }
        const int region = symmetry->getEdgeRegion(static_cast<int>(e));
        // Regions -1 to 2 map to slots 0 to 3, the order getBestRegion expects; other values are
        // not counted.
        if (region >= -1 && region <= 2) {
            ++counts[region + 1];
        }
    }
    return getBestRegion(counts);
}

int KRSymmetryServer::getBestRegion(const int* counts) {
    const int side0 = counts[1];
    const int side1 = counts[2];
    const int plane = counts[3];
    // A side needs a strict lead. Sides of 4 and 4 tie, so a plane count of 8 gives 2 and one of 7
    // gives -1. The crossing count in slot 0 has no influence.
    if (side0 > 0 && side0 > side1) {
        return 0;
    }
    if (side1 > 0 && side1 > side0) {
        return 1;
    }
    if (plane > 0 && plane >= side0 + side1) {
        return 2;
    }
    return -1;
}

bool KRSymmetryServer::symmetryzePolygroupModif(KRArray<int>& groups, const KRMesh& mesh, int side) {
    const KRMeshSymmetryCache* symmetry = activeSymmetry(mesh);
    if (symmetry == nullptr || symmetry->getSymFacesInd().empty()) {
        return false;
    }
    const KRArray<int>& mirrors = symmetry->getSymFacesInd();
    const KRBoolArray& up = symmetry->getFaceInUpRegion();
    // The smallest of the three sizes bounds the loops, so f is a valid index into both groups and
    // mirrors.
    const int numFaces = std::min<long long>(numFacesOfLayout(mesh), std::min(groups.size(), mirrors.size()));
    const KRArray<int>* old = mesh.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    auto inRange = [&groups](int face) { return face >= 0 && face < groups.size(); };
    if (old == nullptr) {
        // Without old groups the changed faces cannot be told apart, so the whole source side is
        // copied; side -1 then means the up side.
        const bool sourceUp = side == -1 || side == 1;
        for (int f = 0; f < numFaces; ++f) {
            if (isUp(up, f) == sourceUp && inRange(mirrors[f])) {
                groups[mirrors[f]] = groups[f];
            }
        }
        return true;
    }
    // A face beyond the end of the old map counts as unchanged.
    auto modified = [&](int f) { return f < old->size() && (*old)[f] != groups[f]; };
    bool sourceUp = side == 1;
    if (side == -1) {
        int changedUp = 0;
        int changedOther = 0;
        for (int f = 0; f < numFaces; ++f) {
            // Faces without a mirror, or that are their own mirror, have nothing to copy and get
            // no vote on the source side.
            if (mirrors[f] >= 0 && mirrors[f] != f && modified(f)) {
                ++(isUp(up, f) ? changedUp : changedOther);
            }
        }
        sourceUp = changedUp >= changedOther;
    }
    for (int f = 0; f < numFaces; ++f) {
        const int mirror = mirrors[f];
        // Only changed faces are copied, so groups that already differed between the sides survive
        // where the edit did not touch the source.
        if (isUp(up, f) == sourceUp && mirror != f && inRange(mirror) && modified(f)) {
            groups[mirror] = groups[f];
        }
    }
    return true;
}
