#pragma once

#include "KRRecordingPaintDriver.h"
#include "KRRecordingPeer.h"
#include "KRUITestLog.h"
#include "framework/ui/KRPaintEvent.h"
#include "framework/ui/KRUIComponent.h"
#include "framework/ui/KRUIComponentsMgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

class QWidget;

// A test of the component tree without a display: recording peers through
// the factory, a components manager of its own (KRUIComponentsMgr::s_mgr),
// the shared UI state reset before and after, an empty log.
class KRUITest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    KRUIComponentsMgr& mgr() { return *m_mgr; }
    KRUIComponent& root() { return *m_mgr->getRootComponent(); }
    KRRecordingMgrPeer& mgrPeer() { return static_cast<KRRecordingMgrPeer&>(*m_mgr->getNativeObject()); }

private:
    KRRecordingPeerFactory m_factory;
    KRNativePeerFactory* m_previousFactory = nullptr;
    KRUIComponentsMgr* m_mgr = nullptr;
};

// A test of real widgets on the display-less platform: the platform's
// peers, a components manager of its own, no capture, hover or pop-up left
// behind, and the widgets let go deleted at the end.
class KRQtPeerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    KRUIComponentsMgr& mgr() { return *m_mgr; }
    KRUIComponent& root() { return *m_mgr->getRootComponent(); }
    static QWidget* widgetOf(KRUIComponent& component);

private:
    KRNativePeerFactory* m_previousFactory = nullptr;
    KRUIComponentsMgr* m_mgr = nullptr;
};

// A component that logs its paint (driver state and dirty rectangle) and
// draws one line from its corner, and logs its layout.
class KRLoggingComponent : public KRUIComponent {
public:
    explicit KRLoggingComponent(const char* name, KRVec2i position = KRVec2i(), KRPixSize size = KRPixSize());
    void onPaint(KRPaintDriver& driver, KRPaintEvent& event) override;
    void onAfterPaintChildren(KRPaintDriver& driver) override;
    void layout() override;
};

// A plain component with that debug text, held.
KRCountedPtr<KRUIComponent> namedComponent(const char* name);

// The tree as one line: each component's debug text, its children in
// brackets; the docking ghost shows as "ghost".
std::string describeTree(const KRUIComponent* component);

// A running Qt application on the display-less platform, made once, for
// the tests that measure text or ask the screen.
void ensureQtApplication();

// Runs the Qt event loop until the condition holds or ms milliseconds have
// passed; answers the condition.
bool processUntil(const std::function<bool()>& done, int ms = 3000);
