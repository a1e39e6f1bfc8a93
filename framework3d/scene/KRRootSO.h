#pragma once

#include "framework3d/scene/KRSceneObject.h"

class KRScene;

// The top of a scene's tree: the one object that knows its scene, through
// which every object finds it. Always really visible.
class KRRootSO : public virtual KRSceneObject {
    KR_TYPED_DECLARE();

public:
    KRRootSO() = default;
    // A copy belongs to no scene: destroying it must not tell the source's.
    KRRootSO(const KRRootSO& other) : KRTyped(other), KRCounted(other), KRSerializable(other), KRSceneObject(other) {}

    bool onSerialize(KRNativeFormatIO& io) const override;
    // Points the root at the scene the reader loads into.
    bool onDeserialize(KRNativeFormatIO& io) override;
    bool isReallyVisible() const override { return true; }
    void getDescriptionString(KRStringW& out) const override;

    KRScene* scene = nullptr;
};
