/*
 * Reads a material by channel name. propertyNames() turns a channel into the stored names to try,
 * and the colour, factor and texture lookups walk that list in order and stop at the first name
 * that gives them something.
 */
#include "framework3d/io/fbx/KRFbxSurfaceMaterial.h"

#include "framework3d/io/fbx/KRFbxElement.h"
#include "framework3d/io/fbx/KRFbxScene.h"
#include "framework3d/io/fbx/KRFbxTexture.h"

KRFbxSurfaceMaterial::KRFbxSurfaceMaterial(KRFbxScene& scene, KRFbxElement* element) : KRFbxObject(scene, element) {}

bool KRFbxSurfaceMaterial::isPhong() const {
    std::string model = getElement()->childValue("ShadingModel").asString();
    // Lowers ASCII letters only, independent of the locale, so "Phong" and "PHONG" both match.
    for (char& c : model) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return model == "phong";
}

std::vector<std::string> KRFbxSurfaceMaterial::propertyNames(const std::string& channel) {
    if (channel == "Diffuse" || channel == "Ambient" || channel == "Specular" || channel == "Emissive") {
        // "Diffuse" gives "DiffuseColor", then "Diffuse".
        return {channel + "Color", channel};
    }
    if (channel == "Shininess") {
        return {"ShininessExponent", "Shininess"};
    }
    if (channel == "ReflectionFactor") {
        return {"ReflectionFactor", "Reflectivity"};
    }
    return {channel};
}

KRVec3d KRFbxSurfaceMaterial::getColor(const std::string& channel, const KRVec3d& fallback) const {
    for (const std::string& name : propertyNames(channel)) {
        // Presence decides, not the value: once "DiffuseColor" is found, "Diffuse" is not
        // consulted.
        if (findProperty(name)) {
            return getVector(name, fallback);
        }
    }
    return fallback;
}

double KRFbxSurfaceMaterial::getFactor(const std::string& channel, double fallback) const {
    for (const std::string& name : propertyNames(channel)) {
        if (findProperty(name)) {
            return getDouble(name, fallback);
        }
    }
    return fallback;
}

std::vector<KRFbxTexture*> KRFbxSurfaceMaterial::getTextures(const std::string& channel) const {
    std::vector<KRFbxTexture*> textures;
    for (const std::string& name : propertyNames(channel)) {
        for (KRFbxObject* source : getScene().getSources(getUniqueID(), &name)) {
            if (KRFbxTexture* texture = dynamic_cast<KRFbxTexture*>(source)) {
                textures.push_back(texture);
            }
        }
        // Textures of two names are never mixed; the next name is tried only if this one had no
        // source that is a texture.
        if (!textures.empty()) {
            break;
        }
    }
    return textures;
}
