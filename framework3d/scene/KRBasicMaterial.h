#pragma once

#include "framework/math/KRColor3f.h"
#include "framework/math/KRColor4ub.h"
#include "framework3d/scene/KRMaterial.h"
#include "framework3d/scene/KRTextureUse.h"

#include <optional>

// The one concrete material: colours, scalar factors, two settings and
// eleven texture channels. The stored record holds the id, the name, the
// colours, seven channels and the specular shininess; reflection, shininess
// and the other channel are kept, copied and assigned only.
class KRBasicMaterial : public virtual KRMaterial {
    KR_TYPED_DECLARE();

public:
    KRBasicMaterial() = default;
    KRBasicMaterial(const KRBasicMaterial& other) = default;
    // Every field, the id and the name included.
    KRBasicMaterial& operator=(const KRBasicMaterial& other) = default;
    ~KRBasicMaterial() override;

    bool onSerialize(KRNativeFormatIO& io) const override;
    // Fields that cannot be read keep what the binary file's readers leave.
    bool onDeserialize(KRNativeFormatIO& io) override;
    // The id and the name, and from a basic material the stored fields.
    void copy(const KRMaterial& other) override;

    // The channel's texture, created (default) when it has none.
    KRTexture* getOrCreateDiffuseTexture() { return getOrCreate(diffuseTex); }
    KRTexture* getOrCreateNormalMapTexture() { return getOrCreate(normalMapTex); }
    KRTexture* getOrCreateDisplaceMapTexture() { return getOrCreate(displaceMapTex); }

    // The colours a file may state more finely than their bytes hold.
    enum ColorChannel { kDiffuseColor = 0, kAmbientColor = 1, kSpecularColor = 2 };
    // Records the colour a file stated for the channel, whose bytes the
    // reader has set already, so that a writer gives it back with its bits
    // rather than rounded to 1/255. A value that is not finite is not kept.
    void keepStatedColor(ColorChannel channel, const KRColor3f& value);
    // The stated colour while the channel's bytes are still those it came
    // with; otherwise (no stated colour, or bytes changed since) the bytes
    // over 255.
    KRColor3f getColor(ColorChannel channel) const;

    KRTextureUse diffuseTex;
    KRColor4ub diffuseColor{255, 255, 255, 255};
    KRTextureUse ambientTex;
    KRColor4ub ambientColor{0, 0, 0, 255};
    KRTextureUse normalMapTex;
    KRTextureUse bumpMapTex;
    KRTextureUse displaceMapTex;
    float reflectionFactor = 0.0f;
    KRTextureUse reflectionTex;
    float shininess = 0.5f;
    KRTextureUse shininessTex;
    KRTextureUse occlusionTex;
    KRTextureUse otherTex;
    KRTextureUse lightMapTex;
    KRColor4ub specularColor{255, 255, 255, 255};
    float specularShininess = 0.5f;
    KRTextureUse specularTex;
    bool firstSetting = true;
    bool secondSetting = true;
    // What a material file stated that no field above holds (MTL's "Ns",
    // "Ni" and "Ke"; an FBX material's shininess exponent and emissive
    // colour), so that a material file written from it states them again.
    // Empty when not stated. Copied, never stored: the scene file has no
    // place for them.
    std::optional<float> specularExponent;
    std::optional<float> refractionIndex;
    std::optional<KRColor3f> emissiveColor;

private:
    struct StatedColor {
        KRColor3f value;
        KRColor4ub bytes;
        bool kept = false;
    };
    static KRTexture* getOrCreate(KRTextureUse& use);
    const KRColor4ub& bytesOf(ColorChannel channel) const;

    // Kept, copied and assigned, never stored: the scene file holds bytes.
    StatedColor m_stated[3];
};
