#pragma once

#include "framework/core/KRStringW.h"
#include "framework3d/scene/KRCamera.h"
#include "framework3d/scene/KRSceneObject.h"

// A node holding one camera. The label is copied with the object and is
// neither stored nor shown.
class KRCameraSO : public virtual KRSceneObject {
    KR_TYPED_DECLARE();

public:
    KRCameraSO() = default;
    KRCameraSO(const KRCameraSO& other) = default;

    bool onSerialize(KRNativeFormatIO& io) const override;
    // Any version number is read the same way.
    bool onDeserialize(KRNativeFormatIO& io) override;
    void onDraw3D(KRView3D*, KRPaintDriver&) const override {}
    void getDescriptionString(KRStringW& out) const override;

    KRStringW label;
    KRCamera camera;
};
