/*
 * Saves and restores a material channel's texture reference as texture id, scale and factor, in
 * that order. Reading turns the id back into a texture through the material manager, so the
 * textures must be registered there first.
 */
#include "framework3d/scene/KRTextureUse.h"

#include "framework/core/KRBinaryFile.h"
#include "framework3d/scene/KRMaterialMgr.h"

bool serializeTextureUse(KRBinaryFile& file, const KRTextureUse& use) {
    bool ok = file.writeStringW(use.texture != nullptr ? use.texture->getTexId() : KRStringW());
    ok = file.writeVec2f(use.scale) && ok;
    return file.writeFloat(use.factor) && ok;
}

bool deserializeTextureUse(const KRBinaryFile& file, KRTextureUse& use) {
    KRStringW id;
    bool ok = file.readStringW(id);
    KRTexture* texture = nullptr;
    KRMaterialMgr* mgr = KRMaterialMgr::getMgr();
    // An empty or unknown id does not make the read fail.
    if (ok && !id.empty() && mgr != nullptr) {
        texture = mgr->getTextureFromId(id);
    }
    use.texture = texture;
    KRVec2f scale(0.0f, 0.0f);
    if (!file.readVec2f(scale)) {
        scale = KRVec2f(0.0f, 0.0f);
        ok = false;
    }
    use.scale = scale;
    float factor = 0.0f;
    ok = file.readFloat(factor) && ok;
    use.factor = factor;
    return ok;
}
