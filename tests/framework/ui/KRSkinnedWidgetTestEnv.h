#pragma once

#include "KRRecordingPaintDriver.h"
#include "KRUITestEnv.h"
#include "KRUITestLog.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRFmkCommands.h"
#include "framework/app/KRImageResource.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRUndoMgr.h"
#include "framework/app/KRUndoRedoStack.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/widgets/KRButtonBase.h"

#include <string>
#include <vector>

// The recording driver that also tells which skin image it draws, stretched
// or not, with the image opacity ("img:L1@0,0" is the highlighted left cap
// at its own size, "tile:M0@4,0,32x22/200" the normal middle stretched at
// opacity 200; L, M, R button caps and middle, C check boxes, then the
// state), logs every colour ("color:r,g,b") and measures text with the
// default font.
class KRSkinRecorder : public KRRecordingPaintDriver {
public:
    using KRRecordingPaintDriver::drawTileImage;
    using KRRecordingPaintDriver::getStringSize;
    using KRRecordingPaintDriver::setColor;

    explicit KRSkinRecorder(const KRPixSize& size = KRPixSize(400, 100)) : KRRecordingPaintDriver(size) {}

    void drawImage(const KRImage& image, const KRVec2i& pos) override {
        KRUITestLog::add("img:" + name(image) + "@" + point(pos) + opacity());
    }
    void drawTileImage(const KRImage& image, const KRVec2i& pos, const KRPixSize& size) override {
        KRUITestLog::add("tile:" + name(image) + "@" + point(pos) + "," + std::to_string(size.width) + "x" +
                         std::to_string(size.height) + opacity());
    }
    void setColor(const KRColor4ub& color) override {
        KRRecordingPaintDriver::setColor(color);
        KRUITestLog::add("color:" + std::to_string(color.r) + "," + std::to_string(color.g) + "," +
                         std::to_string(color.b));
    }
    void setColor(const KRColor3ub& color) override { setColor(KRColor4ub(color.r, color.g, color.b, 255)); }
    void getStringSize(KRPixSize& out, const KRStringW& text) override { KRUIComponent::getTextRectSize(out, text); }
    void drawRectangle(const KRVec2i& pos, const KRPixSize& size) override {
        KRUITestLog::add("outline:" + point(pos) + "," + std::to_string(size.width) + "x" +
                         std::to_string(size.height));
    }

    // What painting the component logs.
    static std::vector<std::string> paint(KRUIComponent& component, KRPixSize window = KRPixSize(400, 100)) {
        KRUITestLog::clear();
        KRSkinRecorder driver(window);
        KRPaintEvent event;
        component.onPaint(driver, event);
        return KRUITestLog::lines();
    }

private:
    static std::string point(const KRVec2i& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    std::string opacity() const { return imageColor.a == 255 ? "" : "/" + std::to_string(imageColor.a); }
    static std::string name(const KRImage& image) {
        const KRGUIStyleMgr* style = KRGUIStyleMgr::s_mgr;
        for (int s = 0; style && s < KRGUIStyleMgr::kNumStates; ++s) {
            const std::string state = std::to_string(s);
            if (&image == &style->buttonLeft[s].image) {
                return "L" + state;
            }
            if (&image == &style->buttonMiddle[s].image) {
                return "M" + state;
            }
            if (&image == &style->buttonRight[s].image) {
                return "R" + state;
            }
            if (style->checkBoxImages[s] && &image == &style->checkBoxImages[s]->getImage()) {
                return "C" + state;
            }
        }
        return "?";
    }
};

// Widgets over a built skin (22-pixel buttons, 12 x 12 check boxes), the
// command, parameter and undo managers with a current stack, the framework's
// commands and an application object, without a platform (text widths come
// from Qt's fonts). The default font is 16 pixels high.
class KRSkinnedWidgetTest : public KRUITest {
protected:
    void SetUp() override {
        ensureQtApplication();
        KRUITest::SetUp();
        KRCommandMgr::initSingleton();
        KRParamMgr::initSingleton();
        KRUndoMgr::initSingleton();
        m_stack.setUndoRedoEnabled(true);
        KRUndoMgr::s_mgr->setCurStack(&m_stack);
        KRFmkCommands::initFmkCommands();
        KRFmkCommands::m_fmkCmds->createCommands();
        for (const char* id : {"checkbox", "checkbox-hl", "checkbox-sel"}) {
            addImage(id, 12, 12);
        }
        KRGUIStyleMgr::s_mgr = new KRGUIStyleMgr();
        KRGUIStyleMgr::s_mgr->init();
        m_fontHeight = KRUIComponentsInternal::s_defaultFontHeight;
        KRUIComponentsInternal::s_defaultFontHeight = 16;
        KRButtonBase::initButtonBaseStaticValues();
    }
    void TearDown() override {
        KRUIComponentsInternal::s_defaultFontHeight = m_fontHeight;
        KRUIComponentsInternal::s_UIScalingFactor = 1.0f;
        KRButtonBase::initButtonBaseStaticValues();
        KRGUIStyleMgr::s_mgr->release();
        delete KRGUIStyleMgr::s_mgr;
        KRGUIStyleMgr::s_mgr = nullptr;
        KRFmkCommands::releaseFmkCommands();
        KRUndoMgr::s_mgr->setCurStack(nullptr);
        m_stack.clearUndoRedoStack();
        KRUndoMgr::releaseSingleton();
        KRParamMgr::getMainPoolOfSingleton()->removeAllParams();
        KRParamMgr::releaseSingleton();
        KRCommandMgr::releaseSingleton();
        KRResourceServer::releaseAllImgRsc();
        KRResourceServer::releaseAllTextRsc();
        KRUITest::TearDown();
    }

    static void addImage(const char* id, int w, int h) {
        auto* rsc = new KRImageResource(id);
        rsc->getImage().init(KRPixSize(w, h), KRImagePacking_RGBA);
        rsc->getImage().fillWithColor(KRColor3ub(200, 200, 200), 255);
        KRResourceServer::addImageRsc(rsc);
    }
    static KRParamPool& pool() { return *KRParamMgr::getMainPoolOfSingleton(); }
    static int textWidth(const char* text) {
        KRPixSize size;
        KRUIComponent::getTextRectSize(size, KRStringW(text));
        return size.width;
    }
    // A label resource whose id is the text.
    static KRTextResource* label(const char* text) {
        auto* rsc = new KRTextResource(KRStringC(text), KRStringW(text));
        KRResourceServer::addTextRsc(rsc);
        return rsc;
    }

    KRApplication m_app;
    KRUndoRedoStack m_stack;

private:
    int m_fontHeight = 0;
};
