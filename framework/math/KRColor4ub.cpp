/*
 * Fills four-byte colours from float channels, truncated, or from bytes, copied; the setRGBA forms
 * that take a KRColor3f let setRGB write the colour, then set the alpha it left alone.
 */
#include "framework/math/KRColor4ub.h"

#include "framework/math/KRColor3f.h"
#include "framework/math/KRColor3ub.h"
#include "framework/math/KRColor4f.h"
#include "framework/math/KRColorChannel.h"

void KRColor4ub::setRGBA(const KRColor4f& c) {
    r = KRColorChannel::floatToByte(c.r);
    g = KRColorChannel::floatToByte(c.g);
    b = KRColorChannel::floatToByte(c.b);
    a = KRColorChannel::floatToByte(c.a);
}

void KRColor4ub::setRGBA(const KRColor3ub& c, unsigned char alpha) { set(c.r, c.g, c.b, alpha); }

void KRColor4ub::setRGBA(const KRColor3f& c, unsigned char alpha) {
    setRGB(c);
    a = alpha;
}

// An int alpha converts equally well to unsigned char and float, so callers must pass exactly one
// of those types.
void KRColor4ub::setRGBA(const KRColor3f& c, float alpha) {
    setRGB(c);
    a = KRColorChannel::floatToByte(alpha);
}

void KRColor4ub::setRGB(const KRColor4f& c) { setRGBA(c); }

void KRColor4ub::setRGB(const KRColor3ub& c) {
    r = c.r;
    g = c.g;
    b = c.b;
}

void KRColor4ub::setRGB(const KRColor3f& c) {
    r = KRColorChannel::floatToByte(c.r);
    g = KRColorChannel::floatToByte(c.g);
    b = KRColorChannel::floatToByte(c.b);
}
