#pragma once

#include "framework/math/KRVec2i.h"
#include "framework/ui/layouts/KRRoomLayout_Item.h"

// The main frame in a room: its place, size and platform window state.
class KRRoomLayout_FrameItem : public virtual KRRoomLayout_Item {
    KR_TYPED_DECLARE();

    KRRoomLayout_FrameItem() = default;
    KRRoomLayout_FrameItem(const KRRoomLayout_FrameItem& other) = default;
    ~KRRoomLayout_FrameItem() override = default;

    bool onSerialize(KRBinaryFile& file) override;
    bool onDeserialize(KRBinaryFile& file) override;

    KRVec2i m_position;
    KRVec2i m_size = KRVec2i(1000, 1000);
    int m_windowState = 0;
};
