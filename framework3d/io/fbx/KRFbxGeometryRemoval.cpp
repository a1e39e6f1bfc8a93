#include "framework3d/io/fbx/KRFbxGeometryRemoval.h"

#include "framework/core/KRStringC.h"
#include "framework3d/io/fbx/KRFbxElement.h"
#include "framework3d/io/fbx/KRFbxNode.h"
#include "framework3d/io/fbx/KRFbxObject.h"
#include "framework3d/io/fbx/KRFbxScene.h"

#include <unordered_set>

namespace {

// The names a line lists before it only counts the rest.
constexpr size_t kNamesShown = 8;

using Ids = std::unordered_set<long long>;

std::string className(KRFbxScene& scene, long long id) {
    const KRFbxObject* object = scene.getObject(id);
    return object ? object->getClassName() : std::string();
}

// A name from the file as one quoted line of the log.
std::string quoted(const std::string& name) {
    std::string shown = name;
    for (char& c : shown) {
        c = (c == '\n' || c == '\r' || c == '\0') ? ' ' : c;
    }
    return "\"" + shown + "\"";
}

// The object is there only for removed ones: each of its destinations is
// removed, or an animation layer (which holds every curve node, wherever it
// is bound).
bool servesOnly(KRFbxScene& scene, long long id, const Ids& removed) {
    for (const KRFbxScene::Connection& connection : scene.getConnections(id, true)) {
        if (removed.count(connection.parent) == 0 && className(scene, connection.parent) != "AnimationLayer") {
            return false;
        }
    }
    return true;
}

// The geometry and, until nothing more joins, every object other than a
// node that serves only removed ones, in the order they were found.
std::vector<long long> collectDependents(KRFbxScene& scene, long long geometry) {
    std::vector<long long> found{geometry};
    Ids removed{geometry};
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < found.size(); ++i) {
            for (const KRFbxScene::Connection& connection : scene.getConnections(found[i], false)) {
                const long long source = connection.child;
                const std::string kind = className(scene, source);
                if (removed.count(source) != 0 || kind.empty() || kind == "Model" ||
                    !servesOnly(scene, source, removed)) {
                    continue;
                }
                removed.insert(source);
                found.push_back(source);
                grew = true;
            }
        }
    }
    return found;
}

// The removed sources of an object of the given subclass, as a counted list
// of names: "2 clusters: \"Arm\", \"Hand\"".
std::string partsOf(KRFbxScene& scene, long long id, const Ids& removed, const char* subClass, const char* one,
                    const char* many) {
    std::vector<std::string> names;
    for (const KRFbxObject* source : scene.getSources(id, nullptr)) {
        if (removed.count(source->getUniqueID()) != 0 && source->getSubClass() == subClass) {
            names.push_back(source->getName());
        }
    }
    std::string text = KRStringC::SPrintf("%zu %s", names.size(), names.size() == 1 ? one : many);
    for (size_t i = 0; i < names.size() && i < kNamesShown; ++i) {
        text += (i == 0 ? ": " : ", ") + quoted(names[i]);
    }
    if (names.size() > kNamesShown) {
        text += KRStringC::SPrintf(" and %zu more", names.size() - kNamesShown);
    }
    return text;
}

// One line per deformer bound to the geometry, and one for the curves that
// animated what goes.
void describe(KRFbxScene& scene, long long geometry, const std::vector<long long>& found, const Ids& removed,
              std::vector<std::string>& dropped) {
    int curveNodes = 0;
    for (const long long id : found) {
        const KRFbxObject* object = scene.getObject(id);
        const std::string kind = object->getClassName();
        const std::string sub = object->getSubClass();
        curveNodes += kind == "AnimationCurveNode" ? 1 : 0;
        bool onGeometry = false;
        for (const KRFbxScene::Connection& connection : scene.getConnections(id, true)) {
            onGeometry = onGeometry || connection.parent == geometry;
        }
        if (kind != "Deformer" || !onGeometry) {
            continue;
        }
        const std::string name = quoted(object->getName());
        if (sub == "Skin") {
            dropped.push_back("the skin " + name + " (" +
                              partsOf(scene, id, removed, "Cluster", "cluster", "clusters") + ")");
        } else if (sub == "BlendShape") {
            dropped.push_back("the shape keys " + name + " (" +
                              partsOf(scene, id, removed, "BlendShapeChannel", "shape", "shapes") + ")");
        } else {
            dropped.push_back("the deformer " + name + " (" + sub + ")");
        }
    }
    if (curveNodes > 0) {
        dropped.push_back(KRStringC::SPrintf("the animation curves that drove them (%d curve node%s)", curveNodes,
                                             curveNodes == 1 ? "" : "s"));
    }
}

// The objects of the class connected to the removed ones as destinations.
Ids destinationsOfClass(KRFbxScene& scene, const std::vector<long long>& found, const char* kind) {
    Ids destinations;
    for (const long long id : found) {
        for (const KRFbxScene::Connection& connection : scene.getConnections(id, true)) {
            if (className(scene, connection.parent) == kind) {
                destinations.insert(connection.parent);
            }
        }
    }
    return destinations;
}

bool hasSourceOfClass(KRFbxScene& scene, long long id, const char* kind) {
    for (const KRFbxScene::Connection& connection : scene.getConnections(id, false)) {
        if (className(scene, connection.child) == kind) {
            return true;
        }
    }
    return false;
}

// The holders the removal emptied (layers that held only removed curve
// nodes, stacks that held only such layers); they are removed in turn.
std::vector<long long> emptiedHolders(KRFbxScene& scene, const Ids& holders, const char* content) {
    std::vector<long long> emptied;
    for (const long long holder : holders) {
        if (!hasSourceOfClass(scene, holder, content)) {
            emptied.push_back(holder);
        }
    }
    return emptied;
}

// The takes of the removed animation stacks, by the stacks' names.
void removeTakes(KRFbxScene& scene, const std::vector<std::string>& stacks) {
    KRFbxElement* takes = scene.getDocument().getRoot().findChild("Takes");
    if (!takes || stacks.empty()) {
        return;
    }
    const auto named = [&stacks](const std::string& name) {
        for (const std::string& stack : stacks) {
            if (stack == name) {
                return true;
            }
        }
        return false;
    };
    takes->removeChildrenIf(
        [&named](const KRFbxElement& take) { return take.getName() == "Take" && named(take.prop(0).asString()); });
    KRFbxElement* current = takes->findChild("Current");
    if (current && named(current->prop(0).asString())) {
        const KRFbxElement* first = takes->findChild("Take");
        current->clearProperties();
        current->addProperty(KRFbxProperty::makeString(first ? first->prop(0).asString() : std::string()));
    }
}

// Bind poses list nodes by id; an entry naming a removed object goes, and
// the pose's count follows.
void removePoseEntries(KRFbxScene& scene, const Ids& removed) {
    for (int i = 0; i < scene.getObjectCount(); ++i) {
        KRFbxElement* pose = scene.getObjectAt(i)->getElement();
        if (!pose || pose->getName() != "Pose") {
            continue;
        }
        pose->removeChildrenIf([&removed](const KRFbxElement& entry) {
            return entry.getName() == "PoseNode" && removed.count(entry.childValue("Node").asInt64()) != 0;
        });
        if (KRFbxElement* count = pose->findChild("NbPoseNodes")) {
            count->clearProperties();
            count->addProperty(KRFbxProperty::makeInt32(static_cast<int>(pose->findChildren("PoseNode").size())));
        }
    }
}

}  // namespace

void KRFbxGeometryRemoval::removeFromNode(KRFbxScene& scene, KRFbxNode& node, KRFbxObject& geometry,
                                          std::vector<std::string>& dropped) {
    const long long id = geometry.getUniqueID();
    node.removeNodeAttribute(geometry);
    // An instanced geometry stays for the other nodes, with its deformers.
    for (const KRFbxScene::Connection& connection : scene.getConnections(id, true)) {
        if (className(scene, connection.parent) == "Model") {
            return;
        }
    }
    const std::vector<long long> found = collectDependents(scene, id);
    const Ids removed(found.begin(), found.end());
    describe(scene, id, found, removed, dropped);
    const Ids layers = destinationsOfClass(scene, found, "AnimationLayer");
    removePoseEntries(scene, removed);
    scene.destroyObjects(removed);

    const std::vector<long long> emptyLayers = emptiedHolders(scene, layers, "AnimationCurveNode");
    const Ids stacks = destinationsOfClass(scene, emptyLayers, "AnimationStack");
    scene.destroyObjects(Ids(emptyLayers.begin(), emptyLayers.end()));
    const std::vector<long long> emptyStacks = emptiedHolders(scene, stacks, "AnimationLayer");
    std::vector<std::string> stackNames;
    for (const long long stack : emptyStacks) {
        stackNames.push_back(scene.getObject(stack)->getName());
        dropped.push_back("the animation stack " + quoted(stackNames.back()) + ", left empty");
    }
    scene.destroyObjects(Ids(emptyStacks.begin(), emptyStacks.end()));
    removeTakes(scene, stackNames);
}
