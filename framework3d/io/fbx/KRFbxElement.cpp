/*
 * Implements the owning tree of named elements: lookup by name, insertion, removal, deep copy and
 * comparison. Lookups scan the children in order and return plain pointers that stay owned by the
 * parent. A missing property is answered with one shared empty property, so chained reads such as
 * childValue need no null checks.
 */
#include "framework3d/io/fbx/KRFbxElement.h"

#include <algorithm>

namespace {

const KRFbxProperty& emptyProperty() {
    // Static, so the references handed out stay valid after the call.
    static const KRFbxProperty empty;
    return empty;
}

}  // namespace

KRFbxElement::KRFbxElement(const KRFbxElement& other)
    : m_name(other.m_name), m_properties(other.m_properties), m_scoped(other.m_scoped) {
    m_children.reserve(other.m_children.size());
    for (const std::unique_ptr<KRFbxElement>& child : other.m_children) {
        // Recurses through this same constructor, so the copy shares no child with the original.
        m_children.push_back(std::make_unique<KRFbxElement>(*child));
    }
}

const KRFbxProperty& KRFbxElement::prop(int index) const {
    if (index < 0 || index >= getNumProperties()) {
        return emptyProperty();
    }
    return m_properties[static_cast<size_t>(index)];
}

KRFbxElement* KRFbxElement::findChild(const std::string& name) const {
    for (const std::unique_ptr<KRFbxElement>& child : m_children) {
        if (child->m_name == name) {
            return child.get();
        }
    }
    return nullptr;
}

std::vector<KRFbxElement*> KRFbxElement::findChildren(const std::string& name) const {
    std::vector<KRFbxElement*> found;
    for (const std::unique_ptr<KRFbxElement>& child : m_children) {
        if (child->m_name == name) {
            found.push_back(child.get());
        }
    }
    return found;
}

KRFbxElement* KRFbxElement::addChild(std::unique_ptr<KRFbxElement> child) {
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

KRFbxElement* KRFbxElement::addChild(const std::string& name) { return addChild(std::make_unique<KRFbxElement>(name)); }

KRFbxElement* KRFbxElement::insertChild(int index, std::unique_ptr<KRFbxElement> child) {
    const size_t at = static_cast<size_t>(std::clamp(index, 0, getNumChildren()));
    // Taken before the move, which leaves child null.
    KRFbxElement* raw = child.get();
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(at), std::move(child));
    return raw;
}

int KRFbxElement::getChildIndex(const KRFbxElement* child) const {
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i].get() == child) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool KRFbxElement::removeChild(const KRFbxElement* child) {
    const int index = getChildIndex(child);
    if (index < 0) {
        return false;
    }
    // Destroys the child with its whole subtree, so pointers into it dangle afterwards.
    m_children.erase(m_children.begin() + index);
    return true;
}

// other must not lie below this element: replacing m_children destroys the former children, and
// other is still used after that.
void KRFbxElement::takeContentOf(KRFbxElement& other) {
    m_properties = std::move(other.m_properties);
    m_children = std::move(other.m_children);
    m_scoped = other.m_scoped;
    // A moved-from vector's content is unspecified, so other is emptied explicitly.
    other.m_properties.clear();
    other.m_children.clear();
    other.m_scoped = false;
}

const KRFbxProperty& KRFbxElement::childValue(const std::string& name) const {
    const KRFbxElement* child = findChild(name);
    // Only the first child of the name counts, even if it has no property and a later one does.
    return child ? child->prop(0) : emptyProperty();
}

KRFbxElement* KRFbxElement::addValue(const std::string& name, KRFbxProperty&& value) {
    KRFbxElement* child = addChild(name);
    child->addProperty(std::move(value));
    return child;
}

bool KRFbxElement::equals(const KRFbxElement& other) const {
    if (m_name != other.m_name || m_properties != other.m_properties || m_children.size() != other.m_children.size()) {
        return false;
    }
    // Children are compared pairwise by position, so the same children in another order are
    // unequal.
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (!m_children[i]->equals(*other.m_children[i])) {
            return false;
        }
    }
    return true;
}
