#include "framework3d/maps/KRSelection.h"

#include "framework/app/KRNativeFormatIO.h"
#include "framework/core/KRBinaryFile.h"

#include <algorithm>

bool KRSelection::onSerialize(KRNativeFormatIO& io) const { return onSerialize(io.getBinaryFile()); }

bool KRSelection::onDeserialize(KRNativeFormatIO& io) { return onDeserialize(io.getBinaryFile()); }

bool KRSelection::onSerialize(KRBinaryFile& file) const {
    bool ok = file.writeInt(kRecordVersion);
    for (int slot = 0; slot < kNumChannels; ++slot) {
        ok = file.writeArray(channel(slot).getIndexArray()) && ok;
    }
    ok = file.writeInt(m_mainChannelType) && ok;
    ok = file.writeBoolAsChar(m_mainChannelOnUVs) && ok;
    ok = file.writeBoolAsChar(m_autoSetMainChannel) && ok;
    return file.writeStringC(m_id) && ok;
}

// The counts are bounded by the bytes left in the file before anything is
// allocated (readArray). A slot whose indices cannot all be read, or hold a
// negative index, is left empty rather than half filled, and the read stops
// there with false.
bool KRSelection::onDeserialize(KRBinaryFile& file) {
    int version = 0;
    if (!file.readInt(version)) {
        return false;
    }
    for (int slot = 0; slot < kNumChannels; ++slot) {
        emptySlot(slot);
    }
    invalidateSymSelCache();
    for (int slot = 0; slot < kNumChannels; ++slot) {
        KRFlaggedIndexArray<int>& ch = channel(slot);
        ch.m_list = new KRArray<int>();
        ch.m_ownsList = true;
        ch.m_listCurrent = true;
        ch.m_bitsCurrent = false;
        const bool read = file.readArray(*ch.m_list);
        if (!read || std::any_of(ch.m_list->begin(), ch.m_list->end(), [](int i) { return i < 0; })) {
            ch.m_list->clear();
            return false;
        }
    }
    int mainType = 0;
    bool mainOnUVs = false;
    bool autoSet = true;
    if (!file.readInt(mainType) || !file.readBoolAsChar(mainOnUVs) || !file.readBoolAsChar(autoSet)) {
        return false;
    }
    // Every main-channel accessor looks up the main type's slot.
    if (getChannelIndex(mainType, mainOnUVs) < 0) {
        return false;
    }
    setMainChannel(mainType, mainOnUVs);
    m_autoSetMainChannel = autoSet;
    return version <= 0 || file.readStringC(m_id);
}
