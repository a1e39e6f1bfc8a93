#pragma once

class KRClassType;
class KRCommand;
class KREnumParam;
class KRExecutiveLayerObject;
class KRImageResource;
class KRTextResource;
class KRUIComponent;

// Makes the widgets that stand for commands and parameters. The UI server
// asks the current factory for every widget it makes, so the widget library
// installs its own factory at start-up and a test can install a recording
// one. This base makes no widget at all (every maker answers null) and knows
// no component as a widget: it is what the server uses before the widget
// library is there.
//
// Every widget made is new, not attached and not yet held by anyone.
class KRUIWidgetFactory {
public:
    virtual ~KRUIWidgetFactory() = default;

    // The widget for a command (button), a bool (switch), a float, vector or
    // int (slider), an enum, string or colour parameter; null for any other
    // object and for null.
    virtual KRUIComponent* createWidget(KRExecutiveLayerObject* object);
    // A widget of the given class bound to the object (null object: bound to
    // none); null, leaving no instance, when the class is not a widget.
    virtual KRUIComponent* createWidget(KRExecutiveLayerObject* object, const KRClassType& type);
    // A button bound to the command.
    virtual KRUIComponent* createButton(KRCommand* command);
    // A label showing the text and the image (either may be null).
    virtual KRUIComponent* createLabel(const KRTextResource* text, const KRImageResource* image);
    // The platform combo box of the enum parameter; null for null.
    virtual KRUIComponent* createEnumParamWidget(KREnumParam* param);

    // Whether the component is a widget; `object` is then the command or
    // parameter it stands for (possibly null).
    virtual bool getWidgetObject(const KRUIComponent* component, KRExecutiveLayerObject*& object) const;
    // Gives a param widget the object id it passes with its param changes;
    // false, doing nothing, when the component is no param widget.
    virtual bool setParamWidgetObjectId(KRUIComponent* component, unsigned objectId);

    // The installed factory; the base one when none is installed.
    static KRUIWidgetFactory& current();
    // Installs a factory (not owned; null restores the base one) and answers
    // the previous one (null when it was the base one).
    static KRUIWidgetFactory* install(KRUIWidgetFactory* factory);
};
