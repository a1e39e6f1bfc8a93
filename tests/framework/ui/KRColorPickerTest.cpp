// The colour picker and the colour swatch without a platform: the parts at
// known points, hue, saturation, lightness and alpha from presses and back,
// the undo steps of gestures, the swatches, painting and the pop-up.

#include "KRValueWidgetTestEnv.h"

#include "framework/math/KRColorServer.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRColorParam.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/layouts/KRFrame.h"
#include "framework/ui/widgets/KRColorParamWidget.h"
#include "framework/ui/widgets/KRColorPicker.h"

#include <algorithm>

namespace {

// Drives the picker and the swatch with synthetic mouse events and compares the parameter, the
// undo stack, the replay text and the paint log with numbers worked out by hand. The helpers build
// a parameter and a picker sized for it; events then change the hue, saturation, lightness and
// alpha that the picker holds, and the result reaches the parameter as 8-bit channels. The swatch
// tests share this fixture and check the window that a click or a drag on the swatch opens. Many
// tests run as a sequence in which a step starts from the state the previous one left, so
// reordering steps changes the expected values.
class KRColorPickerTest : public KRValueWidgetTest {
protected:
    // The flag goes on after the starting value is set. The undo tests expect an undo to land on
    // that starting value, not on something before it.
    KRColorParam* rgbParam(const KRColor3ub& value, const KRColor3ub& def = KRColor3ub(0, 0, 255)) {
        KRColorParam* p = pool().createColorParam(nullptr, label("tint-label", "Tint"), KRStringC("tint"));
        p->setDefaultValue(def, false);
        p->setColor3ub(value);
        p->addFlags(KRParam::kUndoSensitive);
        return p;
    }
    KRColor4Param* rgbaParam(const KRColor4ub& value) {
        KRColor4Param* p = pool().createColor4Param(nullptr, label("glass-label", "Glass"), KRStringC("glass"));
        p->setColor4ub(value);
        p->addFlags(KRParam::kUndoSensitive);
        return p;
    }
    // The parameter must be set before the size is asked for, because the preferred height depends
    // on its type: 218 for RGB, 272 with alpha. The 7 is an arbitrary object id.
    KRCountedPtr<KRColorPicker> picker(KRParam* param) {
        KRCountedPtr<KRColorPicker> p(new KRColorPicker());
        p->setDebugString(KRStringC("picker"));
        p->setParam(param, 7);
        p->setSize(p->getKeySize(kKRKeySize_Preferred));
        return p;
    }
    // A click as the events manager delivers it: move, press, click.
    static void click(KRColorPicker& p, int x, int y) {
        send(p, kKRMouseEvent_Move, x, y);
        send(p, kKRMouseEvent_Pressed, x, y);
        send(p, kKRMouseEvent_Click, x, y);
    }
    // Uses the colour server for the conversion, so a comparison with it shows that the parameter
    // holds the picker's own state. It doesn't prove the HSL formula itself.
    static KRColor4ub colorOf(const KRColor3f& hsl, float alpha) {
        KRColor4ub c;
        c.setRGBA(KRColorServer::HSLtoRGB(hsl), alpha);
        return c;
    }
};

TEST_F(KRColorPickerTest, ThePartsAtKnownPoints) {
    KRColorParam* rgb = rgbParam(KRColor3ub(255, 0, 0));
    KRColor4Param* rgba = rgbaParam(KRColor4ub(0, 255, 0, 128));
    KRCountedPtr<KRColorPicker> p3 = picker(rgb);
    KRCountedPtr<KRColorPicker> p4 = picker(rgba);
    // The alpha layout is 54 taller: the swatches and texts start 36 lower, at 188 instead of 152,
    // to make room for the alpha bar, and the A line adds another 18.
    EXPECT_EQ(p3->getKeySize(kKRKeySize_Preferred), KRPixSize(188, 218));
    EXPECT_EQ(p4->getKeySize(kKRKeySize_Minimum), KRPixSize(188, 272));
    struct Case {
        int x, y;
        int rgbPart, rgbaPart;
    };
    // Part 1 is the square, 2 the lightness bar, 3 the alpha bar, 4 the initial and 5 the default
    // swatch, 0 nothing. Column 172 is right of the bar, which covers 152 to 167, but still
    // belongs to it because the marker is drawn from 168 to 176. In the same way row 175 still
    // counts as the alpha bar.
    const Case cases[] = {
        {12, 12, 1, 1},  {139, 139, 1, 1}, {140, 12, 0, 0}, {150, 12, 0, 0},  {152, 50, 2, 2},
        {172, 50, 2, 2}, {176, 50, 0, 0},  {20, 160, 0, 3}, {20, 175, 4, 3},  {20, 190, 5, 0},
        {20, 206, 0, 4}, {20, 225, 0, 5},  {45, 175, 0, 3}, {145, 175, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(p3->pickComponent(KRVec2i(c.x, c.y)), c.rgbPart) << c.x << "," << c.y;
        EXPECT_EQ(p4->pickComponent(KRVec2i(c.x, c.y)), c.rgbaPart) << c.x << "," << c.y;
    }
    // The boxes start at 188 and are 18 high. The first one picks nothing, so the initial swatch
    // begins at 188 + 18 = 206.
    EXPECT_EQ(p4->getInitialColorRect().m_yMin, 206);
}

TEST_F(KRColorPickerTest, PressesSetHueSaturationLightnessAndAlpha) {
    KRColor4Param* param = rgbaParam(KRColor4ub(255, 0, 0, 255));
    KRCountedPtr<KRColorPicker> p = picker(param);
    struct Case {
        int x, y;
        float h, s, l, a;
    };
    // Lightness of the row 76 of the bar: 1 - 64 / 127.
    const float l76 = 63 / 127.0f;
    // The rows build on each other, as a press changes only the values of its own part. Pressing
    // (75, 12) gives hue (75 - 12) / 127 = 63/127, and that hue has to survive lightness 1 and 0.
    // White and black carry no hue, so it can't be read back from the parameter; the picker must
    // keep it.
    const Case cases[] = {
        {12, 12, 0.0f, 1.0f, 0.5f, 1.0f},   {139, 139, 1.0f, 0.0f, 0.5f, 1.0f},
        {75, 12, 63 / 127.0f, 1, 0.5f, 1},  {160, 12, 63 / 127.0f, 1, 1.0f, 1},
        {172, 139, 63 / 127.0f, 1, 0, 1},   {172, 200, 63 / 127.0f, 1, 0, 1},
        {160, 76, 63 / 127.0f, 1, l76, 1},  {12, 160, 63 / 127.0f, 1, l76, 0},
        {139, 170, 63 / 127.0f, 1, l76, 1}, {76, 152, 63 / 127.0f, 1, l76, 64 / 127.0f},
    };
    for (const Case& c : cases) {
        click(*p, c.x, c.y);
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // The HSL triple travels in a colour type, so r, g and b here hold hue, saturation and
        // lightness.
        EXPECT_NEAR(p->getHSL().r, c.h, 1e-5f);
        EXPECT_NEAR(p->getHSL().g, c.s, 1e-5f);
        EXPECT_NEAR(p->getHSL().b, c.l, 1e-5f);
        EXPECT_NEAR(p->getAlpha(), c.a, 1e-5f);
        EXPECT_EQ(param->getColor4ub(), colorOf(p->getHSL(), p->getAlpha()));
    }
    // No part: nothing changes.
    const KRColor4ub before = param->getColor4ub();
    // Column 150 lies in the gap between the square, which ends at 139, and the bar, which starts
    // at 152.
    click(*p, 150, 12);
    EXPECT_EQ(param->getColor4ub(), before);
}

TEST_F(KRColorPickerTest, MarkersAndPressesMapBack) {
    KRCountedPtr<KRColorPicker> p = picker(rgbParam(KRColor3ub(10, 10, 10)));
    for (int k = 0; k <= 127; k += 9) {
        const float t = k / 127.0f;
        // Within one pixel of the bar.
        EXPECT_NEAR(p->winPosToL(KRVec2i(160, p->LtoWinY(t))), t, 1.01f / 127) << k;
        // The alpha mapping is plain geometry: it works here although the parameter is RGB and its
        // picker has no alpha bar to press.
        EXPECT_NEAR(p->winPosToA(KRVec2i(p->AtoWinX(t), 160)), t, 1.01f / 127) << k;
        if (k < 127) {
            // Using t and 1 - t walks down the diagonal of the square. For k = 9 the hue is 9/127
            // and the saturation 118/127, about 9 pixels right of and below the corner (12, 12).
            const KRVec2i hs = p->HStoWinPos(t, 1.0f - t);
            EXPECT_EQ(p->pickComponent(hs), KRColorPicker::kSquare);
            EXPECT_NEAR(p->winPosToH(hs), t, 1.0f / 127) << k;
            EXPECT_NEAR(p->winPosToS(hs), 1.0f - t, 1.0f / 127) << k;
        }
    }
    // Outside the part the values clamp to its ends.
    EXPECT_EQ(p->winPosToH(KRVec2i(-50, 0)), 0.0f);
    EXPECT_EQ(p->winPosToS(KRVec2i(0, -50)), 1.0f);
    EXPECT_EQ(p->winPosToL(KRVec2i(0, 500)), 0.0f);
    EXPECT_EQ(p->winPosToA(KRVec2i(500, 0)), 1.0f);
}

TEST_F(KRColorPickerTest, ADragIsOneUndoStepAndTheReleasePlaceWins) {
    KRColorParam* param = rgbParam(KRColor3ub(255, 0, 0));
    KRCountedPtr<KRColorPicker> p = picker(param);
    send(*p, kKRMouseEvent_Move, 160, 40);
    send(*p, kKRMouseEvent_Pressed, 160, 40);
    send(*p, kKRMouseEvent_DragStart, 160, 40);
    send(*p, kKRMouseEvent_Move, 160, 60);
    // Row 300 is far below the bar, but the press made lightness the active part, so the move
    // still counts and clamps to 0, which is black at any hue.
    send(*p, kKRMouseEvent_Move, 160, 300);
    EXPECT_EQ(param->getColor3ub(), KRColor3ub(0, 0, 0)) << "values clamp outside the part";
    // The drag ends over the square: the release position goes to the square.
    send(*p, kKRMouseEvent_Move, 76, 12);
    // The release picks its part afresh instead of staying with the bar: column 76 sets the hue to
    // (76 - 12) / 127 = 64/127.
    send(*p, kKRMouseEvent_DragEnd, 76, 12);
    EXPECT_EQ(p->getActiveComponent(), KRColorPicker::kNone);
    EXPECT_NEAR(p->getHSL().r, 64 / 127.0f, 1e-5f);
    const KRColor3ub dragged = param->getColor3ub();
    EXPECT_NE(dragged, KRColor3ub(255, 0, 0));

    // A single undo must take back the press, all the moves and the release together.
    stack.doUndo();
    EXPECT_EQ(param->getColor3ub(), KRColor3ub(255, 0, 0));

    // A plain click is an undo step of its own too.
    click(*p, 160, 76);
    const KRColor3ub first = param->getColor3ub();
    EXPECT_NE(first, KRColor3ub(255, 0, 0));
    // The check after this click relies on the picker not returning to red's hue with the undo.
    // From red, both clicks would end at hue 0, saturation 1 and lightness 63/127, and the two
    // colours would be equal.
    click(*p, 12, 12);
    EXPECT_NE(param->getColor3ub(), first);
    stack.doUndo();
    EXPECT_EQ(param->getColor3ub(), first);
    stack.doUndo();
    EXPECT_EQ(param->getColor3ub(), KRColor3ub(255, 0, 0));
}

TEST_F(KRColorPickerTest, TheEndOfADragAndASwatchAreRecordedForReplay) {
    startRecording();
    KRColorParam* param = rgbParam(KRColor3ub(255, 0, 0), KRColor3ub(0, 0, 255));
    KRCountedPtr<KRColorPicker> p = picker(param);
    send(*p, kKRMouseEvent_Move, 160, 12);
    send(*p, kKRMouseEvent_Pressed, 160, 12);
    send(*p, kKRMouseEvent_Move, 160, 139);
    // Row 12 is lightness 1, so the gesture ends in white. The black reached at row 139 on the way
    // must not show up in the replay text, which holds one value per gesture.
    send(*p, kKRMouseEvent_DragEnd, 160, 12);
    click(*p, 20, 190);
    // The recorder opens its file with the reinitialisation line.
    EXPECT_EQ(replayText(),
              "kr.ReinitApplication()\n"
              "kr.MoveMouseToUIComp('tint')\n"
              "kr.SetParamValue('tint', 255, 255, 255, 255)\n"
              "kr.DefineNewUndoStep()\n"
              "kr.MoveMouseToUIComp('tint')\n"
              "kr.SetParamValue('tint', 0, 0, 255, 255)\n"
              "kr.DefineNewUndoStep()\n");
}

TEST_F(KRColorPickerTest, TheInitialAndDefaultSwatchesRestoreTheirColours) {
    KRColorParam* param = rgbParam(KRColor3ub(255, 0, 0), KRColor3ub(0, 0, 255));
    KRCountedPtr<KRColorPicker> p = picker(param);
    EXPECT_EQ(p->getInitialColor(), KRColor4ub(255, 0, 0, 255));
    click(*p, 20, 190);
    EXPECT_EQ(param->getColor3ub(), KRColor3ub(0, 0, 255));
    // The swatch also renews the picker's HSL from the colour it restores: blue has hue 240/360 =
    // 2/3.
    EXPECT_NEAR(p->getHSL().r, 2 / 3.0f, 1e-5f);
    click(*p, 20, 175);
    EXPECT_EQ(param->getColor3ub(), KRColor3ub(255, 0, 0));
    // At the default already: nothing is set, nothing is recorded.
    param->setColor3ub(KRColor3ub(0, 0, 255));
    // Both numbers are needed: a stray change could enlarge the last block without adding a step.
    const int steps = stack.getUndoStepsCount();
    const int block = stack.getLastUndoBlockSize();
    click(*p, 20, 190);
    EXPECT_EQ(stack.getUndoStepsCount(), steps);
    EXPECT_EQ(stack.getLastUndoBlockSize(), block);
    // Hovering a swatch shows its values.
    send(*p, kKRMouseEvent_Move, 20, 175);
    // The parameter is blue at this point, so a red channel of 255 can only come from the hovered
    // initial colour.
    const std::vector<std::string> texts = painted(*p, "text:");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "text:9,157:(Initial)"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "text:54,152:R : 255"), texts.end());
}

TEST_F(KRColorPickerTest, PaintingWithoutAndWithAParameter) {
    KRCountedPtr<KRColorPicker> bare(new KRColorPicker());
    bare->setSize(bare->getKeySize(kKRKeySize_Preferred));
    const std::vector<std::string> texts = painted(*bare, "text:");
    // Without a parameter the two readouts are independent starting values: RGB is 0 while
    // lightness is 1, printed on the 0 to 255 scale.
    EXPECT_EQ(texts, (std::vector<std::string>{"text:54,152:R : 0", "text:54,170:G : 0", "text:54,188:B : 0",
                                               "text:96,152:H : 0", "text:96,170:S : 0", "text:96,188:L : 255"}));
    EXPECT_EQ(painted(*bare, "tile:"), (std::vector<std::string>{"tile:12,12,128x128", "tile:152,12,16x128"}));

    KRCountedPtr<KRColorPicker> p = picker(rgbaParam(KRColor4ub(255, 0, 0, 255)));
    const std::vector<std::string> lines = painted(*p);
    // Looks for a line anywhere in the log, so the order of painting is not checked here.
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("rect:0,0,188x272"));
    EXPECT_TRUE(has("tile:12,152,128x16"));
    // Frames lie one pixel outside what they surround: the bar at (12, 152) of 128x16 gets a frame
    // at (11, 151) of 130x18.
    EXPECT_TRUE(has("rect:11,151,130x18"));
    // The cross around hue 0, saturation 1: (12, 12).
    EXPECT_TRUE(has("fill:5,11,4x3"));
    // The horizontal arms cover columns 5 to 8 and 15 to 18, which leaves the picked point itself
    // uncovered.
    EXPECT_TRUE(has("fill:15,11,4x3"));
    EXPECT_TRUE(has("fill:11,5,3x4"));
    EXPECT_TRUE(has("fill:11,15,3x4"));
    // Lightness 0.5 and alpha 1.
    EXPECT_TRUE(has("poly:168,75;176,79;176,71"));
    EXPECT_TRUE(has("poly:139,168;143,176;135,176"));
    EXPECT_TRUE(has("fill:12,188,30x18"));
    // One frame holds three boxes of 18 rows, hence the height 3 * 18 + 1 = 55.
    EXPECT_TRUE(has("rect:11,187,31x55"));
    EXPECT_TRUE(has("text:54,242:A : 255"));
    EXPECT_TRUE(has("text:96,188:H : 0"));
}

TEST_F(KRColorPickerTest, TheImages) {
    KRCountedPtr<KRColorPicker> p = picker(rgbParam(KRColor3ub(255, 0, 0)));
    const KRImage& hs = KRColorPicker::getHSImage();
    ASSERT_EQ(hs.getSize(), KRPixSize(256, 256));
    EXPECT_EQ(hs.getPacking(), KRImagePacking_BGRA);
    // Column 0, row 0: hue 0, saturation 1 at lightness 0.5 is red (B, G, R, A).
    const unsigned char* px = hs.getPixels();
    EXPECT_EQ(std::vector<int>(px, px + 4), (std::vector<int>{0, 0, 255, 255}));
    // Called on a picker, unlike the hue and saturation image, which belongs to the class. Its
    // ends are white and black whatever the hue, so the checks hold for any colour.
    const KRImage& l = p->getLImage();
    ASSERT_EQ(l.getSize(), KRPixSize(1, 128));
    EXPECT_EQ(std::vector<int>(l.getPixels(), l.getPixels() + 4), (std::vector<int>{255, 255, 255, 255}));
    const unsigned char* last = l.getPixels() + 127 * 4;
    EXPECT_EQ(std::vector<int>(last, last + 4), (std::vector<int>{0, 0, 0, 255}));

    // The alpha bar: white and black squares of 8 at the left, the colour at
    // the right.
    KRImage a;
    KRColorPicker::buildAimg(a, 128, 16, KRColor3f(0, 1, 0.5f));
    // Reads four bytes per pixel with no padding between rows, and turns the stored B, G, R into
    // R, G, B.
    auto pixel = [](const KRImage& image, int x, int y) {
        const unsigned char* q = image.getPixels() + (y * image.getWidth() + x) * 4;
        return std::vector<int>{q[2], q[1], q[0]};
    };
    EXPECT_EQ(pixel(a, 0, 0), (std::vector<int>{255, 255, 255}));
    // A black square under red at alpha 8/127: 255 * 8 / 127 is about 16.
    EXPECT_EQ(pixel(a, 8, 0), (std::vector<int>{16, 0, 0}));
    EXPECT_EQ(pixel(a, 0, 8), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(pixel(a, 127, 3), (std::vector<int>{255, 0, 0}));
    // Without gradient: alpha 0 is the bare board, 255 the plain colour.
    KRImage bare;
    KRColorPicker::buildAimg_NoGradient(bare, 28, 14, KRColor4ub(0, 0, 255, 0));
    EXPECT_EQ(pixel(bare, 0, 0), (std::vector<int>{255, 255, 255}));
    // The squares are 7 wide here and 8 in the bar above, half the image height in both cases.
    EXPECT_EQ(pixel(bare, 7, 1), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(pixel(bare, 0, 7), (std::vector<int>{0, 0, 0}));
    KRImage plain;
    KRColorPicker::buildAimg_NoGradient(plain, 28, 14, KRColor4ub(0, 0, 255, 255));
    // The points fall on different squares of the board; at full alpha none of them may show
    // through.
    for (const auto& xy : {std::pair<int, int>{0, 0}, {10, 5}, {27, 13}}) {
        EXPECT_EQ(pixel(plain, xy.first, xy.second), (std::vector<int>{0, 0, 255}));
    }
    // Three rows or fewer: only the first row of each half.
    KRImage flat;
    KRColorPicker::buildAimg_NoGradient(flat, 4, 2, KRColor4ub(0, 0, 255, 255));
    EXPECT_EQ(pixel(flat, 0, 1), (std::vector<int>{0, 0, 255}));
    KRImage thin;
    KRColorPicker::buildAimg_NoGradient(thin, 4, 3, KRColor4ub(0, 0, 255, 255));
    // With three rows a half is 3 / 2 = 1 row, so rows 0 and 1 get the colour and row 2 stays
    // zero.
    EXPECT_EQ(pixel(thin, 0, 2), (std::vector<int>{0, 0, 0}));
}

TEST_F(KRColorPickerTest, StartDragModeFollowsThePointerUnlessCtrlIsHeld) {
    KRColorParam* param = rgbParam(KRColor3ub(255, 0, 0));
    KRCountedPtr<KRColorPicker> p = picker(param);
    p->setStartDragMode(true);
    // The square is active before any press, since the gesture began in another component.
    EXPECT_EQ(p->getActiveComponent(), KRColorPicker::kSquare);
    send(*p, kKRMouseEvent_Move, 160, 139, kKRModifierControl);
    EXPECT_EQ(p->getActiveComponent(), KRColorPicker::kSquare);
    EXPECT_EQ(param->getColor3ub(), KRColor3ub(255, 0, 0));
    // The same move without Ctrl switches to the bar and sets the value at once: row 139 is
    // lightness 0.
    send(*p, kKRMouseEvent_Move, 160, 139);
    EXPECT_EQ(p->getActiveComponent(), KRColorPicker::kLightness);
    EXPECT_EQ(param->getColor3ub(), KRColor3ub(0, 0, 0));
    // Off every part nothing changes, and the part stays active.
    send(*p, kKRMouseEvent_Move, 180, 100);
    EXPECT_EQ(p->getActiveComponent(), KRColorPicker::kLightness);
    EXPECT_EQ(param->getColor3ub(), KRColor3ub(0, 0, 0));
}

TEST_F(KRColorPickerTest, ADoubleClickClosesThePopUp) {
    KRCountedPtr<KRColorPicker> p = picker(rgbParam(KRColor3ub(255, 0, 0)));
    KRFrame* frame = mgr().addInPopUpWindow(p.get());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(p->getParent(), frame);
    send(*p, kKRMouseEvent_DoubleClick, 50, 50);
    // The test's own reference keeps the picker alive once its window has let it go.
    EXPECT_EQ(mgr().findTopComponent(p.get()), nullptr);
    EXPECT_FALSE(frame == nullptr);
}

// ---- The swatch ----

using KRColorParamWidgetTest = KRColorPickerTest;

TEST_F(KRColorParamWidgetTest, TheSwatchShowsTheColourAndTheLabel) {
    KRColorParam* rgb = rgbParam(KRColor3ub(10, 20, 30));
    KRCountedPtr<KRColorParamWidget> w(new KRColorParamWidget(rgb));
    w->setDebugString(KRStringC("swatch"));
    EXPECT_FALSE(w->hasFlag(KRUIComponent::kFlagAutoMouseCapture));
    EXPECT_EQ(painted(*w), (std::vector<std::string>{"color:0,0,0,255", "rect:0,0,30x16", "color:10,20,30,255",
                                                     "fill:1,1,29x15", "color:200,200,205,255", "text:33,2:Tint"}));
    EXPECT_EQ(w->getKeySize(kKRKeySize_Preferred), KRPixSize(30 + textWidth("Tint") + 2, 16));
    // Clears what creation and painting logged, so the count below covers the colour change alone.
    KRUITestLog::clear();
    rgb->setColor3ub(KRColor3ub(1, 2, 3));
    EXPECT_EQ(KRUITestLog::count("repaint:swatch"), 1);

    KRCountedPtr<KRColorParamWidget> a(new KRColorParamWidget(rgbaParam(KRColor4ub(1, 2, 3, 0))));
    // A colour with alpha is drawn as an image instead of a plain fill, and its label gets the
    // prefix [A].
    EXPECT_EQ(painted(*a, "image:"), std::vector<std::string>{"image:1,1"});
    EXPECT_EQ(a->getKeySize(kKRKeySize_Preferred), KRPixSize(30 + textWidth("[A]Glass") + 2, 16));
    a->setEnabled(false);
    // The label is painted last, so the last colour set is the label's.
    EXPECT_EQ(painted(*a, "color:").back(), "color:128,128,128,255");

    KRCountedPtr<KRColorParamWidget> none(new KRColorParamWidget());
    EXPECT_EQ(painted(*none), (std::vector<std::string>{"color:0,0,0,255", "rect:0,0,30x16"}));
}

TEST_F(KRColorParamWidgetTest, AClickWithAnyButtonOpensThePickerUnderThePointer) {
    KRColorParam* rgb = rgbParam(KRColor3ub(255, 0, 0));
    KRCountedPtr<KRColorParamWidget> w(new KRColorParamWidget());
    w->setParam(rgb, 42);
    {
        KRAutoStartEndComponentTreeModif bracket;
        w->setPosition(KRVec2i(100, 80));
        w->setSize(KRPixSize(80, 16));
        root().addChild(w.get(), -1);
    }
    // Earlier windows stay open, so each button adds one more child to the root.
    for (_KRMouseButtonType button : {kKRMouseButton_Left, kKRMouseButton_Right, kKRMouseButton_Middle}) {
        const int before = root().getNumChildren();
        // With the swatch at (100, 80), this click is at (105, 86) on the screen. Red's marker is
        // 12 in from the picker's corner, so the window is expected at (93, 74).
        KRMouseEvent event = mouse(kKRMouseEvent_Click, 5, 6, 0, button);
        w->onMouseButtonEvent(event);
        ASSERT_EQ(root().getNumChildren(), before + 1) << button;
    }
    KRUIComponent* frame = root().getChild(root().getNumChildren() - 1);
    EXPECT_EQ(frame->getDebugString(), KRStringC("ColorParamPopUpWin"));
    auto* p = dynamic_cast<KRColorPicker*>(frame->getChild(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getParam(), rgb);
    EXPECT_EQ(p->getObjectId(), 42u);
    EXPECT_FALSE(p->getStartDragMode());
    // Red's marker (12, 12) lies under the pointer.
    EXPECT_EQ(frame->getPosition(), KRVec2i(100 + 5 - 12, 80 + 6 - 12));
    EXPECT_EQ(frame->getSize(), KRPixSize(188, 218));
    EXPECT_EQ(rgb->getColor3ub(), KRColor3ub(255, 0, 0)) << "the swatch never sets the colour";

    // A drag start opens it in start-drag mode; the end of that gesture
    // closes it.
    KRMouseEvent drag = mouse(kKRMouseEvent_DragStart, 5, 6);
    w->onMouseButtonEvent(drag);
    KRUIComponent* dragFrame = root().getChild(root().getNumChildren() - 1);
    // Holds a reference, because the end of the drag removes the window that contains the picker.
    KRCountedPtr<KRColorPicker> dragged(dynamic_cast<KRColorPicker*>(dragFrame->getChild(0)));
    ASSERT_NE(dragged.get(), nullptr);
    EXPECT_TRUE(dragged->getStartDragMode());
    EXPECT_EQ(dragged->getActiveComponent(), KRColorPicker::kSquare);
    // No press was sent to this picker; start-drag mode alone lets the move set hue 64/127.
    send(*dragged, kKRMouseEvent_Move, 76, 12);
    EXPECT_NE(rgb->getColor3ub(), KRColor3ub(255, 0, 0));
    const int open = root().getNumChildren();
    send(*dragged, kKRMouseEvent_DragEnd, 76, 12);
    // Only the dragged picker's window closes; the three opened by clicks remain.
    EXPECT_EQ(root().getNumChildren(), open - 1);
    {
        KRAutoStartEndComponentTreeModif bracket;
        // Empties the root, swatch included, so no window outlives the test. Removing child 0 each
        // time avoids skipping any as the indices shift.
        while (root().getNumChildren() > 0) {
            root().removeChild(0);
        }
    }
}

}  // namespace
