#pragma once

#include "framework/core/KRStringC.h"
#include "framework/core/KRTyped.h"

class KRBinaryFile;

// One entry of a room layout: which component it places (a frame's id, or a
// top window's class id) and under which component (empty for a frame).
// Each kind writes and reads the two ids itself, after an int 0, followed by
// its own fields; the plain item writes nothing.
class KRRoomLayout_Item : public virtual KRTyped {
    KR_TYPED_DECLARE();

    KRRoomLayout_Item() = default;
    KRRoomLayout_Item(const KRRoomLayout_Item& other) = default;
    KRRoomLayout_Item& operator=(const KRRoomLayout_Item& other) = default;
    ~KRRoomLayout_Item() override = default;

    // True when every field was written or read.
    virtual bool onSerialize(KRBinaryFile&) { return true; }
    virtual bool onDeserialize(KRBinaryFile&) { return true; }

    KRStringC m_parentComponentId;
    KRStringC m_componentId;

protected:
    // The int 0 and the two ids, as every kind starts its fields.
    bool serializeIds(KRBinaryFile& file) const;
    bool deserializeIds(KRBinaryFile& file);
};
