// The slider without a platform: its scale, its value texts, where it paints
// its rows and knobs, and its gestures changing the parameter through
// undoable "SetParamValue" commands; then the inline typed entry.

#include "KRValueWidgetTestEnv.h"

#include "framework/app/KRApplication.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRVec3fParam.h"
#include "framework/ui/widgets/KRSlider.h"
#include "framework/ui/widgets/KRSliderMaths.h"
#include "framework/ui/widgets/KRSliderTextEdit.h"

#include <cfloat>
#include <cmath>

namespace {

// A slider of width 105 has the span 2 to 102: 100 pixels.
constexpr int kWidth = 105;

class KRSliderTest : public KRValueWidgetTest {
protected:
    void TearDown() override {
        KRSlider::clearCurSliderVariables();
        KRSlider::s_curSliderTextEdit = nullptr;
        KRValueWidgetTest::TearDown();
    }

    KRCountedPtr<KRSlider> slider(KRParam* param, int height = 18) {
        KRCountedPtr<KRSlider> s(new KRSlider(param));
        s->setDebugString(KRStringC("slider"));
        s->setSize(KRPixSize(kWidth, height));
        return s;
    }
    KRFloatParam* floatParam(float min, float max, float value) {
        KRFloatParam* p = pool().createFloatParam(nullptr, label("size-label", "Size"), KRStringC("size"));
        p->initValues(0.0f, min, max, false);
        p->setValue(value, nullptr);
        p->addFlags(KRParam::kUndoSensitive);
        return p;
    }
    KRIntParam* intParam(int min, int max, int value) {
        KRIntParam* p = pool().createIntParam(nullptr, label("count-label", "Count"), KRStringC("count"));
        p->initValues(0, min, max, false);
        p->setValue(value, nullptr);
        p->addFlags(KRParam::kUndoSensitive);
        return p;
    }
    KRVec3fParam* vectorParam() {
        KRVec3fParam* p = pool().createVec3fParam(nullptr, label("pos-label", "Pos"), KRStringC("pos"));
        p->initValues(KRVec3f(), KRVec3f(0, 0, 0), KRVec3f(10, 10, 10), false);
        p->addFlags(KRParam::kUndoSensitive);
        return p;
    }
    // Hovers, then sends the button event at the same place.
    static void hoverAnd(KRSlider& s, _KRMouseEventType type, int x, int y, int modifiers = 0,
                         _KRMouseButtonType button = kKRMouseButton_Left) {
        KRMouseEvent move = mouse(kKRMouseEvent_Move, x, y);
        s.onMouseMoveEvent(move);
        KRMouseEvent event = mouse(type, x, y, modifiers, button);
        s.onMouseButtonEvent(event);
    }
};

TEST(KRSliderMaths, PixelsAndValuesMapBothWaysOnEachScale) {
    struct Case {
        const char* name;
        float min, max;
        bool log;
        int pix;
        float value;
    };
    const Case cases[] = {
        {"linear middle", 0, 10, false, 52, 5},       {"linear left end", 0, 10, false, 2, 0},
        {"linear right end", -5, 5, false, 102, 5},   {"log middle", 1, 100, true, 52, 10},
        {"log left end", 1, 100, true, 2, 1},         {"log right end", 1, 100, true, 102, 100},
        {"log from 0, left end", 0, 100, true, 2, 0}, {"log from -10, left end", -10, 10, true, 2, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(pixelToValue(c.pix, 2, 102, c.min, c.max, c.log), c.value, 1e-4f);
        EXPECT_EQ(valueToPixel(c.value, c.min, c.max, 2, 102, c.log), c.pix);
    }
    // The left end of a shifted logarithmic scale is min exactly.
    EXPECT_EQ(pixelToValue(2, 2, 102, 0, 100, true), 0.0f);
}

TEST(KRSliderMaths, EdgesOfTheScales) {
    // No clamping: a value beyond the range lands beyond the span.
    EXPECT_EQ(valueToPixel(20, 0, 10, 2, 102, false), 202);
    EXPECT_NEAR(pixelToValue(-48, 2, 102, 0, 10, false), -5.0f, 1e-5f);
    // Far beyond an unclamped range, and NaN, which no parameter clamps.
    EXPECT_GT(valueToPixel(1e30f, 0, 10, 2, 102, false), 1000000);
    EXPECT_LT(valueToPixel(-1e30f, 0, 10, 2, 102, false), -1000000);
    EXPECT_EQ(valueToPixel(std::nanf(""), 0, 10, 2, 102, false), 2);
    EXPECT_EQ(valueToPixel(std::nanf(""), 1, 100, 2, 102, true), 2);
    // A positive logarithmic scale puts 0 and below at the left end.
    EXPECT_EQ(valueToPixel(0, 1, 100, 2, 102, true), 2);
    EXPECT_EQ(valueToPixel(-3, 1, 100, 2, 102, true), 2);
    // An empty range sits at the left end and every pixel means min.
    EXPECT_EQ(valueToPixel(7, 3, 3, 2, 102, false), 2);
    EXPECT_EQ(pixelToValue(80, 2, 102, 3, 3, false), 3.0f);
    // A slider too narrow for a span gives min, not 0 / 0.
    EXPECT_EQ(pixelToValue(2, 2, 2, 1, 100, true), 1.0f);
    EXPECT_EQ(pixelToValue(5, 2, 2, 0, 10, false), 0.0f);
    // The shifted scale never goes above max.
    EXPECT_LE(pixelToValue(102, 2, 102, -10, 10, true), 10.0f);
    // Shifted logarithmic values round-trip within a pixel.
    for (int pix = 3; pix <= 102; pix += 11) {
        const float v = pixelToValue(pix, 2, 102, 0, 100, true);
        EXPECT_NEAR(valueToPixel(v, 0, 100, 2, 102, true), pix, 1) << pix;
    }
}

TEST_F(KRSliderTest, IntSlidersRoundHalfAwayFromZero) {
    KRCountedPtr<KRSlider> s = slider(intParam(0, 10, 0));
    EXPECT_EQ(s->getMinPix(), 2);
    EXPECT_EQ(s->getMaxPix(), 102);
    EXPECT_EQ(pixelToValue(2 + 45, s.get(), 0), 5.0f);
    EXPECT_EQ(pixelToValue(2 + 44, s.get(), 0), 4.0f);
    KRCountedPtr<KRSlider> negative = slider(intParam(-10, 0, 0));
    EXPECT_EQ(pixelToValue(2 + 55, negative.get(), 0), -5.0f);
    // The logarithmic flag comes from the parameter.
    KRFloatParam* log = floatParam(1, 100, 10);
    log->addFlags(KRParam::kDisplayHint);
    EXPECT_EQ(valueToPixel(10, slider(log).get(), 0), 52);
}

TEST_F(KRSliderTest, ValueTextsFollowTheDisplayedUnit) {
    struct Case {
        char unit;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {KRFloatParam::kUnitNone, 0.005f, "5.00e-03"},   {KRFloatParam::kUnitNone, 0, "0.00"},
        {KRFloatParam::kUnitNone, 3.14159f, "3.14"},     {KRFloatParam::kUnitNone, 150, "1.50e+02"},
        {KRFloatParam::kUnitRatio, 99.5f, "99.50"},      {KRFloatParam::kUnitPercent, 0.5f, "50.00%"},
        {KRFloatParam::kUnitDegrees, 3, "171.9 deg"},    {KRFloatParam::kUnitRadians, 12, "1.20e+01 rad"},
        {KRFloatParam::kUnitMetres, 2, "2.00 m"},        {KRFloatParam::kUnitSquareMetres, 1, "1.00 m\u00b2"},
        {KRFloatParam::kUnitCubicMetres, 1, "1.00 m^3"},
    };
    KRFloatParam* param = floatParam(-FLT_MAX, FLT_MAX, 0);
    KRCountedPtr<KRSlider> s = slider(param);
    for (const Case& c : cases) {
        param->setDisplayedUnit(c.unit, false);
        param->setValue(c.value, nullptr);
        EXPECT_EQ(s->getValueAsText(0).toUtf8(), c.text) << int(c.unit) << " " << c.value;
    }
    // Unit 0 takes the suffix of the value type; 150 is beyond the bound of
    // 100, as it is for the plain number above.
    param->setDisplayedUnit(KRFloatParam::kUnitNone, false);
    param->setValueType(KRFloatParam::kTypeAngle);
    param->setValue(1, nullptr);
    EXPECT_EQ(s->getValueAsText(0).toUtf8(), "1.00 rad");

    KRVec3fParam* vector = vectorParam();
    vector->setMinMaxValue(KRVec3f(0, 0, 0), KRVec3f(1000, 1000, 1000));
    vector->setValue(KRVec3f(1, 500, 0), nullptr);
    KRCountedPtr<KRSlider> v = slider(vector, 50);
    EXPECT_EQ(v->getValueAsText(1).toUtf8(), "500.0 m");
    EXPECT_EQ(slider(intParam(0, 100, 42))->getValueAsText(0).toUtf8(), "42");
    EXPECT_TRUE(slider(nullptr)->getValueAsText(0).empty());
}

TEST_F(KRSliderTest, KeySizesAndTheValueTextRectangle) {
    KRCountedPtr<KRSlider> s = slider(floatParam(0, 10, 5));
    EXPECT_EQ(s->getKeySize(kKRKeySize_Minimum), KRPixSize(60, 18));
    EXPECT_EQ(s->getKeySize(kKRKeySize_Preferred), KRPixSize(-1, 18));
    EXPECT_EQ(s->getKeySize(kKRKeySize_Maximum), KRPixSize(-1, -1));
    EXPECT_EQ(slider(vectorParam(), 50)->getKeySize(kKRKeySize_Minimum), KRPixSize(60, 50));

    const KRPixRect r = s->getValueAsTextRect(0);
    EXPECT_EQ(r.m_xMin, kWidth - std::max(textWidth("5.00"), 16) - 1);
    EXPECT_EQ(r.m_yMin, 0);
    EXPECT_EQ(r.m_xMax, kWidth);
    EXPECT_EQ(r.m_yMax, 14);
    // A text narrower than 16 counts as 16 wide.
    EXPECT_EQ(s->getValueAsTextRect(KRStringW("")).m_xMin, kWidth - 17);
}

TEST_F(KRSliderTest, PaintPositionsOfRowsAndKnobs) {
    KRFloatParam* param = floatParam(0, 10, 5);
    KRCountedPtr<KRSlider> single = slider(param);
    const int valueX = kWidth - std::max(textWidth("5.00"), 16) - 1;
    // Line at h - 5, the knob (9 x 7) centred on pixel 52 of it.
    EXPECT_EQ(painted(*single, "tile:"), std::vector<std::string>{"tile:0,13,105x1"});
    EXPECT_EQ(painted(*single, "text:"),
              (std::vector<std::string>{"text:3,0:Size", "text:" + std::to_string(valueX) + ",0:5.00"}));
    EXPECT_EQ(painted(*single, "image:"), std::vector<std::string>{"image:48,10"});

    KRVec3fParam* vector = vectorParam();
    vector->setValue(KRVec3f(0, 5, 10), nullptr);
    KRCountedPtr<KRSlider> rows = slider(vector, 50);
    EXPECT_EQ(painted(*rows, "tile:"),
              (std::vector<std::string>{"tile:0,13,105x1", "tile:0,29,105x1", "tile:0,45,105x1"}));
    EXPECT_EQ(painted(*rows, "image:"), (std::vector<std::string>{"image:-2,10", "image:48,26", "image:98,42"}));
    const std::vector<std::string> texts = painted(*rows, "text:");
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], "text:3,0:X  Pos");
    EXPECT_EQ(texts[2], "text:3,16:Y");
    EXPECT_EQ(texts[4], "text:3,32:Z");
    EXPECT_EQ(texts[5], "text:" + std::to_string(kWidth - std::max(textWidth("10.00 m"), 16) - 1) + ",32:10.00 m");

    // An unbounded single row has no knob; a parameter of another kind and
    // no parameter paint nothing.
    KRFloatParam* unbounded = floatParam(-FLT_MAX, FLT_MAX, 1);
    EXPECT_TRUE(painted(*slider(unbounded), "image:").empty());
    EXPECT_TRUE(painted(*slider(nullptr)).empty());
    // min equal to max: the knob at the margin.
    EXPECT_EQ(painted(*slider(floatParam(3, 3, 3)), "image:"), std::vector<std::string>{"image:-2,10"});
}

TEST_F(KRSliderTest, TheLookFollowsTheState) {
    KRFloatParam* param = floatParam(0, 10, 5);
    KRCountedPtr<KRSlider> s = slider(param);
    const std::string idle = painted(*s, "color:")[0];
    EXPECT_EQ(idle, "color:200,200,205,255");
    s->setEnabled(false);
    EXPECT_EQ(painted(*s, "color:")[0], "color:128,128,128,255");
    s->setEnabled(true);
    hoverAnd(*s, kKRMouseEvent_Pressed, 30, 10);
    EXPECT_EQ(painted(*s, "color:")[0], "color:220,220,230,255");
}

TEST_F(KRSliderTest, TheRowUnderThePointer) {
    KRCountedPtr<KRSlider> s = slider(vectorParam(), 50);
    const std::pair<int, int> rows[] = {{0, 0}, {16, 0}, {17, 1}, {33, 2}, {49, 2}, {200, 2}};
    for (const auto& row : rows) {
        send(*s, kKRMouseEvent_Move, 20, row.first);
        EXPECT_EQ(KRSlider::s_curSlider_CoordIndex, row.second) << row.first;
        EXPECT_EQ(KRSlider::s_curSlider, s.get());
    }
    EXPECT_TRUE(KRSlider::s_curSlider_IsOnSlider);
    send(*s, kKRMouseEvent_Move, kWidth - 2, 3);
    EXPECT_TRUE(KRSlider::s_curSlider_IsOnValueAsText);
    EXPECT_FALSE(KRSlider::s_curSlider_IsOnSlider);
    KRMouseEvent leave = mouse(kKRMouseEvent_Leave, 0, 0);
    s->onMouseEvent(leave);
    EXPECT_EQ(KRSlider::s_curSlider, nullptr);
    // A slider deleted while current leaves no pointer to it behind.
    send(*s, kKRMouseEvent_Move, 20, 3);
    EXPECT_EQ(KRSlider::s_curSlider, s.get());
    s = nullptr;
    EXPECT_EQ(KRSlider::s_curSlider, nullptr);
}

TEST_F(KRSliderTest, ADragIsOneUndoStepAndPastTheEndsClamps) {
    KRFloatParam* param = floatParam(0, 10, 1);
    KRCountedPtr<KRSlider> s = slider(param);
    hoverAnd(*s, kKRMouseEvent_Pressed, 52, 10);
    EXPECT_TRUE(KRSlider::s_curSlider_IsSliding);
    EXPECT_FLOAT_EQ(param->getValue(), 5.0f);
    send(*s, kKRMouseEvent_Move, 72, 10);
    EXPECT_FLOAT_EQ(param->getValue(), 7.0f);
    send(*s, kKRMouseEvent_Move, -60, 40);
    EXPECT_FLOAT_EQ(param->getValue(), 0.0f);
    KRUITestLog::clear();
    send(*s, kKRMouseEvent_Released, 300, 10);
    EXPECT_FLOAT_EQ(param->getValue(), 10.0f);
    EXPECT_FALSE(KRSlider::s_curSlider_IsSliding);
    EXPECT_GE(KRUITestLog::count("repaint:slider"), 1);

    // The whole drag comes back with one undo.
    stack.doUndo();
    EXPECT_FLOAT_EQ(param->getValue(), 1.0f);
    stack.doRedo();
    EXPECT_FLOAT_EQ(param->getValue(), 10.0f);
}

TEST_F(KRSliderTest, TheEndOfADragIsRecordedForReplay) {
    startRecording();
    KRFloatParam* param = floatParam(0, 10, 1);
    KRCountedPtr<KRSlider> s = slider(param);
    hoverAnd(*s, kKRMouseEvent_Pressed, 32, 10);
    send(*s, kKRMouseEvent_Move, 42, 10);
    send(*s, kKRMouseEvent_Released, 52, 10);
    KRIntParam* count = intParam(0, 10, 2);
    KRCountedPtr<KRSlider> i = slider(count);
    hoverAnd(*i, kKRMouseEvent_Pressed, 32, 10);
    send(*i, kKRMouseEvent_Released, 72, 10);
    // The recorder opens its file with the reinitialisation line.
    EXPECT_EQ(replayText(),
              "kr.ReinitApplication()\n"
              "kr.MoveMouseToUIComp('size', 1.0000000e+00)\n"
              "kr.MoveSliderParamValue('size', 1.0000000e+00, 5.0000000e+00)\n"
              "kr.DefineNewUndoStep()\n"
              "kr.MoveMouseToUIComp('count', 7)\n"
              "kr.MoveSliderParamValue('count', 2, 7)\n"
              "kr.DefineNewUndoStep()\n");
}

TEST_F(KRSliderTest, ALockedDocumentRefusesTheSetsOfLockSensitiveParameters) {
    KRFloatParam* param = floatParam(0, 10, 1);
    KRCountedPtr<KRSlider> s = slider(param);
    KRApplication::s_app->lockDocument();
    KRUITestLog::clear();
    hoverAnd(*s, kKRMouseEvent_Pressed, 52, 10);
    send(*s, kKRMouseEvent_Released, 72, 10);
    EXPECT_FLOAT_EQ(param->getValue(), 1.0f);
    EXPECT_GE(KRUITestLog::count("repaint:slider"), 1) << "a refused set still repaints";
    // A parameter without the lock flag still changes.
    param->removeFlags(KRParam::kDocumentLockSensitive);
    hoverAnd(*s, kKRMouseEvent_Pressed, 52, 10);
    send(*s, kKRMouseEvent_Released, 72, 10);
    EXPECT_FLOAT_EQ(param->getValue(), 7.0f);
    KRApplication::s_app->unlockDocument();
}

TEST_F(KRSliderTest, AParameterChangeRepaintsTheSlider) {
    KRFloatParam* param = floatParam(0, 10, 1);
    KRCountedPtr<KRSlider> s = slider(param);
    KRUITestLog::clear();
    param->setValue(2, nullptr);
    EXPECT_EQ(KRUITestLog::count("repaint:slider"), 1);
    param->setMinMaxValue(0, 20);
    EXPECT_EQ(KRUITestLog::count("repaint:slider"), 2);
}

TEST_F(KRSliderTest, IncrementalDragsStepByTheValue) {
    struct Case {
        int start;
        int dy;
        int result;
    };
    const Case cases[] = {{0, -1, 1},       {0, 1, 1},       {250, -1, 252}, {250, 1, 248},
                          {-250, -1, -252}, {-250, 1, -248}, {150, -1, 151}};
    for (const Case& c : cases) {
        KRIntParam* param = intParam(-1000, 1000, c.start);
        KRCountedPtr<KRSlider> s = slider(param);
        hoverAnd(*s, kKRMouseEvent_Pressed, 50, 10, kKRModifierControl);
        EXPECT_TRUE(KRSlider::s_curSlider_IsIncrementalSliding);
        EXPECT_EQ(param->getValue(), c.start) << "a relative drag does not jump";
        // One event of several rows' travel still steps once.
        send(*s, kKRMouseEvent_Move, 50, 10 + c.dy * 4 * 3);
        EXPECT_EQ(param->getValue(), c.result) << c.start << " " << c.dy;
        send(*s, kKRMouseEvent_Released, 50, 10);
        s = nullptr;
        pool().removeParam(param);
    }

    KRFloatParam* ratio = floatParam(-100, 100, 2);
    KRCountedPtr<KRSlider> s = slider(ratio);
    hoverAnd(*s, kKRMouseEvent_Pressed, 50, 10, kKRModifierControl);
    send(*s, kKRMouseEvent_Move, 50, 6);
    EXPECT_FLOAT_EQ(ratio->getValue(), 2.02f);
    // Sideways: one unit per 4 pixels.
    send(*s, kKRMouseEvent_Move, 58, 10);
    EXPECT_FLOAT_EQ(ratio->getValue(), 4.02f);
    send(*s, kKRMouseEvent_Released, 50, 10);
    ratio->setValue(0, nullptr);
    hoverAnd(*s, kKRMouseEvent_Pressed, 50, 10, kKRModifierControl);
    send(*s, kKRMouseEvent_Move, 50, 6);
    EXPECT_EQ(ratio->getValue(), 0.0f);
}

TEST_F(KRSliderTest, CtrlClicksStepIntParameters) {
    struct Case {
        int modifiers;
        _KRMouseButtonType button;
        int result;
    };
    const Case cases[] = {
        {kKRModifierControl, kKRMouseButton_Left, 51},
        {kKRModifierControl, kKRMouseButton_Right, 49},
        {kKRModifierControl | kKRModifierShift, kKRMouseButton_Left, 60},
        {kKRModifierControl | kKRModifierShift, kKRMouseButton_Right, 40},
        {kKRModifierControl | kKRModifierAlt, kKRMouseButton_Left, 50},
        {kKRModifierShift, kKRMouseButton_Left, 50},
        {kKRModifierControl, kKRMouseButton_Middle, 50},
    };
    KRIntParam* param = intParam(0, 100, 50);
    KRCountedPtr<KRSlider> s = slider(param);
    for (const Case& c : cases) {
        param->setValue(50, nullptr);
        hoverAnd(*s, kKRMouseEvent_Click, 30, 10, c.modifiers, c.button);
        EXPECT_EQ(param->getValue(), c.result) << c.modifiers << " " << c.button;
    }
    // Steps of a float parameter only repaint.
    KRFloatParam* ratio = floatParam(0, 10, 5);
    KRCountedPtr<KRSlider> f = slider(ratio);
    hoverAnd(*f, kKRMouseEvent_Click, 30, 10, kKRModifierControl);
    EXPECT_FLOAT_EQ(ratio->getValue(), 5.0f);
}

TEST_F(KRSliderTest, UnboundedAndEmptyRanges) {
    KRFloatParam* unbounded = floatParam(-FLT_MAX, FLT_MAX, 1);
    KRCountedPtr<KRSlider> s = slider(unbounded);
    hoverAnd(*s, kKRMouseEvent_Pressed, 30, 10);
    EXPECT_FALSE(KRSlider::s_curSlider_IsSliding);
    EXPECT_FLOAT_EQ(unbounded->getValue(), 1.0f);

    KRFloatParam* empty = floatParam(3, 3, 3);
    KRCountedPtr<KRSlider> e = slider(empty);
    hoverAnd(*e, kKRMouseEvent_Pressed, 80, 10);
    send(*e, kKRMouseEvent_Released, 90, 10);
    EXPECT_FLOAT_EQ(empty->getValue(), 3.0f);

    // Without a parameter a drag runs and sets nothing.
    KRCountedPtr<KRSlider> bare = slider(nullptr);
    hoverAnd(*bare, kKRMouseEvent_Pressed, 30, 10);
    EXPECT_TRUE(KRSlider::s_curSlider_IsSliding);
    send(*bare, kKRMouseEvent_Released, 40, 10);
    EXPECT_FALSE(KRSlider::s_curSlider_IsSliding);
}

TEST_F(KRSliderTest, AVectorDragWritesTheRowUnderThePointer) {
    KRVec3fParam* vector = vectorParam();
    KRCountedPtr<KRSlider> s = slider(vector, 50);
    hoverAnd(*s, kKRMouseEvent_Pressed, 22, 20);
    EXPECT_FLOAT_EQ(vector->getValue().y, 2.0f);
    // The row stays frozen while the pointer wanders over the others.
    send(*s, kKRMouseEvent_Move, 42, 45);
    send(*s, kKRMouseEvent_Released, 42, 45);
    EXPECT_EQ(vector->getValue(), KRVec3f(0, 4, 0));
    stack.doUndo();
    EXPECT_EQ(vector->getValue(), KRVec3f(0, 0, 0));
}

// ---- The typed entry ----

class KRSliderTextEditTest : public KRSliderTest {
protected:
    // Clicks the value text of the row at y, types the text and presses
    // Return.
    void type(KRSlider& s, int y, const char* text) {
        hoverAnd(s, kKRMouseEvent_Click, kWidth - 3, y);
        KRCountedPtr<KRSliderTextEdit> entry(dynamic_cast<KRSliderTextEdit*>(KRSlider::s_curSliderTextEdit.get()));
        ASSERT_NE(entry.get(), nullptr);
        entry->setText(KRStringW(text));
        entry->no_returnPressed();
        EXPECT_EQ(KRSlider::s_curSliderTextEdit.get(), nullptr);
        EXPECT_EQ(s.getNumChildren(), 0);
    }
};

TEST_F(KRSliderTextEditTest, AClickOnTheValueTextOpensAnEmptyEntryOverIt) {
    KRCountedPtr<KRSlider> s = slider(floatParam(0, 10, 5));
    hoverAnd(*s, kKRMouseEvent_Click, kWidth - 3, 3);
    KRUIComponent* entry = KRSlider::s_curSliderTextEdit.get();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getParent(), s.get());
    EXPECT_EQ(entry->getPosition(), KRVec2i(kWidth - 70, 0));
    EXPECT_EQ(entry->getSize(), KRPixSize(70, 18));
    KRStringW text;
    dynamic_cast<KRSliderTextEdit*>(entry)->getText(text);
    EXPECT_TRUE(text.empty());
    // Ending the edit otherwise closes it without a change.
    KRCountedPtr<KRUIComponent> held(entry);
    dynamic_cast<KRSliderTextEdit*>(entry)->no_editingFinished();
    EXPECT_EQ(KRSlider::s_curSliderTextEdit.get(), nullptr);
    EXPECT_EQ(s->getNumChildren(), 0);
    // A second close finds no slider and does nothing.
    dynamic_cast<KRSliderTextEdit*>(entry)->no_editingFinished();

    // A modified click or a click on the line opens nothing.
    hoverAnd(*s, kKRMouseEvent_Click, kWidth - 3, 3, kKRModifierShift);
    hoverAnd(*s, kKRMouseEvent_Click, 10, 3);
    EXPECT_EQ(KRSlider::s_curSliderTextEdit.get(), nullptr);
    // A taller slider still gets an entry 18 high.
    KRCountedPtr<KRSlider> tall = slider(floatParam(0, 10, 5), 30);
    hoverAnd(*tall, kKRMouseEvent_Click, kWidth - 3, 3);
    ASSERT_NE(KRSlider::s_curSliderTextEdit.get(), nullptr);
    EXPECT_EQ(KRSlider::s_curSliderTextEdit->getSize(), KRPixSize(70, 18));
}

TEST_F(KRSliderTextEditTest, TypedValuesByKindAndUnit) {
    struct Case {
        const char* name;
        char unit;
        const char* text;
        float result;
    };
    const Case cases[] = {
        {"percent", KRFloatParam::kUnitPercent, "50", 0.5f},
        {"percent with its sign", KRFloatParam::kUnitPercent, "50%", 1.0f},
        {"degrees", KRFloatParam::kUnitDegrees, "90", 1.5707964f},
        {"metres as typed", KRFloatParam::kUnitMetres, "2.5", 2.5f},
        {"no number", KRFloatParam::kUnitNone, "abc", 1.0f},
        {"not a number", KRFloatParam::kUnitNone, "nan", 1.0f},
        {"infinite", KRFloatParam::kUnitNone, "-inf", 1.0f},
        {"beyond a float", KRFloatParam::kUnitNone, "1e40", 1.0f},
        {"above the range", KRFloatParam::kUnitNone, "500", 10.0f},
        {"below the range", KRFloatParam::kUnitNone, "-3", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRFloatParam* param = floatParam(0, 10, 1);
        param->setDisplayedUnit(c.unit, false);
        KRCountedPtr<KRSlider> s = slider(param);
        type(*s, 3, c.text);
        EXPECT_FLOAT_EQ(param->getValue(), c.result);
        EXPECT_FALSE(s->isTextInputValueChange());
        s = nullptr;
        pool().removeParam(param);
    }
    KRIntParam* count = intParam(0, 100, 1);
    KRCountedPtr<KRSlider> s = slider(count);
    type(*s, 3, "12.5");
    EXPECT_EQ(count->getValue(), 1);
    type(*s, 3, "12");
    EXPECT_EQ(count->getValue(), 12);
    // A typed value is one undoable change.
    stack.doUndo();
    EXPECT_EQ(count->getValue(), 1);
}

TEST_F(KRSliderTextEditTest, AVectorEntryWritesTheRowItOpenedOn) {
    KRVec3fParam* vector = vectorParam();
    KRCountedPtr<KRSlider> s = slider(vector, 50);
    hoverAnd(*s, kKRMouseEvent_Click, kWidth - 3, 17);
    ASSERT_NE(KRSlider::s_curSliderTextEdit.get(), nullptr);
    EXPECT_EQ(KRSlider::s_curSliderTextEdit->getPosition(), KRVec2i(kWidth - 70, 16));
    KRCountedPtr<KRSliderTextEdit> entry(dynamic_cast<KRSliderTextEdit*>(KRSlider::s_curSliderTextEdit.get()));
    entry->setText(KRStringW("4"));
    entry->no_returnPressed();
    EXPECT_EQ(vector->getValue(), KRVec3f(0, 4, 0));
}

}  // namespace
