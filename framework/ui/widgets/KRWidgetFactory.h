#pragma once

#include "framework/ui/KRUIWidgetFactory.h"

// The widget library's factory: the real widgets for commands and
// parameters, and what a widget stands for. The framework's desktop
// initialisation installs the shared instance and its release takes it out.
class KRWidgetFactory : public KRUIWidgetFactory {
public:
    // A button for a command, a switch for a bool, the enumeration widget
    // for an enum; null for the kinds whose widgets are not there and for
    // anything else.
    KRUIComponent* createWidget(KRExecutiveLayerObject* object) override;
    // A new instance of the class: a param widget bound to the parameter, a
    // button given the command; null, nothing left, when the class makes no
    // widget.
    KRUIComponent* createWidget(KRExecutiveLayerObject* object, const KRClassType& type) override;
    KRUIComponent* createButton(KRCommand* command) override;
    KRUIComponent* createLabel(const KRTextResource* text, const KRImageResource* image) override;
    KRUIComponent* createEnumParamWidget(KREnumParam* param) override;

    // Every KRWidget is a widget; its object is getExecutiveLayerObject().
    bool getWidgetObject(const KRUIComponent* component, KRExecutiveLayerObject*& object) const override;
    bool setParamWidgetObjectId(KRUIComponent* component, unsigned objectId) override;

    // The one instance the program uses.
    static KRWidgetFactory& shared();
    // Makes the shared instance current, keeping the factory it replaces.
    static void installShared();
    // Puts back the factory installShared replaced, when the shared one is
    // still current (a factory installed over it since is left alone).
    static void uninstallShared();
};
