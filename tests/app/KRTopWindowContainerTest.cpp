// The top-window container on recording peers and a model screen: its
// zones, key sizes and layout, its painting (recording driver), moving and
// resizing its floating frame with synthetic mouse events, collapsing a
// docked one by its title, the close button and pop-ups turned into
// ordinary windows; the events the window receives and the room layouts.

#include "app/KRTopWindowContainer.h"

#include "KRHotKeyTestEnv.h"
#include "KRUITestEnv.h"
#include "app/KRReplayMgr.h"
#include "app/KRTopWindowClass.h"
#include "app/KRTopWindowMgr.h"
#include "app/KRTopWindowRoomHooks.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRImageResource.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTextResource.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KREnumParam.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRTopWindowEvent.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/KRUIPrefs.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/layouts/KRDockingContext.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/layouts/KRFlowLayout.h"
#include "framework/ui/layouts/KRRoom.h"
#include "framework/ui/layouts/KRRoomLayout.h"
#include "framework/ui/layouts/KRRoomLayout_TopWindowItem.h"
#include "framework/ui/layouts/KRRoomMgr.h"
#include "framework/ui/layouts/KRTopWindow.h"

#include <stdlib.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

using Ptr = KRCountedPtr<KRUIComponent>;
using ContainerPtr = KRCountedPtr<KRTopWindowContainer>;

// A window whose content has no size of its own, which logs the window
// events it receives and can hide its buttons.
class ContainerTestWindow : public virtual KRUIComponent, public virtual KRTopWindow {
    KR_TYPED_DECLARE();

    void buildContent() override {
        Ptr child(new KRUIComponent());
        child->setKeySize(kKRKeySize_Preferred, KRPixSize(-1, -1), true, false);
        addChild(child.get(), -1);
    }
    bool computeKeySize(KRPixSize& size, KRKeySizeTypesEnum type, int dimensions) override {
        return computeKeySize_Default(size, type, dimensions);
    }
    void onTopWindowEvent(KRTopWindowEvent& event) override {
        events.push_back(event.getKind());
        KRTopWindow::onTopWindowEvent(event);
    }
    bool showMinimizeMaximizeButton() const override { return showMinMax; }
    bool showCloseButton() const override { return showClose; }

    static std::vector<int> events;
    bool showMinMax = true;
    bool showClose = true;
};
std::vector<int> ContainerTestWindow::events;

const char* const kIconIds[] = {"topwin-close",       "topwin-close-hl", "topwin-minimize",
                                "topwin-minimize-hl", "topwin-maximize", "topwin-maximize-hl"};

// Logs every image by the name of the skin piece it is, stretched ones with
// their size, texts with their place, clips and outlines; a text is 6
// pixels a character wide.
class SkinPaintLog : public KRRecordingPaintDriver {
public:
    SkinPaintLog(const KRPixSize& size, bool in3D) : KRRecordingPaintDriver(size) { m_isGLDriver = in3D; }

    std::map<const KRImage*, std::string> names;

    void drawImage(const KRImage& image, const KRVec2i& pos) override {
        KRUITestLog::add("img:" + name(image) + "@" + point(componentToSysWin(pos)));
    }
    void drawTileImage(const KRImage& image, const KRVec2i& pos, const KRPixSize& size) override {
        KRUITestLog::add("tile:" + name(image) + "@" + point(componentToSysWin(pos)) + "," + extent(size));
    }
    void drawPolyline(const KRArray<KRVec2i>& points) override {
        KRUITestLog::add("polyline:" + std::to_string(points.size()));
    }
    void getStringSize(KRPixSize& out, const KRStringW& text) override {
        out = KRPixSize(6 * static_cast<int>(text.length()), 12);
    }
    void setClipSysWin(const KRPixRect& rect) override {
        KRRecordingPaintDriver::setClipSysWin(rect);
        KRUITestLog::add("clip:" + describe(rect));
    }
    void removeClip() override {
        KRRecordingPaintDriver::removeClip();
        KRUITestLog::add("clip:none");
    }

private:
    std::string name(const KRImage& image) const {
        auto found = names.find(&image);
        return found == names.end() ? std::string("?") : found->second;
    }
    static std::string point(const KRVec2i& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    static std::string extent(const KRPixSize& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }
};

KRMouseEvent mouse(_KRMouseEventType type, KRVec2i pos, _KRMouseButtonType button = kKRMouseButton_Left) {
    KRMouseEvent event(type, button, pos);
    event.setPressPosition(pos);
    return event;
}

}  // namespace

KR_TYPED_DEFINE(ContainerTestWindow, KRUIComponent, KRTopWindow);

namespace {

class KRTopWindowContainerTest : public KRUITest {
protected:
    void SetUp() override {
        ensureQtApplication();
        KRUITest::SetUp();
        char folder[] = "/tmp/krtwcontXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        m_env.start(m_folder);
        KRApplication::s_app->setStartUpStep(0);
        KRTopWindowContainer::updateTopRowHeights();
        for (const char* id : kIconIds) {
            auto* icon = new KRImageResource(id);
            icon->getImage().init(KRPixSize(11, 11), KRImagePacking_RGBA);
            KRResourceServer::addImageRsc(icon);
        }
        KRGUIStyleMgr::s_mgr = &m_style;
        m_style.init();
        KRUIPrefs::s_prefs = &m_prefs;
        m_drawMode = new KREnumParam(KRStringC("topwin-draw3d-mode"), KRUIPrefs::kTopWinRectLine);
        m_prefs.topWinDraw3DMode = m_drawMode.get();
        ContainerTestWindow::events.clear();
        record =
            KRTopWindow::buildTopWindowClassForSingleton(*ContainerTestWindow::getClassTypeStatic(), KRStringC("ctw"));
        mgrPeer().modelScreen = true;
    }
    void TearDown() override {
        KRTopWindowContainer::s_curPickZone = -1;
        KRTopWindowContainer::s_curPick_Container = nullptr;
        KRTopWindowContainer::s_curResizingZone = -1;
        delete KRUIComponentsInternal::s_dockingContext;
        KRUIComponentsInternal::s_dockingContext = nullptr;
        KRUIComponentsInternal::s_mouseCaptureComp = nullptr;
        while (KRUIServer::getMouseCursorStackSize() > 0) {
            KRUIServer::popMouseCursor();
        }
        mgr().removeAllFrames();
        KRTopWindowMgr::getMgr()->removeAllTopWindowClasses();
        KRUIPrefs::s_prefs = nullptr;
        m_style.release();
        KRGUIStyleMgr::s_mgr = nullptr;
        KRResourceServer::releaseAllImgRsc();
        m_env.stop();
        std::filesystem::remove_all(m_folder);
        KRUIComponentsInternal::s_UIScalingFactor = 1.0f;
        KRTopWindowContainer::updateTopRowHeights();
        KRUITest::TearDown();
    }

    // The class's window in a floating frame at (100, 50), 300 x 200.
    KRTopWindowContainer* openFloating() {
        record->setPreviousPos(KRVec2i(100, 50));
        record->setPreviousSize(KRPixSize(300, 200));
        record->getWindowInContainer(0, 1, 0, 0);
        KRTopWindowContainer* container = containerOf(record->getWindow());
        if (container) {
            mgr().validateAllLayouts(false);
        }
        ContainerTestWindow::events.clear();
        return container;
    }
    static KRTopWindowContainer* containerOf(KRTopWindow* window) {
        return window ? dynamic_cast<KRTopWindowContainer*>(window->getTopWindowContainer()) : nullptr;
    }
    ContainerTestWindow* window() const { return dynamic_cast<ContainerTestWindow*>(record->getWindow()); }
    KRFrame* frameOf(KRTopWindowContainer* container) const { return dynamic_cast<KRFrame*>(container->getParent()); }
    void press(KRUIComponent& c, KRVec2i pos) {
        KRMouseEvent e = mouse(kKRMouseEvent_Pressed, pos);
        c.signalMouseEvent_Dispatch(e);
    }
    void release(KRUIComponent& c, KRVec2i pos) {
        KRMouseEvent e = mouse(kKRMouseEvent_Released, pos);
        c.signalMouseEvent_Dispatch(e);
    }
    void click(KRUIComponent& c, KRVec2i pos) {
        KRMouseEvent e = mouse(kKRMouseEvent_Click, pos);
        c.signalMouseEvent_Dispatch(e);
    }
    // A move to a screen point, seen by the container at pos.
    void moveTo(KRUIComponent& c, KRVec2i pos, KRVec2i screen) {
        mgrPeer().mouse = screen;
        KRMouseEvent e = mouse(kKRMouseEvent_Move, pos, kKRMouseButton_None);
        c.signalMouseEvent_Dispatch(e);
    }
    void hover(KRTopWindowContainer& c, KRVec2i pos) {
        KRMouseEvent e = mouse(kKRMouseEvent_Move, pos, kKRMouseButton_None);
        c.onMouseMoveEvent(e);
    }
    void nameSkin(SkinPaintLog& driver) {
        for (int k = 0; k < 3; ++k) {
            driver.names[&m_style.topBar[k].image] = "bar" + std::to_string(k);
            for (int v = 0; v < 2; ++v) {
                driver.names[&m_style.topFrameSide[v][k].image] = "side" + std::to_string(v) + std::to_string(k);
                driver.names[&m_style.topFrameBottom[v][k].image] = "foot" + std::to_string(v) + std::to_string(k);
            }
        }
        for (const char* id : kIconIds) {
            driver.names[&KRResourceServer::findImageRsc(id)->getImage()] = id;
        }
    }
    std::vector<std::string> paint(KRTopWindowContainer& container, bool in3D = false) {
        SkinPaintLog driver(KRPixSize(1000, 1000), in3D);
        nameSkin(driver);
        KRUITestLog::clear();
        KRPaintEvent event;
        container.onPaint(driver, event);
        EXPECT_EQ(driver.imageColor, KRColor4ub(255, 255, 255, 255));
        return KRUITestLog::lines();
    }
    static bool has(const std::vector<std::string>& lines, const std::string& line) {
        for (const std::string& l : lines) {
            if (l == line) {
                return true;
            }
        }
        return false;
    }

    KRTopWindowClass* record = nullptr;
    KRCountedPtr<KREnumParam> m_drawMode;

private:
    KRCommandTestEnv m_env;
    std::string m_folder;
    KRGUIStyleMgr m_style;
    KRUIPrefs m_prefs;
};

TEST_F(KRTopWindowContainerTest, ZonesAtScaleOneFollowTheDrawnButtons) {
    ContainerPtr container(new KRTopWindowContainer());
    container->setSize(KRPixSize(300, 200));
    struct Case {
        int x, y, zone;
    };
    const Case cases[] = {
        // Close button drawn at 284: its first column and row do not count.
        {285, 4, 11},
        {294, 13, 11},
        {284, 4, 10},
        {284, 8, 10},
        {285, 3, 4},
        {295, 5, 10},
        {296, 14, 6},
        {291, 3, 1},
        {297, 8, 1},
        {290, 14, 10},
        // The minimise button is drawn at 268, its zone follows it.
        {269, 4, 12},
        {278, 13, 12},
        {268, 8, 10},
        {279, 8, 10},
        {271, 8, 12},
        // The title bar moves: [4, 296) x [4, 17); only its rim of 4
        // pixels resizes, the corners reaching 10 along the edges.
        {4, 4, 10},
        {10, 7, 10},
        {5, 5, 10},
        {150, 4, 10},
        {150, 16, 10},
        {150, 17, -1},
        {295, 16, 10},
        {150, 3, 4},
        {150, 0, 4},
        {9, 2, 0},
        {3, 9, 0},
        {3, 12, 7},
        {296, 12, 6},
        {2, 16, 7},
        // Below it the borders are 10 pixels wide.
        {5, 100, 7},
        {150, 195, 5},
        {295, 100, 6},
        {295, 195, 2},
        {5, 195, 3},
        {150, 100, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(container->pickZone(KRVec2i(c.x, c.y)), c.zone) << c.x << "," << c.y;
    }

    // Collapsed, the same place is the maximise button.
    container->setCollapsed(true);
    EXPECT_EQ(container->pickZone(KRVec2i(270, 5)), 13);

    // Without a close button the minimise button takes its place; a pop-up
    // has no minimise button at all.
    ContainerTestWindow* shown = nullptr;
    {
        Ptr w(new ContainerTestWindow());
        shown = dynamic_cast<ContainerTestWindow*>(w.get());
        container->setCollapsed(false);
        container->addChild(w.get(), -1);
    }
    shown->showClose = false;
    EXPECT_EQ(container->pickZone(KRVec2i(285, 4)), 12);
    EXPECT_EQ(container->pickZone(KRVec2i(270, 8)), 10);
    EXPECT_EQ(container->getButtonPlaces().left, 284);

    // A container smaller than its borders, all title bar: its rim still
    // resizes, the corners reaching 10 along the top.
    ContainerPtr small(new KRTopWindowContainer());
    small->setSize(KRPixSize(15, 15));
    EXPECT_EQ(small->pickZone(KRVec2i(9, 9)), 10);
    EXPECT_EQ(small->pickZone(KRVec2i(9, 2)), 0);
    EXPECT_EQ(small->pickZone(KRVec2i(12, 2)), 1);
    EXPECT_TRUE(KRTopWindowContainer::isResizeZone(7));
    EXPECT_FALSE(KRTopWindowContainer::isResizeZone(-1));
    EXPECT_FALSE(KRTopWindowContainer::isResizeZone(10));
}

TEST_F(KRTopWindowContainerTest, KeySizesAddTheTitleBarTabRowAndBorders) {
    KRCountedPtr<KRTopWindowContainer> container(new KRTopWindowContainer());
    EXPECT_EQ(container->getKeySize(kKRKeySize_Minimum), KRPixSize(78, 48));
    EXPECT_EQ(container->getKeySize(kKRKeySize_Preferred), KRPixSize(-1, -1));
    container->invalidateKeySize(kKRKeySize_All);

    Ptr first(new KRUIComponent());
    for (KRKeySizeTypesEnum kind : {kKRKeySize_Minimum, kKRKeySize_Maximum, kKRKeySize_Preferred}) {
        first->setKeySize(kind, KRPixSize(-1, -1), true, false);
    }
    container->addChild(first.get(), -1);
    EXPECT_EQ(container->getKeySize(kKRKeySize_Minimum), KRPixSize(78, 48));
    EXPECT_EQ(container->getKeySize(kKRKeySize_Preferred), KRPixSize(78, 55));
    EXPECT_EQ(container->getKeySize(kKRKeySize_Maximum), KRPixSize(-1, -1));
    Ptr second(new KRUIComponent());
    container->addChild(second.get(), -1);
    container->invalidateKeySize(kKRKeySize_All);
    EXPECT_EQ(container->getKeySize(kKRKeySize_Minimum), KRPixSize(78, 64));
    EXPECT_EQ(container->getKeySize(kKRKeySize_Preferred), KRPixSize(78, 71));
    EXPECT_EQ(container->tabRowHeight(), 16);

    // The layout shows the selected child below the tab row, hides the
    // others; an index that matches no child shows none.
    container->setSize(KRPixSize(300, 200));
    container->layout();
    EXPECT_EQ(first->getPosition(), KRVec2i(4, 37));
    EXPECT_EQ(first->getSize(), KRPixSize(292, 159));
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    container->setSelectedTopWindowIndex(5);
    container->layout();
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(container->getSelectedTopWindow(), nullptr);

    // A copy takes the container's own state, not its children.
    container->setBannerMode(1);
    container->triggerFitAtNextLayout();
    KRCountedPtr<KRTopWindowContainer> copy(dynamic_cast<KRTopWindowContainer*>(container->copyClone()));
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_EQ(copy->getBannerMode(), 1);
    EXPECT_EQ(copy->getContainerFlags(), KRTopWindowContainer::kFlagRefitAtNextLayout);
    EXPECT_EQ(copy->getSelectedTopWindowIndex(), 5);
    EXPECT_EQ(copy->getExpandedSize(), KRPixSize(300, 200));
    EXPECT_EQ(copy->getNumChildren(), 0);

    // Collapsed and narrow: the title bar alone, 30 wide.
    ContainerPtr narrow(new KRTopWindowContainer());
    narrow->setSize(KRPixSize(15, 40));
    narrow->setCollapsed(true);
    for (KRKeySizeTypesEnum kind : {kKRKeySize_Minimum, kKRKeySize_Maximum, kKRKeySize_Preferred}) {
        KRPixSize size;
        narrow->computeKeySize(size, kind, 3);
        EXPECT_EQ(size, KRPixSize(30, 25)) << kind;
    }
}

TEST_F(KRTopWindowContainerTest, ThePaintDrawsTheSkinButtonsAndTitleWhereTheZonesAre) {
    KRTopWindowContainer* container = openFloating();
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->getSize(), KRPixSize(300, 200));
    window()->setTitle(new KRTextResource(KRStringC("t"), KRStringW(L"0123456789")));
    const std::vector<std::string> expected = {
        "img:bar0@0,0",           "tile:bar1@4,0,292x17",      "img:bar2@296,0",
        "tile:side00@0,17,2x179", "tile:side01@2,17,296x179",  "tile:side02@298,17,2x179",
        "img:foot00@0,196",       "tile:foot01@4,196,292x4",   "img:foot02@296,196",
        "img:topwin-close@284,3", "img:topwin-minimize@268,3", "text:108,1:0123456789",
    };
    EXPECT_EQ(paint(*container), expected);

    // Hover highlights follow the zones; after a click on the minimise
    // button the container is collapsed and shows the maximise highlight.
    hover(*container, KRVec2i(290, 8));
    EXPECT_TRUE(has(paint(*container), "img:topwin-close-hl@284,3"));
    hover(*container, KRVec2i(273, 8));
    EXPECT_TRUE(has(paint(*container), "img:topwin-minimize-hl@268,3"));
    press(*container, KRVec2i(273, 8));
    EXPECT_FALSE(container->isCollapsed());
    release(*container, KRVec2i(273, 8));
    EXPECT_TRUE(container->isCollapsed());
    EXPECT_TRUE(has(paint(*container), "img:topwin-maximize-hl@268,3"));
    release(*container, KRVec2i(273, 8));
    EXPECT_FALSE(container->isCollapsed());
    EXPECT_TRUE(has(paint(*container), "img:topwin-minimize-hl@268,3"));
    // Leaving straight from the button, as the pointer does from the
    // window's edge, draws it unlit again.
    KRMouseEvent enter = mouse(kKRMouseEvent_Enter, KRVec2i(273, 8), kKRMouseButton_None);
    container->onMouseEvent(enter);
    KRUITestLog::clear();
    KRMouseEvent leave = mouse(kKRMouseEvent_Leave, KRVec2i(273, -1), kKRMouseButton_None);
    container->onMouseEvent(leave);
    EXPECT_FALSE(KRUITestLog::withPrefix("repaint").empty()) << "no repaint when the lit button was left";
    EXPECT_TRUE(has(paint(*container), "img:topwin-minimize@268,3"));

    // Inside a 3D window the body takes the other variant, the foot height
    // stays variant 0's.
    const std::vector<std::string> in3D = paint(*container, true);
    EXPECT_TRUE(has(in3D, "tile:side11@2,17,296x179"));
    EXPECT_TRUE(has(in3D, "img:foot10@0,196"));
}

TEST_F(KRTopWindowContainerTest, LongTitlesArePlacedAndClippedLeftOfTheButtons) {
    KRTopWindowContainer* container = openFloating();
    ASSERT_NE(container, nullptr);
    const KRVec2i origin(100, 100);
    // 45 characters: 270 pixels, wider than xl - 6 = 262.
    window()->setTitle(new KRTextResource(KRStringC("t"), KRStringW(KRStringC(std::string(45, 'x').c_str()))));
    SkinPaintLog driver(KRPixSize(1000, 1000), false);
    KRPixRect whole;
    whole.set(origin, KRPixSize(300, 200));
    driver.setRectRelativeToDC(whole);
    KRUITestLog::clear();
    KRPaintEvent event;
    container->onPaint(driver, event);
    const std::vector<std::string> clips = KRUITestLog::withPrefix("clip:");
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0], "clip:100,100-365,300");
    EXPECT_EQ(clips[1], "clip:none");
    EXPECT_EQ(KRUITestLog::withPrefix("text:")[0], "text:103,101:" + std::string(45, 'x'));
}

TEST_F(KRTopWindowContainerTest, APopUpShowsItsLabelAndNoMinimiseButton) {
    ASSERT_TRUE(KRCommandMgr::s_mgr->executeCommand(KRStringC("TWpopup-ctw")));
    KRFrame* popUp = KRUIComponentsInternal::s_curPopUpWindow;
    ASSERT_NE(popUp, nullptr);
    auto* container = dynamic_cast<KRTopWindowContainer*>(popUp->getMainComponent());
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(container->isInPopUpMode());
    container->setSize(KRPixSize(300, 200));
    const std::vector<std::string> lines = paint(*container);
    EXPECT_TRUE(has(lines, "img:topwin-close@284,3"));
    EXPECT_TRUE(KRUITestLog::withPrefix("img:topwin-minimize").empty());
    // Right-aligned, ending 3 pixels left of the close button.
    EXPECT_TRUE(has(lines, "text:233,1:(Pop up)"));
    EXPECT_EQ(container->pickZone(KRVec2i(273, 8)), 10);
}

TEST_F(KRTopWindowContainerTest, AtScaleOneAndAHalfEveryPieceIsStretched) {
    KRUIComponentsInternal::s_UIScalingFactor = 1.5f;
    KRTopWindowContainer::updateTopRowHeights();
    EXPECT_EQ(KRTopWindowContainer::TOP_ROW_SIZE_ROUNDSTYLE, 26);
    ContainerPtr container(new KRTopWindowContainer());
    container->setSize(KRPixSize(300, 200));
    const std::vector<std::string> lines = paint(*container);
    EXPECT_TRUE(has(lines, "tile:bar0@0,0,4x26"));
    EXPECT_TRUE(has(lines, "tile:bar2@296,0,4x26"));
    EXPECT_TRUE(has(lines, "tile:topwin-close@276,5,17x17"));
    EXPECT_TRUE(has(lines, "tile:topwin-minimize@252,5,17x17"));
    EXPECT_EQ(container->pickZone(KRVec2i(253, 6)), 12);
    EXPECT_EQ(container->pickZone(KRVec2i(277, 6)), 11);

    // Collapsed at this scale: the title bar and borders, in pixels as they
    // are (the preferred size is not scaled a second time).
    container->setCollapsed(true);
    EXPECT_EQ(container->getSize(), KRPixSize(300, 34));
    EXPECT_EQ(container->getKeySize(kKRKeySize_Preferred), KRPixSize(300, 34));
}

TEST_F(KRTopWindowContainerTest, TheCapsuleSwitchFramesTheContainerWithTheCapsule) {
    m_drawMode->setSelectedItem(KRUIPrefs::kTopWinCapsule, nullptr);
    if (m_drawMode->getSelectedItemIndex() != KRUIPrefs::kTopWinCapsule) {
        m_drawMode = new KREnumParam(KRStringC("topwin-draw3d-mode"), KRUIPrefs::kTopWinCapsule);
    }
    KRUIPrefs::s_prefs->topWinDraw3DMode = m_drawMode.get();
    ContainerPtr container(new KRTopWindowContainer());
    container->setSize(KRPixSize(300, 200));
    const std::vector<std::string> lines = paint(*container);
    // The round style, then the capsule's band and its two outlines, then
    // the buttons on top.
    EXPECT_EQ(KRUITestLog::count("img:bar0@0,0"), 2);
    EXPECT_EQ(KRUITestLog::withPrefix("polyline:").size(), 2u);
    EXPECT_EQ(lines.back(), "img:topwin-minimize@268,3");
}

TEST_F(KRTopWindowContainerTest, TheTitleBarMovesTheFloatingFrame) {
    KRTopWindowContainer* container = openFloating();
    ASSERT_NE(container, nullptr);
    KRFrame* frame = frameOf(container);
    const KRVec2i grab(150, 10);
    moveTo(*container, grab, KRVec2i(250, 60));
    press(*container, grab);
    ASSERT_TRUE(KRTopWindowContainer::isInMovingContext());
    EXPECT_EQ(ContainerTestWindow::events, (std::vector<int>{1}));
    moveTo(*container, grab, KRVec2i(400, 160));
    EXPECT_EQ(frame->getPosition(), KRVec2i(250, 150));
    release(*container, grab);
    EXPECT_FALSE(KRTopWindowContainer::isInMovingContext());
    EXPECT_EQ(ContainerTestWindow::events, (std::vector<int>{1, 2}));
    EXPECT_EQ(frameOf(container), frame);
    EXPECT_EQ(record->getPreviousPos(), KRVec2i(250, 150));
}

TEST_F(KRTopWindowContainerTest, EdgesResizeTheFloatingFrameWithinTheMinimum) {
    KRTopWindowContainer* container = openFloating();
    ASSERT_NE(container, nullptr);
    KRFrame* frame = frameOf(container);
    struct Case {
        KRVec2i pressAt, moveTo;
        KRVec2i framePos;
        KRPixSize frameSize;
    };
    const Case cases[] = {
        // Right edge out by 50, bottom-right corner in by 20 and 30.
        {KRVec2i(295, 100), KRVec2i(345, 100), KRVec2i(100, 50), KRPixSize(345, 200)},
        {KRVec2i(340, 195), KRVec2i(325, 170), KRVec2i(100, 50), KRPixSize(325, 170)},
        // The left edge past the right one: the minimum width (288) is
        // kept and the frame moves by what the left side moved.
        {KRVec2i(5, 100), KRVec2i(400, 100), KRVec2i(137, 50), KRPixSize(288, 170)},
        // The top edge up by 40.
        // The edge goes where the mouse is, not by how far it moved.
        {KRVec2i(40, 3), KRVec2i(40, -37), KRVec2i(137, 13), KRPixSize(288, 207)},
    };
    for (const Case& c : cases) {
        ContainerTestWindow::events.clear();
        hover(*container, c.pressAt);
        press(*container, c.pressAt);
        ASSERT_TRUE(KRTopWindowContainer::isInResizingContext()) << c.pressAt.x << "," << c.pressAt.y;
        moveTo(*container, c.moveTo, c.moveTo);
        EXPECT_EQ(frame->getPosition(), c.framePos);
        EXPECT_EQ(frame->getSize(), c.frameSize);
        EXPECT_EQ(container->getSize(), c.frameSize);
        release(*container, c.moveTo);
        EXPECT_FALSE(KRTopWindowContainer::isInResizingContext());
        EXPECT_EQ(ContainerTestWindow::events, (std::vector<int>{4, 5}));
    }
    EXPECT_EQ(record->getPreviousSize(), KRPixSize(288, 207));
    EXPECT_EQ(frame->getKeySize(kKRKeySize_Preferred), KRPixSize(288, 207));
}

TEST_F(KRTopWindowContainerTest, ADockedContainerCollapsesOnATitleClickAndIsNotResized) {
    KRCountedPtr<KRFlowLayout> column(new KRFlowLayout());
    column->setOrientation(1);
    column->setFlowLayoutMode(kKRFlowLayout_UserResizable);
    column->setSize(KRPixSize(300, 600));
    root().addChild(column.get(), -1);
    Ptr docked = record->getWindowInContainer(2, 1, 0, 0);
    auto* container = dynamic_cast<KRTopWindowContainer*>(docked.get());
    ASSERT_NE(container, nullptr);
    column->addChild(container, -1);
    container->setSize(KRPixSize(300, 200));
    EXPECT_TRUE(container->isDocked());
    EXPECT_FALSE(KRTopWindowContainer::canResize(container));

    // Borders: no resize.
    press(*container, KRVec2i(3, 100));
    EXPECT_FALSE(KRTopWindowContainer::isInResizingContext());
    release(*container, KRVec2i(3, 100));

    // A click on the title collapses, a second one expands to the size
    // it had; the window hears 12 and 13 and hides and shows.
    ContainerTestWindow::events.clear();
    press(*container, KRVec2i(150, 10));
    EXPECT_FALSE(KRTopWindowContainer::isInMovingContext());
    click(*container, KRVec2i(150, 10));
    EXPECT_TRUE(container->isCollapsed());
    EXPECT_EQ(container->getSize(), KRPixSize(300, 25));
    EXPECT_FALSE(window()->asComponent()->isVisible());
    click(*container, KRVec2i(150, 10));
    EXPECT_FALSE(container->isCollapsed());
    EXPECT_EQ(container->getSize(), KRPixSize(300, 200));
    EXPECT_TRUE(window()->asComponent()->isVisible());
    EXPECT_EQ(ContainerTestWindow::events, (std::vector<int>{12, 13}));
    EXPECT_EQ(KRUIComponentsInternal::s_mouseCaptureComp.get(), nullptr);

    // A drag start on the title undocks it.
    KRMouseEvent drag = mouse(kKRMouseEvent_DragStart, KRVec2i(150, 10));
    container->onMouseButtonEvent(drag);
    EXPECT_TRUE(KRTopWindowContainer::isInMovingContext());
    container->endMoveComp();
}

TEST_F(KRTopWindowContainerTest, TheSwitchCommandFoldsADockedWindowAsItsModeSays) {
    KRCountedPtr<KRFlowLayout> column(new KRFlowLayout());
    root().addChild(column.get(), -1);
    Ptr docked = record->getWindowInContainer(2, 1, 0, 0);
    auto* container = dynamic_cast<KRTopWindowContainer*>(docked.get());
    ASSERT_NE(container, nullptr);
    column->addChild(container, -1);
    container->setSize(KRPixSize(300, 200));
    auto runSwitch = [] { return KRCommandMgr::s_mgr->executeCommand(KRStringC("TWpopup-ctw")); };

    // Mode 2 folds; folded and not kept, the switch pops up a second
    // window and the docked one stays folded.
    record->setSwitchMode(2);
    ASSERT_TRUE(runSwitch());
    EXPECT_TRUE(container->isCollapsed());
    ASSERT_TRUE(runSwitch());
    EXPECT_TRUE(container->isCollapsed());
    KRFrame* popUp = KRUIComponentsInternal::s_curPopUpWindow;
    ASSERT_NE(popUp, nullptr);
    EXPECT_NE(KRTopWindowMgr::getTopWindowUnder(popUp), record->getWindow());
    ASSERT_TRUE(runSwitch());
    EXPECT_EQ(KRUIComponentsInternal::s_curPopUpWindow, nullptr);

    // Kept, mode 0: the switch unfolds and folds again.
    record->setFlags(record->getFlags() | KRTopWindowClass::kFlagKeepWindow);
    record->setSwitchMode(0);
    ASSERT_TRUE(runSwitch());
    EXPECT_FALSE(container->isCollapsed());
    EXPECT_EQ(container->getSize(), KRPixSize(300, 200));
    ASSERT_TRUE(runSwitch());
    EXPECT_TRUE(container->isCollapsed());

    // Mode 3 closes an unfolded window; mode 1 leaves it alone.
    container->setCollapsed(false);
    record->setSwitchMode(1);
    ASSERT_TRUE(runSwitch());
    EXPECT_FALSE(container->isCollapsed());
    EXPECT_NE(record->getWindow(), nullptr);
    record->setSwitchMode(3);
    ASSERT_TRUE(runSwitch());
    EXPECT_EQ(column->getNumChildren(), 0);
}

TEST_F(KRTopWindowContainerTest, ExpandingWithoutASavedSizeFitsTheContent) {
    Ptr docked = record->getWindowInContainer(2, 1, 0, 0);
    auto* container = dynamic_cast<KRTopWindowContainer*>(docked.get());
    ASSERT_NE(container, nullptr);
    container->setCollapsed(true);
    EXPECT_EQ(container->getExpandedSize(), KRPixSize(0, 0));
    container->setCollapsed(false);
    // The content's preferred size, not the folded one.
    EXPECT_EQ(container->getSize(), KRPixSize(288, 55));
    EXPECT_EQ(container->getKeySize(kKRKeySize_Preferred), KRPixSize(288, 55));
}

TEST_F(KRTopWindowContainerTest, TheCloseButtonActsOnReleaseAndClosesTheFirstChild) {
    KRTopWindowContainer* container = openFloating();
    ASSERT_NE(container, nullptr);
    ASSERT_TRUE(record->getWinStateParam()->getValue());
    // Pressed, moved off, released: nothing.
    hover(*container, KRVec2i(290, 8));
    press(*container, KRVec2i(290, 8));
    hover(*container, KRVec2i(150, 100));
    release(*container, KRVec2i(150, 100));
    EXPECT_NE(record->getWindow(), nullptr);

    hover(*container, KRVec2i(290, 8));
    press(*container, KRVec2i(290, 8));
    EXPECT_NE(record->getWindow(), nullptr) << "a press does nothing";
    release(*container, KRVec2i(290, 8));
    EXPECT_EQ(record->getWindow(), nullptr);
    EXPECT_FALSE(record->getWinStateParam()->getValue());
    EXPECT_EQ(root().getNumChildren(), 0);

    // A container without a window in a frame asks the frame to close.
    Ptr empty(new KRTopWindowContainer());
    KRFloatingFrame* frame = mgr().addInFloatingFrame(empty.get(), false, false);
    frame->setOnCloseBehaviour(kKRFrameClose_RemoveFromTree);
    empty->setSize(KRPixSize(300, 200));
    auto* bare = dynamic_cast<KRTopWindowContainer*>(empty.get());
    hover(*bare, KRVec2i(290, 8));
    release(*bare, KRVec2i(290, 8));
    EXPECT_EQ(root().getNumChildren(), 0);
}

// While recording, the close button's close is a line of the script: the
// window's switch, which closes it again on playback.
TEST_F(KRTopWindowContainerTest, ACloseByTheButtonIsRecordedAsTheWindowsSwitch) {
    KRReplayMgr::s_mgr = new KRReplayMgr();
    KRReplayMgr::s_mgr->buildParams();
    char folder[] = "/tmp/krclosereplayXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string replay = std::string(folder) + "/replay.py";
    KRReplayMgr::s_mgr->setReplayFile(KRStringW(replay.c_str()));
    auto replayText = [&replay] {
        std::ifstream in(replay);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    };
    for (bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "recording" : "not recording");
        KRReplayMgr::s_mgr->getRecordingParam()->setValue(recording, nullptr);
        std::filesystem::remove(replay);
        KRTopWindowContainer* container = openFloating();
        ASSERT_NE(container, nullptr);
        hover(*container, KRVec2i(290, 8));
        press(*container, KRVec2i(290, 8));
        release(*container, KRVec2i(290, 8));
        EXPECT_EQ(record->getWindow(), nullptr);
        EXPECT_EQ(replayText(), recording ? "kr.ExecCmd('TWpopup-ctw')\n" : "");
    }
    KRReplayMgr::s_mgr->getRecordingParam()->setValue(false, nullptr);
    KRReplayMgr::s_mgr->releaseParams();
    KRReplayMgr::s_mgr = nullptr;
    std::filesystem::remove_all(folder);
}

TEST_F(KRTopWindowContainerTest, TheCloseButtonClosesTheFirstWindowWhicheverIsShown) {
    Ptr docked = record->getWindowInContainer(2, 1, 0, 0);
    auto* container = dynamic_cast<KRTopWindowContainer*>(docked.get());
    ASSERT_NE(container, nullptr);
    root().addChild(container, -1);
    Ptr second(new ContainerTestWindow());
    container->addChild(second.get(), -1);
    container->setSelectedTopWindowIndex(1);
    container->setSize(KRPixSize(300, 200));
    hover(*container, KRVec2i(290, 8));
    release(*container, KRVec2i(290, 8));
    EXPECT_EQ(record->getWindow(), nullptr);
    ASSERT_EQ(container->getNumChildren(), 1);
    EXPECT_EQ(container->getChild(0), second.get());
}

TEST_F(KRTopWindowContainerTest, MovingAPopUpMakesItAnOrdinaryKeptWindow) {
    for (int switchMode : {1, 0}) {
        record->setSwitchMode(switchMode);
        ASSERT_TRUE(KRCommandMgr::s_mgr->executeCommand(KRStringC("TWpopup-ctw")));
        KRFrame* popUp = KRUIComponentsInternal::s_curPopUpWindow;
        ASSERT_NE(popUp, nullptr);
        auto* container = dynamic_cast<KRTopWindowContainer*>(popUp->getMainComponent());
        ASSERT_NE(container, nullptr);
        container->setSize(KRPixSize(300, 200));
        const KRVec2i grab(150, 10);
        moveTo(*container, grab, popUp->getPosition() + grab);
        press(*container, grab);
        ASSERT_TRUE(KRTopWindowContainer::isInMovingContext());
        release(*container, grab);
        if (switchMode != 0) {
            EXPECT_TRUE(popUp->isPopUp()) << "only switch mode 0 turns it into a window";
            EXPECT_EQ(record->getWindow(), nullptr);
            popUp->stopPopUp();
            continue;
        }
        EXPECT_FALSE(popUp->isPopUp());
        EXPECT_EQ(KRUIComponentsInternal::s_curPopUpWindow, nullptr);
        EXPECT_EQ(record->getWindow(), KRTopWindowMgr::getTopWindowUnder(popUp));
    }
}

TEST_F(KRTopWindowContainerTest, FinishedChangesStoreTheRoomLayoutOnlyOutsideStartUp) {
    KRRoomMgr::initSingleton();
    KRRoom room(KRStringC("room"));
    KRRoomMgr::s_mgr->addRoom(&room);
    KRRoomMgr::s_mgr->setCurrentRoom_internal(&room);
    KRTopWindowContainer* container = openFloating();
    ASSERT_NE(container, nullptr);
    room.getRoomLayout().clear();

    KRApplication::s_app->setStartUpStep(10);
    container->setCollapsed(true);
    EXPECT_TRUE(room.getRoomLayout().getItems().empty());
    container->setCollapsed(false);

    KRApplication::s_app->setStartUpStep(0);
    container->setCollapsed(true);
    ASSERT_EQ(room.getRoomLayout().getItems().size(), 1u);
    auto* item = dynamic_cast<KRRoomLayout_TopWindowItem*>(room.getRoomLayout().getItems()[0]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_componentId, "ctw");
    EXPECT_TRUE(item->m_collapsed);
    EXPECT_EQ(item->m_expandedSize, KRVec2i(300, 200));
    EXPECT_EQ(item->m_position, KRVec2i(100, 50));

    // A room rebuilt with the item collapses the container again.
    KRTopWindowRoomHooks hooks;
    container->setCollapsed(false);
    hooks.setContainerState(container, true, KRVec2i(320, 240));
    EXPECT_TRUE(container->isCollapsed());
    EXPECT_EQ(container->getExpandedSize(), KRPixSize(320, 240));
    KRRoomMgr::s_mgr->removeRoom(&room);
    KRRoomMgr::releaseSingleton();
}

}  // namespace
