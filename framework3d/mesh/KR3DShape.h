#pragma once

#include "framework/core/KRTyped.h"

class KR3DShapeSOBase;

// The base of every geometric object a scene can hold (a mesh, a polyline):
// the link back to the scene object that holds it and its channel in that
// object. A shape is in a scene exactly when it has a scene object; copying a
// shape never copies either field.
class KR3DShape : public virtual KRTyped {
    KR_TYPED_DECLARE();

public:
    KR3DShape() = default;
    KR3DShape(const KR3DShape& other) : KRTyped(other) {}
    KR3DShape& operator=(const KR3DShape&) { return *this; }
    ~KR3DShape() override;

    // Called by the holding scene object when it leaves its scene.
    virtual void onRemovedFromScene(int reason);

    void setSceneObject(KR3DShapeSOBase* object) { sceneObject = object; }
    KR3DShapeSOBase* getSceneObject() const { return sceneObject; }
    bool isInScene() const { return sceneObject != nullptr; }
    // The unique id of the holding scene object, -1 when there is none.
    int getUId() const;
    void setMeshChannel(int channel) { meshChannel = channel; }
    int getMeshChannel() const { return meshChannel; }

    // How the scene layer answers a scene object's unique id; null until the
    // scene layer installs it, since a shape cannot see scene objects itself.
    static int (*s_sceneObjectUIdGetter)(const KR3DShapeSOBase* object);

private:
    KR3DShapeSOBase* sceneObject = nullptr;
    int meshChannel = -1;
};
