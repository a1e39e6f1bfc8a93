/*
 * Chooses and builds widgets for commands and parameters, and manages the installation of one
 * shared factory. Without a class given, createWidget picks the widget from the object's dynamic
 * type; with one, it makes an instance of that class and then binds the object to it. Installing
 * and uninstalling work as a pair through two file-level variables that remember the replaced
 * factory and whether an install is in force.
 */
#include "framework/ui/widgets/KRWidgetFactory.h"

#include "framework/app/KRCommand.h"
#include "framework/core/KRClassType.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRColorParamBase.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRStringParam.h"
#include "framework/params/KRVec3fParam.h"
#include "framework/ui/widgets/KRButton.h"
#include "framework/ui/widgets/KRColorParamWidget.h"
#include "framework/ui/widgets/KREnumParamWidget.h"
#include "framework/ui/widgets/KRLabel.h"
#include "framework/ui/widgets/KRSlider.h"
#include "framework/ui/widgets/KRStringParamWidget.h"
#include "framework/ui/widgets/KRSwitch.h"

namespace {

// Holds a meaningful value only while s_sharedInstalled is true. The flag, not this pointer, tells
// whether the shared factory was installed, so a null returned by install still counts.
KRUIWidgetFactory* s_replaced = nullptr;
bool s_sharedInstalled = false;

// Binds without an object id; setParamWidgetObjectId can give the widget one later.
KRParamWidget* bound(KRParamWidget* widget, KRParam* param) {
    widget->setParam(param, KRParamWidget::kNoObjectId);
    return widget;
}

bool isStringParam(KRParam* param) {
    return dynamic_cast<KRStringParam*>(param) || dynamic_cast<KRStringCParam*>(param);
}

bool isSliderParam(KRParam* param) {
    return dynamic_cast<KRFloatParam*>(param) || dynamic_cast<KRIntParam*>(param) || dynamic_cast<KRVec3fParam*>(param);
}

// One widget class per parameter kind; other kinds get no widget.
KRUIComponent* createParamWidget(KRParam* param) {
    // The casts are tried in order and the first match decides, so a parameter type that passed
    // more than one of them would get the earlier widget. Reordering the tests can change the
    // result.
    if (auto* flag = dynamic_cast<KRBoolParam*>(param)) {
        return new KRSwitch(flag);
    }
    if (auto* choice = dynamic_cast<KREnumParam*>(param)) {
        return bound(new KREnumParamWidget(), choice);
    }
    if (isStringParam(param)) {
        auto* text = new KRStringParamWidget();
        // The parameter must be bound before setLabelFromParam, which takes the label from it.
        bound(text, param);
        text->setLabelFromParam();
        return text;
    }
    if (isSliderParam(param)) {
        return new KRSlider(param);
    }
    if (dynamic_cast<KRColorParamBase*>(param)) {
        return new KRColorParamWidget(param);
    }
    return nullptr;
}

}  // namespace

KRUIComponent* KRWidgetFactory::createWidget(KRExecutiveLayerObject* object) {
    // A null object fails both casts and so gives no widget.
    if (auto* command = dynamic_cast<KRCommand*>(object)) {
        return new KRButton(command);
    }
    if (auto* param = dynamic_cast<KRParam*>(object)) {
        return createParamWidget(param);
    }
    return nullptr;
}

KRUIComponent* KRWidgetFactory::createWidget(KRExecutiveLayerObject* object, const KRClassType& type) {
    KRTyped* instance = type.createInstance();
    auto* widget = dynamic_cast<KRWidget*>(instance);
    if (!widget) {
        // The instance belongs to this method until it is returned, so one that is not a widget is
        // deleted here. When createInstance gave null, the delete does nothing.
        delete instance;
        return nullptr;
    }
    if (auto* paramWidget = dynamic_cast<KRParamWidget*>(widget)) {
        // An object that is not a parameter becomes null in the cast, so the widget is still
        // returned but bound to no parameter. The button below treats an object that is not a
        // command in the same way.
        paramWidget->setParam(dynamic_cast<KRParam*>(object), KRParamWidget::kNoObjectId);
        if (auto* text = dynamic_cast<KRStringParamWidget*>(widget)) {
            text->setLabelFromParam();
        }
    } else if (auto* button = dynamic_cast<KRButton*>(widget)) {
        button->setCommand(dynamic_cast<KRCommand*>(object));
    }
    // A widget that is neither a parameter widget nor a button is returned as created, with the
    // object unused.
    return widget;
}

KRUIComponent* KRWidgetFactory::createButton(KRCommand* command) {
    auto* button = new KRButton();
    button->setCommand(command);
    return button;
}

KRUIComponent* KRWidgetFactory::createLabel(const KRTextResource* text, const KRImageResource* image) {
    auto* label = new KRLabel();
    label->setLabel(text, false);
    label->setImage(image);
    return label;
}

KRUIComponent* KRWidgetFactory::createEnumParamWidget(KREnumParam* param) {
    // The parameter is tested before the widget is made, so a null one allocates nothing.
    return param ? bound(new KREnumParamWidget(), param) : nullptr;
}

bool KRWidgetFactory::getWidgetObject(const KRUIComponent* component, KRExecutiveLayerObject*& object) const {
    const auto* widget = dynamic_cast<const KRWidget*>(component);
    // The object is written in both cases, null for a component that is not a widget. A true
    // result can also come with a null object, as a widget may stand for nothing.
    object = widget ? widget->getExecutiveLayerObject() : nullptr;
    return widget != nullptr;
}

bool KRWidgetFactory::setParamWidgetObjectId(KRUIComponent* component, unsigned objectId) {
    auto* widget = dynamic_cast<KRParamWidget*>(component);
    if (!widget) {
        return false;
    }
    widget->setObjectId(objectId);
    return true;
}

KRWidgetFactory& KRWidgetFactory::shared() {
    // Built on the first call and kept until the program ends, so its address can be compared in
    // uninstallShared.
    static KRWidgetFactory factory;
    return factory;
}

void KRWidgetFactory::installShared() {
    // A second install would store the shared factory as the one it replaced, and uninstallShared
    // would then put it back instead of the former one.
    if (s_sharedInstalled) {
        return;
    }
    s_replaced = KRUIWidgetFactory::install(&shared());
    s_sharedInstalled = true;
}

void KRWidgetFactory::uninstallShared() {
    if (!s_sharedInstalled) {
        return;
    }
    s_sharedInstalled = false;
    // If another factory was installed since, it stays current, and the remembered one is simply
    // forgotten below.
    if (&KRUIWidgetFactory::current() == &shared()) {
        KRUIWidgetFactory::install(s_replaced);
    }
    s_replaced = nullptr;
}
