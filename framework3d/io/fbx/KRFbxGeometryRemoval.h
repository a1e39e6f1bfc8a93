#pragma once

#include <string>
#include <vector>

class KRFbxNode;
class KRFbxObject;
class KRFbxScene;

// Takes a geometry off a node for good, with everything that exists only
// for it. The deformers bound to a mesh geometry (a skin and its clusters, a
// blend shape with its channels and target shapes, a vertex cache) name its
// vertices by index, so they cannot stay with a geometry that has other
// vertices; left bound to nothing they break readers (Blender fails on a
// skin without its mesh). With them go the animation curves that drive only
// them, the animation layers and stacks (and their takes) that this leaves
// empty, and the bind-pose entries naming them. Nodes are never removed:
// the bones of a skin stay, with their own animation.
class KRFbxGeometryRemoval {
public:
    KRFbxGeometryRemoval() = delete;

    // Detaches the geometry from the node; when no other node uses it, it is
    // removed with what depends on it, and dropped gets one line per thing
    // the user would miss, by name ("the skin \"Armature\" (2 clusters:
    // \"Arm\", \"Hand\")", "the shape keys \"Key\" (1 shape: \"Smile\")",
    // "the animation stack \"Key|Action\", left empty"...).
    static void removeFromNode(KRFbxScene& scene, KRFbxNode& node, KRFbxObject& geometry,
                               std::vector<std::string>& dropped);
};
