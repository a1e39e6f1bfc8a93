#pragma once

// Parameter widgets without a platform window: recording peers, the main
// param pool with the framework's "SetParamValue", an undo stack of their
// own, a skin with small slider images, and a paint driver that also logs
// frames, tiles, polygons and colours.

#include "KRHotKeyTestEnv.h"
#include "KRRecordingPaintDriver.h"
#include "KRUITestEnv.h"
#include "KRUITestLog.h"
#include "app/KRReplayMgr.h"
#include "framework/app/KRImage.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRUndoMgr.h"
#include "framework/app/KRUndoRedoStack.h"
#include "framework/math/KRColor3ub.h"
#include "framework/math/KRColor4ub.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRUIComponentsInternal.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

// The recording driver with the primitives the value widgets use besides
// lines, texts, images and fills: "tile:x,y,wxh", "rect:x,y,wxh",
// "poly:x,y;x,y;...", "color:r,g,b,a".
class KRValueRecordingDriver : public KRRecordingPaintDriver {
public:
    explicit KRValueRecordingDriver(const KRPixSize& size) : KRRecordingPaintDriver(size) {}

    using KRPaintDriver::setColor;
    using KRRecordingPaintDriver::drawImage;
    using KRRecordingPaintDriver::drawTileImage;
    void drawTileImage(const KRImage&, const KRVec2i& pos, const KRPixSize& size) override {
        KRUITestLog::add("tile:" + point(pos) + "," + dims(size));
    }
    void drawRectangle(const KRVec2i& pos, const KRPixSize& size) override {
        KRUITestLog::add("rect:" + point(pos) + "," + dims(size));
    }
    void fillPolygon(const KRArray<KRVec2i>& points) override {
        std::string line = "poly:";
        for (long long i = 0; i < points.size(); ++i) {
            line += (i ? ";" : "") + point(points[i]);
        }
        KRUITestLog::add(line);
    }
    void setColor(const KRColor3ub& c) override { setColor(KRColor4ub(c.r, c.g, c.b, 255)); }
    void setColor(const KRColor4ub& c) override {
        KRPaintDriver::setColor(c);
        KRUITestLog::add("color:" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
                         std::to_string(c.a));
    }

    static std::string point(const KRVec2i& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    static std::string dims(const KRPixSize& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }
};

class KRValueWidgetTest : public KRUITest {
protected:
    void SetUp() override {
        ensureQtApplication();
        KRUITest::SetUp();
        m_scaling = KRUIComponentsInternal::s_UIScalingFactor;
        KRUIComponentsInternal::s_UIScalingFactor = 1.0f;
        m_commands.start(::testing::TempDir());
        m_savedUndo = KRUndoMgr::s_mgr;
        KRUndoMgr::s_mgr = nullptr;
        KRUndoMgr::initSingleton();
        stack.setUndoRedoEnabled(true);
        KRUndoMgr::s_mgr->setCurStack(&stack);
        m_savedStyle = KRGUIStyleMgr::s_mgr;
        KRGUIStyleMgr::s_mgr = &style;
        knobImage(style.sliderButton[0], 9, 7);
        knobImage(style.sliderButton[2], 9, 7);
        knobImage(style.sliderButton[3], 9, 7);
        for (int k = 0; k < 4; ++k) {
            knobImage(style.sliderLine[k], 4, 1);
        }
        KRUITestLog::clear();
    }
    void TearDown() override {
        if (KRReplayMgr::s_mgr) {
            KRReplayMgr::s_mgr->releaseParams();
            KRReplayMgr::s_mgr = nullptr;
            std::remove(replayPath().c_str());
        }
        KRGUIStyleMgr::s_mgr = m_savedStyle;
        KRUndoMgr::s_mgr->setCurStack(nullptr);
        KRUndoMgr::releaseSingleton();
        KRUndoMgr::s_mgr = m_savedUndo;
        m_commands.stop();
        KRUIComponentsInternal::s_UIScalingFactor = m_scaling;
        KRUITest::TearDown();
    }

    // A replay recorder recording into a fresh file of the test folder.
    void startRecording() {
        std::remove(replayPath().c_str());
        KRReplayMgr::s_mgr = new KRReplayMgr();
        KRReplayMgr::s_mgr->buildParams();
        KRReplayMgr::s_mgr->setReplayFile(KRStringW(replayPath().c_str()));
        KRReplayMgr::s_mgr->getRecordingParam()->setValue(true, nullptr);
    }
    // One file a test process: ctest runs several widget test programs at
    // once, and one shared file let a recording read another's lines.
    static std::string replayPath() {
        return ::testing::TempDir() + "widgets-replay-" + std::to_string(::getpid()) + ".py";
    }
    static std::string replayText() {
        std::ifstream in(replayPath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static KRParamPool& pool() { return KRParamMgr::s_mgr->getMainPool(); }
    // A text resource of that id and text, for labels.
    static KRStringC label(const char* id, const char* text) {
        KRResourceServer::addTextRsc_PRIVATE(id, text);
        return KRStringC(id);
    }
    static KRMouseEvent mouse(_KRMouseEventType type, int x, int y, int modifiers = 0,
                              _KRMouseButtonType button = kKRMouseButton_Left) {
        KRMouseEvent event(type, button, KRVec2i(x, y));
        event.setModifiers(modifiers);
        event.setPressPosition(KRVec2i(x, y));
        return event;
    }
    // A move goes to the move handler, every other type to the button one.
    static void send(KRUIComponent& c, _KRMouseEventType type, int x, int y, int modifiers = 0) {
        KRMouseEvent event = mouse(type, x, y, modifiers);
        if (type == kKRMouseEvent_Move) {
            c.onMouseMoveEvent(event);
        } else {
            c.onMouseButtonEvent(event);
        }
    }
    // What the component paints, as logged lines.
    static std::vector<std::string> painted(KRUIComponent& component, const char* prefix = "") {
        KRUITestLog::clear();
        KRValueRecordingDriver driver(KRPixSize(400, 400));
        KRPaintEvent event;
        component.onPaint(driver, event);
        return KRUITestLog::withPrefix(prefix);
    }
    static int textWidth(const char* text) {
        KRPixSize size;
        KRUIComponent::getTextRectSize(size, KRStringW(text));
        return size.width;
    }

    KRGUIStyleMgr style;
    KRUndoRedoStack stack;

private:
    static void knobImage(KRGUIStyleImageSlot& slot, int w, int h) {
        slot.image.init(KRPixSize(w, h), KRImagePacking_RGBA);
        slot.setCache();
    }

    KRCommandTestEnv m_commands;
    KRUndoMgr* m_savedUndo = nullptr;
    KRGUIStyleMgr* m_savedStyle = nullptr;
    float m_scaling = 1.0f;
};
