/*
 * Recognises selection set elements and unpacks a set into nodes with their index lists. It
 * follows the scene's object connections two steps, from the set to its "SelectionNode" sources
 * and from each of those to its own first source.
 */
#include "framework3d/io/fbx/KRFbxSelectionSet.h"

#include "framework3d/io/fbx/KRFbxElement.h"
#include "framework3d/io/fbx/KRFbxNode.h"
#include "framework3d/io/fbx/KRFbxScene.h"

KRFbxSelectionSet::KRFbxSelectionSet(KRFbxScene& scene, KRFbxElement* element) : KRFbxObject(scene, element) {}

bool KRFbxSelectionSet::isSelectionSetElement(const KRFbxElement& element) {
    return element.prop(2).asString() == "SelectionSet";
}

std::vector<KRFbxSelectionSet::SelectionNode> KRFbxSelectionSet::getSelectionNodesAndDirectObjects() const {
    std::vector<SelectionNode> nodes;
    for (KRFbxObject* source : getScene().getSources(getUniqueID(), nullptr)) {
        if (source->getClassName() != "SelectionNode") {
            continue;
        }
        SelectionNode selection;
        const std::vector<KRFbxObject*> targets = getScene().getSources(source->getUniqueID(), nullptr);
        // The entry is kept even when there is no target or the first one is not a node, so
        // callers must expect a null node beside filled index lists.
        selection.node = targets.empty() ? nullptr : dynamic_cast<KRFbxNode*>(targets.front());
        const KRFbxElement* element = source->getElement();
        element->childValue("VertexIndexArray").getInts(selection.vertices);
        element->childValue("EdgeIndexArray").getInts(selection.edges);
        element->childValue("PolygonIndexArray").getInts(selection.faces);
        nodes.push_back(std::move(selection));
    }
    return nodes;
}
