#pragma once

// The direction of a wheel turn, a layout or a separator.
enum KROrientationEnum : int {
    kKROrientation_Horizontal = 0,
    kKROrientation_Vertical = 1,
};
