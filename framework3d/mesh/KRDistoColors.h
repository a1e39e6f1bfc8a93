#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRColor4ub.h"

// The distortion colour ramp: one opaque colour per value, by the ratio
// d = value / reference: blue-grey below half the reference, grey at the
// reference, red from twice the reference on, full red above ten times it.
void calcDistoColors(KRArray<KRColor4ub>& colors, const KRArray<float>& values, float reference);
