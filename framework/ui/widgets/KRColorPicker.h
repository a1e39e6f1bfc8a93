#pragma once

#include "framework/app/KRImage.h"
#include "framework/app/KRPixRect.h"
#include "framework/math/KRColor3f.h"
#include "framework/math/KRColor4ub.h"
#include "framework/math/KRVec2i.h"
#include "framework/ui/widgets/KRParamWidget.h"

class KRColorParamBase;

// Edits a colour parameter (RGB or RGBA) in hue, saturation, lightness and
// alpha, inside the pop-up that the colour swatch opens: a hue/saturation
// square at lightness 0.5, a lightness bar, an alpha bar over a checkerboard
// (RGBA only), the current, initial and default colours as swatches and the
// component values as text. Pressing or dragging on the square or a bar
// changes the colour; pressing the initial or default swatch restores it.
// Every change goes through "SetParamValue"; the end of a gesture closes the
// undo step. Fixed pixels (not scaled).
//
// Parts, as pickComponent numbers them: 0 none, 1 square, 2 lightness bar,
// 3 alpha bar, 4 initial swatch, 5 default swatch. The picker takes its
// colour state from the parameter only when bound.
//
// In start-drag mode (opened by a drag on the swatch) the gesture that
// opened it goes on choosing, and its end closes the pop-up; a double click
// closes it too.
class KRColorPicker : public virtual KRParamWidget {
    KR_TYPED_DECLARE();

    enum Part { kNone = 0, kSquare = 1, kLightness = 2, kAlpha = 3, kInitial = 4, kDefault = 5 };

    // White, alpha 1, no parameter; the arrow cursor is pushed.
    KRColorPicker();
    KRColorPicker(const KRColorPicker& other);
    // Pops the cursor it pushed.
    ~KRColorPicker() override;

    // Binds, and for a colour parameter takes its colour as the initial and
    // current state.
    void setParam(KRParam* param, unsigned objectId) override;
    void setStartDragMode(bool on);
    bool getStartDragMode() const { return m_startDragMode; }
    // 188 by 272 for an RGBA parameter, 188 by 218 otherwise, for every kind.
    bool computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) override;
    void onPaint(KRPaintDriver& driver, KRPaintEvent& event) override;
    void onMouseButtonEvent(KRMouseEvent& event) override;
    void onMouseMoveEvent(KRMouseEvent& event) override;

    // ---- Mappings between the parts and the colour ----
    KRVec2i getCurColorWinPos() const { return HStoWinPos(m_hsl.r, m_hsl.g); }
    KRVec2i HStoWinPos(float h, float s) const;
    float winPosToH(const KRVec2i& p) const;
    float winPosToS(const KRVec2i& p) const;
    int LtoWinY(float l) const;
    float winPosToL(const KRVec2i& p) const;
    int AtoWinX(float a) const;
    float winPosToA(const KRVec2i& p) const;
    int pickComponent(const KRVec2i& p) const;
    // Sets the parameter from the pointer over the active part (or the part
    // under it).
    void updateColorParam(KRMouseEvent& event);

    // ---- Image builders (packing BGRA) ----
    void buildHSimg();
    void buildLimg(KRImage& image, int count, const KRColor3f& hsl);
    // w by h: the colour over a checkerboard of h / 2 squares, fading from
    // the board at the left to the plain colour at the right.
    static void buildAimg(KRImage& image, int w, int h, const KRColor3f& hsl);
    // The same with the colour's alpha in every column; the rows after the
    // first of each half only when h > 3.
    static void buildAimg_NoGradient(KRImage& image, int w, int h, const KRColor4ub& c);

    const KRColor3f& getHSL() const { return m_hsl; }
    float getAlpha() const { return m_alpha; }
    const KRColor4ub& getInitialColor() const { return m_initialColor; }
    int getHoveredComponent() const { return m_hoveredComponent; }
    int getActiveComponent() const { return m_activeComponent; }
    const KRPixRect& getHSRect() const { return m_hsRect; }
    const KRPixRect& getLRect() const { return m_lRect; }
    const KRPixRect& getARect() const { return m_aRect; }
    const KRPixRect& getInitialColorRect() const { return m_initialColorRect; }
    const KRPixRect& getDefaultColorRect() const { return m_defaultColorRect; }
    const KRImage& getLImage() const { return m_lImage; }
    const KRImage& getAImage() const { return m_aImage; }
    static const KRImage& getHSImage();

private:
    KRColorParamBase* colorParam() const;
    bool isRGBA() const;
    void updateRects();
    void rebuildImages(bool lightness, bool alpha);
    void setColor(const KRColor4ub& color, long long timeStamp);
    void recordColor(const KRColor4ub& color);
    void restoreColor(int part, long long timeStamp);
    void paintValues(KRPaintDriver& driver, int y0);

    bool m_startDragMode = false;
    KRColor4ub m_initialColor = KRColor4ub(0, 0, 0, 255);
    KRColor3f m_hsl;
    float m_alpha = 1.0f;
    KRImage m_lImage;
    KRImage m_aImage;
    int m_hoveredComponent = kNone;
    int m_activeComponent = kNone;
    bool m_pushedCursor = false;
    KRPixRect m_hsRect, m_lRect, m_lPickRect, m_aRect, m_aPickRect, m_curColorRect, m_initialColorRect,
        m_defaultColorRect;
};
