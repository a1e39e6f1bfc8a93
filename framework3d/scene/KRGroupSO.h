/*
 * Declares a scene object type that adds no data of its own, so copying and storing rest on the
 * base class.
 */
#pragma once

#include "framework3d/scene/KRSceneObject.h"

// A plain node that gathers children.
class KRGroupSO : public virtual KRSceneObject {
    KR_TYPED_DECLARE();

public:
    KRGroupSO() = default;
    KRGroupSO(const KRGroupSO& other) = default;

    bool onSerialize(KRNativeFormatIO& io) const override;
    bool onDeserialize(KRNativeFormatIO& io) override;
    void getDescriptionString(KRStringW& out) const override;
};
