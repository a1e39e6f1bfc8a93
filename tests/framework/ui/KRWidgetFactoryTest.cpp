// The widget library's factory: which widget each kind of object gets, the
// class-driven form, labels and buttons, what a component stands for, and
// its installation by the framework's desktop initialisation.

#include "KRSkinnedWidgetTestEnv.h"

#include "KRRecordingPeer.h"
#include "LoftanTestEnv.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRTextResource.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRColorParam.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRPointerParam.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRStringParam.h"
#include "framework/params/KRVec3fParam.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/widgets/KRButton.h"
#include "framework/ui/widgets/KREnumParamWidget.h"
#include "framework/ui/widgets/KRLabel.h"
#include "framework/ui/widgets/KRSwitch.h"
#include "framework/ui/widgets/KRWidgetFactory.h"

namespace {

using Ptr = KRCountedPtr<KRUIComponent>;

// Checks that the factory picks a widget class from the kind of object it is given, and that a
// widget can be traced back to that object. The first tests use a factory held by their fixture,
// and classOf turns a result into its class name, or "null" when no widget came back, so
// mismatches print as readable text. The install test works on the process-wide current factory
// instead and compares addresses to see which one is in force. Listener counts on the parameters
// show when a widget has bound itself and when it has gone.
std::string classOf(const KRUIComponent* component) {
    return component ? component->getClassType()->getName() : "null";
}

class KRWidgetFactoryTest : public KRSkinnedWidgetTest {
protected:
    KRWidgetFactory factory;
};

TEST_F(KRWidgetFactoryTest, EachObjectKindGetsItsWidget) {
    KRCountedPtr<KRCommand> command(new KRCommand(KRStringC("cmd")));
    KRCountedPtr<KRBoolParam> flag(new KRBoolParam(KRStringC("flag")));
    KRCountedPtr<KREnumParam> choice(new KREnumParam(KRStringC("choice")));
    KRCountedPtr<KRIntParam> count(new KRIntParam(KRStringC("count"), 1));
    KRCountedPtr<KRFloatParam> ratio(new KRFloatParam(KRStringC("ratio")));
    KRCountedPtr<KRVec3fParam> dir(new KRVec3fParam(KRStringC("dir")));
    KRCountedPtr<KRStringParam> name(new KRStringParam(KRStringC("name"), KRStringW("n")));
    KRCountedPtr<KRStringCParam> path(new KRStringCParam(KRStringC("path"), KRStringC("p")));
    KRCountedPtr<KRColorParam> tint(new KRColorParam(KRStringC("tint")));
    KRCountedPtr<KRPointerParam> pointer(new KRPointerParam(KRStringC("pointer"), nullptr));
    struct Case {
        KRExecutiveLayerObject* object;
        // Expected class name, with "null" for objects that get no widget.
        const char* widget;
    };
    // Several kinds share a widget: int, float and vector parameters all give a slider, and both
    // string parameters give the same text widget. The last two rows cover an object kind without
    // a widget and a null object.
    const Case cases[] = {
        {command.get(), "KRButton"},
        {flag.get(), "KRSwitch"},
        {choice.get(), "KREnumParamWidget"},
        {count.get(), "KRSlider"},
        {ratio.get(), "KRSlider"},
        {dir.get(), "KRSlider"},
        {name.get(), "KRStringParamWidget"},
        {path.get(), "KRStringParamWidget"},
        {tint.get(), "KRColorParamWidget"},
        {pointer.get(), "null"},
        {nullptr, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object ? c.object->getId().c_str() : "null");
        // The counted pointer lives for one pass of the loop, so each widget is released before
        // the next row; the listener check after the loop relies on this.
        const Ptr widget(factory.createWidget(c.object));
        EXPECT_EQ(classOf(widget.get()), c.widget);
        if (!widget) {
            continue;
        }
        // Starts as null, so a match with the row's object shows that getWidgetObject wrote it.
        KRExecutiveLayerObject* standsFor = nullptr;
        EXPECT_TRUE(factory.getWidgetObject(widget.get(), standsFor));
        EXPECT_EQ(standsFor, c.object);
    }
    EXPECT_EQ(flag->getListeners().size(), 0) << "the switches made are gone and unbound";
    // The temporary Ptr owns the new widget until the end of the full expression, long enough for
    // classOf to copy the name out.
    EXPECT_EQ(classOf(Ptr(factory.createEnumParamWidget(choice.get())).get()), "KREnumParamWidget");
    EXPECT_EQ(factory.createEnumParamWidget(nullptr), nullptr);
}

TEST_F(KRWidgetFactoryTest, TheClassFormBindsWidgetsAndRefusesOtherClasses) {
    KRCountedPtr<KRBoolParam> flag(new KRBoolParam(KRStringC("flag")));
    KRCountedPtr<KRCommand> command(new KRCommand(KRStringC("cmd")));
    // Here the caller names the widget class, where the one-argument form derives it from the
    // object.
    const Ptr sw(factory.createWidget(flag.get(), *KRSwitch::getClassTypeStatic()));
    ASSERT_NE(dynamic_cast<KRSwitch*>(sw.get()), nullptr);
    EXPECT_EQ(dynamic_cast<KRSwitch*>(sw.get())->getParam(), flag.get());
    EXPECT_EQ(flag->getListeners().size(), 1);
    const Ptr button(factory.createWidget(command.get(), *KRButton::getClassTypeStatic()));
    EXPECT_EQ(dynamic_cast<KRButton*>(button.get())->getCommand(), command.get());
    // A null object still gives a widget when the class is named, just an unbound one; the
    // one-argument form returns null for it.
    const Ptr unbound(factory.createWidget(nullptr, *KRSwitch::getClassTypeStatic()));
    EXPECT_EQ(dynamic_cast<KRSwitch*>(unbound.get())->getParam(), nullptr);
    // The same parameter was accepted above, so the refusal comes from the class: first a plain
    // component class, then one that is a parameter and no component.
    EXPECT_EQ(factory.createWidget(flag.get(), *KRUIComponent::getClassTypeStatic()), nullptr);
    EXPECT_EQ(factory.createWidget(flag.get(), *KRBoolParam::getClassTypeStatic()), nullptr);
}

TEST_F(KRWidgetFactoryTest, LabelsButtonsAndWhatAComponentStandsFor) {
    KRCountedPtr<KRTextResource> text(new KRTextResource(KRStringC("t"), KRStringW("Hello")));
    const Ptr label(factory.createLabel(text.get(), nullptr));
    ASSERT_NE(dynamic_cast<KRLabel*>(label.get()), nullptr);
    EXPECT_EQ(dynamic_cast<KRLabel*>(label.get())->getLabel(), text.get());
    KRCountedPtr<KRCommand> command(new KRCommand(KRStringC("cmd")));
    // Starts as the command, so the null found below shows that the call overwrote it. True with a
    // null object means a recognised widget that stands for nothing, while the plain component
    // further down gives false.
    KRExecutiveLayerObject* object = command.get();
    EXPECT_TRUE(factory.getWidgetObject(label.get(), object));
    EXPECT_EQ(object, nullptr);

    const Ptr button(factory.createButton(command.get()));
    EXPECT_EQ(dynamic_cast<KRButton*>(button.get())->getCommand(), command.get());

    const Ptr plain(new KRUIComponent());
    EXPECT_FALSE(factory.getWidgetObject(plain.get(), object));
    EXPECT_FALSE(factory.setParamWidgetObjectId(plain.get(), 7));
    // A button stands for a command, not a parameter, so it takes no parameter object id; the
    // switch below does.
    EXPECT_FALSE(factory.setParamWidgetObjectId(button.get(), 7));
    KRCountedPtr<KRBoolParam> flag(new KRBoolParam(KRStringC("flag")));
    const Ptr sw(factory.createWidget(flag.get()));
    EXPECT_TRUE(factory.setParamWidgetObjectId(sw.get(), 7));
    EXPECT_EQ(dynamic_cast<KRSwitch*>(sw.get())->getObjectId(), 7u);
}

// The framework's desktop initialisation makes the UI server's widgets
// through the library's factory, and its release takes the factory out.
class KRWidgetFactoryInstallTest : public LoftanTempEnvTest {
protected:
    void SetUp() override {
        LoftanTempEnvTest::SetUp();
        ensureQtApplication();
        // The factory replaced here is kept, so that TearDown can put it back.
        m_previous = KRNativePeerFactory::install(&m_peers);
    }
    void TearDown() override {
        // m_peers dies with the fixture, so the former factory has to be back before then, or the
        // installed pointer would dangle.
        KRNativePeerFactory::install(m_previous);
        LoftanTempEnvTest::TearDown();
    }
    KRRecordingPeerFactory m_peers;
    KRNativePeerFactory* m_previous = nullptr;
};

TEST_F(KRWidgetFactoryInstallTest, InitInstallsTheSharedFactoryAndReleaseRemovesIt) {
    // Taken before initialisation, so the check after release can show that this very factory is
    // current again.
    KRUIWidgetFactory* before = &KRUIWidgetFactory::current();
    {
        // The block ends the application's life before the second half, which installs the shared
        // factory by hand.
        KRApplication app;
        app.init_Fmk();
        EXPECT_EQ(&KRUIWidgetFactory::current(), &KRWidgetFactory::shared());
        KRCountedPtr<KRBoolParam> flag(new KRBoolParam(KRStringC("flag")));
        // The static call on the UI server is given no factory, so getting a switch shows that it
        // goes through the installed one.
        EXPECT_EQ(classOf(Ptr(KRUIServer::createWidget(flag.get())).get()), "KRSwitch");
        app.release_Fmk();
        EXPECT_EQ(&KRUIWidgetFactory::current(), before);
    }

    // A factory installed over the shared one stays when it is taken out.
    KRWidgetFactory::installShared();
    KRUIWidgetFactory other;
    KRUIWidgetFactory* replaced = KRUIWidgetFactory::install(&other);
    EXPECT_EQ(replaced, &KRWidgetFactory::shared());
    KRWidgetFactory::uninstallShared();
    EXPECT_EQ(&KRUIWidgetFactory::current(), &other);
    // other is a local, so it must not stay installed once the test returns.
    KRUIWidgetFactory::install(nullptr);
}

}  // namespace
