#pragma once

#include "framework/core/KRArray.h"
#include "framework3d/io/fbx/KRFbxObject.h"

#include <vector>

class KRFbxNode;

// A named selection set of an FBX scene (a collection of type
// "SelectionSet") and its selection nodes ("SelectionNode": the node it
// selects in, given by its first source, and the vertex, edge and polygon
// index lists of the selection).
class KRFbxSelectionSet : public KRFbxObject {
public:
    struct SelectionNode {
        KRFbxNode* node = nullptr;
        KRArray<int> vertices;
        KRArray<int> edges;
        KRArray<int> faces;
    };

    KRFbxSelectionSet(KRFbxScene& scene, KRFbxElement* element);

    static bool isSelectionSetElement(const KRFbxElement& element);
    // The set's selection nodes in order (objects connected directly to the
    // set that are not selection nodes are left out).
    std::vector<SelectionNode> getSelectionNodesAndDirectObjects() const;
};
