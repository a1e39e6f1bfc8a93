#pragma once

#include "framework/app/KRSerializable.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRCounted.h"
#include "framework/core/KRFlaggedIndexArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/core/KRStringC.h"
#include "framework3d/mesh/KRTopoItem.h"

class KR3DShape;
class KRBinaryFile;
class KRMesh;
class KRMeshTopoModifData;
class KRToNewToOld;
class KRTopoModif;

// One named set of selected mesh items: vertices, edges and faces of the 3D
// topology, vertices and edges of the current UV set (a face is the same item
// in 3D and in UV). Each kind of item lives in its own channel, a
// KRFlaggedIndexArray that keeps the indices as a list and as bits and
// rebuilds whichever form is asked for from the other.
//
// Channel slots: 0 vertices, 1 edges, 2 faces (3D and UV), 3 UV vertices,
// 4 UV edges. Slot 5 belongs to no item type; it is kept like the others so
// that stored records keep their layout.
//
// The selection follows the topological edits of its mesh: vertices through
// the vertex renumbering or the interpolation sources of new vertices, faces
// through the face renumbering, edges through the edge renumbering or, when
// the edit gives none, through the vertex pairs of the old edges. What cannot
// be followed is emptied, never left stale.
//
// The symmetric cache holds the mirror images of the main channel's items,
// computed on demand from the mesh's symmetry cache and dropped on every
// change. Changes of the current selection of a mesh are signalled to the
// mesh's scene object ('CSel'); a mesh in no scene changes silently.
class KRSelection : public virtual KRTyped, public virtual KRCounted, public virtual KRSerializable {
    KR_TYPED_DECLARE();

public:
    static constexpr int kNumChannels = 6;
    static constexpr int kRecordVersion = 1;

    // Edit modes of selectItems.
    static constexpr int kReplace = 0;
    static constexpr int kAdd = 1;
    static constexpr int kRemove = 2;
    static constexpr int kToggle = 3;

    KRSelection();
    // The channels and the main-channel settings of other; no id, no target,
    // no symmetric cache.
    KRSelection(const KRSelection& other);
    KRSelection& operator=(const KRSelection&) = delete;
    ~KRSelection() override;

    // ---- Settings (no notification) ----
    void setTarget(const KR3DShape* shape) { m_target = shape; }
    const KR3DShape* getTarget() const { return m_target; }
    const KRStringC& getId() const { return m_id; }
    void setId(const KRStringC& id) { m_id = id; }
    void getMainChannel(KRTopoItemType& type, bool& uv) const;
    KRTopoItemType getMainChannelItemType() const { return m_mainChannelType; }
    bool isMainChannelOnUVs() const { return m_mainChannelOnUVs; }
    void setMainChannel(KRTopoItemType type, bool uv);
    bool getAutoSetMainChannel() const { return m_autoSetMainChannel; }
    void setAutoSetMainChannel(bool on) { m_autoSetMainChannel = on; }

    // ---- Channel access ----
    // The slot of an item type in 3D or UV, -1 for a type without one.
    static int getChannelIndex(int type, bool uv);
    // The accessors below require a type that has a slot.
    const KRFlaggedIndexArray<int>& getSelectedItems(KRTopoItemType type, bool uv) const;
    const KRFlaggedIndexArray<int>& getSelectedItems(KRTopoItemType type) const {
        return getSelectedItems(type, false);
    }
    const KRFlaggedIndexArray<int>& getSelectedItemsOnUVs(KRTopoItemType type) const {
        return getSelectedItems(type, true);
    }
    const KRFlaggedIndexArray<int>& getMainChannelSelectedItems() const;
    KRFlaggedIndexArray<int>& getSelectedItems_(KRTopoItemType type, bool uv);
    // The index list, created and brought up to date first.
    const KRArray<int>& getSelectedItemsIndices(KRTopoItemType type, bool uv) const;
    const KRArray<int>& getSelectedItemsIndices(KRTopoItemType type) const {
        return getSelectedItemsIndices(type, false);
    }
    const KRArray<int>& getSelectedItemsIndicesOnUVs(KRTopoItemType type) const {
        return getSelectedItemsIndices(type, true);
    }
    const KRArray<int>& getMainChannelSelectedItemsIndices() const;
    // The bit array, created and brought up to date first.
    const KRBoolArray& getSelectedItemsFlags(KRTopoItemType type, bool uv) const;
    const KRBoolArray& getSelectedItemsFlags(KRTopoItemType type) const { return getSelectedItemsFlags(type, false); }
    const KRBoolArray& getSelectedItemsFlagsOnUVs(KRTopoItemType type) const {
        return getSelectedItemsFlags(type, true);
    }
    const KRBoolArray& getMainChannelSelectedItemsFlags() const;
    // Type 0 stands for the main channel's type.
    int getNumSelectedItems(KRTopoItemType type, bool uv) const;
    bool itemIsSelected(const KRTopoItem& item, bool uv, bool unused) const;
    // With mainChannelOnly, whether the main channel is empty; otherwise
    // whether every slot is.
    bool isEmpty(bool mainChannelOnly) const;

    // ---- Edits (true when done; a change ends with _onModified) ----
    // Items are checked against the target's counts (the current UV set's for
    // UV items); a negative index is always refused.
    bool selectItem(const KRTopoItem& item, bool uv);
    bool setWithOneItem(const KRTopoItem& item, bool uv);
    bool deselectItem(const KRTopoItem& item, bool uv);
    bool toggleItem(const KRTopoItem& item, bool uv);
    void selectItems(KRTopoItemType type, const KRBoolArray& flags, int mode, bool uv);
    void selectItems(KRTopoItemType type, const KRStaticArray<const int>& indices, int mode, bool uv);
    bool clearChannel(KRTopoItemType type, bool uv);
    bool clearOtherChannels(KRTopoItemType type, bool uv);
    // Empties every slot and drops the symmetric cache, without notification.
    void clear();
    void clearSubSel() { clear(); }
    bool appendOtherSelection(int slot, const KRSelection& other);
    // Channels and main-channel settings; ids and targets stay. No
    // notification.
    void swap(KRSelection& other);
    // Channels (owned arrays copied, borrowed ones shared) and main-channel
    // settings; not the id nor the target. No notification.
    void copy(const KRSelection& other);
    void makeAllArrayMine();
    void compactify() { deleteSymSelCache(); }
    void deleteSymSelCache() const;
    void fitNewSize(int slot, int unused);
    // Sizes the channel's bits to the item count of the shape (the target
    // when null).
    void resizeBoolArray(KRTopoItemType type, bool uv, const KR3DShape* shape);
    // Not supported: they do nothing and answer false.
    bool buildFromOtherSelectionAndOtherToThis(int, const KRSelection&, const KRArray<int>&, int);
    bool buildFromOtherSelectionAndBoolArray(int, const KRSelection&, const KRBoolArray&, bool, int);
    bool addOtherSelectionsForSplitByCharts(int, const KRArray<KRSelection*>&, const KRArray<int>&,
                                            const KRArray<int>&) const;

    // ---- Topological edits of the mesh ----
    // Each renumbering reaches a selection exactly once: an edit applied by
    // the mesh comes as its description, a face replacement of the face
    // storage as its notice. What cannot be followed is emptied. False when
    // the whole selection had to be emptied (shape is no mesh, or a notice
    // of an unknown kind).
    bool applyMeshTopoModif(KRMeshTopoModifData& edit, KR3DShape* shape);
    bool applyMeshTopoModif(KRTopoModif& notice, KR3DShape* shape);
    // The slot follows the renumbering (toOld preferred, then toNew).
    void applyToNewToOld(int slot, const KRToNewToOld& remap);
    // New items appended after the existing ones, each selected when enough
    // of its sources are.
    void pushInterpolatedValues(int slot, const KRArrayByBlocs<int>& sources, const KRArray<float>* weights);

    // ---- Mirror images ----
    // The cache, built when not valid; never null afterwards.
    const KRSelection* getSymSelCache() const;
    void buildSymSelCache() const;
    void invalidateSymSelCache();
    // out = this selection united with its mirror images.
    void concatWithSymCache(KRSelection& out) const;

    // ---- Notification ----
    void _onModified();
    void fireSelContentModif();

    // ---- Files ----
    bool onSerialize(KRNativeFormatIO& io) const override;
    bool onDeserialize(KRNativeFormatIO& io) override;
    // The record: version, the six slots as counted index arrays, the main
    // channel and its flags, the id. The reader answers false on a short or
    // broken record: the slots not read stay empty.
    bool onSerialize(KRBinaryFile& file) const;
    bool onDeserialize(KRBinaryFile& file);

    // ---- Memory ----
    long long getDynMemoryUsed() const;
    long long getMemoryUsed() const;

private:
    // The target as a mesh, null when it is none.
    KRMesh* getTargetMesh() const;
    KRFlaggedIndexArray<int>& channel(int slot) { return m_channels[slot]; }
    const KRFlaggedIndexArray<int>& channel(int slot) const { return m_channels[slot]; }
    // The slot of an item that may be edited, -1 when the type has none or
    // the item is not valid for the target.
    int editableSlot(const KRTopoItem& item, bool uv) const;
    bool channelHoldsItems(int slot) const;
    void emptySlot(int slot) { m_channels[slot].clear(); }
    void moveMainChannelTo(KRTopoItemType type, bool uv);
    void selectItemsInBits(int slot, const KRBoolArray& flags, int mode);

    // Topology following, one step per kind of element.
    void followEditVertices(KRMeshTopoModifData& edit, const KRMesh& mesh);
    void followEditFaces(KRMeshTopoModifData& edit, const KRMesh& mesh);
    void followEditEdges(const KRMeshTopoModifData& edit, const KRMesh& mesh, bool facesEmptied);
    void relocateEdges(const KRArray<int>& oldPairs, const KRArray<int>& oldToNew, const KRMesh& mesh);
    bool followVertexNotice(KRTopoModif& notice);
    bool followFaceNotice(KRTopoModif& notice, const KRMesh& mesh);

    KRFlaggedIndexArray<int> m_channels[kNumChannels];
    mutable KRSelection* m_symSelCache = nullptr;
    mutable bool m_symSelCacheValid = false;
    KRTopoItemType m_mainChannelType = 4;
    bool m_mainChannelOnUVs = false;
    bool m_autoSetMainChannel = true;
    KRStringC m_id;
    const KR3DShape* m_target = nullptr;
};
