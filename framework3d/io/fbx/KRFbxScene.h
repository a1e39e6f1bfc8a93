#pragma once

#include "framework3d/io/fbx/KRFbxDocument.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class KRFbxElement;
class KRFbxNode;
class KRFbxObject;

// An FBX scene: the document it was read from (or that was built for it),
// the index of its objects by id, its connections and the tree of its nodes
// from the root node (id 0).
//
// Objects are views over their elements (KRFbxObject); the scene owns them
// and makes them on first request, a node view for a "Model", a mesh view
// for a "Mesh" geometry and so on. The node tree is built from the
// connections of models to models (or to the root) by a walk from the root
// that visits each node once, so a cycle of connections leaves its nodes out
// rather than looping; a tree deeper than kMaxNodeDepth fails the indexing.
//
// Changes (new objects, connections, removed geometry) are made in the
// document and the index together, so writing the document writes the
// changed scene with everything else as it was read.
class KRFbxScene {
public:
    static constexpr int kMaxNodeDepth = 1000;

    struct Connection {
        std::string kind;
        long long child = 0;
        long long parent = 0;
        std::string property;
    };

    // An empty scene: a document with the header, settings, document,
    // definitions, objects and connections sections of the version.
    explicit KRFbxScene(const std::string& name);
    ~KRFbxScene();
    KRFbxScene(const KRFbxScene&) = delete;
    KRFbxScene& operator=(const KRFbxScene&) = delete;

    const std::string& getSceneName() const { return m_name; }
    // Takes the document's content and indexes it; false with a message
    // (the scene then holds an empty document) when the document has no
    // objects or connections section, or a node tree too deep.
    bool setDocument(KRFbxDocument& document, std::string& message);
    KRFbxDocument& getDocument() { return m_document; }
    const KRFbxDocument& getDocument() const { return m_document; }

    // ---- Global settings ----
    // The unit of the scene's positions in centimetres ("UnitScaleFactor"
    // of the global settings): 100 for metres. 1, the format's default, when
    // the file does not say or says something that is no unit (not finite,
    // not positive).
    double getUnitScaleFactor() const;
    // States the unit (and the original unit) in the global settings.
    void setUnitScaleFactor(double centimetresPerUnit);

    // ---- Nodes ----
    KRFbxNode* getRootNode() const { return m_nodes.front().get(); }
    // Every node of the tree, the root first, then depth first.
    int getNodeCount() const { return static_cast<int>(m_nodes.size()); }
    KRFbxNode* getNode(int index) const { return m_nodes[static_cast<size_t>(index)].get(); }
    KRFbxNode* findNodeById(long long id) const;

    // ---- Objects ----
    // The view of the object of the id; null when there is none.
    KRFbxObject* getObject(long long id);
    // Every object in document order (the scene's sources).
    int getObjectCount() const { return static_cast<int>(m_order.size()); }
    KRFbxObject* getObjectAt(int index);
    // Objects connected to the id as its sources (children in the file's
    // "C" lines), in connection order; with property, only those connected
    // to that property, else only those connected to the object itself.
    std::vector<KRFbxObject*> getSources(long long id, const std::string* property);
    // Objects the id is connected to (its destinations).
    std::vector<KRFbxObject*> getDestinations(long long id);
    // Every connection of any kind (to objects and to properties) whose
    // parent is the id, or, with asChild, whose child is the id; in file order.
    std::vector<Connection> getConnections(long long id, bool asChild) const;
    // The template properties ("Properties70" of the "PropertyTemplate") the
    // object's class declares; null when none.
    const KRFbxElement* findTemplateProperties(const KRFbxObject& object) const;

    // ---- Changes ----
    // A new object element under "Objects" with a fresh id; returns it.
    KRFbxElement* createObjectElement(const std::string& className, const std::string& name,
                                      const std::string& subClass);
    // A node (model) under the parent node, with the node's standard
    // properties left to their defaults.
    KRFbxNode* createNode(const std::string& name, const std::string& subClass, KRFbxNode* parent);
    void connect(long long child, long long parent, const std::string* property);
    // Removes every connection between the two.
    void disconnect(long long child, long long parent);
    // Removes the object's element and every connection naming it; a node
    // (model) is not removed.
    void destroyObject(long long id);
    // The same for every object of the set, in one pass over the connections.
    void destroyObjects(const std::unordered_set<long long>& ids);
    // Updates the "Definitions" counts to the objects the scene holds.
    void refreshDefinitions();

private:
    void clearIndex();
    bool buildIndex(std::string& message);
    void buildSkeleton();
    void indexConnections();
    // Removes the connections (lines and index) whose child and parent ids
    // the predicate takes.
    template <typename Predicate>
    void removeConnectionsIf(Predicate doomed);
    bool buildNodeTree(std::string& message);
    std::unique_ptr<KRFbxObject> makeView(KRFbxElement* element);
    long long newId();
    // The id tried after id; ids stay positive and never overflow.
    static long long idAfter(long long id);

    std::string m_name;
    KRFbxDocument m_document;
    std::unordered_map<long long, KRFbxElement*> m_elements;
    std::vector<long long> m_order;
    std::unordered_map<long long, std::unique_ptr<KRFbxObject>> m_views;
    std::vector<Connection> m_connections;
    std::unordered_map<long long, std::vector<size_t>> m_byParent;
    std::unordered_map<long long, std::vector<size_t>> m_byChild;
    std::vector<std::unique_ptr<KRFbxNode>> m_nodes;
    long long m_nextId = 1000000;
};
