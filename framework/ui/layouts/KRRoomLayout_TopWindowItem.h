#pragma once

#include "framework/math/KRVec2i.h"
#include "framework/ui/layouts/KRRoomLayout_Item.h"

// Where a top window stands in a room: the place and size of its container
// (or of its floating frame), whether the container is collapsed and its
// size before collapsing, and the switch mode of the window's class.
class KRRoomLayout_TopWindowItem : public virtual KRRoomLayout_Item {
    KR_TYPED_DECLARE();

    KRRoomLayout_TopWindowItem() = default;
    KRRoomLayout_TopWindowItem(const KRRoomLayout_TopWindowItem& other) = default;
    ~KRRoomLayout_TopWindowItem() override = default;

    bool onSerialize(KRBinaryFile& file) override;
    bool onDeserialize(KRBinaryFile& file) override;

    KRVec2i m_position;
    KRVec2i m_size;
    bool m_collapsed = false;
    int m_switchMode = 0;
    KRVec2i m_expandedSize;
};
