#pragma once

#include "framework/core/KRCountedPtr.h"
#include "framework/math/KRVec2f.h"
#include "framework3d/scene/KRTexture.h"

class KRBinaryFile;

// One material channel's texture: a counted reference, a scale and a
// factor. Stored by the texture's id, resolved against the material manager
// when read.
struct KRTextureUse {
    KRCountedPtr<KRTexture> texture;
    KRVec2f scale{1.0f, 1.0f};
    float factor = 1.0f;
};

bool serializeTextureUse(KRBinaryFile& file, const KRTextureUse& use);
// An id that cannot be read counts as empty, a scale that cannot be read is
// (0, 0) and a factor 0; false after any short read.
bool deserializeTextureUse(const KRBinaryFile& file, KRTextureUse& use);
