#pragma once

#include "framework/core/KRCounted.h"
#include "framework/core/KRStringC.h"

class KRPaintDriver;
class KRSceneObject;
class KRView3D;

// Something attached to a scene object: a named, counted part with its own
// drawing hook. The owner is not owned; it is null while detached.
class KRSOComponent : public virtual KRCounted {
public:
    KRSOComponent() = default;
    explicit KRSOComponent(const KRStringC& componentName) : name(componentName) {}

    virtual void onAttached(KRSceneObject* object) { owner = object; }
    virtual void onDetached(KRSceneObject*) { owner = nullptr; }
    virtual void onDraw3D(KRView3D*, KRPaintDriver&) const {}

    KRStringC name;
    KRSceneObject* owner = nullptr;
};
