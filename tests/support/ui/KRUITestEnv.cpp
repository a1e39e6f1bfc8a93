/*
 * Sets up and takes down the surroundings of UI tests, either on recording peers or on real Qt
 * widgets without a display. Both fixtures install their peer factory before making a components
 * manager, publish that manager in the global pointer, and at the end delete it before putting the
 * previous factory back. The helpers make the Qt application, pump its events, and turn component
 * trees and paint calls into text that tests can compare.
 */
#include "KRUITestEnv.h"

#include "framework/native/Qt/KRUIComponent_NO.h"
#include "framework/ui/KRUIComponentsInternal.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <cstdlib>

// What the platform's libraries keep to the end of the process and never
// free (fontconfig's caches, read when Qt first measures text), for the leak
// checker of the sanitizer builds.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

// These statics outlive a test's components, so a pointer or scale left set would carry over into
// the next test.
void resetSharedState() {
    KRUIComponentsInternal::s_mouseCaptureComp = nullptr;
    KRUIComponentsInternal::s_focusComp = nullptr;
    KRUIComponentsInternal::s_lastMouseMoveComponent = nullptr;
    KRUIComponentsInternal::setCurPopUpWindow(nullptr);
    KRUIComponentsInternal::s_UIScalingFactor = 1.0f;
}

}  // namespace

void KRUITest::SetUp() {
    m_previousFactory = KRNativePeerFactory::install(&m_factory);
    resetSharedState();
    m_mgr = new KRUIComponentsMgr();
    KRUIComponentsMgr::s_mgr = m_mgr;
    KRUITestLog::clear();
}

void KRUITest::TearDown() {
    delete m_mgr;
    m_mgr = nullptr;
    resetSharedState();
    KRNativePeerFactory::install(m_previousFactory);
    KRUITestLog::clear();
}

KRLoggingComponent::KRLoggingComponent(const char* name, KRVec2i position, KRPixSize size) {
    setDebugString(KRStringC(name));
    setPosition(position);
    setSize(size);
}

void KRLoggingComponent::onPaint(KRPaintDriver& driver, KRPaintEvent& event) {
    // The cast is unchecked: the component must be painted with a KRRecordingPaintDriver.
    static_cast<KRRecordingPaintDriver&>(driver).logPaint(*this, event);
    driver.drawLine(KRVec2i(0, 0), KRVec2i(1, 1));
}

void KRLoggingComponent::onAfterPaintChildren(KRPaintDriver& driver) {
    KRUITestLog::add(
        "after:" + getDebugString() + " rect=" + KRRecordingPaintDriver::describe(driver.getRectRelativeToDC()) +
        " clip=" + (driver.hasClip() ? KRRecordingPaintDriver::describe(driver.getCurClipSysWin()) : "none"));
}

void KRLoggingComponent::layout() {
    // Logged before the base class lays out, so this line precedes whatever that call logs.
    KRUITestLog::add("layout:" + getDebugString());
    KRUIComponent::layout();
}

KRCountedPtr<KRUIComponent> namedComponent(const char* name) {
    KRCountedPtr<KRUIComponent> c(new KRUIComponent());
    c->setDebugString(KRStringC(name));
    return c;
}

void ensureQtApplication() {
    if (QCoreApplication::instance()) {
        return;
    }
    // The final 0 keeps a platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Static because QApplication refers to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "test_framework_ui";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the application and the platform's screens stay
    // reachable to the end, where the offscreen platform would leak them.
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

void KRQtPeerTest::SetUp() {
    ensureQtApplication();
    m_previousFactory = KRNativePeerFactory::install(nullptr);
    m_mgr = new KRUIComponentsMgr();
    KRUIComponentsMgr::s_mgr = m_mgr;
}

void KRQtPeerTest::TearDown() {
    KRUIComponentsInternal::s_mouseCaptureComp = nullptr;
    KRUIComponentsInternal::s_lastMouseMoveComponent = nullptr;
    KRUIComponentsInternal::setCurPopUpWindow(nullptr);
    delete m_mgr;
    KRUIComponentsMgr::s_mgr = nullptr;
    KRNativePeerFactory::install(m_previousFactory);
    // Objects passed to deleteLater() wait for an event loop that may not run again, so their
    // deletion is forced here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QWidget* KRQtPeerTest::widgetOf(KRUIComponent& component) { return component.getNativeObject()->getQtWidget(); }

bool processUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the first pass and again on return, so it must bear repeated
    // calls; one that turns true during the last pass still counts.
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

std::string describeTree(const KRUIComponent* component) {
    std::string text = component->getDebugString().c_str();
    if (text == "dock-ghost-comp") {
        text = "ghost";
    }
    if (component->getNumChildren() == 0) {
        return text;
    }
    // A root with children a and b, where b holds c, gives "root[a b[c]]".
    text += "[";
    for (int i = 0; i < component->getNumChildren(); ++i) {
        text += (i ? " " : "") + describeTree(component->getChild(i));
    }
    return text + "]";
}
