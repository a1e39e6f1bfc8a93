// The enum widget's drawn looks at model level: key sizes, where each part
// of a group box, a row or column of buttons and a button bar is drawn, the
// entry rectangles, the highlight, and a pick that goes through
// "SetParamValue" as one undoable, recorded change.

#include "KRParamWidgetTestEnv.h"
#include "framework/app/KRTextResource.h"
#include "framework/params/KREnumParam.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRPaintDriver_Qt.h"
#include "framework/ui/widgets/KREnumParamWidget.h"

#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

namespace {

// Measures with the call that the recording driver's getStringSize also uses. Expected widths are
// therefore computed, not fixed, and hold for whatever font the platform supplies.
int textWidth(const char* text) {
    KRPixSize size;
    KRUIComponent::getTextRectSize(size, KRStringW(text));
    return size.width;
}

std::string at(const KRVec2i& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Position, then size: a 186x20 tile at (7, 3) becomes "7,3,186x20".
std::string box(const KRVec2i& p, const KRPixSize& s) {
    return at(p) + "," + std::to_string(s.width) + "x" + std::to_string(s.height);
}

// The text has the form "xMin,yMin-xMax,yMax", which the bar and group box tests also build by
// hand.
std::string rect(const KRPixRect& r) { return KRRecordingPaintDriver::describe(r); }

// Logs every skin image by its name and state ("left2@x,y", "middle0@x,y,wxh"),
// check boxes ("checkbox1@x,y"), lines and texts with their colour.
class SkinDriver : public KRRecordingPaintDriver {
public:
    // The 400x300 area is larger than any widget size painted below, so one driver size serves all
    // the tests.
    explicit SkinDriver(const KRGUIStyleMgr& skin) : KRRecordingPaintDriver(KRPixSize(400, 300)), m_skin(skin) {}

    std::vector<std::string> ops;

    // The cache is recognised by its address inside the skin, so a copy of a skin image would be
    // logged as "?".
    void drawImage(const KRImagePaintCache& cache, const KRVec2i& pos) override {
        ops.push_back(nameOf(&cache) + "@" + at(pos));
    }
    void drawTileImage(const KRImagePaintCache& cache, const KRVec2i& pos, const KRPixSize& size) override {
        ops.push_back(nameOf(&cache) + "@" + box(pos, size));
    }
    // Check box images are also matched by address. A slot may be null and is tested before it is
    // dereferenced. An image that belongs to no state is left out of the log.
    void drawImage(const KRImage& image, const KRVec2i& pos) override {
        for (int s = 0; s < KRGUIStyleMgr::kNumStates; ++s) {
            if (m_skin.checkBoxImages[s] && &m_skin.checkBoxImages[s]->getImage() == &image) {
                ops.push_back("checkbox" + std::to_string(s) + "@" + at(pos));
            }
        }
    }
    void drawLine(const KRVec2i& a, const KRVec2i& b) override { ops.push_back("line:" + at(a) + "-" + at(b)); }
    // The colour is read at the moment of the call, so each entry carries the colour that was set
    // for that text and not a later one.
    void drawText(const KRStringW& text, const KRVec2i& pos) override {
        const KRColor4ub& c = getColor();
        ops.push_back("text:" + at(pos) + ":" + text.toUtf8() + " " + std::to_string(c.r) + "," + std::to_string(c.g) +
                      "," + std::to_string(c.b));
    }
    // Must measure like textWidth() above; otherwise the centred text positions would not match
    // the expected ones.
    void getStringSize(KRPixSize& out, const KRStringW& text) override { KRUIComponent::getTextRectSize(out, text); }

    // The operations whose text starts with prefix.
    std::vector<std::string> only(const std::string& prefix) const {
        // Keeps the order of drawing, so a test can index into the result by entry. An operation
        // shorter than the prefix simply does not match.
        std::vector<std::string> out;
        for (const std::string& op : ops) {
            if (op.compare(0, prefix.size(), prefix) == 0) {
                out.push_back(op);
            }
        }
        return out;
    }

private:
    // Searches the five button image arrays for the slot that holds this cache and appends the
    // slot's index as the state. The cache of buttonLeft[2] gives "left2". An unknown cache gives
    // "?", which makes a comparison fail visibly instead of dropping the operation.
    std::string nameOf(const KRImagePaintCache* cache) const {
        const struct {
            const char* name;
            const KRGUIStyleImageSlot* images;
        } kinds[] = {{"left", m_skin.buttonLeft},
                     {"middle", m_skin.buttonMiddle},
                     {"right", m_skin.buttonRight},
                     {"joint", m_skin.buttonSepLight},
                     {"sep", m_skin.buttonSepDark}};
        for (const auto& kind : kinds) {
            for (int s = 0; s < KRGUIStyleMgr::kNumStates; ++s) {
                if (&kind.images[s].cache == cache) {
                    return kind.name + std::to_string(s);
                }
            }
        }
        return "?";
    }
    // Held by reference, so the skin has to outlive the driver. The drivers here are locals of a
    // test and the fixture's style stays alive longer.
    const KRGUIStyleMgr& m_skin;
};

// Gives the same "r,g,b" form that SkinDriver::drawText appends, so the two can be compared as
// text.
std::string colour(const KRCountedPtr<KRColorParam>& param) {
    const KRColor3ub c = param->getColor3ub();
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

class KREnumParamWidgetStyles : public KRParamWidgetTest {
protected:
    // The base goes first because it provides the pool and the style used here. The widget is
    // bound last, to a param that already has its items and its selection.
    void SetUp() override {
        KRParamWidgetTest::SetUp();
        param = new KREnumParam(KRStringC("quality"));
        pool().addParam(param);
        KRArray<KRStringW> texts;
        for (const char* text : {"low", "medium", "high"}) {
            texts.push_back(KRStringW(text));
        }
        param->easySetAllItems(nullptr, &texts, true);
        // With the middle one of three items selected, the drawn looks show state 2 between two
        // entries in state 0.
        param->setSelectedItem(1, nullptr);
        widget = new KREnumParamWidget();
        // repaints() counts log entries under this name, so the two strings have to stay in step.
        widget->setDebugString(KRStringC("enum"));
        widget->setParam(param, KRParamWidget::kNoObjectId);
    }
    // The widget goes first, while the param it is bound to still exists. The label is then taken
    // off the param before the base cleans up.
    void TearDown() override {
        widget = nullptr;
        param->setTextRsc(nullptr);
        KRParamWidgetTest::TearDown();
    }

    // Style and orientation belong to the param, gap and margins to the widget. Styles used here
    // are 1 for the group box, 2 for buttons and 3 for the bar; orientation 0 is a row and 1 a
    // column. Leaving out gap and margin resets them to 0, so a short call also undoes the spacing
    // of an earlier one.
    void look(int widgetStyle, int orientation, int gap = 0, int margin = 0) {
        param->setWidgetStyle(widgetStyle);
        param->setWidgetOrientation(orientation);
        widget->setGap(gap);
        widget->setMarginX(margin);
        widget->setMarginY(margin);
    }
    void label(const char* text) {
        // The fixture keeps its own reference, so the resource lives at least until the next label
        // or the end of the fixture.
        m_label = new KRTextResource(KRStringC("quality-label"), KRStringW(text));
        param->setTextRsc(m_label.get());
    }
    KRPixSize keySize(KRKeySizeTypesEnum kind) {
        // A size of -7x-7 marks "not written": if it comes back, the call succeeded without
        // touching the size.
        KRPixSize size(-7, -7);
        EXPECT_TRUE(widget->computeKeySize(size, kind, 3));
        return size;
    }
    // Paints straight into a recording driver, without a window. Tests that read the entry
    // rectangles call this first, some of them only for that purpose.
    SkinDriver paint(KRPixSize size) {
        widget->setSize(size);
        SkinDriver driver(style);
        KRPaintEvent event;
        widget->onPaint(driver, event);
        return driver;
    }
    // Sends the event to the handler for its kind: moves, enter and leave, and the remaining types
    // as button events. The left button is set in every case; the default position serves enter
    // and leave.
    void mouse(_KRMouseEventType type, KRVec2i pos = KRVec2i(0, 0)) {
        KRMouseEvent event(type, kKRMouseButton_Left, pos);
        if (type == kKRMouseEvent_Move) {
            widget->onMouseMoveEvent(event);
        } else if (type == kKRMouseEvent_Enter || type == kKRMouseEvent_Leave) {
            widget->onMouseEvent(event);
        } else {
            widget->onMouseButtonEvent(event);
        }
    }
    // Counts since the log was last cleared, so a test clears it right before the step it wants to
    // measure.
    static int repaints() { return KRUITestLog::count("repaint:enum"); }
    // A point inside the entry.
    KRVec2i inside(int index) const {
        // One pixel in from the top left corner, which keeps the point off the border. The index
        // is not checked and must name an existing entry.
        const KRPixRect& r = widget->getEntryRects()[index];
        return KRVec2i(r.m_xMin + 1, r.m_yMin + 1);
    }

    // A plain pointer to the param handed to the pool in SetUp; the widget below is held by a
    // counted one.
    KREnumParam* param = nullptr;
    KRCountedPtr<KREnumParamWidget> widget;
    // Read from the skin, so the expected positions follow its button height.
    int H() const { return style.buttonHeight; }

private:
    KRCountedPtr<KRTextResource> m_label;
};

TEST_F(KREnumParamWidgetStyles, KeySizesOfTheDrawnLooks) {
    // A button is as wide as its text plus 10.
    const int low = textWidth("low") + 10, medium = textWidth("medium") + 10, high = textWidth("high") + 10;
    label("Quality");
    KRPixSize labelSize;
    KRUIComponent::getTextRectSize(labelSize, KRStringW("Quality"));
    // Every row is measured with gap 2 and margin 3, so the margins add 6 on each axis and three
    // stacked entries have two gaps. With a button height of 20 the group box is 16 + 60 + 4 + 4 +
    // 6 = 90 high and the column 60 + 6 + 4 = 70. The widest entry decides the width of the
    // column, while the row adds up all three.
    const struct {
        const char* what;
        int widgetStyle, orientation;
        KRPixSize expected;
    } rows[] = {
        {"group box", 1, 1,
         KRPixSize(std::max(labelSize.width + 16, 20 + textWidth("medium")) + 6, 16 + 3 * H() + 2 * 2 + 4 + 6)},
        {"row", 2, 0, KRPixSize(low + medium + high + 6 + 4, std::max(20, H()) + 6)},
        {"column", 2, 1, KRPixSize(std::max(std::max(low, medium), high) + 6, 3 * H() + 6 + 4)},
        {"bar", 3, 0,
         KRPixSize(labelSize.width + 2 + low + medium + high + 6 + 8 + 2 * 3, std::max(H(), labelSize.height) + 6)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        look(row.widgetStyle, row.orientation, 2, 3);
        EXPECT_EQ(keySize(kKRKeySize_Minimum), row.expected);
        EXPECT_EQ(keySize(kKRKeySize_Preferred), row.expected);
        EXPECT_EQ(keySize(kKRKeySize_Maximum), KRPixSize(-1, -1));
    }
    // An orientation the buttons do not know leaves the size alone; the bar
    // is a row only.
    look(2, 5, 2, 3);
    // The start value of keySize() comes back, so the call returned true but wrote nothing.
    EXPECT_EQ(keySize(kKRKeySize_Preferred), KRPixSize(-7, -7));
    look(3, 1, 2, 3);
    EXPECT_EQ(keySize(kKRKeySize_Preferred), KRPixSize(-1, -1));

    // Without items: the row and the column keep their margins; the group
    // box counts one gap less, and is as wide as its fixed title.
    param->clearItems(true);
    // The label has to go too, or the group box would be measured with "Quality" instead of its
    // fixed title.
    param->setTextRsc(nullptr);
    look(2, 0, 2, 3);
    // No negative gap appears here: the width is the two margins of 3, the height 20 plus the same
    // 6.
    EXPECT_EQ(keySize(kKRKeySize_Preferred), KRPixSize(6, 26));
    look(2, 1, 2, 3);
    EXPECT_EQ(keySize(kKRKeySize_Preferred), KRPixSize(8, 6));
    look(1, 1, 2, 3);
    // One gap less than the number of items means minus one gap for none: 16 - 2 + 4 + 6 = 24.
    EXPECT_EQ(keySize(kKRKeySize_Preferred), KRPixSize(std::max(textWidth("enum param") + 16, 20) + 6, 16 - 2 + 4 + 6));
}

TEST_F(KREnumParamWidgetStyles, ButtonsInARowAndInAColumn) {
    const int low = textWidth("low") + 10, medium = textWidth("medium") + 10;
    look(2, 0, 2, 3);
    SkinDriver row = paint(KRPixSize(300, 40));
    // The margin of 3 comes first, then each button's width and the gap of 2. If "low" makes a
    // button 30 wide, the second one starts at 35.
    const int x[3] = {3, 3 + low + 2, 3 + low + 2 + medium + 2};
    EXPECT_EQ(row.only("left"),
              (std::vector<std::string>{"left0@" + at(KRVec2i(x[0], 3)), "left2@" + at(KRVec2i(x[1], 3)),
                                        "left0@" + at(KRVec2i(x[2], 3))}));
    // The left and right ends take 4 pixels each, so the middle part starts 4 further in and is 8
    // narrower than the button: 42 for a button of 50.
    EXPECT_EQ(row.only("middle")[1], "middle2@" + box(KRVec2i(x[1] + 4, 3), KRPixSize(medium - 8, H())));
    EXPECT_EQ(row.only("right")[0], "right0@" + at(KRVec2i(x[0] + low - 4, 3)));
    // The entry rectangle covers the whole button with both ends, but not the gap beside it. The
    // lambda builds it from position and size so that both sides pass through rect().
    EXPECT_EQ(rect(widget->getEntryRects()[1]), rect([&] {
                  KRPixRect r;
                  r.set(KRVec2i(x[1], 3), KRPixSize(medium, H()));
                  return r;
              }()));
    // The selected entry's text in its state's colour, centred.
    KRPixSize text;
    KRUIComponent::getTextRectSize(text, KRStringW("medium"));
    // Centring is moved one pixel to the left. As a button is its text plus 10, the text starts 10
    // / 2 - 1 = 4 pixels into it.
    const KRVec2i centred(x[1] + (medium - text.width) / 2 - 1, 3 + (H() - text.height) / 2);
    EXPECT_EQ(row.only("text")[1], "text:" + at(centred) + ":medium " + colour(style.textColors[2]));

    look(2, 1, 2, 3);
    SkinDriver column = paint(KRPixSize(200, 100));
    // In a column the buttons fill the width instead of following their texts: 200 less two
    // margins of 3 is 194, and less two ends of 4 is 186. The middle part starts at 3 + 4 = 7, and
    // each button lies one height plus the gap of 2 below the last.
    EXPECT_EQ(column.only("middle"),
              (std::vector<std::string>{"middle0@" + box(KRVec2i(7, 3), KRPixSize(186, H())),
                                        "middle2@" + box(KRVec2i(7, 3 + H() + 2), KRPixSize(186, H())),
                                        "middle0@" + box(KRVec2i(7, 3 + 2 * (H() + 2)), KRPixSize(186, H()))}));

    // A disabled widget draws every entry disabled.
    widget->setEnabled(false);
    // Gap and margin go back to 0 here, which is why the buttons start at 0, low and low + medium.
    look(2, 0);
    SkinDriver disabled = paint(KRPixSize(300, 40));
    // State 3 replaces state 2 on the selected entry as well.
    EXPECT_EQ(disabled.only("left"), (std::vector<std::string>{"left3@0,0", "left3@" + at(KRVec2i(low, 0)),
                                                               "left3@" + at(KRVec2i(low + medium, 0))}));
    widget->setEnabled(true);
}

TEST_F(KREnumParamWidgetStyles, TheBarHugsTheRightEdgeAfterALabelAndIsCentredWithout) {
    const int w[3] = {textWidth("low") + 10, textWidth("medium") + 10, textWidth("high") + 10};
    // Two extra pixels for each button, for the one-pixel columns at the joints. The ends of the
    // bar are not fully contained in this sum.
    const int s = w[0] + w[1] + w[2] + 6;
    look(3, 0);
    // The labelled pass comes first; the second one takes the label off again and paints the same
    // widget at the same size.
    for (bool labelled : {true, false}) {
        SCOPED_TRACE(labelled);
        if (labelled) {
            label("Quality");
        } else {
            param->setTextRsc(nullptr);
        }
        SkinDriver bar = paint(KRPixSize(300, 22));
        // With button widths 30, 50 and 40, s is 126: the bar starts at 300 - 126 - 4 = 170 after
        // a label and at 170 / 2 = 85 without one.
        const int x0 = labelled ? 300 - s - 4 : (300 - s - 4) / 2;
        // Past the left end of 4 and the first button comes one column of separator. From 170 with
        // a width of 30 this gives 205.
        const int x1 = x0 + 4 + w[0] + 1;
        // One column of joint, the button, one column of separator: 205 + 1 + 50 + 1 = 257.
        const int x2 = x1 + 1 + w[1] + 1;
        // Between two buttons lie two columns, each in the state of its own side: "sep0" belongs
        // to the unselected entry on the left, "joint2" to the selected one on the right. The
        // middle parts have the full button width here, because the bar has just one left and one
        // right end, drawn outside them.
        const std::vector<std::string> images{
            "left0@" + at(KRVec2i(x0, 0)),
            "middle0@" + box(KRVec2i(x0 + 4, 0), KRPixSize(w[0], H())),
            "sep0@" + at(KRVec2i(x0 + 4 + w[0], 0)),
            "joint2@" + at(KRVec2i(x1, 0)),
            "middle2@" + box(KRVec2i(x1 + 1, 0), KRPixSize(w[1], H())),
            "sep2@" + at(KRVec2i(x1 + 1 + w[1], 0)),
            "joint0@" + at(KRVec2i(x2, 0)),
            "middle0@" + box(KRVec2i(x2 + 1, 0), KRPixSize(w[2], H())),
            "right0@" + at(KRVec2i(x2 + 1 + w[2], 0)),
        };
        std::vector<std::string> drawn;
        // Images and texts are compared as two lists. The order within each is checked, but not
        // how they are mixed.
        for (const std::string& op : bar.ops) {
            if (op.compare(0, 5, "text:") != 0) {
                drawn.push_back(op);
            }
        }
        EXPECT_EQ(drawn, images);
        std::vector<std::string> texts{"text:" + at(KRVec2i(x0 + 7, 3)) + ":low " + colour(style.textColors[0]),
                                       "text:" + at(KRVec2i(x1 + 5, 3)) + ":medium " + colour(style.textColors[2]),
                                       "text:" + at(KRVec2i(x2 + 5, 3)) + ":high " + colour(style.textColors[0])};
        // The label is drawn before the button texts, at the left edge, and takes its colour from
        // the radio text colours instead of the button ones.
        if (labelled) {
            texts.insert(texts.begin(), "text:0,3:Quality " + colour(style.radioTextColors[0]));
        }
        EXPECT_EQ(bar.only("text"), texts);
        // The first entry reaches from the bar's left end up to the next entry's joint, so the end
        // piece and the separator column can be clicked too.
        EXPECT_EQ(rect(widget->getEntryRects()[0]),
                  std::to_string(x0) + ",0-" + std::to_string(x1) + "," + std::to_string(H()));
        // The last entry ends where its right end begins.
        EXPECT_EQ(rect(widget->getEntryRects()[2]),
                  std::to_string(x2) + ",0-" + std::to_string(x2 + 1 + w[2]) + "," + std::to_string(H()));
    }
    // Subtracting each button with its two extra pixels from the right edge leads to the same
    // start as subtracting s at once.
    EXPECT_EQ(300 - s - 4, 300 - (w[0] + 2) - (w[1] + 2) - (w[2] + 2) - 4);
}

TEST_F(KREnumParamWidgetStyles, TheBarsPixelsOnThePlatformPainter) {
    const int s = textWidth("low") + textWidth("medium") + textWidth("high") + 30 + 6;
    look(3, 0);
    widget->setSize(KRPixSize(300, 22));
    QImage image(300, 22, QImage::Format_ARGB32);
    // Starting from full transparency lets alpha 0 stand for "nothing was painted here".
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the pixels are read; a QPainter should no longer be
        // active on the image by then.
        QPainter painter(&image);
        KRPaintDriver_Qt driver(&painter);
        KRPixRect whole;
        whole.set(KRVec2i(0, 0), KRPixSize(300, 22));
        // Places the widget's rectangle at the image's origin, so widget and image coordinates are
        // the same.
        driver.setRectRelativeToDC(whole);
        KRPaintEvent event;
        widget->onPaint(driver, event);
    }
    // Centred without a label: from the left end's first column to the
    // right end's last, across the middle row.
    const int x0 = (300 - s - 4) / 2;
    const int row = H() / 2;
    EXPECT_EQ(qAlpha(image.pixel(x0 - 1, row)), 0);
    EXPECT_GT(qAlpha(image.pixel(x0, row)), 0);
    // The painted span is s + 6 wide: two ends of 4, the three buttons, and two columns at each of
    // the two joints. With widths 30, 50 and 40, s is 126, x0 is 85, and the last painted column
    // is 85 + 131 = 216.
    EXPECT_GT(qAlpha(image.pixel(x0 + s + 5, row)), 0);
    EXPECT_EQ(qAlpha(image.pixel(x0 + s + 6, row)), 0);
}

TEST_F(KREnumParamWidgetStyles, AGroupBoxLeavesOutItemsWithoutText) {
    // Item 3 gets no text resource; item 4 follows it with a text, to show what the empty one does
    // to its successor.
    param->addItem(nullptr, nullptr, true);
    KRCountedPtr<KRTextResource> last(new KRTextResource(KRStringC("last"), KRStringW("last")));
    param->addItem(last.get(), nullptr, true);
    look(1, 1);
    // The highlighted entry is the one expected in state 1 below.
    widget->setHighlightedItem(4);
    SkinDriver group = paint(KRPixSize(120, 130));
    const int g = 6;
    // The frame is one path around the box that leaves the title free: it starts at x 10, runs
    // left, down, along the bottom and up, and stops at 110. For a size of 120x130 the last pixels
    // are 119 and 129.
    EXPECT_EQ(group.only("line"),
              (std::vector<std::string>{"line:10," + std::to_string(g) + "-0," + std::to_string(g),
                                        "line:0," + std::to_string(g) + "-0,129", "line:0,129-119,129",
                                        "line:119,129-119," + std::to_string(g),
                                        "line:119," + std::to_string(g) + "-110," + std::to_string(g)}));
    // Four boxes for five items. The first lies at 16 + 4 = 20, and with gap 0 each one follows a
    // button height below. Item 4 takes the fourth place, so the item without text leaves no hole.
    EXPECT_EQ(group.only("checkbox"),
              (std::vector<std::string>{"checkbox0@1,20", "checkbox2@1," + std::to_string(20 + H()),
                                        "checkbox0@1," + std::to_string(20 + 2 * H()),
                                        "checkbox1@1," + std::to_string(20 + 3 * H())}));
    const std::vector<std::string> texts = group.only("text");
    // The title and four entries. This stops the test on a mismatch, as texts[4] is read below.
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], "text:18,0:enum param " + colour(style.radioTextColors[0]));
    EXPECT_EQ(texts[2], "text:20," + std::to_string(19 + H()) + ":medium " + colour(style.radioTextColors[2]));
    EXPECT_EQ(texts[4], "text:20," + std::to_string(19 + 3 * H()) + ":last " + colour(style.radioTextColors[1]));
    // There is still one rectangle for each item, so a rectangle's index stays the item's index;
    // the item without text has an empty one.
    ASSERT_EQ(widget->getEntryRects().size(), 5);
    EXPECT_TRUE(widget->getEntryRects()[3].m_isEmpty);
    EXPECT_EQ(rect(widget->getEntryRects()[4]),
              "0," + std::to_string(20 + 3 * H()) + "-120," + std::to_string(20 + 4 * H()));
    EXPECT_EQ(widget->pickItem(KRVec2i(60, 20 + 3 * H())), 4);
    // One pixel above the first entry, so it hits none.
    EXPECT_EQ(widget->pickItem(KRVec2i(60, 19)), -1);
    // 30 % across and half down the entry; (0, 0) for an unknown id.
    EXPECT_EQ(widget->getMousePosForItem(KRStringC("last")), KRVec2i(36, 20 + 3 * H() + H() / 2));
    EXPECT_EQ(widget->getMousePosForItem(KRStringC("none")), KRVec2i(0, 0));
    // The items are dropped while the local text resource is still held.
    param->clearItems(true);
}

TEST_F(KREnumParamWidgetStyles, APressPicksThroughOneUndoableRecordedCommand) {
    // The param is marked before the pick, as the test counts undo steps and then takes the pick
    // back.
    param->addFlags(KRParam::kUndoSensitive);
    look(3, 0);
    // Called for the entry rectangles that inside() reads; the drawing itself is not looked at.
    paint(KRPixSize(300, 22));
    // Cleared after the painting, so repaints asked for by the setup are not counted.
    KRUITestLog::clear();

    // The highlight follows the mouse and repaints only when it changes.
    mouse(kKRMouseEvent_Move, inside(2));
    // Still within entry 2, so the highlight stays and the count remains 1.
    mouse(kKRMouseEvent_Move, inside(2) + KRVec2i(1, 0));
    EXPECT_EQ(widget->getHighlightedItem(), 2);
    EXPECT_EQ(repaints(), 1);

    const int steps = stack.getUndoStepsCount();
    // Recording is on just for the press, so the replay text contains nothing from the moves
    // before it.
    record(true);
    mouse(kKRMouseEvent_Pressed, inside(2));
    record(false);
    EXPECT_EQ(param->getSelectedItemIndex(), 2);
    EXPECT_EQ(stack.getUndoStepsCount(), steps + 1);
    // The recorded mouse position names the entry by its text, while the value is set by index.
    // The undo step closes the sequence.
    EXPECT_EQ(replayText(),
              "kr.MoveMouseToUIComp('quality', relPos='high')\n"
              "kr.SetParamValue('quality', 2)\n"
              "kr.DefineNewUndoStep()\n");
    // A lower bound: the highlight's repaint is already counted, and the pick has to add at least
    // one more.
    EXPECT_GE(repaints(), 2);
    // The pick happened on the press. The events that follow it in a real click must not add a
    // second undo step.
    for (_KRMouseEventType type : {kKRMouseEvent_Released, kKRMouseEvent_Click, kKRMouseEvent_DoubleClick}) {
        mouse(type, inside(2));
    }
    EXPECT_EQ(stack.getUndoStepsCount(), steps + 1);

    stack.doUndo();
    EXPECT_EQ(param->getSelectedItemIndex(), 1);

    // Entering does not repaint; leaving clears the highlight and does.
    KRUITestLog::clear();
    mouse(kKRMouseEvent_Enter);
    EXPECT_EQ(repaints(), 0);
    mouse(kKRMouseEvent_Leave);
    EXPECT_EQ(widget->getHighlightedItem(), -1);
    EXPECT_EQ(repaints(), 1);
    // The point lies in entry 0, yet nothing is picked, since no move has set the highlight again
    // after the mouse left. A press relies on that earlier move.
    mouse(kKRMouseEvent_Pressed, inside(0));
    EXPECT_EQ(param->getSelectedItemIndex(), 1);
}

TEST_F(KREnumParamWidgetStyles, AChangeOfTheParamRepaintsAndTheComboLookPicksNothing) {
    KRUITestLog::clear();
    // The change is made on the param, not through the widget, and still leads to exactly one
    // repaint.
    param->setSelectedItem(0, nullptr);
    EXPECT_EQ(repaints(), 1);

    // The combo-box look keeps no entries: the mouse selects nothing.
    SkinDriver combo = paint(KRPixSize(200, 22));
    EXPECT_TRUE(widget->getEntryRects().empty());
    mouse(kKRMouseEvent_Move, KRVec2i(5, 5));
    mouse(kKRMouseEvent_Pressed, KRVec2i(5, 5));
    EXPECT_EQ(widget->pickItem(KRVec2i(5, 5)), -1);
    EXPECT_EQ(param->getSelectedItemIndex(), 0);

    // Unbound: nothing drawn, no size.
    widget->setParam(nullptr, KRParamWidget::kNoObjectId);
    // The style now goes to a param that the widget no longer follows; gap and margin still reach
    // the widget.
    look(2, 0);
    EXPECT_TRUE(paint(KRPixSize(200, 22)).ops.empty());
    // Unlike an unknown orientation, an unbound widget does write the size, as zero.
    EXPECT_EQ(keySize(kKRKeySize_Preferred), KRPixSize(0, 0));
}

}  // namespace
