#pragma once

#include "KRUITestEnv.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/layouts/KRFloatingFrame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

#include <functional>

// Widgets with platform controls of their own, inside a frame window under
// the root, on the display-less platform.
class KRWidgetPeerTest : public KRQtPeerTest {
protected:
    void SetUp() override {
        KRQtPeerTest::SetUp();
        m_scaling = KRUIComponentsInternal::s_UIScalingFactor;
        KRUIComponentsInternal::s_UIScalingFactor = 1.0f;
        m_frame = new KRFloatingFrame();
        KRAutoStartEndComponentTreeModif bracket;
        m_frame->setPosition(KRVec2i(20, 20));
        m_frame->setSize(KRPixSize(400, 300));
        root().addChild(m_frame.get(), -1);
    }
    void TearDown() override {
        {
            KRAutoStartEndComponentTreeModif bracket;
            root().removeChild(m_frame.get());
        }
        m_frame = nullptr;
        KRUIComponentsInternal::s_UIScalingFactor = m_scaling;
        KRQtPeerTest::TearDown();
    }

    KRFloatingFrame& frame() { return *m_frame; }

    // Places the component in the frame (attaching it) inside a bracket, so
    // its peer builds its control when the bracket closes.
    void attach(KRUIComponent& component, KRVec2i position = KRVec2i(10, 10), KRPixSize size = KRPixSize(200, 100)) {
        KRAutoStartEndComponentTreeModif bracket;
        component.setPosition(position);
        component.setSize(size);
        m_frame->addChild(&component, -1);
    }
    void detach(KRUIComponent& component) {
        KRAutoStartEndComponentTreeModif bracket;
        m_frame->removeChild(&component);
    }

    // Key presses carrying the characters, one per code point, as a
    // keyboard layout or an input method hands them over (QTest's own
    // typing knows ASCII only).
    static void typeText(QWidget* widget, const QString& text) {
        for (uint codePoint : text.toUcs4()) {
            const QString character = QString::fromUcs4(&codePoint, 1);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
            QCoreApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
            QCoreApplication::sendEvent(widget, &release);
        }
    }

    // Runs the event loop until the condition holds or the time is up.
    static bool processUntil(const std::function<bool()>& done, int ms = 3000) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return done();
    }

private:
    KRCountedPtr<KRFloatingFrame> m_frame;
    float m_scaling = 1.0f;
};
