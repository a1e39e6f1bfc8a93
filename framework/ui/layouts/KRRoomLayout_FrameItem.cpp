/*
 * Writes and reads a frame's entry as the shared id prefix, position, size and window state, in
 * one fixed order, stopping at the first failure.
 */
#include "framework/ui/layouts/KRRoomLayout_FrameItem.h"

#include "framework/core/KRBinaryFile.h"

KR_TYPED_DEFINE(KRRoomLayout_FrameItem, KRRoomLayout_Item);

bool KRRoomLayout_FrameItem::onSerialize(KRBinaryFile& file) {
    return serializeIds(file) && file.writeVec2i(m_position) && file.writeVec2i(m_size) && file.writeInt(m_windowState);
}

bool KRRoomLayout_FrameItem::onDeserialize(KRBinaryFile& file) {
    return deserializeIds(file) && file.readVec2i(m_position) && file.readVec2i(m_size) && file.readInt(m_windowState);
}
