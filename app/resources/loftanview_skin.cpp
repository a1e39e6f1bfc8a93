// Draws the desktop program's skin images: the title-bar buttons, the button,
// check-box and slider pictures, the flow-layout separator, the cross cursor
// and the program's icon, as PNG files into the images folder given on the command line.
// The style manager builds most of the look from colours; these are the
// pictures it and the widgets load by name. Every shape is drawn from its
// geometry with 4 x 4 samples per pixel, so the edges are smooth without a
// drawing library.
//
//   loftanview_skin <images folder>
//
// Exit status 0 when every file was written.

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Colour {
    float r, g, b, a;
};

using Shape = std::function<bool(float x, float y)>;

// An RGBA picture, straight alpha, row 0 at the top.
class Canvas {
public:
    Canvas(int width, int height) : m_width(width), m_height(height), m_pixels(size_t(width) * height, {0, 0, 0, 0}) {}

    // The colour over what is there, weighted by how much of each pixel the
    // shape covers.
    void fill(const Shape& inside, const Colour& colour) {
        constexpr int kSamples = 4;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                int hits = 0;
                for (int j = 0; j < kSamples; ++j) {
                    for (int i = 0; i < kSamples; ++i) {
                        hits += inside(x + (i + 0.5f) / kSamples, y + (j + 0.5f) / kSamples) ? 1 : 0;
                    }
                }
                if (hits > 0) {
                    over(m_pixels[size_t(y) * m_width + x], colour, float(hits) / (kSamples * kSamples));
                }
            }
        }
    }

    // Top to bottom from one colour to the other, inside the shape.
    void fillVerticalGradient(const Shape& inside, const Colour& top, const Colour& bottom) {
        for (int y = 0; y < m_height; ++y) {
            const float t = m_height > 1 ? float(y) / (m_height - 1) : 0.0f;
            const Colour c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                           top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t};
            fill([&](float px, float py) { return py >= y && py < y + 1 && inside(px, py); }, c);
        }
    }

    bool writePng(const std::string& path) const;

private:
    static void over(Colour& dst, const Colour& src, float coverage) {
        const float a = src.a / 255.0f * coverage;
        const float outA = a + dst.a / 255.0f * (1.0f - a);
        if (outA <= 0.0f) {
            return;
        }
        auto mix = [&](float s, float d) { return (s * a + d * (dst.a / 255.0f) * (1.0f - a)) / outA; };
        dst = {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), outA * 255.0f};
    }

    int m_width;
    int m_height;
    std::vector<Colour> m_pixels;
};

void put32(std::vector<unsigned char>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<unsigned char>(v >> shift));
    }
}

void putChunk(std::vector<unsigned char>& out, const char* kind, const std::vector<unsigned char>& body) {
    put32(out, static_cast<uint32_t>(body.size()));
    std::vector<unsigned char> typed(kind, kind + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32(out, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

unsigned char toByte(float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 255.0f))); }

bool Canvas::writePng(const std::string& path) const {
    std::vector<unsigned char> raw;
    for (int y = 0; y < m_height; ++y) {
        raw.push_back(0);  // no row filter
        for (int x = 0; x < m_width; ++x) {
            const Colour& c = m_pixels[size_t(y) * m_width + x];
            for (float v : {c.r, c.g, c.b, c.a}) {
                raw.push_back(toByte(v));
            }
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
        return false;
    }
    packed.resize(packedSize);

    std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    put32(header, static_cast<uint32_t>(m_width));
    put32(header, static_cast<uint32_t>(m_height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", packed);
    putChunk(file, "IEND", {});

    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        return false;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}

// ---- Shapes (pixel units, x to the right, y down) ----

Shape roundedBox(float x0, float y0, float x1, float y1, float radius) {
    return [=](float x, float y) {
        const float dx = std::max({x0 + radius - x, 0.0f, x - (x1 - radius)});
        const float dy = std::max({y0 + radius - y, 0.0f, y - (y1 - radius)});
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 && dx * dx + dy * dy <= radius * radius;
    };
}

Shape disc(float cx, float cy, float radius) {
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius; };
}

// A stroke of the given half width along the segment, with round ends.
Shape segment(float ax, float ay, float bx, float by, float halfWidth) {
    return [=](float x, float y) {
        const float vx = bx - ax, vy = by - ay;
        const float t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
        const float dx = x - (ax + t * vx), dy = y - (ay + t * vy);
        return dx * dx + dy * dy <= halfWidth * halfWidth;
    };
}

Shape either(Shape a, Shape b) {
    return [=](float x, float y) { return a(x, y) || b(x, y); };
}

Shape without(Shape a, Shape b) {
    return [=](float x, float y) { return a(x, y) && !b(x, y); };
}

Shape triangle(float ax, float ay, float bx, float by, float cx, float cy) {
    return [=](float x, float y) {
        auto side = [&](float px, float py, float qx, float qy) { return (qx - px) * (y - py) - (qy - py) * (x - px); };
        const float s0 = side(ax, ay, bx, by), s1 = side(bx, by, cx, cy), s2 = side(cx, cy, ax, ay);
        return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
    };
}

// ---- The pictures ----

// The title-bar buttons: 11 x 11 glyphs, light on the bar; the highlighted
// form sits on a round coloured plate.
constexpr int kIcon = 11;
const Colour kGlyph{232, 234, 242, 255};
const Colour kGlyphShadow{30, 32, 44, 150};

Shape closeGlyph(float halfWidth) {
    return either(segment(3.2f, 3.2f, 7.8f, 7.8f, halfWidth), segment(3.2f, 7.8f, 7.8f, 3.2f, halfWidth));
}

Shape minimizeGlyph(float halfWidth) { return segment(2.8f, 7.6f, 8.2f, 7.6f, halfWidth); }

Shape maximizeGlyph(float halfWidth) {
    const float lo = 2.6f, hi = 8.4f;
    return without(roundedBox(lo - halfWidth, lo - halfWidth, hi + halfWidth, hi + halfWidth, 1.0f),
                   roundedBox(lo + halfWidth, lo + halfWidth + 1.0f, hi - halfWidth, hi - halfWidth, 0.5f));
}

Shape popUpGlyph(float) { return triangle(2.5f, 4.0f, 8.5f, 4.0f, 5.5f, 7.8f); }

Canvas icon(const std::function<Shape(float)>& glyph, const Colour* plate) {
    Canvas c(kIcon, kIcon);
    if (plate) {
        c.fill(disc(5.5f, 5.5f, 5.5f), *plate);
    } else {
        c.fill(glyph(1.6f), kGlyphShadow);
    }
    c.fill(glyph(0.85f), kGlyph);
    return c;
}

// A button of 32 x 22 with rounded corners, lit from above.
Canvas button(const Colour& top, const Colour& bottom, const Colour& rim) {
    Canvas c(32, 22);
    c.fill(roundedBox(0, 0, 32, 22, 5), rim);
    c.fillVerticalGradient(roundedBox(1, 1, 31, 21, 4), top, bottom);
    return c;
}

// A check box of 14 x 14; the selected one carries a tick.
Canvas checkBox(const Colour& fill, const Colour& rim, bool ticked) {
    Canvas c(14, 14);
    c.fill(roundedBox(0.5f, 0.5f, 13.5f, 13.5f, 3), rim);
    c.fill(roundedBox(1.7f, 1.7f, 12.3f, 12.3f, 2), fill);
    if (ticked) {
        c.fill(either(segment(3.6f, 7.4f, 6.0f, 9.9f, 1.0f), segment(6.0f, 9.9f, 10.5f, 4.0f, 1.0f)), kGlyph);
    }
    return c;
}

Canvas sliderKnob(const Colour& fill) {
    Canvas c(9, 9);
    c.fill(disc(4.5f, 4.5f, 4.4f), Colour{40, 40, 46, 255});
    c.fill(disc(4.5f, 4.5f, 3.3f), fill);
    return c;
}

Canvas sliderLine() {
    Canvas c(8, 1);
    c.fill([](float, float) { return true; }, Colour{120, 122, 132, 255});
    return c;
}

// The flow layout's separator: a light groove of 32 x 5 with rounded ends
// (12-pixel ends and an 8-pixel middle are cut from it).
Canvas separator() {
    Canvas c(32, 5);
    c.fill(segment(2.0f, 2.5f, 30.0f, 2.5f, 1.6f), Colour{225, 226, 234, 230});
    return c;
}

// The cross cursor, 15 x 15, its hot spot the centre pixel.
Canvas crossCursor() {
    Canvas c(15, 15);
    c.fill(either(segment(7.5f, 0.8f, 7.5f, 14.2f, 1.4f), segment(0.8f, 7.5f, 14.2f, 7.5f, 1.4f)),
           Colour{0, 0, 0, 200});
    c.fill(either(segment(7.5f, 1.0f, 7.5f, 14.0f, 0.5f), segment(1.0f, 7.5f, 14.0f, 7.5f, 0.5f)),
           Colour{255, 255, 255, 255});
    return c;
}

// The program's own icon, 64 x 64: a quad mesh of three by three faces on
// a rounded plate, what the program makes of a surface.
Canvas programIcon() {
    Canvas c(64, 64);
    c.fill(roundedBox(1, 1, 63, 63, 12), Colour{18, 18, 22, 255});
    c.fillVerticalGradient(roundedBox(3, 3, 61, 61, 10), Colour{70, 132, 214, 255}, Colour{34, 72, 140, 255});
    const Colour edge{235, 240, 250, 255};
    for (float at : {14.0f, 32.0f, 50.0f}) {
        c.fill(segment(at, 12.0f, at, 52.0f, 1.6f), edge);
        c.fill(segment(12.0f, at, 52.0f, at, 1.6f), edge);
    }
    for (float x : {14.0f, 32.0f, 50.0f}) {
        for (float y : {14.0f, 32.0f, 50.0f}) {
            c.fill(disc(x, y, 3.2f), edge);
        }
    }
    return c;
}

struct Picture {
    std::string file;
    std::function<Canvas()> draw;
};

std::vector<Picture> pictures() {
    static const Colour kCloseHot{206, 70, 70, 255};
    static const Colour kOtherHot{92, 118, 190, 255};
    const Colour rim{18, 18, 22, 255};
    const Colour boxFill{30, 30, 35, 255}, boxRim{132, 134, 146, 255};
    const Colour boxHotFill{40, 42, 54, 255}, boxHotRim{172, 182, 250, 255};
    const Colour boxSelFill{58, 132, 214, 255}, boxSelRim{118, 174, 240, 255};
    const Colour boxOffFill{40, 40, 42, 255}, boxOffRim{82, 82, 88, 255};
    auto box = [](Colour fill, Colour rimColour, bool ticked) {
        return [=] { return checkBox(fill, rimColour, ticked); };
    };
    std::vector<Picture> list = {
        {"topwin-close.png", [] { return icon(closeGlyph, nullptr); }},
        {"topwin-close-hl.png", [] { return icon(closeGlyph, &kCloseHot); }},
        {"topwin-minimize.png", [] { return icon(minimizeGlyph, nullptr); }},
        {"topwin-minimize-hl.png", [] { return icon(minimizeGlyph, &kOtherHot); }},
        {"topwin-maximize.png", [] { return icon(maximizeGlyph, nullptr); }},
        {"topwin-maximize-hl.png", [] { return icon(maximizeGlyph, &kOtherHot); }},
        {"popupbtn-icon.png", [] { return icon(popUpGlyph, nullptr); }},
        {"popupbtn-icon-hl.png", [] { return icon(popUpGlyph, &kOtherHot); }},
        {"button.png",
         [=] {
             return button({70, 70, 76, 255}, {46, 46, 50, 255}, rim);
         }},
        {"button-hl.png",
         [=] {
             return button({92, 96, 116, 255}, {60, 62, 76, 255}, rim);
         }},
        {"button-sel.png",
         [=] {
             return button({70, 126, 184, 255}, {42, 84, 132, 255}, rim);
         }},
        {"slider-line.png", [] { return sliderLine(); }},
        {"slider-button.png",
         [] {
             return sliderKnob({204, 206, 214, 255});
         }},
        {"slider-button-sliding.png",
         [] {
             return sliderKnob({124, 184, 255, 255});
         }},
        {"separatorH.png", [] { return separator(); }},
        {"cursor_cross.png", [] { return crossCursor(); }},
        {"loftanview-icon.png", [] { return programIcon(); }},
    };
    // The check boxes go by two names: the shell loads one set, the style
    // manager looks the other up; both are the same pictures.
    for (const char* stem : {"checkbox", "radbut-ckbox"}) {
        const std::string s(stem);
        list.push_back({s + ".png", box(boxFill, boxRim, false)});
        list.push_back({s + "-hl.png", box(boxHotFill, boxHotRim, false)});
        list.push_back({s + "-sel.png", box(boxSelFill, boxSelRim, true)});
    }
    list.push_back({"checkbox-disabled.png", box(boxOffFill, boxOffRim, false)});
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <images folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    int failures = 0;
    for (const Picture& picture : pictures()) {
        const std::string path = folder + "/" + picture.file;
        if (!picture.draw().writePng(path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
