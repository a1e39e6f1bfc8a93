/*
 * Keeps one installed factory pointer and a base factory that makes nothing, so that current() has
 * an object to answer with even before an installation.
 */
#include "framework/ui/KRUIWidgetFactory.h"

namespace {

KRUIWidgetFactory* s_installed = nullptr;

}  // namespace

KRUIComponent* KRUIWidgetFactory::createWidget(KRExecutiveLayerObject*) { return nullptr; }

KRUIComponent* KRUIWidgetFactory::createWidget(KRExecutiveLayerObject*, const KRClassType&) { return nullptr; }

KRUIComponent* KRUIWidgetFactory::createButton(KRCommand*) { return nullptr; }

KRUIComponent* KRUIWidgetFactory::createLabel(const KRTextResource*, const KRImageResource*) { return nullptr; }

KRUIComponent* KRUIWidgetFactory::createEnumParamWidget(KREnumParam*) { return nullptr; }

bool KRUIWidgetFactory::getWidgetObject(const KRUIComponent*, KRExecutiveLayerObject*& object) const {
    // Cleared even on failure, so the caller's pointer holds no stale object.
    object = nullptr;
    return false;
}

bool KRUIWidgetFactory::setParamWidgetObjectId(KRUIComponent*, unsigned) { return false; }

KRUIWidgetFactory& KRUIWidgetFactory::current() {
    static KRUIWidgetFactory base;
    return s_installed != nullptr ? *s_installed : base;
}

KRUIWidgetFactory* KRUIWidgetFactory::install(KRUIWidgetFactory* factory) {
    // The caller can put back what it replaced: after install(a) over nothing returned null,
    // install(null) returns a and current() answers the base again.
    KRUIWidgetFactory* previous = s_installed;
    s_installed = factory;
    return previous;
}
