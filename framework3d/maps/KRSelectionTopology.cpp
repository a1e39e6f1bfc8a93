/*
 * Keeps a selection in step with a mesh whose topology has changed, either from an edit
 * description that carries the old arrays or from a shorter notice. Both entry points expect the
 * mesh in its state after the change and clear the selection when the shape is not a mesh. Slots
 * are then renumbered through remap tables or extended with interpolated items, and a slot whose
 * new numbering cannot be worked out is emptied rather than left pointing at other items. Edges
 * have one more way: with an edit description they can be found again through their end vertices.
 */
#include "framework3d/maps/KRSelection.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRToNewToOld.h"
#include "framework3d/mesh/KRTopoModif.h"

#include <algorithm>

namespace {

constexpr int kVertexSlot = 0;
constexpr int kEdgeSlot = 1;
constexpr int kFaceSlot = 2;
constexpr int kUVVertexSlot = 3;
constexpr int kUVEdgeSlot = 4;

// What an applied edit did to the faces of the mesh.
enum class KRFaceChange { kept, replaced, emptied };

// The edit replaces faces when it removes or adds some or gives new corners;
// new face starts alone leave them. An edit with no face data at all empties
// the faces of a mesh, which the mesh itself then shows.
KRFaceChange faceChangeOf(const KRMeshTopoModifData& edit, const KRMesh& mesh) {
    if (edit.isRemoveFacesOnlyCase() || edit.addFacesMesh != nullptr || edit.newCornerIndices != nullptr) {
        return KRFaceChange::replaced;
    }
    // Reached when the edit brings no new corners: a mesh that still has faces kept them, since it
    // is looked at after the edit.
    if (edit.newFaceStarts != nullptr || mesh.getNumFaces() > 0) {
        return KRFaceChange::kept;
    }
    return KRFaceChange::emptied;
}

// Old items keep their numbers: every item kept, or new ones appended.
bool keepsOldNumbers(const KRToNewToOld& remap) {
    return remap.getMode() == KRToNewToOld::kModeUnchanged || remap.getMode() == KRToNewToOld::kModeAppended;
}

// The UV slots reuse types 1 and 2 of the mesh vertices and edges, so a type names a slot only
// together with slotIsOnUVs. The last slot has type 0, for which itemCountOf knows no count.
int slotItemType(int slot) {
    static const int kTypes[KRSelection::kNumChannels] = {1, 2, 4, 1, 2, 0};
    return kTypes[slot];
}

bool slotIsOnUVs(int slot) { return slot == kUVVertexSlot || slot == kUVEdgeSlot; }

// Gives the count after the change, or -1 when there is no mesh, no current UV set or no countable
// type. pushInterpolatedValues relies on -1 to fall back on the size of the bit array.
int itemCountOf(int slot, const KR3DShape* shape) {
    const KRMesh* mesh = dynamic_cast<const KRMesh*>(shape);
    if (mesh == nullptr) {
        return -1;
    }
    const KRMeshTopology* topology = mesh;
    if (slotIsOnUVs(slot)) {
        topology = mesh->getCurrentUVs();
        if (topology == nullptr) {
            return -1;
        }
    }
    switch (slotItemType(slot)) {
        case 1:
            return topology->getNumVertices();
        case 2:
            return topology->getTopoCache(true)->numEdges;
        case 4:
            return topology->getNumFaces();
        default:
            return -1;
    }
}

// The faces of a mesh as they were before an edit, rebuilt from the arrays
// the edit handed back, so that the old edge numbering can be asked from a
// topology cache of its own.
class KROldFaces : public KRMeshTopology {
public:
    int getNumVertices() const override { return m_numVertices; }

    // False when the edit does not tell the old face layout for sure.
    bool setFrom(const KRMeshTopoModifData& edit, const KRMesh& mesh) {
        if (edit.oldCornerIndices == nullptr) {
            return false;
        }
        const KRArray<int>* starts = edit.oldFaceStarts;
        _KRMeshType type = kKRNGonMeshType;
        if (starts == nullptr) {
            // Without old starts the current mesh has to supply the layout, which holds only if
            // the edit did not change the mesh type.
            if (edit.newMeshType != kKRKeepMeshType) {
                return false;
            }
            type = mesh.getMeshType();
            starts = type == kKRNGonMeshType ? &mesh.getFaceStarts() : nullptr;
        }
        *getCornerIndicesForModif_internal() = *edit.oldCornerIndices;
        // Starts are null here only when the mesh is not an n-gon mesh.
        if (starts != nullptr) {
            *getFaceStartsForModif_internal() = *starts;
        }
        setMeshType_internal(type);
        const KRArray<int>& corners = *edit.oldCornerIndices;
        // Only vertices used by a corner matter for edges, so the highest one sets the count:
        // corners {0, 4, 2} give 5 vertices.
        m_numVertices = corners.empty() ? 0 : *std::max_element(corners.begin(), corners.end()) + 1;
        return checkTopoIntegrity(false, false, 0);
    }

private:
    int m_numVertices = 0;
};

// Each old vertex's new index (-1 when removed); empty for an unchanged
// numbering. False when the renumbering is not known.
bool oldToNewVertices(KRArray<int>& out, const KRMeshTopoModifData& edit) {
    out.clear();
    const KRToNewToOld& remap = edit.verticesRemap;
    if (edit.verticesToSwap == nullptr || keepsOldNumbers(remap)) {
        return true;
    }
    if (remap.toNew != nullptr) {
        out = *remap.toNew;
        return true;
    }
    if (remap.toOld == nullptr) {
        return false;
    }
    // The inverse table is built from toOld: {2, 0, -1} gives {1, -1, 0}, where old vertex 1 was
    // removed and the new vertex 2 has no origin. If several new vertices share one old vertex,
    // the last of them wins.
    const KRArray<int>& toOld = *remap.toOld;
    int oldCount = 0;
    for (int old : toOld) {
        oldCount = std::max(oldCount, old + 1);
    }
    out.resize(oldCount, -1);
    for (int i = 0; i < toOld.size(); ++i) {
        if (toOld[i] >= 0) {
            out[toOld[i]] = i;
        }
    }
    return true;
}

// An empty table means that numbers stay as they are; with a table, a vertex outside it counts as
// removed.
int mappedVertex(int v, const KRArray<int>& oldToNew) {
    if (oldToNew.empty()) {
        return v;
    }
    return v >= 0 && v < oldToNew.size() ? oldToNew[v] : -1;
}

}  // namespace

// ---- Edit descriptions ----

bool KRSelection::applyMeshTopoModif(KRMeshTopoModifData& edit, KR3DShape* shape) {
    const KRMesh* mesh = dynamic_cast<const KRMesh*>(shape);
    if (mesh == nullptr) {
        clear();
        return false;
    }
    followEditVertices(edit, *mesh);
    followEditFaces(edit, *mesh);
    return true;
}

// Tries the most precise information first: interpolation sources append vertices, a kept
// numbering needs no work, and a remap renumbers the slot. If the vertices were swapped with no
// known numbering, the UV vertices are dropped along with the mesh vertices.
void KRSelection::followEditVertices(KRMeshTopoModifData& edit, const KRMesh&) {
    if (edit.interpSources != nullptr) {
        const KRArrayByBlocs<int>& sources = *edit.interpSources;
        const KRArray<float>* weights = edit.interpWeights;
        // pushInterpolatedValues reads weights by source position, so an array of another length
        // is ignored and all sources count equally.
        const bool oneWeightPerSource = weights != nullptr && weights->size() == sources.getNumItems();
        pushInterpolatedValues(kVertexSlot, sources, oneWeightPerSource ? weights : nullptr);
        return;
    }
    if (edit.verticesToSwap == nullptr || keepsOldNumbers(edit.verticesRemap)) {
        return;
    }
    if (edit.verticesRemap.isPresent()) {
        applyToNewToOld(kVertexSlot, edit.verticesRemap);
        return;
    }
    emptySlot(kVertexSlot);
    emptySlot(kUVVertexSlot);
    _onModified();
}

// Edges, faces and UV items are each settled separately, because a face change can renumber one
// and leave another intact. A kept face layout returns before any slot is touched.
void KRSelection::followEditFaces(KRMeshTopoModifData& edit, const KRMesh& mesh) {
    const KRFaceChange change = faceChangeOf(edit, mesh);
    if (change == KRFaceChange::kept) {
        return;
    }
    followEditEdges(edit, mesh, change == KRFaceChange::emptied);
    if (change == KRFaceChange::emptied) {
        emptySlot(kFaceSlot);
    } else if (edit.facesRemap.isPresent()) {
        applyToNewToOld(kFaceSlot, edit.facesRemap);
    } else if (!keepsOldNumbers(edit.facesRemap)) {
        emptySlot(kFaceSlot);
    }
    emptySlot(kUVEdgeSlot);
    // The mesh clears its current UV set unless every face and corner stayed.
    const bool sameCorners = edit.oldCornerIndices != nullptr && edit.oldCornerIndices->size() == mesh.getNumCorners();
    // With unchanged faces, 12 corners before and after keep the selected UV vertices, while going
    // from 12 to 15 drops them. Absent old corners count as a difference.
    if (change == KRFaceChange::emptied || !(edit.facesRemap.isUnchanged() && sameCorners)) {
        emptySlot(kUVVertexSlot);
    }
    _onModified();
}

// An unchanged numbering or a supplied edge remap settles the matter. Otherwise the old topology
// is rebuilt to learn which two vertices each selected edge joined, and those pairs are looked up
// in the new mesh.
void KRSelection::followEditEdges(const KRMeshTopoModifData& edit, const KRMesh& mesh, bool facesEmptied) {
    if (!channelHoldsItems(kEdgeSlot) || facesEmptied) {
        emptySlot(kEdgeSlot);
        return;
    }
    if (edit.edgesRemap.isUnchanged()) {
        return;
    }
    if (edit.edgesRemap.isPresent()) {
        applyToNewToOld(kEdgeSlot, edit.edgesRemap);
        return;
    }
    // Selected edge numbers refer to the old edge list, which the mesh can no longer give, hence
    // the temporary topology. If the old faces or the vertex renumbering are unknown, no edge can
    // be followed.
    KROldFaces oldFaces;
    KRArray<int> oldToNew;
    if (!oldFaces.setFrom(edit, mesh) || !oldToNewVertices(oldToNew, edit)) {
        emptySlot(kEdgeSlot);
        return;
    }
    const KRMeshTopoCache& oldTopo = *oldFaces.getTopoCache(true);
    KRArray<int> oldPairs;
    for (int e : getSelectedItemsIndices(2, false)) {
        if (e >= 0 && e < oldTopo.numEdges) {
            // The edge list holds two vertices per edge, so edge 3 is read from entries 6 and 7.
            oldPairs.push_back(oldTopo.edges[2 * e]);
            oldPairs.push_back(oldTopo.edges[2 * e + 1]);
        }
    }
    relocateEdges(oldPairs, oldToNew, mesh);
}

// Each old edge, given as its two old vertices, becomes the edge that now
// joins their new vertices; edges whose ends were removed or are no longer
// joined leave the selection.
void KRSelection::relocateEdges(const KRArray<int>& oldPairs, const KRArray<int>& oldToNew, const KRMesh& mesh) {
    // If old vertices 4 and 7 are now 3 and 5, the edge is looked up between 3 and 5 in the new
    // edge list. Its number may differ even when its ends did not move.
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const int numVertices = mesh.getNumVertices();
    KRFlaggedIndexArray<int> followed;
    for (long long k = 0; k + 1 < oldPairs.size(); k += 2) {
        const int a = mappedVertex(oldPairs[k], oldToNew);
        const int b = mappedVertex(oldPairs[k + 1], oldToNew);
        // The upper bound matters as well as -1, because an unchanged numbering passes old
        // vertices through without checking that the new mesh still has them.
        if (a < 0 || b < 0 || a >= numVertices || b >= numVertices) {
            continue;
        }
        followed.addIndex(KRMeshTopoCache::findEdgeFrom2Vertices(a, b, topo.edges, topo.v2e));
    }
    // The slot is replaced as a whole, so no old edge number survives; followEditFaces calls
    // _onModified at its end.
    m_channels[kEdgeSlot] = std::move(followed);
}

// ---- Topology notices ----

bool KRSelection::applyMeshTopoModif(KRTopoModif& notice, KR3DShape* shape) {
    // A notice is followed according to its kind. New UV faces affect only the two UV slots, and
    // an unknown kind clears the whole selection because nothing tells which slots are still
    // valid.
    const KRMesh* mesh = dynamic_cast<const KRMesh*>(shape);
    if (mesh == nullptr) {
        clear();
        return false;
    }
    switch (notice.kind) {
        case KRTopoModif::kVerticesKind:
            return followVertexNotice(notice);
        case KRTopoModif::kCornerIndicesKind:
        case KRTopoModif::kMeshFacesKind:
            return followFaceNotice(notice, *mesh);
        case KRTopoModif::kUVFacesKind:
            emptySlot(kUVVertexSlot);
            emptySlot(kUVEdgeSlot);
            _onModified();
            return true;
        default:
            clear();
            return false;
    }
}

// Appended vertices with sources take their state from those sources; a remap renumbers the slot.
// Vertices appended without sources or a remap leave it alone, so the new ones start unselected.
bool KRSelection::followVertexNotice(KRTopoModif& notice) {
    if (notice.verticesAppended == 1 && notice.sources != nullptr) {
        const KRArray<float>* weights = notice.weights;
        const bool oneWeightPerSource = weights != nullptr && weights->size() == notice.sources->getNumItems();
        pushInterpolatedValues(kVertexSlot, *notice.sources, oneWeightPerSource ? weights : nullptr);
        return true;
    }
    if (notice.verticesRemap.isPresent()) {
        applyToNewToOld(kVertexSlot, notice.verticesRemap);
        return true;
    }
    if (notice.verticesAppended != 1 && !keepsOldNumbers(notice.verticesRemap)) {
        emptySlot(kVertexSlot);
        _onModified();
    }
    return true;
}

// A face replacement leaves the vertices. It does not tell how the edges are
// renumbered and the old faces are gone once it arrives, so the edge
// channels are emptied.
bool KRSelection::followFaceNotice(KRTopoModif& notice, const KRMesh&) {
    emptySlot(kEdgeSlot);
    emptySlot(kUVEdgeSlot);
    // New corner indices alone leave the UV vertex slot as it is.
    if (notice.kind == KRTopoModif::kMeshFacesKind) {
        emptySlot(kUVVertexSlot);
    }
    if (notice.facesRemap.isPresent()) {
        applyToNewToOld(kFaceSlot, notice.facesRemap);
        return true;
    }
    // Without tables, only an unchanged numbering lets the selected faces stay.
    if (!notice.facesRemap.isUnchanged()) {
        emptySlot(kFaceSlot);
    }
    _onModified();
    return true;
}

// ---- Renumbering one slot ----

void KRSelection::applyToNewToOld(int slot, const KRToNewToOld& remap) {
    KRFlaggedIndexArray<int>& ch = channel(slot);
    KRArray<int> followed;
    // toOld is preferred when both tables exist. It is walked in new order, so copies of an item
    // are all selected: toOld {2, 0, 2} with old item 2 selected gives {0, 2}.
    if (remap.toOld != nullptr) {
        const KRBoolArray& bits = ch.getBoolArray();
        const KRArray<int>& toOld = *remap.toOld;
        for (int i = 0; i < toOld.size(); ++i) {
            const int old = toOld[i];
            if (old >= 0 && old < bits.size() && bits.getBit(old)) {
                followed.push_back(i);
            }
        }
    } else if (remap.toNew != nullptr) {
        const KRArray<int>& toNew = *remap.toNew;
        // Two old items merged into one new item are listed once.
        KRBoolArray listed;
        // With toNew {0, 0, -1} and items 0, 1 and 2 selected, the result is {0}: the first two
        // merge and the third is removed.
        for (int old : ch.getIndexArray()) {
            const int now = old >= 0 && old < toNew.size() ? toNew[old] : -1;
            if (now < 0) {
                continue;
            }
            // toNew does not state the new item count, so the bits grow as higher numbers turn up.
            if (now >= listed.size()) {
                listed.resize(static_cast<long long>(now) + 1, false);
            }
            if (!listed.getBit(now)) {
                listed.setBit(now);
                followed.push_back(now);
            }
        }
    }
    if (remap.isPresent()) {
        if (ch.m_list == nullptr) {
            ch.m_list = new KRArray<int>();
            ch.m_ownsList = true;
        }
        // The new numbers are only in the list, so the bits are marked stale and get rebuilt from
        // it.
        ch.m_list->swap(followed);
        ch.m_listCurrent = true;
        ch.m_bitsCurrent = false;
    }
    _onModified();
}

// Appends one item per bloc of sources and selects it when at least half of its sources, by weight
// or by number, are selected. The numbers of existing items do not change.
void KRSelection::pushInterpolatedValues(int slot, const KRArrayByBlocs<int>& sources, const KRArray<float>* weights) {
    KRFlaggedIndexArray<int>& ch = channel(slot);
    const KRBoolArray& before = ch.getBoolArray();
    ch.getIndexArray();
    const int added = static_cast<int>(sources.getNumBlocs());
    const int countAfter = itemCountOf(slot, m_target);
    // The mesh already contains the new items: a count of 10 with 3 added means 7 old ones, and
    // the new bits are 7 to 9. When no count is known, the new items follow directly after the
    // existing bits.
    const int oldCount = countAfter >= 0 ? countAfter - added : static_cast<int>(before.size());
    if (oldCount < 0) {
        // The edit and the mesh disagree on the number of items: nothing
        // selected can be trusted.
        emptySlot(slot);
        _onModified();
        return;
    }
    // Choices are gathered apart from the channel, so each bloc is judged against the selection as
    // it was before the append.
    KRBoolArray selected(added, false);
    for (int b = 0; b < added; ++b) {
        float selectedWeight = 0.0f;
        float totalWeight = 0.0f;
        int selectedCount = 0;
        const int first = sources.offsets[b];
        const int last = sources.offsets[b + 1];
        for (int k = first; k < last; ++k) {
            const int source = sources.items[k];
            const bool on = source >= 0 && source < before.size() && before.getBit(source);
            const float w = weights != nullptr ? (*weights)[k] : 1.0f;
            totalWeight += w;
            if (on) {
                selectedWeight += w;
                ++selectedCount;
            }
        }
        // A tie selects: one selected source of two passes (2 >= 2), one of four does not (2 < 4).
        // With weights, the selected share must reach half of the bloc's total.
        const bool take = weights != nullptr ? selectedWeight >= 0.5f * totalWeight : 2 * selectedCount >= last - first;
        if (take) {
            selected.setBit(b);
        }
    }
    KRBoolArray& bits = *ch.m_bits;
    // The bits may be shorter than the old item count; the resize fills that gap with unselected
    // items before the new ones.
    bits.resize(static_cast<long long>(oldCount) + added, false);
    for (int b = 0; b < added; ++b) {
        if (selected.getBit(b)) {
            bits.setBit(static_cast<long long>(oldCount) + b);
        }
    }
    // From here the bits are the valid form and the list has to be rebuilt.
    ch.m_bitsCurrent = true;
    ch.m_listCurrent = false;
    _onModified();
}
