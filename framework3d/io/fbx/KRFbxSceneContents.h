#pragma once

#include <string>
#include <vector>

class KRFbxMesh;
class KRFbxScene;

// What an FBX scene holds beside the geometry of its meshes, by kind, each
// kind with the names of its objects in file order (skins, shape keys,
// armature bones, animation stacks, cameras, lights), and the layers of a
// mesh that an import may leave out (UV sets, colour layers, normals): what
// a writer that cannot carry a kind drops, so that its caller can name it.
class KRFbxSceneContents {
public:
    enum Kind { kSkins = 0, kShapeKeys, kBones, kAnimations, kCameras, kLights, kNumKinds };

    // The layers of one mesh's geometry.
    struct MeshLayers {
        std::vector<std::string> uvSets;
        std::vector<std::string> colorLayers;
        bool normals = false;
    };

    void read(KRFbxScene& scene);
    void clear();
    const std::vector<std::string>& names(Kind kind) const { return m_names[kind]; }
    static MeshLayers layersOf(const KRFbxMesh& mesh);

private:
    std::vector<std::string> m_names[kNumKinds];
};
