#pragma once

#include "KRHotKeyTestEnv.h"
#include "KRRecordingPeer.h"
#include "KRUITestEnv.h"
#include "app/KRReplayMgr.h"
#include "framework/app/KRImageResource.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRUndoMgr.h"
#include "framework/app/KRUndoRedoStack.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/widgets/KREnumParamWidget.h"

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// Param widgets bound to params of the main pool, at model level: the
// framework's commands ("SetParamValue" and the undo step), an undo stack,
// the skin (with check-box images), a replay recorder writing to a file of
// its own, texts measured by the platform's fonts, and recording peers for
// every widget (the enum widget's too), so that repaints show in the log.
class KRParamWidgetTest : public KRUITest {
protected:
    // Recording peers also where the widgets would get platform ones.
    class Factory : public KRRecordingPeerFactory {
    public:
        KRUIComponent_NO* createEnumWidgetPeer(KREnumParamWidget* widget) override;
    };

    void SetUp() override {
        KRUITest::SetUp();
        ensureQtApplication();
        m_previousFactory = KRNativePeerFactory::install(&m_factory);
        m_env.start(::testing::TempDir());
        m_savedUndo = KRUndoMgr::s_mgr;
        KRUndoMgr::s_mgr = nullptr;
        KRUndoMgr::initSingleton();
        stack.setUndoRedoEnabled(true);
        KRUndoMgr::s_mgr->setCurStack(&stack);
        const char* boxes[] = {"checkbox", "checkbox-hl", "checkbox-sel"};
        for (const char* id : boxes) {
            auto* box = new KRImageResource(id);
            box->getImage().init(KRPixSize(16, 16), KRImagePacking_RGBA);
            KRResourceServer::addImageRsc(box);
        }
        KRGUIStyleMgr::s_mgr = &style;
        style.init();
        m_replayFile = ::testing::TempDir() + "/param-widget-replay-" + std::to_string(getpid()) + ".py";
        std::remove(m_replayFile.c_str());
        KRReplayMgr::s_mgr = new KRReplayMgr();
        KRReplayMgr::s_mgr->buildParams();
        KRReplayMgr::s_mgr->setReplayFile(KRStringW(m_replayFile.c_str()));
    }
    void TearDown() override {
        KRReplayMgr::s_mgr->releaseParams();
        KRReplayMgr::s_mgr = nullptr;
        std::remove(m_replayFile.c_str());
        style.release();
        KRGUIStyleMgr::s_mgr = nullptr;
        KRUndoMgr::s_mgr->setCurStack(nullptr);
        KRUndoMgr::releaseSingleton();
        KRUndoMgr::s_mgr = m_savedUndo;
        m_env.stop();
        KRResourceServer::releaseAllImgRsc();
        KRResourceServer::releaseAllTextRsc();
        KRNativePeerFactory::install(m_previousFactory);
        KRUITest::TearDown();
    }

    static KRParamPool& pool() { return KRParamMgr::s_mgr->getMainPool(); }
    void record(bool on) { KRReplayMgr::s_mgr->getRecordingParam()->setValue(on, nullptr); }
    // The lines recorded after the one that starts every replay file.
    std::string replayText() const {
        std::ifstream in(m_replayFile);
        std::stringstream text;
        text << in.rdbuf();
        const std::string start = "kr.ReinitApplication()\n";
        const std::string all = text.str();
        return all.compare(0, start.size(), start) == 0 ? all.substr(start.size()) : all;
    }

    KRGUIStyleMgr style;
    KRUndoRedoStack stack;

private:
    Factory m_factory;
    KRNativePeerFactory* m_previousFactory = nullptr;
    KRCommandTestEnv m_env;
    KRUndoMgr* m_savedUndo = nullptr;
    std::string m_replayFile;
};

inline KRUIComponent_NO* KRParamWidgetTest::Factory::createEnumWidgetPeer(KREnumParamWidget* widget) {
    return createComponentPeer(widget);
}
