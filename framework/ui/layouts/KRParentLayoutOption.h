#pragma once

#include "framework/ui/layouts/KRAlignmentEnum.h"

// How a parent layout places a child across its flow when the child does not
// fill the cross size: one alignment byte, bits 0-1 vertical (1 top, 2
// bottom, 3 or 0 centred), bits 2-3 horizontal (4 left, 8 right, 12 or 0
// centred), each value kept in place. The default 5 is top and left.
class KRParentLayoutOption {
public:
    KRParentLayoutOption() = default;
    KRParentLayoutOption(const KRParentLayoutOption&) = default;
    KRParentLayoutOption& operator=(const KRParentLayoutOption&) = default;
    virtual ~KRParentLayoutOption() = default;

    unsigned char getAlignment() const { return m_alignment; }
    void setAlignment(unsigned char alignment) { m_alignment = alignment; }

    // The setters take the value already in place (4, 8 or 12 for the
    // horizontal part, 1, 2 or 3 for the vertical one) and keep the other
    // axis; they do not mask what they are given.
    void setHAlign(KRAlignmentEnum h) { m_alignment = static_cast<unsigned char>(h | (m_alignment & 3)); }
    unsigned char getHAlign() const { return m_alignment & 12; }
    void setVAlign(KRAlignmentEnum v) { m_alignment = static_cast<unsigned char>(v | (m_alignment & 12)); }
    unsigned char getVAlign() const { return m_alignment & 3; }

private:
    unsigned char m_alignment = 5;
};
