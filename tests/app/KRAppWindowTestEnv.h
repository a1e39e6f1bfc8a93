#pragma once

#include "KRHotKeyTestEnv.h"
#include "KRUITestEnv.h"
#include "framework/ui/KRUIWidgetFactory.h"

#include <string>

class KRExecutiveLayerObject;

// What the stand-in factory makes for a command or param.
class KRStandInWidget : public virtual KRUIComponent {
    KR_TYPED_DECLARE();

    KRStandInWidget() = default;
    explicit KRStandInWidget(KRExecutiveLayerObject* object);

    // Not held: the tests keep their commands and params longer.
    KRExecutiveLayerObject* object = nullptr;
};

// Stands in for the widget library: a plain component for every command or
// param (its debug text the object's id), a KRLabel for every label; each
// component made answers the object it stands for.
class KRStandInWidgetFactory : public KRUIWidgetFactory {
public:
    KRUIComponent* createWidget(KRExecutiveLayerObject* object) override;
    KRUIComponent* createLabel(const KRTextResource* text, const KRImageResource* image) override;
    bool getWidgetObject(const KRUIComponent* component, KRExecutiveLayerObject*& object) const override;
};

// The developer windows' tests: recording peers and a components manager
// (KRUITest), the command, param and hot-key managers and an application
// whose local data folder is a fresh temporary folder, the stand-in widget
// factory, and a running Qt application on the display-less platform.
// Frames and top-window classes left behind are removed at the end.
class KRAppWindowTest : public KRUITest {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& folder() const { return m_folder; }
    // What the objects' widgets stand for, in the subtree's depth-first
    // order, as their ids joined by spaces.
    static std::string widgetIds(const KRUIComponent* component);

private:
    KRCommandTestEnv m_env;
    KRStandInWidgetFactory m_factory;
    KRUIWidgetFactory* m_previousFactory = nullptr;
    std::string m_folder;
};
