#pragma once

#include "framework3d/io/fbx/KRFbxProperty.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// One node of an FBX document's generic tree: a name, an ordered list of
// typed properties and an ordered list of child elements, which it owns.
// Element names are short identifiers ("Objects", "Model", "P"); several
// children may share one name and their order is kept.
//
// Children are held by pointer so that an element stays where it is while
// its siblings are added or removed: the object layer keeps pointers to the
// elements it reads.
class KRFbxElement {
public:
    KRFbxElement() = default;
    explicit KRFbxElement(const std::string& name) : m_name(name) {}
    // A deep copy.
    KRFbxElement(const KRFbxElement& other);
    KRFbxElement& operator=(const KRFbxElement&) = delete;

    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }

    // ---- Properties ----
    int getNumProperties() const { return static_cast<int>(m_properties.size()); }
    const KRFbxProperty& getProperty(int index) const { return m_properties[index]; }
    KRFbxProperty& getPropertyForModif(int index) { return m_properties[index]; }
    // The property at index, or a shared empty property when there is none.
    const KRFbxProperty& prop(int index) const;
    void addProperty(KRFbxProperty&& property) { m_properties.push_back(std::move(property)); }
    void addProperty(const KRFbxProperty& property) { m_properties.push_back(property); }
    void clearProperties() { m_properties.clear(); }
    void reserveProperties(int count) { m_properties.reserve(static_cast<size_t>(count)); }

    // ---- Children ----
    int getNumChildren() const { return static_cast<int>(m_children.size()); }
    KRFbxElement* getChild(int index) const { return m_children[static_cast<size_t>(index)].get(); }
    // The first child of the name; null when there is none.
    KRFbxElement* findChild(const std::string& name) const;
    // Every child of the name, in order.
    std::vector<KRFbxElement*> findChildren(const std::string& name) const;
    // Appends a child and returns it (owned by this element).
    KRFbxElement* addChild(std::unique_ptr<KRFbxElement> child);
    KRFbxElement* addChild(const std::string& name);
    // Inserts before position index (clamped to the child count).
    KRFbxElement* insertChild(int index, std::unique_ptr<KRFbxElement> child);
    // Removes and destroys the child; false when it is not a child.
    bool removeChild(const KRFbxElement* child);
    // Removes and destroys every child for which the predicate holds, in one
    // pass; the others keep their order.
    template <typename Predicate>
    void removeChildrenIf(Predicate doomed) {
        m_children.erase(
            std::remove_if(m_children.begin(), m_children.end(),
                           [&doomed](const std::unique_ptr<KRFbxElement>& child) { return doomed(*child); }),
            m_children.end());
    }
    int getChildIndex(const KRFbxElement* child) const;
    void clearChildren() { m_children.clear(); }
    // An element may hold a scope of children that is empty ("Name: v {}"),
    // which readers tell from one without: objects and animation layers are
    // read as such only with their scope. An element with children always
    // has one.
    bool hasScope() const { return m_scoped || !m_children.empty(); }
    void setScoped(bool scoped) { m_scoped = scoped; }
    // Takes other's properties and children, leaving other empty (its name
    // stays).
    void takeContentOf(KRFbxElement& other);

    // ---- Shorthands for the single-value children files use everywhere ----
    // The first property of the first child of the name; the shared empty
    // property when either is missing.
    const KRFbxProperty& childValue(const std::string& name) const;
    // A child of the name holding the one property (appended).
    KRFbxElement* addValue(const std::string& name, KRFbxProperty&& value);

    // Same name, properties and children, recursively (an empty scope
    // aside).
    bool equals(const KRFbxElement& other) const;

private:
    std::string m_name;
    std::vector<KRFbxProperty> m_properties;
    std::vector<std::unique_ptr<KRFbxElement>> m_children;
    bool m_scoped = false;
};
