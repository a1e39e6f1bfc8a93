/*
 * Sorts the objects of a scene by class and subclass into lists of names, one list per kind, and
 * reports which optional layers a single mesh carries. read() refills the lists from the scene in
 * document order, while layersOf() neither uses nor changes them.
 */
#include "framework3d/io/fbx/KRFbxSceneContents.h"

#include "framework3d/io/fbx/KRFbxMesh.h"
#include "framework3d/io/fbx/KRFbxObject.h"
#include "framework3d/io/fbx/KRFbxScene.h"

namespace {

// The kind of an object by its class and subclass; kNumKinds for none.
KRFbxSceneContents::Kind kindOf(const KRFbxObject& object) {
    const std::string kind = object.getClassName();
    const std::string sub = object.getSubClass();
    // A deformer of another subclass, for instance "Cluster", yields kNumKinds and so is not
    // listed.
    if (kind == "Deformer") {
        return sub == "Skin"
                   ? KRFbxSceneContents::kSkins
                   : (sub == "BlendShapeChannel" ? KRFbxSceneContents::kShapeKeys : KRFbxSceneContents::kNumKinds);
    }
    if (kind == "Model") {
        return sub == "LimbNode"
                   ? KRFbxSceneContents::kBones
                   : (sub == "Camera" ? KRFbxSceneContents::kCameras
                                      : (sub == "Light" ? KRFbxSceneContents::kLights : KRFbxSceneContents::kNumKinds));
    }
    return kind == "AnimationStack" ? KRFbxSceneContents::kAnimations : KRFbxSceneContents::kNumKinds;
}

}  // namespace

void KRFbxSceneContents::read(KRFbxScene& scene) {
    clear();
    for (int i = 0; i < scene.getObjectCount(); ++i) {
        const KRFbxObject* object = scene.getObjectAt(i);
        // kNumKinds is one past the last index of m_names, so it has to be filtered out before the
        // push; a null object is given it to take the same way out.
        const Kind kind = object ? kindOf(*object) : kNumKinds;
        if (kind != kNumKinds) {
            m_names[kind].push_back(object->getName());
        }
    }
}

void KRFbxSceneContents::clear() {
    for (std::vector<std::string>& names : m_names) {
        names.clear();
    }
}

KRFbxSceneContents::MeshLayers KRFbxSceneContents::layersOf(const KRFbxMesh& mesh) {
    MeshLayers layers;
    layers.uvSets = mesh.getUVSetNames();
    layers.colorLayers = mesh.getLayerNames("LayerElementColor");
    layers.normals = !mesh.getLayerElements("LayerElementNormal").empty();
    return layers;
}
