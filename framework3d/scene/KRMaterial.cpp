/*
 * Stores and copies the id and name that materials have in common.
 */
#include "framework3d/scene/KRMaterial.h"

#include "framework/app/KRNativeFormatIO.h"

KR_TYPED_DEFINE_ABSTRACT(KRMaterial, KRTyped, KRSerializable);

KRMaterial::~KRMaterial() = default;

bool KRMaterial::onSerialize(KRNativeFormatIO& io) const {
    bool ok = io.getBinaryFile().writeStringC(id);
    return io.getBinaryFile().writeStringW(name) && ok;
}

bool KRMaterial::onDeserialize(KRNativeFormatIO& io) {
    const bool ok = io.getBinaryFile().readStringC(id);
    // The name is read even if the id failed; "&& ok" only carries that failure into the result.
    return io.getBinaryFile().readStringW(name) && ok;
}

void KRMaterial::copy(const KRMaterial& other) {
    id = other.id;
    name = other.name;
}
