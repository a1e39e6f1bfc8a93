#pragma once

#include "KRNativeObject.h"

// The application's native peer in a build without a user interface: it does
// nothing beyond being created, owned by the application and deleted.
// The class builder and emptyClone make a peer without an owner; copyClone
// makes a peer with the same owner (which keeps holding the original).
class KRApplication_NO : public virtual KRNativeObject {
    KR_TYPED_DECLARE();

public:
    KRApplication_NO() = default;
    KRApplication_NO(const KRApplication_NO&) = default;
    KRApplication_NO& operator=(const KRApplication_NO&) = default;
    ~KRApplication_NO() override = default;
};
