/*
 * Holds an FBX document together with an index over it: elements by id, the objects' order, the
 * connections with lookups by parent and by child, and the tree of nodes. Loading fills the
 * document, then buildIndex derives the rest from it, and object and connection lookups run on the
 * index. Edits of objects and connections change the document and the index together, so
 * buildIndex need not run again. Views other than nodes are made on first request and kept. The
 * object counts under the definitions do not follow the edits; refreshDefinitions brings them up
 * to date.
 */
#include "framework3d/io/fbx/KRFbxScene.h"

#include "framework/core/KRStringC.h"
#include "framework3d/io/fbx/KRFbxCurve.h"
#include "framework3d/io/fbx/KRFbxElement.h"
#include "framework3d/io/fbx/KRFbxMesh.h"
#include "framework3d/io/fbx/KRFbxNode.h"
#include "framework3d/io/fbx/KRFbxObject.h"
#include "framework3d/io/fbx/KRFbxSelectionSet.h"
#include "framework3d/io/fbx/KRFbxSurfaceMaterial.h"
#include "framework3d/io/fbx/KRFbxTexture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_set>

namespace {

// The value is added by the caller after these four texts and so lands at index 4, where
// getUnitScaleFactor reads it.
KRFbxElement* addP(KRFbxElement& properties, const char* name, const char* type, const char* label) {
    KRFbxElement* entry = properties.addChild("P");
    entry->addProperty(KRFbxProperty::makeString(name));
    entry->addProperty(KRFbxProperty::makeString(type));
    entry->addProperty(KRFbxProperty::makeString(label));
    entry->addProperty(KRFbxProperty::makeString(""));
    return entry;
}

void addIntP(KRFbxElement& properties, const char* name, int value) {
    addP(properties, name, "int", "Integer")->addProperty(KRFbxProperty::makeInt32(value));
}

void addDoubleP(KRFbxElement& properties, const char* name, double value) {
    addP(properties, name, "double", "Number")->addProperty(KRFbxProperty::makeDouble(value));
}

}  // namespace

KRFbxScene::KRFbxScene(const std::string& name) : m_name(name) {
    buildSkeleton();
    std::string message;
    buildIndex(message);
}

KRFbxScene::~KRFbxScene() = default;

// The index still points at the elements cleared here, so buildIndex has to run before the scene
// is used again.
void KRFbxScene::buildSkeleton() {
    KRFbxElement& root = m_document.getRoot();
    root.clearChildren();
    KRFbxElement* header = root.addChild("FBXHeaderExtension");
    header->addValue("FBXHeaderVersion", KRFbxProperty::makeInt32(1003));
    header->addValue("FBXVersion", KRFbxProperty::makeInt32(m_document.getVersion()));
    header->addValue("EncryptionType", KRFbxProperty::makeInt32(0));
    KRFbxElement* stamp = header->addChild("CreationTimeStamp");
    const int stampValues[] = {1000, 1970, 1, 1, 10, 0, 0, 0};
    const char* stampNames[] = {"Version", "Year", "Month", "Day", "Hour", "Minute", "Second", "Millisecond"};
    for (int i = 0; i < 8; ++i) {
        stamp->addValue(stampNames[i], KRFbxProperty::makeInt32(stampValues[i]));
    }
    header->addValue("Creator", KRFbxProperty::makeString("Loftan FBX writer"));
    root.addValue("FileId", KRFbxProperty::makeRaw(std::string(16, '\0')));
    root.addValue("CreationTime", KRFbxProperty::makeString("1970-01-01 10:00:00:000"));
    root.addValue("Creator", KRFbxProperty::makeString("Loftan FBX writer"));
    KRFbxElement* settings = root.addChild("GlobalSettings");
    settings->addValue("Version", KRFbxProperty::makeInt32(1000));
    KRFbxElement* properties = settings->addChild("Properties70");
    const std::pair<const char*, int> axes[] = {{"UpAxis", 1},         {"UpAxisSign", 1},        {"FrontAxis", 2},
                                                {"FrontAxisSign", 1},  {"CoordAxis", 0},         {"CoordAxisSign", 1},
                                                {"OriginalUpAxis", 1}, {"OriginalUpAxisSign", 1}};
    for (const auto& axis : axes) {
        addIntP(*properties, axis.first, axis.second);
    }
    addDoubleP(*properties, "UnitScaleFactor", 1.0);
    addDoubleP(*properties, "OriginalUnitScaleFactor", 1.0);
    KRFbxElement* documents = root.addChild("Documents");
    documents->addValue("Count", KRFbxProperty::makeInt32(1));
    KRFbxElement* document = documents->addChild("Document");
    document->addProperty(KRFbxProperty::makeInt64(1));
    document->addProperty(KRFbxProperty::makeString(m_name));
    document->addProperty(KRFbxProperty::makeString("Scene"));
    document->addChild("Properties70");
    document->addValue("RootNode", KRFbxProperty::makeInt64(0));
    root.addChild("References");
    KRFbxElement* definitions = root.addChild("Definitions");
    definitions->addValue("Version", KRFbxProperty::makeInt32(100));
    definitions->addValue("Count", KRFbxProperty::makeInt32(0));
    root.addChild("Objects");
    root.addChild("Connections");
    root.addChild("Takes")->addValue("Current", KRFbxProperty::makeString(""));
}

// Replaces the scene's content with that of the given document. On failure the scene ends as an
// empty skeleton; its former content is not restored.
bool KRFbxScene::setDocument(KRFbxDocument& document, std::string& message) {
    m_document.getRoot().takeContentOf(document.getRoot());
    m_document.setVersion(document.getVersion());
    m_document.setBinary(document.isBinary());
    // This test has to come before buildIndex, which would add the missing sections and accept the
    // file as an empty scene.
    if (!m_document.getRoot().findChild("Objects") || !m_document.getRoot().findChild("Connections")) {
        message = "the file has no objects or no connections section";
        buildSkeleton();
        buildIndex(message);
        return false;
    }
    if (!buildIndex(message)) {
        buildSkeleton();
        // The second run gets a string of its own, so the caller keeps the reason for the failure.
        std::string ignored;
        buildIndex(ignored);
        return false;
    }
    return true;
}

// The scene owns its nodes and views, so pointers handed out earlier end here. m_nextId is left
// alone and goes on from where it was.
void KRFbxScene::clearIndex() {
    m_nodes.clear();
    m_views.clear();
    m_elements.clear();
    m_order.clear();
    m_connections.clear();
    m_byParent.clear();
    m_byChild.clear();
}

bool KRFbxScene::buildIndex(std::string& message) {
    clearIndex();
    KRFbxElement* objects = m_document.getOrAddSection("Objects");
    long long largest = 0;
    for (int i = 0; i < objects->getNumChildren(); ++i) {
        KRFbxElement* element = objects->getChild(i);
        const long long id = element->prop(0).asInt64();
        // Id 0 is kept for the root node, and a text in first place also reads as 0. The insertion
        // is tested last, so only an entry that passed the other tests takes its id; of two
        // elements with the same id the first is indexed.
        if (id == 0 || element->getNumProperties() < 2 || !m_elements.emplace(id, element).second) {
            continue;
        }
        m_order.push_back(id);
        largest = std::max(largest, id);
    }
    // The counter never moves back here: with 20 as the next id and 500 as the largest in the file
    // it becomes 501, and with 700 it stays.
    m_nextId = std::max(m_nextId, idAfter(largest));
    const KRFbxElement* connections = m_document.getOrAddSection("Connections");
    for (int i = 0; i < connections->getNumChildren(); ++i) {
        const KRFbxElement* line = connections->getChild(i);
        // A usable line has at least kind, child and parent. Ids without an object are kept too,
        // since getObject returns null for them and the lookups leave them out.
        if (line->getName() != "C" || line->getNumProperties() < 3) {
            continue;
        }
        Connection connection;
        connection.kind = line->prop(0).asString();
        connection.child = line->prop(1).asInt64();
        connection.parent = line->prop(2).asInt64();
        connection.property = line->prop(3).asString();
        m_connections.push_back(connection);
    }
    // The tree is built from m_byParent, so the lookups have to be filled first.
    indexConnections();
    return buildNodeTree(message);
}

// The lookups hold positions in m_connections, which stay right when the vector grows but not when
// entries are erased. They are added in rising order, so each list keeps the order of the file.
void KRFbxScene::indexConnections() {
    m_byParent.clear();
    m_byChild.clear();
    for (size_t i = 0; i < m_connections.size(); ++i) {
        m_byParent[m_connections[i].parent].push_back(i);
        m_byChild[m_connections[i].child].push_back(i);
    }
}

bool KRFbxScene::buildNodeTree(std::string& message) {
    m_nodes.clear();
    m_nodes.push_back(std::make_unique<KRFbxNode>(*this, nullptr));
    std::unordered_set<long long> placed;
    placed.insert(0);
    // Depth first from the root, each model once: the first connection that
    // reaches a model places it, so cycles and second parents are ignored.
    struct Pending {
        KRFbxNode* node;
        int depth;
    };
    std::vector<Pending> stack{{m_nodes.front().get(), 0}};
    while (!stack.empty()) {
        const Pending current = stack.back();
        stack.pop_back();
        // The root has depth 0, so with a limit of 3 the depths 0, 1 and 2 pass and a node at
        // depth 3 fails the whole tree, even when it has no children.
        if (current.depth >= kMaxNodeDepth) {
            message = KRStringC::SPrintf("the node hierarchy is deeper than %d levels", kMaxNodeDepth);
            return false;
        }
        std::vector<KRFbxNode*> children;
        const auto found = m_byParent.find(current.node->getUniqueID());
        if (found == m_byParent.end()) {
            continue;
        }
        for (const size_t index : found->second) {
            const Connection& connection = m_connections[index];
            const auto element = m_elements.find(connection.child);
            // The insertion into placed comes last, so a connection that fails another test does
            // not use up the model's one place. A second connection to the same model finds it
            // placed and is passed over.
            if (connection.kind != "OO" || element == m_elements.end() || element->second->getName() != "Model" ||
                !placed.insert(connection.child).second) {
                continue;
            }
            auto node = std::make_unique<KRFbxNode>(*this, element->second);
            current.node->attachChild(node.get());
            children.push_back(node.get());
            m_nodes.push_back(std::move(node));
        }
        // Pushed in reverse, so that the first child is popped first: children A and B go on as B,
        // A, and A with its whole branch is visited before B.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            stack.push_back({*it, current.depth + 1});
        }
    }
    return true;
}

// A linear search that also finds the root for id 0. A model not reachable from the root has no
// node and gives null.
KRFbxNode* KRFbxScene::findNodeById(long long id) const {
    for (const std::unique_ptr<KRFbxNode>& node : m_nodes) {
        if (node->getUniqueID() == id) {
            return node.get();
        }
    }
    return nullptr;
}

// Geometry needs the type text as well as the class name to pick a view, while materials and
// textures go by class name alone. A model gets here only when it has no node.
std::unique_ptr<KRFbxObject> KRFbxScene::makeView(KRFbxElement* element) {
    const std::string& className = element->getName();
    const std::string subClass = element->prop(2).asString();
    if (className == "Geometry" && subClass == "Mesh") {
        return std::make_unique<KRFbxMesh>(*this, element);
    }
    if (className == "Geometry" && (subClass == "NurbsCurve" || subClass == "Line")) {
        return std::make_unique<KRFbxCurve>(*this, element);
    }
    if (className == "Material") {
        return std::make_unique<KRFbxSurfaceMaterial>(*this, element);
    }
    if (className == "Texture" || className == "LayeredTexture") {
        return std::make_unique<KRFbxTexture>(*this, element);
    }
    if (KRFbxSelectionSet::isSelectionSetElement(*element)) {
        return std::make_unique<KRFbxSelectionSet>(*this, element);
    }
    return std::make_unique<KRFbxObject>(*this, element);
}

KRFbxObject* KRFbxScene::getObject(long long id) {
    const auto element = m_elements.find(id);
    if (element == m_elements.end()) {
        return id == 0 ? getRootNode() : nullptr;
    }
    if (element->second->getName() == "Model") {
        if (KRFbxNode* node = findNodeById(id)) {
            return node;
        }
    }
    // The view is made once and kept, so repeated calls give the same pointer until the object is
    // destroyed or the index is cleared.
    auto& view = m_views[id];
    if (!view) {
        view = makeView(element->second);
    }
    return view.get();
}

KRFbxObject* KRFbxScene::getObjectAt(int index) { return getObject(m_order[static_cast<size_t>(index)]); }

std::vector<KRFbxObject*> KRFbxScene::getSources(long long id, const std::string* property) {
    std::vector<KRFbxObject*> sources;
    const auto found = m_byParent.find(id);
    if (found == m_byParent.end()) {
        return sources;
    }
    for (const size_t index : found->second) {
        const Connection& connection = m_connections[index];
        const bool toProperty = connection.kind == "OP";
        // Without a property only object connections ("OO") count; with one, only "OP" connections
        // naming exactly that property. A texture joined to a material's "DiffuseColor" is thus
        // found by that name and is missing from the plain list.
        if (property ? (!toProperty || connection.property != *property) : connection.kind != "OO") {
            continue;
        }
        if (KRFbxObject* object = getObject(connection.child)) {
            sources.push_back(object);
        }
    }
    return sources;
}

// Unlike getSources it takes connections of any kind, so an object joined to the same parent both
// ways gives that parent twice.
std::vector<KRFbxObject*> KRFbxScene::getDestinations(long long id) {
    std::vector<KRFbxObject*> destinations;
    const auto found = m_byChild.find(id);
    if (found == m_byChild.end()) {
        return destinations;
    }
    for (const size_t index : found->second) {
        if (KRFbxObject* object = getObject(m_connections[index].parent)) {
            destinations.push_back(object);
        }
    }
    return destinations;
}

// Returns copies, so the result stays usable while the caller adds or removes connections.
std::vector<KRFbxScene::Connection> KRFbxScene::getConnections(long long id, bool asChild) const {
    std::vector<Connection> found;
    const auto& index = asChild ? m_byChild : m_byParent;
    const auto entries = index.find(id);
    if (entries != index.end()) {
        for (const size_t i : entries->second) {
            found.push_back(m_connections[i]);
        }
    }
    return found;
}

const KRFbxElement* KRFbxScene::findTemplateProperties(const KRFbxObject& object) const {
    const KRFbxElement* definitions = m_document.getRoot().findChild("Definitions");
    if (!definitions || !object.getElement()) {
        return nullptr;
    }
    const std::string className = object.getClassName();
    for (const KRFbxElement* type : definitions->findChildren("ObjectType")) {
        if (type->prop(0).asString() != className) {
            continue;
        }
        const std::vector<KRFbxElement*> templates = type->findChildren("PropertyTemplate");
        if (templates.empty()) {
            return nullptr;
        }
        const KRFbxElement* chosen = templates.front();
        if (className == "Material") {
            // The static_cast is reached only after the dynamic_cast has succeeded; a material
            // held by another view type counts as Lambert. When the wanted name is not found the
            // first template stays chosen.
            const bool phong = dynamic_cast<const KRFbxSurfaceMaterial*>(&object) &&
                               static_cast<const KRFbxSurfaceMaterial&>(object).isPhong();
            for (const KRFbxElement* candidate : templates) {
                if (candidate->prop(0).asString() == (phong ? "FbxSurfacePhong" : "FbxSurfaceLambert")) {
                    chosen = candidate;
                }
            }
        }
        return chosen->findChild("Properties70");
    }
    return nullptr;
}

long long KRFbxScene::idAfter(long long id) {
    // After the largest id the search starts again at 1: a file holding
    // INT64_MAX cannot hold every id below it.
    return id < std::numeric_limits<long long>::max() ? id + 1 : 1;
}

long long KRFbxScene::newId() {
    // With 5 and 6 in use and 5 as the next id, the loop stops at 7, which is returned, and 8 is
    // kept for the next call.
    while (m_elements.count(m_nextId) != 0) {
        m_nextId = idAfter(m_nextId);
    }
    const long long id = m_nextId;
    m_nextId = idAfter(id);
    return id;
}

// The values go in the order buildIndex and makeView read them: id, name, type text. The object is
// indexed at once, but it has no connection yet, and a model has no node until createNode makes
// one.
KRFbxElement* KRFbxScene::createObjectElement(const std::string& className, const std::string& name,
                                              const std::string& subClass) {
    const long long id = newId();
    KRFbxElement* element = m_document.getOrAddSection("Objects")->addChild(className);
    element->setScoped(true);
    element->addProperty(KRFbxProperty::makeInt64(id));
    element->addProperty(KRFbxProperty::makeString(KRFbxDocument::makeObjectName(name, className)));
    element->addProperty(KRFbxProperty::makeString(subClass));
    m_elements.emplace(id, element);
    m_order.push_back(id);
    return element;
}

KRFbxNode* KRFbxScene::createNode(const std::string& name, const std::string& subClass, KRFbxNode* parent) {
    KRFbxElement* element = createObjectElement("Model", name, subClass);
    element->addValue("Version", KRFbxProperty::makeInt32(232));
    element->addChild("Properties70");
    element->addValue("Shading", KRFbxProperty::makeChar('T'));
    element->addValue("Culling", KRFbxProperty::makeString("CullingOff"));
    KRFbxNode* parentNode = parent ? parent : getRootNode();
    auto node = std::make_unique<KRFbxNode>(*this, element);
    KRFbxNode* raw = node.get();
    // The attached child serves the tree in memory, while the connection is what buildNodeTree
    // would read from the document; connect does not touch the tree, so both steps are needed.
    parentNode->attachChild(raw);
    m_nodes.push_back(std::move(node));
    connect(raw->getUniqueID(), parentNode->getUniqueID(), nullptr);
    return raw;
}

void KRFbxScene::connect(long long child, long long parent, const std::string* property) {
    Connection connection;
    connection.kind = property ? "OP" : "OO";
    connection.child = child;
    connection.parent = parent;
    connection.property = property ? *property : std::string();
    KRFbxElement* line = m_document.getOrAddSection("Connections")->addChild("C");
    line->addProperty(KRFbxProperty::makeString(connection.kind));
    line->addProperty(KRFbxProperty::makeInt64(child));
    line->addProperty(KRFbxProperty::makeInt64(parent));
    if (property) {
        line->addProperty(KRFbxProperty::makeString(*property));
    }
    // The size before the push is the position the new entry will get, so these two lines have to
    // come before it.
    m_byParent[parent].push_back(m_connections.size());
    m_byChild[child].push_back(m_connections.size());
    m_connections.push_back(connection);
}

// The document lines and m_connections are filtered by the same test, so they stay in step.
// Erasing shifts the later positions, so both lookups are rebuilt.
template <typename Predicate>
void KRFbxScene::removeConnectionsIf(Predicate doomed) {
    m_document.getOrAddSection("Connections")->removeChildrenIf([&doomed](const KRFbxElement& line) {
        return line.getName() == "C" && doomed(line.prop(1).asInt64(), line.prop(2).asInt64());
    });
    m_connections.erase(std::remove_if(m_connections.begin(), m_connections.end(),
                                       [&doomed](const Connection& c) { return doomed(c.child, c.parent); }),
                        m_connections.end());
    indexConnections();
}

// Removes object and property connections alike, for this direction only. The node tree is not
// changed, so a node stays attached to its parent.
void KRFbxScene::disconnect(long long child, long long parent) {
    removeConnectionsIf([child, parent](long long c, long long p) { return c == child && p == parent; });
}

void KRFbxScene::destroyObject(long long id) { destroyObjects(std::unordered_set<long long>{id}); }

// Models and unknown ids are passed over. The set lets one pass over connections and objects serve
// the whole batch: 100 objects need one pass and not 100.
void KRFbxScene::destroyObjects(const std::unordered_set<long long>& ids) {
    std::unordered_set<long long> doomed;
    for (const long long id : ids) {
        const auto element = m_elements.find(id);
        if (element != m_elements.end() && element->second->getName() != "Model") {
            doomed.insert(id);
        }
    }
    if (doomed.empty()) {
        return;
    }
    removeConnectionsIf(
        [&doomed](long long child, long long parent) { return doomed.count(child) != 0 || doomed.count(parent) != 0; });
    // Elements are collected while m_elements still knows them, and views are dropped before the
    // elements they refer to are removed below.
    std::unordered_set<const KRFbxElement*> elements;
    for (const long long id : doomed) {
        const auto element = m_elements.find(id);
        elements.insert(element->second);
        m_elements.erase(element);
        m_views.erase(id);
    }
    m_document.getOrAddSection("Objects")->removeChildrenIf(
        [&elements](const KRFbxElement& element) { return elements.count(&element) != 0; });
    m_order.erase(std::remove_if(m_order.begin(), m_order.end(), [&doomed](long long id) { return doomed.count(id); }),
                  m_order.end());
}

namespace {

// The "P" entry of the global settings named name; null when there is none.
KRFbxElement* findGlobalSetting(const KRFbxDocument& document, const char* name) {
    const KRFbxElement* settings = document.getRoot().findChild("GlobalSettings");
    const KRFbxElement* properties = settings ? settings->findChild("Properties70") : nullptr;
    if (!properties) {
        return nullptr;
    }
    for (KRFbxElement* entry : properties->findChildren("P")) {
        if (entry->prop(0).asString() == name) {
            return entry;
        }
    }
    return nullptr;
}

}  // namespace

double KRFbxScene::getUnitScaleFactor() const {
    const KRFbxElement* entry = findGlobalSetting(m_document, "UnitScaleFactor");
    const double value = entry ? entry->prop(4).asDouble() : 1.0;
    // A missing entry, a text (read as 0), a negative, an infinite or a NaN value gives 1.0, so
    // the result is a finite number above 0.
    return std::isfinite(value) && value > 0.0 ? value : 1.0;
}

void KRFbxScene::setUnitScaleFactor(double centimetresPerUnit) {
    for (const char* name : {"UnitScaleFactor", "OriginalUnitScaleFactor"}) {
        KRFbxElement* entry = findGlobalSetting(m_document, name);
        // An entry of the usual shape is changed in place and keeps its position. One with another
        // number of values is removed and written anew at the end.
        if (entry && entry->getNumProperties() == 5) {
            entry->getPropertyForModif(4) = KRFbxProperty::makeDouble(centimetresPerUnit);
            continue;
        }
        KRFbxElement* settings = m_document.getOrAddSection("GlobalSettings");
        KRFbxElement* properties = settings->findChild("Properties70");
        if (!properties) {
            properties = settings->addChild("Properties70");
        }
        if (entry) {
            properties->removeChild(entry);
        }
        addDoubleP(*properties, name, centimetresPerUnit);
    }
}

// Counts are taken from the element names in the document, so objects that buildIndex passed over
// are counted too.
void KRFbxScene::refreshDefinitions() {
    std::map<std::string, int> counts;
    const KRFbxElement* objects = m_document.getOrAddSection("Objects");
    for (int i = 0; i < objects->getNumChildren(); ++i) {
        counts[objects->getChild(i)->getName()] += 1;
    }
    KRFbxElement* definitions = m_document.getOrAddSection("Definitions");
    int total = 0;
    for (KRFbxElement* type : definitions->findChildren("ObjectType")) {
        const std::string name = type->prop(0).asString();
        // The global settings are not under "Objects", so they add a fixed 1 and their own count
        // is left as it is.
        if (name == "GlobalSettings") {
            total += 1;
            continue;
        }
        const auto count = counts.find(name);
        const int value = count == counts.end() ? 0 : count->second;
        if (KRFbxElement* element = type->findChild("Count")) {
            element->clearProperties();
            element->addProperty(KRFbxProperty::makeInt32(value));
        } else {
            type->addValue("Count", KRFbxProperty::makeInt32(value));
        }
        total += value;
        // What is left in counts afterwards are the classes without a definition. A second
        // definition of the same class finds nothing and gets 0, so its objects are not added
        // twice.
        if (count != counts.end()) {
            counts.erase(count);
        }
    }
    // These definitions get a count but no template, so findTemplateProperties gives null for
    // their objects. The map is sorted by name, so their order does not depend on the order of the
    // objects.
    for (const auto& missing : counts) {
        KRFbxElement* type = definitions->addChild("ObjectType");
        type->addProperty(KRFbxProperty::makeString(missing.first));
        type->addValue("Count", KRFbxProperty::makeInt32(missing.second));
        total += missing.second;
    }
    if (KRFbxElement* count = definitions->findChild("Count")) {
        count->clearProperties();
        count->addProperty(KRFbxProperty::makeInt32(total));
    }
}
