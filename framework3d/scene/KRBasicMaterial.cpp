/*
 * Stores, reads back and copies a material's colours and texture channels, and keeps the exact
 * colours a file stated beside their byte form. The stated colours live in m_stated with a
 * snapshot of the bytes they came with. keepStatedColor takes that snapshot, and getColor compares
 * it with the current bytes, so code that changes a colour's bytes has nothing else to update.
 */
#include "framework3d/scene/KRBasicMaterial.h"

#include "framework/app/KRNativeFormatIO.h"

#include <cmath>

KR_TYPED_DEFINE(KRBasicMaterial, KRMaterial);

KRBasicMaterial::~KRBasicMaterial() {
    // From the last declared channel back to the first.
    KRTextureUse* uses[] = {&specularTex,    &lightMapTex, &otherTex,     &occlusionTex, &shininessTex, &reflectionTex,
                            &displaceMapTex, &bumpMapTex,  &normalMapTex, &ambientTex,   &diffuseTex};
    for (KRTextureUse* use : uses) {
        use->texture = nullptr;
    }
}

bool KRBasicMaterial::onSerialize(KRNativeFormatIO& io) const {
    KRBinaryFile& file = io.getBinaryFile();
    bool ok = KRMaterial::onSerialize(io);
    // Each write stands before "&& ok", so the remaining fields are still attempted after a
    // failure and the result reports whether all succeeded.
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
    // The order must stay that of onSerialize, ambient colour before diffuse, because nothing in
    // the record tags a field.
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
    // A material of another kind has only the base class part to give.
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
    specularExponent = basic->specularExponent;
    refractionIndex = basic->refractionIndex;
    emissiveColor = basic->emissiveColor;
    // The byte snapshots travel with the colours, so getColor answers the same for the copy as for
    // the source.
    for (int channel = 0; channel < 3; ++channel) {
        m_stated[channel] = basic->m_stated[channel];
    }
}

const KRColor4ub& KRBasicMaterial::bytesOf(ColorChannel channel) const {
    return channel == kDiffuseColor ? diffuseColor : (channel == kAmbientColor ? ambientColor : specularColor);
}

void KRBasicMaterial::keepStatedColor(ColorChannel channel, const KRColor3f& value) {
    // Call this after the channel's bytes are set, since they are the snapshot. A value that is
    // not finite also drops a colour kept earlier.
    StatedColor& stated = m_stated[channel];
    stated.kept = std::isfinite(value.r) && std::isfinite(value.g) && std::isfinite(value.b);
    stated.value = value;
    stated.bytes = bytesOf(channel);
}

KRColor3f KRBasicMaterial::getColor(ColorChannel channel) const {
    const StatedColor& stated = m_stated[channel];
    const KRColor4ub& bytes = bytesOf(channel);
    // Alpha is left out of the comparison. For example, a stated 0.5 kept with byte 128 comes back
    // as 0.5, not as 128/255 = 0.50196; once the byte becomes 129, the result is 129/255.
    if (stated.kept && stated.bytes.r == bytes.r && stated.bytes.g == bytes.g && stated.bytes.b == bytes.b) {
        return stated.value;
    }
    return KRColor3f(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f);
}

KRTexture* KRBasicMaterial::getOrCreate(KRTextureUse& use) {
    if (use.texture == nullptr) {
        use.texture = new KRTexture();
    }
    return use.texture;
}
