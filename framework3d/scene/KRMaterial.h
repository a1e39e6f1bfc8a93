#pragma once

#include "framework/app/KRSerializable.h"
#include "framework/core/KRCounted.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

// How a shape is shaded: the abstract base of materials, with an id and a
// name. Counted and shared between shape objects, map containers and the
// material manager.
class KRMaterial : public virtual KRTyped, public virtual KRCounted, public virtual KRSerializable {
    KR_TYPED_DECLARE();

public:
    KRMaterial() = default;
    KRMaterial(const KRMaterial& other) = default;
    KRMaterial& operator=(const KRMaterial& other) = default;
    ~KRMaterial() override;

    // The id and the name.
    bool onSerialize(KRNativeFormatIO& io) const override;
    bool onDeserialize(KRNativeFormatIO& io) override;
    // Takes other's id and name.
    virtual void copy(const KRMaterial& other);

    KRStringC id;
    KRStringW name;
};
