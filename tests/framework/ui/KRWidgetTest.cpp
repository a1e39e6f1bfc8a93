// The widget bases on recording peers: key sizes, hover, parameter binding.

#include "KRUITestEnv.h"
#include "framework/params/KRIntParam.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/widgets/KRParamWidget.h"

namespace {

// Exercises the widget base classes directly, with no concrete widget in between. Mouse events go
// straight to the widget, and their effect is read from its flags and from the shared test log,
// which has to be cleared before counting. Parameter binding is judged from the outside, by how
// many listeners each parameter holds.
class KRWidgetBases : public KRUITest {};

TEST_F(KRWidgetBases, KeySizesNeverSetAreUnbounded) {
    KRCountedPtr<KRWidget> widget(new KRWidget());
    for (KRKeySizeTypesEnum kind : {kKRKeySize_Minimum, kKRKeySize_Maximum, kKRKeySize_Preferred}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(widget->getKeySize(kind).width, -1);
        EXPECT_EQ(widget->getKeySize(kind).height, -1);
    }
    widget->setKeySize(kKRKeySize_Preferred, KRPixSize(30, 12), true, false);
    EXPECT_EQ(widget->getKeySize(kKRKeySize_Preferred).width, 30);
    // The exact match shows that a new widget starts with repainting on enter and leave switched
    // on and the mouse-over flag off.
    EXPECT_EQ(widget->getWidgetFlags(), KRWidget::kFlagRepaintOnEnterLeave);
    EXPECT_TRUE(widget->hasFlag(KRUIComponent::kFlagUseChildWindow));
    EXPECT_EQ(widget->getExecutiveLayerObject(), nullptr);
}

TEST_F(KRWidgetBases, EnterAndLeaveFollowTheMouseAndRepaintWhenAsked) {
    KRCountedPtr<KRWidget> widget(new KRWidget());
    widget->setDebugString(KRStringC("w"));
    recordingPeer(*widget);
    KRMouseEvent enter(kKRMouseEvent_Enter, kKRMouseButton_None, KRVec2i());
    KRMouseEvent leave(kKRMouseEvent_Leave, kKRMouseButton_None, KRVec2i());
    KRUITestLog::clear();
    widget->onMouseEvent(enter);
    EXPECT_NE(widget->getWidgetFlags() & KRWidget::kFlagMouseOver, 0);
    EXPECT_EQ(KRUITestLog::count("repaint:w"), 1);
    // Clears the repaint flag along with mouse-over, so the next enter and leave are still tracked
    // but add no repaint and the count stays at 1.
    widget->setWidgetFlags(0);
    widget->onMouseEvent(enter);
    widget->onMouseEvent(leave);
    EXPECT_EQ(widget->getWidgetFlags() & KRWidget::kFlagMouseOver, 0);
    EXPECT_EQ(KRUITestLog::count("repaint:w"), 1);
}

TEST_F(KRWidgetBases, BindingMovesTheListenerOnce) {
    // The parameters are declared outside the block, so they outlive the widgets and can be asked
    // for listeners afterwards.
    KRIntParam a(KRStringC("a"));
    KRIntParam b(KRStringC("b"));
    {
        KRCountedPtr<KRParamWidget> widget(new KRParamWidget());
        EXPECT_EQ(widget->getExecutiveLayerObject(), nullptr);
        widget->setParam(&a, 4);
        // Binding the same parameter again is ignored as a whole: the id stays 4 rather than 9,
        // and no second listener is added.
        widget->setParam(&a, 9);
        EXPECT_EQ(widget->getObjectId(), 4u);
        EXPECT_EQ(a.getListeners().countListeners(), 1);
        widget->setParam(&b, 1);
        // Going from a to b and back leaves one listener on a, none on b, and the id 2 of the last
        // call.
        widget->setParam(&a, 2);
        EXPECT_EQ(a.getListeners().countListeners(), 1);
        EXPECT_EQ(b.getListeners().countListeners(), 0);
        EXPECT_EQ(widget->getExecutiveLayerObject(), &a);

        // The clone takes over the parameter and the id 2, but the listener count stays at 1.
        KRCountedPtr<KRParamWidget> copy(dynamic_cast<KRParamWidget*>(widget->copyClone()));
        EXPECT_EQ(copy->getParam(), &a);
        EXPECT_EQ(copy->getObjectId(), 2u);
        EXPECT_EQ(a.getListeners().countListeners(), 1);
    }
    // The destructors unbound: the copy was never registered.
    EXPECT_EQ(a.getListeners().countListeners(), 0);
}

}  // namespace
