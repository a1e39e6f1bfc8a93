#pragma once

#include "KRStringC.h"
#include "KRTyped.h"

// Skeleton: replaced by the full map base.
class KRMeshMapBase : public virtual KRTyped {
    KR_TYPED_DECLARE();

public:
    ~KRMeshMapBase() override;
    virtual int getSize() const { return 0; }
    virtual void computeRealMinMaxValues() const = 0;
    float getRealMinValue() const;

    KRStringC id;
    int target = 0;
    mutable float realMinValue = 0.0f;
    mutable float realMaxValue = 0.0f;
};
