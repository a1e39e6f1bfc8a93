/*
 * Checks the byte RGBA colour: its constants, its setters from float and byte colours, and its
 * comparison. The setters differ mainly in what happens to alpha, so one table runs each overload
 * on the same starting colour and compares all four channels.
 */
#include "framework/math/KRColor3f.h"
#include "framework/math/KRColor3ub.h"
#include "framework/math/KRColor4f.h"
#include "framework/math/KRColor4ub.h"

#include <gtest/gtest.h>

static_assert(KRColor4ub() == KRColor4ub(0, 0, 0, 255), "default is opaque black");
static_assert(KRColor4ub::s_BLACK == KRColor4ub(0, 0, 0, 255) && KRColor4ub::s_WHITE == KRColor4ub(255, 255, 255, 255),
              "black and white");
static_assert(KRColor4ub::s_RED == KRColor4ub(255, 0, 0, 255) && KRColor4ub::s_GREEN == KRColor4ub(0, 255, 0, 255) &&
                  KRColor4ub::s_BLUE == KRColor4ub(0, 0, 255, 255),
              "primaries");
static_assert(KRColor4ub::s_CYAN == KRColor4ub(0, 255, 255, 255) &&
                  KRColor4ub::s_MAGENTA == KRColor4ub(255, 0, 255, 255) &&
                  KRColor4ub::s_YELLOW == KRColor4ub(255, 255, 0, 255),
              "secondaries");
// Orange has green 127 here, while the constant of the same name in KRColor3ub has 128, so the two
// do not compare equal channel by channel.
static_assert(KRColor4ub::s_GRAY == KRColor4ub(122, 122, 122, 255) &&
                  KRColor4ub::s_ORANGE == KRColor4ub(255, 127, 0, 255),
              "grey and orange");
// Held as opaque black by existing files and callers.
static_assert(KRColor4ub::s_DARKGRAY == KRColor4ub::s_BLACK && KRColor4ub::s_LIGHTGRAY == KRColor4ub::s_BLACK &&
                  KRColor4ub::s_PINK == KRColor4ub::s_BLACK,
              "the three black names");

TEST(KRColor4ubTest, SettersConvertFloatsAndKeepOrSetAlpha) {
    const KRColor3f f3(1.0f, 0.5f, 1.5f);
    const KRColor4f f4(1.0f, 0.5f, 1.5f, 0.25f);
    const KRColor3ub b3(10, 20, 30);
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so each row can name
        // the exact overload it calls.
        void (*apply)(KRColor4ub&, const KRColor3f&, const KRColor4f&, const KRColor3ub&);
        KRColor4ub out;
    };
    // The float channels become 255, 127 and, since 382 wraps, 126; alpha 0.25 gives 63. setRGB
    // from a KRColor4f also takes over alpha, despite its name, whereas the three-channel setRGB
    // forms leave it at 99.
    const Case cases[] = {
        {"setRGBA(4f)",
         [](KRColor4ub& c, const KRColor3f&, const KRColor4f& f, const KRColor3ub&) { c.setRGBA(f); },
         {255, 127, 126, 63}},
        {"setRGBA(3ub, byte)",
         [](KRColor4ub& c, const KRColor3f&, const KRColor4f&, const KRColor3ub& b) {
             c.setRGBA(b, static_cast<unsigned char>(7));
         },
         {10, 20, 30, 7}},
        {"setRGBA(3f, byte)",
         [](KRColor4ub& c, const KRColor3f& f, const KRColor4f&, const KRColor3ub&) {
             // The cast picks the byte overload. A bare int 7 would convert equally well to
             // unsigned char and to float, and the call would be ambiguous.
             c.setRGBA(f, static_cast<unsigned char>(7));
         },
         {255, 127, 126, 7}},
        {"setRGBA(3f, float)",
         [](KRColor4ub& c, const KRColor3f& f, const KRColor4f&, const KRColor3ub&) { c.setRGBA(f, 0.5f); },
         {255, 127, 126, 127}},
        {"setRGB(4f)",
         [](KRColor4ub& c, const KRColor3f&, const KRColor4f& f, const KRColor3ub&) { c.setRGB(f); },
         {255, 127, 126, 63}},
        {"setRGB(3ub)",
         [](KRColor4ub& c, const KRColor3f&, const KRColor4f&, const KRColor3ub& b) { c.setRGB(b); },
         {10, 20, 30, 99}},
        {"setRGB(3f)",
         [](KRColor4ub& c, const KRColor3f& f, const KRColor4f&, const KRColor3ub&) { c.setRGB(f); },
         {255, 127, 126, 99}},
    };
    for (const Case& c : cases) {
        // Alpha 99 appears in none of the inputs, so finding it afterwards means the setter left
        // alpha alone.
        KRColor4ub col(1, 2, 3, 99);
        c.apply(col, f3, f4, b3);
        EXPECT_EQ(col, c.out) << c.name;
    }
}

TEST(KRColor4ubTest, ComparesEveryChannelIncludingAlpha) {
    EXPECT_NE(KRColor4ub(1, 2, 3, 4), KRColor4ub(1, 2, 3, 5));
    EXPECT_NE(KRColor4ub(1, 2, 3, 4), KRColor4ub(0, 2, 3, 4));
    EXPECT_EQ(KRColor4ub(1, 2, 3, 4), KRColor4ub(1, 2, 3, 4));
}
