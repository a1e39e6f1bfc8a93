/*
 * Stores and edits the selected items of a mesh, each channel holding them as a list, as bits or
 * both. Single-item edits pass through editableSlot, change one channel and end in _onModified,
 * which drops the mirror cache and may signal the scene. Code that writes one form of a channel
 * directly has to mark that form current and the other stale, because later reads rely on those
 * two flags. Clearing, swapping and copying the whole selection drop the cache without a signal.
 */
#include "framework3d/maps/KRSelection.h"

#include "framework/app/KRFourCharCode.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshSceneHooks.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <utility>

KR_TYPED_DEFINE(KRSelection, KRTyped, KRSerializable);

namespace {

// These are the KRTopoItemType values the channels understand; the default main channel type, 4,
// is therefore faces.
constexpr int kVertexType = 1;
constexpr int kEdgeType = 2;
constexpr int kFaceType = 4;

// The topology whose items a shape's selection names: the mesh's faces, or
// the current UV set's for UV items; null when the shape is no mesh.
const KRMeshTopology* itemTopology(const KR3DShape* shape, bool uv) {
    const KRMesh* mesh = dynamic_cast<const KRMesh*>(shape);
    if (mesh == nullptr) {
        return nullptr;
    }
    if (!uv) {
        return mesh;
    }
    const KRMeshUVs* uvs = mesh->getCurrentUVs();
    // Without a current UV set numItemsOf answers 0, so editableSlot refuses every UV item of such
    // a target.
    if (uvs == nullptr) {
        return nullptr;
    }
    // The UV set is given the mesh's type before it serves as a topology, so even a plain count
    // writes to it.
    const_cast<KRMeshUVs*>(uvs)->setMeshType_internal(mesh->getMeshType());
    return uvs;
}

// The number of items of a type in the shape (edges built on demand); 0 for
// a shape that is no mesh and for a type without items.
int numItemsOf(int type, const KR3DShape* shape, bool uv) {
    const KRMeshTopology* topology = itemTopology(shape, uv);
    if (topology == nullptr) {
        return 0;
    }
    switch (type) {
        case kVertexType:
            return topology->getNumVertices();
        case kEdgeType:
            return topology->getTopoCache(true)->numEdges;
        case kFaceType:
            return topology->getNumFaces();
        default:
            return 0;
    }
}

// The channel's bit array or index list, created (owned) when missing, as it
// stands: for callers that overwrite it.
KRBoolArray& attachedBits(KRFlaggedIndexArray<int>& ch) {
    // The owned flag has to be set together with the allocation: makeAllArrayMine and
    // getDynMemoryUsed both go by it.
    if (ch.m_bits == nullptr) {
        ch.m_bits = new KRBoolArray();
        ch.m_ownsBits = true;
    }
    return *ch.m_bits;
}

KRArray<int>& attachedList(KRFlaggedIndexArray<int>& ch) {
    if (ch.m_list == nullptr) {
        ch.m_list = new KRArray<int>();
        ch.m_ownsList = true;
    }
    return *ch.m_list;
}

}  // namespace

// ---- Life cycle ----

KRSelection::KRSelection() = default;

// The counted base starts afresh instead of being copied. The member initialisers have already
// run, so copy() finds a null cache pointer.
KRSelection::KRSelection(const KRSelection& other) : KRTyped(other), KRCounted(), KRSerializable(other) { copy(other); }

KRSelection::~KRSelection() { deleteSymSelCache(); }

// ---- Settings ----

void KRSelection::getMainChannel(KRTopoItemType& type, bool& uv) const {
    type = m_mainChannelType;
    uv = m_mainChannelOnUVs;
}

void KRSelection::setMainChannel(KRTopoItemType type, bool uv) {
    m_mainChannelType = type;
    m_mainChannelOnUVs = uv;
}

// ---- Channel access ----

int KRSelection::getChannelIndex(int type, bool uv) {
    // Faces give slot 2 whatever uv says. The -1 has to be caught before channel(), which indexes
    // m_channels without a check.
    switch (type) {
        case kVertexType:
            return uv ? 3 : 0;
        case kEdgeType:
            return uv ? 4 : 1;
        case kFaceType:
            return 2;
        default:
            return -1;
    }
}

const KRFlaggedIndexArray<int>& KRSelection::getSelectedItems(KRTopoItemType type, bool uv) const {
    return channel(getChannelIndex(type, uv));
}

const KRFlaggedIndexArray<int>& KRSelection::getMainChannelSelectedItems() const {
    return getSelectedItems(m_mainChannelType, m_mainChannelOnUVs);
}

// Changes made through this reference bypass _onModified, so the caller has to call it afterwards
// to drop the mirror cache and signal.
KRFlaggedIndexArray<int>& KRSelection::getSelectedItems_(KRTopoItemType type, bool uv) {
    return channel(getChannelIndex(type, uv));
}

// The reference leads into the channel itself, so a later edit of that channel shows through it;
// copy the list before editing while walking it.
const KRArray<int>& KRSelection::getSelectedItemsIndices(KRTopoItemType type, bool uv) const {
    return getSelectedItems(type, uv).getIndexArray();
}

const KRArray<int>& KRSelection::getMainChannelSelectedItemsIndices() const {
    return getMainChannelSelectedItems().getIndexArray();
}

const KRBoolArray& KRSelection::getSelectedItemsFlags(KRTopoItemType type, bool uv) const {
    return getSelectedItems(type, uv).getBoolArray();
}

const KRBoolArray& KRSelection::getMainChannelSelectedItemsFlags() const {
    return getMainChannelSelectedItems().getBoolArray();
}

int KRSelection::getNumSelectedItems(KRTopoItemType type, bool uv) const {
    // Only the type is replaced; uv remains the caller's and is not taken from the main channel's
    // own flag.
    const KRTopoItemType used = type == 0 ? m_mainChannelType : type;
    return static_cast<int>(getSelectedItemsIndices(used, uv).size());
}

bool KRSelection::itemIsSelected(const KRTopoItem& item, bool uv, bool) const {
    const int slot = getChannelIndex(item.type, uv);
    if (slot < 0 || item.index < 0) {
        return false;
    }
    const KRBoolArray& bits = channel(slot).getBoolArray();
    // The bits may be shorter than the mesh's item count; an index past their end counts as not
    // selected.
    return item.index < bits.size() && bits.getBit(item.index);
}

// A stale form does not count: it may still hold what the channel held
// before its other form changed.
bool KRSelection::channelHoldsItems(int slot) const {
    const KRFlaggedIndexArray<int>& ch = channel(slot);
    // After a bit edit (bits current, list stale) only the bits are read, and after a list edit
    // only the list. When neither is marked current, both are looked at. Nothing is rebuilt, so
    // the test stays cheap.
    const bool readList = ch.m_listCurrent || !ch.m_bitsCurrent;
    const bool readBits = ch.m_bitsCurrent || !ch.m_listCurrent;
    if (readList && ch.m_list != nullptr && !ch.m_list->empty()) {
        return true;
    }
    return readBits && ch.m_bits != nullptr && ch.m_bits->findFirst(true, 0) >= 0;
}

bool KRSelection::isEmpty(bool mainChannelOnly) const {
    if (mainChannelOnly) {
        const int slot = getChannelIndex(m_mainChannelType, m_mainChannelOnUVs);
        // The slot is tested first because the accessor needs a valid one. This path may rebuild
        // the index list, unlike the loop below.
        return slot < 0 || getMainChannelSelectedItemsIndices().empty();
    }
    for (int slot = 0; slot < kNumChannels; ++slot) {
        if (channelHoldsItems(slot)) {
            return false;
        }
    }
    return true;
}

// ---- Edits ----

int KRSelection::editableSlot(const KRTopoItem& item, bool uv) const {
    const int slot = getChannelIndex(item.type, uv);
    if (slot < 0 || item.index < 0) {
        return -1;
    }
    // With a target of 8 vertices, indices 0 to 7 pass and 8 is refused. Without a target there is
    // no upper bound to check against.
    if (m_target != nullptr && item.index >= numItemsOf(item.type, m_target, uv)) {
        return -1;
    }
    return slot;
}

void KRSelection::moveMainChannelTo(KRTopoItemType type, bool uv) {
    if (m_autoSetMainChannel) {
        setMainChannel(type, uv);
    }
}

bool KRSelection::selectItem(const KRTopoItem& item, bool uv) {
    const int slot = editableSlot(item, uv);
    if (slot < 0) {
        return false;
    }
    channel(slot).addIndex(item.index);
    // Adding one item leaves the main channel in 3D; setWithOneItem is the
    // form that takes the UV flag along.
    moveMainChannelTo(item.type, false);
    _onModified();
    return true;
}

bool KRSelection::setWithOneItem(const KRTopoItem& item, bool uv) {
    const int slot = editableSlot(item, uv);
    if (slot < 0) {
        return false;
    }
    // Only this slot is emptied; the other channels keep their items. The check comes first, so a
    // refused item leaves the selection untouched.
    emptySlot(slot);
    channel(slot).addIndex(item.index);
    moveMainChannelTo(item.type, uv);
    _onModified();
    return true;
}

bool KRSelection::deselectItem(const KRTopoItem& item, bool uv) {
    const int slot = editableSlot(item, uv);
    if (slot < 0) {
        return false;
    }
    KRFlaggedIndexArray<int>& ch = channel(slot);
    // Both forms are fetched before either is changed, then the bit is cleared and the list entry
    // erased, so the two go on naming the same items without touching the flags.
    KRBoolArray& bits = ch.getBoolArray();
    KRArray<int>& list = ch.getIndexArray();
    // An item that is not selected answers false, with no signal and the mirror cache kept.
    if (item.index >= bits.size() || !bits.getBit(item.index)) {
        return false;
    }
    bits.clearBit(item.index);
    const long long at = list.find(item.index);
    if (at >= 0) {
        list.erase(list.begin() + at);
    }
    _onModified();
    return true;
}

bool KRSelection::toggleItem(const KRTopoItem& item, bool uv) {
    const int slot = editableSlot(item, uv);
    if (slot < 0) {
        return false;
    }
    // Unlike selectItem, toggling leaves the main channel where it is.
    channel(slot).toggleIndex(item.index);
    _onModified();
    return true;
}

void KRSelection::selectItemsInBits(int slot, const KRBoolArray& flags, int mode) {
    KRFlaggedIndexArray<int>& ch = channel(slot);
    if (mode == kReplace) {
        // Replacing needs no old content, so the bits are not brought up to date first.
        attachedBits(ch) = flags;
    } else {
        // The other modes build on what is selected now, so the bits are first rebuilt if only the
        // list is current.
        KRBoolArray& bits = ch.getBoolArray();
        if (mode == kAdd) {
            bits.set(flags);
        } else if (mode == kRemove) {
            bits.clear(flags);
        } else {
            // Reached only for kToggle, since selectItems lets through no mode outside kReplace to
            // kToggle.
            bits.toggle(flags);
        }
    }
    // The list no longer matches; marking it stale makes the next reader rebuild it from the bits.
    ch.m_bitsCurrent = true;
    ch.m_listCurrent = false;
}

void KRSelection::selectItems(KRTopoItemType type, const KRBoolArray& flags, int mode, bool uv) {
    const int slot = getChannelIndex(type, uv);
    if (slot < 0) {
        return;
    }
    // Another mode changes no items, though the main channel move and the notification below still
    // take place.
    if (mode >= kReplace && mode <= kToggle) {
        selectItemsInBits(slot, flags, mode);
    }
    moveMainChannelTo(type, uv);
    _onModified();
}

void KRSelection::selectItems(KRTopoItemType type, const KRStaticArray<const int>& indices, int mode, bool uv) {
    // Adding, removing and toggling go through the bit overload, which also moves the main channel
    // and notifies; returning here keeps that to one notification.
    if (mode != kReplace) {
        KRBoolArray flags;
        flags.set(indices.size(), indices.data(), false);
        selectItems(type, flags, mode, uv);
        return;
    }
    const int slot = getChannelIndex(type, uv);
    if (slot < 0) {
        return;
    }
    KRFlaggedIndexArray<int>& ch = channel(slot);
    KRArray<int>& list = attachedList(ch);
    list.clear();
    // The list is taken in the caller's order, and the flags below leave the bits to be rebuilt
    // from it when asked for.
    list.insert(list.end(), indices.begin(), indices.end());
    ch.m_listCurrent = true;
    ch.m_bitsCurrent = false;
    moveMainChannelTo(type, uv);
    _onModified();
}

bool KRSelection::clearChannel(KRTopoItemType type, bool uv) {
    const int slot = getChannelIndex(type, uv);
    if (slot < 0) {
        return false;
    }
    // Notifies even when the slot was already empty, whereas clearOtherChannels signals only if
    // something was removed.
    emptySlot(slot);
    _onModified();
    return true;
}

bool KRSelection::clearOtherChannels(KRTopoItemType type, bool uv) {
    const int kept = getChannelIndex(type, uv);
    if (kept < 0) {
        return false;
    }
    bool emptied = false;
    for (int slot = 0; slot < kNumChannels; ++slot) {
        // Keeping faces (slot 2) examines slots 0, 1, 3, 4 and 5. Testing before emptying is what
        // tells whether a signal is due.
        if (slot != kept && channelHoldsItems(slot)) {
            emptySlot(slot);
            emptied = true;
        }
    }
    if (emptied) {
        _onModified();
    }
    return true;
}

void KRSelection::clear() {
    for (int slot = 0; slot < kNumChannels; ++slot) {
        emptySlot(slot);
    }
    invalidateSymSelCache();
}

bool KRSelection::appendOtherSelection(int slot, const KRSelection& other) {
    KRFlaggedIndexArray<int>& ch = channel(slot);
    // Takes a raw slot from 0 to 5, not an item type. Bringing this list up to date first keeps
    // items known only as bits, since the list becomes the one current form.
    KRArray<int>& list = ch.getIndexArray();
    list.push_back(other.channel(slot).getIndexArray());
    ch.m_listCurrent = true;
    ch.m_bitsCurrent = false;
    _onModified();
    return true;
}

void KRSelection::swap(KRSelection& other) {
    for (int slot = 0; slot < kNumChannels; ++slot) {
        m_channels[slot].swap(other.m_channels[slot]);
    }
    std::swap(m_mainChannelType, other.m_mainChannelType);
    std::swap(m_mainChannelOnUVs, other.m_mainChannelOnUVs);
    std::swap(m_autoSetMainChannel, other.m_autoSetMainChannel);
    // Each cache was computed from channels that now sit in the other object, so both are dropped.
    invalidateSymSelCache();
    other.invalidateSymSelCache();
}

void KRSelection::copy(const KRSelection& other) {
    if (&other == this) {
        return;
    }
    for (int slot = 0; slot < kNumChannels; ++slot) {
        m_channels[slot] = other.m_channels[slot];
    }
    m_mainChannelType = other.m_mainChannelType;
    m_mainChannelOnUVs = other.m_mainChannelOnUVs;
    m_autoSetMainChannel = other.m_autoSetMainChannel;
    invalidateSymSelCache();
}

void KRSelection::makeAllArrayMine() {
    for (KRFlaggedIndexArray<int>& ch : m_channels) {
        if (ch.m_bits != nullptr && !ch.m_ownsBits) {
            // The borrowed array is copied and its pointer let go without a delete, as it belongs
            // to someone else. The current and stale flags stay valid because the content is the
            // same.
            ch.m_bits = new KRBoolArray(*ch.m_bits);
            ch.m_ownsBits = true;
        }
        if (ch.m_list != nullptr && !ch.m_ownsList) {
            ch.m_list = new KRArray<int>(*ch.m_list);
            ch.m_ownsList = true;
        }
    }
}

// Const because the cache is derived data in mutable members. Resetting the pointer lets a second
// call, or the destructor, delete null harmlessly.
void KRSelection::deleteSymSelCache() const {
    delete m_symSelCache;
    m_symSelCache = nullptr;
    m_symSelCacheValid = false;
}

void KRSelection::fitNewSize(int slot, int) {
    KRFlaggedIndexArray<int>& ch = channel(slot);
    // The list has to be refreshed while the bits still count as current; only then are they
    // marked stale, to be rebuilt from the list. The second argument plays no part.
    ch.updateIndexArray();
    ch.m_bitsCurrent = false;
}

void KRSelection::resizeBoolArray(KRTopoItemType type, bool uv, const KR3DShape* shape) {
    const KR3DShape* used = shape != nullptr ? shape : m_target;
    const int slot = getChannelIndex(type, uv);
    if (used == nullptr || slot < 0) {
        return;
    }
    KRFlaggedIndexArray<int>& ch = channel(slot);
    KRBoolArray& bits = ch.getBoolArray();
    const int count = numItemsOf(type, used, uv);
    if (bits.size() != count) {
        // Going from 10 bits to 7 drops items 7 to 9; going from 10 to 12 adds two unselected
        // ones. A shape that is no mesh has a count of 0, which empties the bits.
        bits.resize(count, false);
    }
    // The list may still name items that were cut off, so it has to be rebuilt. No notification
    // follows.
    ch.m_listCurrent = false;
}

bool KRSelection::buildFromOtherSelectionAndOtherToThis(int, const KRSelection&, const KRArray<int>&, int) {
    return false;
}

bool KRSelection::buildFromOtherSelectionAndBoolArray(int, const KRSelection&, const KRBoolArray&, bool, int) {
    return false;
}

bool KRSelection::addOtherSelectionsForSplitByCharts(int, const KRArray<KRSelection*>&, const KRArray<int>&,
                                                     const KRArray<int>&) const {
    return false;
}

// ---- Notification ----

KRMesh* KRSelection::getTargetMesh() const { return dynamic_cast<KRMesh*>(const_cast<KR3DShape*>(m_target)); }

void KRSelection::_onModified() {
    // Dropped before the test below, since the mirror images are outdated whether or not this is
    // the mesh's current selection.
    invalidateSymSelCache();
    const KRMesh* mesh = getTargetMesh();
    if (mesh != nullptr && mesh->getMeshSelections().getCurrentSelection() == this) {
        fireSelContentModif();
    }
}

void KRSelection::fireSelContentModif() {
    // This can be called directly, without the mesh test in _onModified, and the target is
    // dereferenced below.
    if (m_target == nullptr) {
        return;
    }
    KRMeshSceneHooks::signalShapeContentChanged(*m_target, krFourCharCode("CSel"), this, 0);
}

// ---- Memory ----

long long KRSelection::getDynMemoryUsed() const {
    long long bytes = 0;
    for (const KRFlaggedIndexArray<int>& ch : m_channels) {
        // Borrowed arrays are left out, as their memory belongs to their owner. An owned list of
        // capacity 100 adds 400 bytes for 4-byte ints, plus the array object itself.
        if (ch.m_ownsBits && ch.m_bits != nullptr) {
            bytes += ch.m_bits->getMemoryUsed();
        }
        if (ch.m_ownsList && ch.m_list != nullptr) {
            bytes += ch.m_list->capacity() * static_cast<long long>(sizeof(int)) +
                     static_cast<long long>(sizeof(KRArray<int>));
        }
    }
    return bytes + static_cast<long long>(m_id.capacity());
}

long long KRSelection::getMemoryUsed() const {
    // The sizeof part already covers the channel objects and plain members, so only separately
    // allocated memory is added.
    return static_cast<long long>(sizeof(KRSelection)) + getDynMemoryUsed();
}
