/*
 * Writes and reads the prefix that the item kinds share; the leading int is written as 0 and
 * dropped when read.
 */
#include "framework/ui/layouts/KRRoomLayout_Item.h"

#include "framework/core/KRBinaryFile.h"

KR_TYPED_DEFINE(KRRoomLayout_Item, KRTyped);

bool KRRoomLayout_Item::serializeIds(KRBinaryFile& file) const {
    return file.writeInt(0) && file.writeStringC(m_parentComponentId) && file.writeStringC(m_componentId);
}

bool KRRoomLayout_Item::deserializeIds(KRBinaryFile& file) {
    int ignored = 0;
    return file.readInt(ignored) && file.readStringC(m_parentComponentId) && file.readStringC(m_componentId);
}
