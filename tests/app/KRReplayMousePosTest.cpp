// The recorder's note of the widget under the mouse, on recording peers
// whose model screen places the main frame at the screen's corner.

#include "KRRecordingPeer.h"
#include "KRReplayTestEnv.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/layouts/KRMainFrame.h"
#include "framework/ui/widgets/KRWidget.h"

namespace {

bool noAction(const KRCommand*, KRExecuteCommandEvent&) { return true; }

// A widget that stands for whatever object it is given.
class StandingWidget : public KRWidget {
public:
    KRExecutiveLayerObject* getExecutiveLayerObject() const override { return object; }
    KRExecutiveLayerObject* object = nullptr;
};

class KRReplayMousePos : public KRReplayTest {
protected:
    void SetUp() override {
        KRReplayTest::SetUp();
        m_previousFactory = KRNativePeerFactory::install(&m_factory);
        m_mgr = new KRUIComponentsMgr();
        KRUIComponentsMgr::s_mgr = m_mgr;
        static_cast<KRRecordingMgrPeer&>(*m_mgr->getNativeObject()).modelScreen = true;
    }
    void TearDown() override {
        delete m_mgr;
        KRUIComponentsMgr::s_mgr = nullptr;
        KRNativePeerFactory::install(m_previousFactory);
        KRReplayTest::TearDown();
    }

    KRRecordingPeerFactory m_factory;
    KRNativePeerFactory* m_previousFactory = nullptr;
    KRUIComponentsMgr* m_mgr = nullptr;
};

TEST_F(KRReplayMousePos, TheWidgetUnderTheMouseIsNamedByItsCommand) {
    setRecording(true);
    const std::string reinit = "kr.ReinitApplication()\n";
    recorder()->showMousePosInReplay();
    EXPECT_EQ(replayText(), reinit);

    KRCommand* cmd = KRCommandMgr::s_mgr->createCommand(&noAction, KRStringC(), KRStringC("open-mesh"));
    KRCountedPtr<KRMainFrame> frame(new KRMainFrame());
    frame->setSize(KRPixSize(400, 300));
    KRCountedPtr<StandingWidget> widget(new StandingWidget());
    widget->setPosition(KRVec2i(10, 20));
    widget->setSize(KRPixSize(50, 30));
    frame->addChild(widget.get(), -1);
    m_mgr->setMainFrame(frame.get());

    struct Case {
        const char* name;
        KRExecutiveLayerObject* object;
        KRVec2i mouse;
        std::string line;
    };
    const std::vector<Case> cases{
        {"outside the widget", cmd, KRVec2i(200, 200), ""},
        {"plain widget", nullptr, KRVec2i(15, 25), ""},
        {"command widget", cmd, KRVec2i(15, 25), "MoveMouseToUIComp('open-mesh'\n"},
    };
    std::string expected = reinit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        widget->object = c.object;
        KRUIServer::setMouseScreenPos(c.mouse);
        KRCommandMgr::s_mgr->executeCommand(recorder()->getShowMousePosCmd());
        expected += c.line;
        EXPECT_EQ(replayText(), expected);
    }
    m_mgr->setMainFrame(nullptr);
    frame->removeChild(widget.get());
}

}  // namespace
