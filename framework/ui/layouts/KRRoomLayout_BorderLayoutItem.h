#pragma once

#include "framework/ui/layouts/KRRoomLayout_Item.h"

// Four ints that older layouts stored for a border layout. Nothing here
// makes or applies them; they are read, kept and written back unchanged.
class KRRoomLayout_BorderLayoutItem : public virtual KRRoomLayout_Item {
    KR_TYPED_DECLARE();

    KRRoomLayout_BorderLayoutItem() = default;
    KRRoomLayout_BorderLayoutItem(const KRRoomLayout_BorderLayoutItem& other) = default;
    ~KRRoomLayout_BorderLayoutItem() override = default;

    bool onSerialize(KRBinaryFile& file) override;
    bool onDeserialize(KRBinaryFile& file) override;

    int m_values[4] = {0, 0, 0, 0};
};
