#pragma once

#include "framework3d/scene/KRLight.h"
#include "framework3d/scene/KRSceneObject.h"

// A node holding one light description.
class KRLightSO : public virtual KRSceneObject {
    KR_TYPED_DECLARE();

public:
    KRLightSO() = default;
    KRLightSO(const KRLightSO& other) = default;

    bool onSerialize(KRNativeFormatIO& io) const override;
    // Any version number is read the same way.
    bool onDeserialize(KRNativeFormatIO& io) override;
    void onDraw3D(KRView3D*, KRPaintDriver&) const override {}
    void getDescriptionString(KRStringW& out) const override;

    KRLight light;
};
