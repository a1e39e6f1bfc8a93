#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRColor3ub.h"
#include "framework/math/KRColor4ub.h"

// The polygon-group colour palette, read from "pgcolors.dat" in the
// resource folder (a uint32 count, then count r, g, b triples) and kept for
// the life of the process once it holds colours; while it is empty every
// call tries the file again. One process-wide mutex guards it: the answer is
// a copy taken under the lock, so no thread ever reads it half filled. A
// count larger than the file holds gives the colours the file holds.
KRArray<KRColor3ub> getPolygroupColorMapping();
// Empties the palette, so that the next call reads the file again.
void resetPolygroupColorMapping();

// Colour i: palette[value i mod N] with alpha 255, the index taken modulo N
// into [0, N) for negative values too; nothing when the palette is empty.
void buildColorsByCycles(KRArray<KRColor4ub>& colors, const KRArray<int>& values, const KRArray<KRColor3ub>& palette);
// The palette entry of a value, for any sign; N must not be 0.
inline long long paletteIndex(long long value, long long n) { return ((value % n) + n) % n; }
// Nothing to do: true.
inline bool buildColorsForPolygroups(KRArray<KRColor4ub>&, const KRArray<int>&) { return true; }
