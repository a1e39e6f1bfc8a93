#include "framework/ui/layouts/KRRoomLayout_BorderLayoutItem.h"

#include "framework/core/KRBinaryFile.h"

KR_TYPED_DEFINE(KRRoomLayout_BorderLayoutItem, KRRoomLayout_Item);

bool KRRoomLayout_BorderLayoutItem::onSerialize(KRBinaryFile& file) {
    if (!serializeIds(file)) {
        return false;
    }
    for (int value : m_values) {
        if (!file.writeInt(value)) {
            return false;
        }
    }
    return true;
}

bool KRRoomLayout_BorderLayoutItem::onDeserialize(KRBinaryFile& file) {
    if (!deserializeIds(file)) {
        return false;
    }
    for (int& value : m_values) {
        if (!file.readInt(value)) {
            return false;
        }
    }
    return true;
}
