#pragma once

#include "framework3d/io/fbx/KRFbxObject.h"

#include <string>
#include <vector>

// A texture of an FBX scene: a file texture ("Texture" with its stored and
// relative file names) or a layered texture ("LayeredTexture", whose
// textures are its sources).
class KRFbxTexture : public KRFbxObject {
public:
    KRFbxTexture(KRFbxScene& scene, KRFbxElement* element);

    bool isLayered() const { return getClassName() == "LayeredTexture"; }
    bool isFileTexture() const { return getClassName() == "Texture"; }
    std::string getFileName() const;
    std::string getRelativeFileName() const;
    // The textures of a layered texture, in order.
    std::vector<KRFbxTexture*> getLayers() const;
};
