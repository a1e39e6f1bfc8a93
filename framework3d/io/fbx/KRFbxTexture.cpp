/*
 * Reads the file names stored in a texture's element and collects the textures connected to it as
 * sources.
 */
#include "framework3d/io/fbx/KRFbxTexture.h"

#include "framework3d/io/fbx/KRFbxElement.h"
#include "framework3d/io/fbx/KRFbxScene.h"

KRFbxTexture::KRFbxTexture(KRFbxScene& scene, KRFbxElement* element) : KRFbxObject(scene, element) {}

std::string KRFbxTexture::getFileName() const {
    const std::string stored = getElement()->childValue("FileName").asString();
    // Two spellings of the element name are accepted; "Filename" is read only when "FileName"
    // gives an empty string.
    return stored.empty() ? getElement()->childValue("Filename").asString() : stored;
}

std::string KRFbxTexture::getRelativeFileName() const {
    return getElement()->childValue("RelativeFilename").asString();
}

std::vector<KRFbxTexture*> KRFbxTexture::getLayers() const {
    std::vector<KRFbxTexture*> layers;
    for (KRFbxObject* source : getScene().getSources(getUniqueID(), nullptr)) {
        // Sources of other types are skipped, so the result holds no null.
        if (KRFbxTexture* texture = dynamic_cast<KRFbxTexture*>(source)) {
            layers.push_back(texture);
        }
    }
    return layers;
}
