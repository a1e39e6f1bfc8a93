#pragma once

// Alignment values as they sit in an alignment byte: bits 0-1 for the
// vertical axis, bits 2-3 for the horizontal one. Both bits (or none) of an
// axis mean centred.
enum KRAlignmentEnum : unsigned char {
    kKRAlign_Top = 1,
    kKRAlign_Bottom = 2,
    kKRAlign_VCenter = 3,
    kKRAlign_Left = 4,
    kKRAlign_Right = 8,
    kKRAlign_HCenter = 12,
};
