/*
 * Writes and reads a top window's entry: the shared id prefix, then five fields whose order must
 * match in both methods, since the data carries no field names; the first failure ends the chain.
 */
#include "framework/ui/layouts/KRRoomLayout_TopWindowItem.h"

#include "framework/core/KRBinaryFile.h"

KR_TYPED_DEFINE(KRRoomLayout_TopWindowItem, KRRoomLayout_Item);

bool KRRoomLayout_TopWindowItem::onSerialize(KRBinaryFile& file) {
    return serializeIds(file) && file.writeVec2i(m_position) && file.writeVec2i(m_size) &&
           file.writeBoolAsChar(m_collapsed) && file.writeInt(m_switchMode) && file.writeVec2i(m_expandedSize);
}

bool KRRoomLayout_TopWindowItem::onDeserialize(KRBinaryFile& file) {
    return deserializeIds(file) && file.readVec2i(m_position) && file.readVec2i(m_size) &&
           file.readBoolAsChar(m_collapsed) && file.readInt(m_switchMode) && file.readVec2i(m_expandedSize);
}
