#include "KRBasicMaterial.h"

#include "KRNativeFormatIO.h"

KR_TYPED_DEFINE(KRBasicMaterial, KRMaterial);

KRBasicMaterial::~KRBasicMaterial() {
    // From the last declared channel back to the first.
    KRTextureUse* uses[] = {&specularTex, &lightMapTex,    &otherTex,   &occlusionTex,
                            &shininessTex, &reflectionTex, &displaceMapTex, &bumpMapTex,
                            &normalMapTex, &ambientTex,    &diffuseTex};
    for (KRTextureUse* use : uses) {
        use->texture = nullptr;
    }
}

bool KRBasicMaterial::onSerialize(KRNativeFormatIO& io) const {
    KRBinaryFile& file = io.getBinaryFile();
    bool ok = KRMaterial::onSerialize(io);
    ok = file.writeColor4ub(ambientColor) && ok;
    ok = file.writeColor4ub(diffuseColor) && ok;
    for (const KRTextureUse* use :
         {&diffuseTex, &ambientTex, &normalMapTex, &bumpMapTex, &displaceMapTex, &occlusionTex, &lightMapTex}) {
        ok = serializeTextureUse(file, *use) && ok;
    }
    ok = file.writeColor4ub(specularColor) && ok;
    ok = file.writeFloat(specularShininess) && ok;
    return serializeTextureUse(file, specularTex) && ok;
}

bool KRBasicMaterial::onDeserialize(KRNativeFormatIO& io) {
    const KRBinaryFile& file = io.getBinaryFile();
    bool ok = KRMaterial::onDeserialize(io);
    ok = file.readColor4ub(ambientColor) && ok;
    ok = file.readColor4ub(diffuseColor) && ok;
    for (KRTextureUse* use :
         {&diffuseTex, &ambientTex, &normalMapTex, &bumpMapTex, &displaceMapTex, &occlusionTex, &lightMapTex}) {
        ok = deserializeTextureUse(file, *use) && ok;
    }
    ok = file.readColor4ub(specularColor) && ok;
    ok = file.readFloat(specularShininess) && ok;
    return deserializeTextureUse(file, specularTex) && ok;
}

void KRBasicMaterial::copy(const KRMaterial& other) {
    KRMaterial::copy(other);
    const auto* basic = dynamic_cast<const KRBasicMaterial*>(&other);
    if (basic == nullptr) {
        return;
    }
    diffuseTex = basic->diffuseTex;
    diffuseColor = basic->diffuseColor;
    ambientTex = basic->ambientTex;
    ambientColor = basic->ambientColor;
    normalMapTex = basic->normalMapTex;
    bumpMapTex = basic->bumpMapTex;
    displaceMapTex = basic->displaceMapTex;
    occlusionTex = basic->occlusionTex;
    lightMapTex = basic->lightMapTex;
    specularColor = basic->specularColor;
    specularShininess = basic->specularShininess;
    specularTex = basic->specularTex;
    firstSetting = basic->firstSetting;
    secondSetting = basic->secondSetting;
}

KRTexture* KRBasicMaterial::getOrCreate(KRTextureUse& use) {
    if (use.texture == nullptr) {
        use.texture = new KRTexture();
    }
    return use.texture;
}
