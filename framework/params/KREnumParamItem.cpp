/*
 * Picks an item's id from its resources, text before image.
 */
#include "framework/params/KREnumParamItem.h"

const KRStringC KREnumParamItem::s_emptyId;

const KRStringC& KREnumParamItem::getId() const {
    if (textRsc) {
        return textRsc->getId();
    }
    if (imageRsc) {
        return imageRsc->getId();
    }
    // A static object, because the caller receives a reference that must outlive this call.
    return s_emptyId;
}
