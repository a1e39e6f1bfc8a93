#pragma once

#include "framework/math/KRVec3d.h"
#include "framework3d/io/fbx/KRFbxObject.h"

#include <string>
#include <vector>

class KRFbxTexture;

// A surface material of an FBX scene ("Material"): Lambert or Phong by its
// shading model, its colour and factor properties, and the textures
// connected to its properties.
//
// Properties are asked for by the names the SDK gives its channels
// ("Diffuse", "Ambient", "Specular", "Shininess", "ReflectionFactor",
// "Bump", "NormalMap"); each stands for the property the files store
// ("DiffuseColor", "AmbientColor", "SpecularColor", "ShininessExponent",
// ...), with the older single-word property as a fallback.
class KRFbxSurfaceMaterial : public KRFbxObject {
public:
    KRFbxSurfaceMaterial(KRFbxScene& scene, KRFbxElement* element);

    // Every material is a Lambert material; Phong ones have specular terms.
    bool isLambert() const { return true; }
    bool isPhong() const;
    KRVec3d getColor(const std::string& channel, const KRVec3d& fallback) const;
    double getFactor(const std::string& channel, double fallback) const;
    // The textures connected to the channel's property: the layered ones
    // and the plain ones, in connection order.
    std::vector<KRFbxTexture*> getTextures(const std::string& channel) const;

    // The file's property names of a channel, most specific first.
    static std::vector<std::string> propertyNames(const std::string& channel);
};
