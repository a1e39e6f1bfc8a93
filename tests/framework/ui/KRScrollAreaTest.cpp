// The scroll area: its layout and key sizes as a table of contents taller
// and shorter than the area; on real Qt widgets (display-less platform) a
// taller content that scrolls with the keys, the wheel and a call, a press
// reaching the content where it is drawn, its last line shown at the
// bottom, the focus taken by Tab; and a content that fits, which nothing
// scrolls.

#include "KRWidgetPeerTestEnv.h"
#include "framework/native/Qt/KRScrollArea_NO.h"
#include "framework/native/Qt/myQScrollArea.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRPaintDriver.h"
#include "framework/ui/layouts/KRScrollArea.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

// A content of a fixed preferred height that paints a green band as its
// last line and remembers where it was pressed.
class TallContent : public KRUIComponent {
public:
    explicit TallContent(int height) { setKeySize(kKRKeySize_Preferred, KRPixSize(150, height), true, false); }
    void onPaint(KRPaintDriver& driver, KRPaintEvent&) override {
        driver.setColor(KRColor4ub{0, 200, 0, 255});
        driver.fillRectangle(KRVec2i(0, getSize().height - 20), KRPixSize(getSize().width, 20));
    }
    void onMouseButtonEvent(KRMouseEvent& event) override {
        if (event.getType() == kKRMouseEvent_Pressed) {
            pressedAt = event.getPosition();
        }
    }
    KRVec2i pressedAt{-1, -1};
};

struct Placed {
    KRCountedPtr<KRScrollArea> area;
    KRCountedPtr<TallContent> content;
};

Placed makeArea(int contentHeight) {
    Placed placed{new KRScrollArea(), new TallContent(contentHeight)};
    placed.area->setContent(placed.content.get());
    return placed;
}

class KRScrollAreaModel : public ::testing::Test {
protected:
    void SetUp() override {
        m_scaling = KRUIComponentsInternal::s_UIScalingFactor;
        KRUIComponentsInternal::s_UIScalingFactor = 1.0f;
    }
    void TearDown() override { KRUIComponentsInternal::s_UIScalingFactor = m_scaling; }

private:
    float m_scaling = 1.0f;
};

TEST_F(KRScrollAreaModel, TheContentKeepsItsHeightAndTheBarShowsWhenItIsTaller) {
    const int m = KRScrollArea::margin();
    const int bar = KRScrollArea::barExtent();
    struct Case {
        const char* what;
        int contentHeight;
        bool showsBar;
        int maxScroll;
    };
    const Case cases[] = {
        {"taller", 500, true, 500 - (200 - 2 * m)},
        {"exactly the view", 200 - 2 * m, false, 0},
        {"shorter", 50, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Placed placed = makeArea(c.contentHeight);
        placed.area->setSize(KRPixSize(300, 200));
        placed.area->layout();
        EXPECT_EQ(placed.area->showsBar(), c.showsBar);
        const int viewWidth = 300 - 2 * m - (c.showsBar ? bar : 0);
        EXPECT_EQ(placed.area->getViewSize(), KRPixSize(viewWidth, 200 - 2 * m));
        EXPECT_EQ(placed.content->getPosition(), KRVec2i(0, 0));
        EXPECT_EQ(placed.content->getSize(), KRPixSize(viewWidth, std::max(c.contentHeight, 200 - 2 * m)));
        EXPECT_EQ(placed.area->getMaxScrollPos(), c.maxScroll);
        EXPECT_EQ(placed.area->takesKeyboardFocus(), c.showsBar) << "Tab stops only where there is a scroll";
        // The whole content is preferred; a few lines of it are the least.
        EXPECT_EQ(placed.area->getKeySize(kKRKeySize_Preferred), KRPixSize(150 + 2 * m, c.contentHeight + 2 * m));
        EXPECT_EQ(placed.area->getKeySize(kKRKeySize_Minimum, 1), std::min(c.contentHeight, 80) + 2 * m);
        EXPECT_EQ(placed.area->getKeySize(kKRKeySize_Maximum), KRPixSize(-1, -1));
        placed.area->scrollTo(10000);
        EXPECT_EQ(placed.area->getScrollPos(), c.maxScroll);
        placed.area->scrollTo(-5);
        EXPECT_EQ(placed.area->getScrollPos(), 0);
    }
}

// A shorter area keeps the scroll within the new end.
TEST_F(KRScrollAreaModel, ALayoutKeepsTheScrollWithinTheContent) {
    Placed placed = makeArea(500);
    placed.area->setSize(KRPixSize(300, 100));
    placed.area->layout();
    placed.area->scrollTo(10000);
    placed.area->setSize(KRPixSize(300, 600));
    placed.area->layout();
    EXPECT_FALSE(placed.area->showsBar());
    EXPECT_EQ(placed.area->getScrollPos(), 0);
}

class KRScrollAreaQt : public KRWidgetPeerTest {
protected:
    void place(int contentHeight) {
        m_placed = makeArea(contentHeight);
        // Placed by the test, not by the frame's layout.
        m_placed.area->setIsFree(true);
        attach(*m_placed.area, KRVec2i(10, 10), KRPixSize(200, 150));
        mgr().validateAllLayouts(false);
    }
    KRScrollArea& area() { return *m_placed.area; }
    TallContent& content() { return *m_placed.content; }
    myQScrollArea* qtArea() {
        auto* peer = dynamic_cast<KRScrollArea_NO*>(area().getNativeObject());
        return peer ? peer->getQtScrollArea() : nullptr;
    }
    void key(Qt::Key code) { QTest::keyClick(qtArea(), code); }
    void wheel(int notches) {
        QWidget* inside = widgetOf(area());
        const QPointF at(20, 20);
        QWheelEvent event(at, inside->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(inside, &event);
    }
    // The content widget's place in the view: minus the scroll.
    int contentTop() { return widgetOf(area())->y(); }

private:
    Placed m_placed;
};

TEST_F(KRScrollAreaQt, ATallerContentScrollsWithKeysWheelAndCalls) {
    place(600);
    myQScrollArea* view = qtArea();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget(), widgetOf(frame()));
    EXPECT_EQ(view->pos(), QPoint(10, 10));
    EXPECT_EQ(view->size(), QSize(200, 150));
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The content is drawn in the area's own widget, at its whole height.
    QWidget* inside = widgetOf(area());
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->parentWidget(), view->viewport());
    EXPECT_EQ(inside->size(), QSize(area().getViewSize().width, 600));
    const int max = area().getMaxScrollPos();
    ASSERT_GT(max, 0);

    const struct {
        const char* what;
        std::function<void()> act;
        std::function<int(int)> expected;
    } steps[] = {
        {"Down", [&] { key(Qt::Key_Down); }, [](int before) { return before + 20; }},
        {"PageDown", [&] { key(Qt::Key_PageDown); }, [&](int before) { return before + area().getViewSize().height; }},
        {"PageUp", [&] { key(Qt::Key_PageUp); }, [&](int before) { return before - area().getViewSize().height; }},
        {"Up", [&] { key(Qt::Key_Up); }, [](int before) { return before - 20; }},
        {"the wheel down", [&] { wheel(-1); }, [](int before) { return before + 3 * 20; }},
        {"the wheel up", [&] { wheel(1); }, [](int before) { return before - 3 * 20; }},
        {"a call", [&] { area().scrollTo(max); }, [&](int) { return max; }},
        {"the wheel past the end", [&] { wheel(-3); }, [&](int) { return max; }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = area().getScrollPos();
        step.act();
        EXPECT_EQ(area().getScrollPos(), step.expected(before));
        EXPECT_EQ(view->verticalScrollBar()->value(), area().getScrollPos());
        EXPECT_EQ(contentTop(), -area().getScrollPos());
    }

    // Scrolled to the end, the content's last line is at the view's bottom,
    // and a press reaches the content where it is drawn.
    const QImage shot = widgetOf(frame())->grab().toImage();
    const QPoint lastLine = view->mapTo(widgetOf(frame()), view->viewport()->geometry().bottomLeft()) + QPoint(5, -5);
    EXPECT_EQ(QColor(shot.pixel(lastLine)), QColor(0, 200, 0));
    QTest::mouseClick(inside, Qt::LeftButton, Qt::NoModifier, QPoint(30, max + 40));
    EXPECT_EQ(content().pressedAt, KRVec2i(30, max + 40));
}

TEST_F(KRScrollAreaQt, TabGivesTheAreaTheKeyboard) {
    place(600);
    ASSERT_TRUE(frame().moveKeyboardFocus(true));
    EXPECT_EQ(frame().getFocusedControl(), &area());
    EXPECT_EQ(qtArea()->window()->focusWidget(), qtArea());
}

TEST_F(KRScrollAreaQt, AContentThatFitsDoesNotScroll) {
    place(100);
    myQScrollArea* view = qtArea();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(widgetOf(area())->size(), QSize(area().getViewSize().width, area().getViewSize().height));
    key(Qt::Key_PageDown);
    key(Qt::Key_Down);
    wheel(-2);
    EXPECT_EQ(area().getScrollPos(), 0);
    EXPECT_EQ(contentTop(), 0);
}

}  // namespace
