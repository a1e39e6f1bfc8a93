/*
 * Reads and writes the identity and the "Properties70" entries of one scene object through its
 * element. Reads look in the object's own entries first and then in the template the scene finds
 * for it; writes go only to the object's own entries. An entry holds its name, type, label and
 * flags at positions 0 to 3 and its values from position 4 on, a layout the getters and setters
 * must share.
 */
#include "framework3d/io/fbx/KRFbxObject.h"

#include "framework3d/io/fbx/KRFbxDocument.h"
#include "framework3d/io/fbx/KRFbxElement.h"
#include "framework3d/io/fbx/KRFbxScene.h"

// Keeps a reference and a pointer without owning either, so both must outlive the object. A null
// element is allowed and stands for the root node.
KRFbxObject::KRFbxObject(KRFbxScene& scene, KRFbxElement* element) : m_scene(scene), m_element(element) {}

// The element's first three properties are the ID, the name and the subclass; the root node
// answers with 0.
long long KRFbxObject::getUniqueID() const { return m_element ? m_element->prop(0).asInt64() : 0; }

std::string KRFbxObject::getName() const {
    return m_element ? KRFbxDocument::objectNamePart(m_element->prop(1).asString()) : std::string("RootNode");
}

// The stored string combines name and class, so it is built anew from both; getName takes the name
// part out again. An element with fewer than two properties has no name slot and is left
// unchanged.
void KRFbxObject::setName(const std::string& name) {
    if (m_element && m_element->getNumProperties() >= 2) {
        m_element->getPropertyForModif(1) =
            KRFbxProperty::makeString(KRFbxDocument::makeObjectName(name, getClassName()));
    }
}

std::string KRFbxObject::getClassName() const { return m_element ? m_element->getName() : std::string("Model"); }

std::string KRFbxObject::getSubClass() const { return m_element ? m_element->prop(2).asString() : std::string(); }

namespace {

// The "P" entry of the name in a "Properties70" element (null: none).
const KRFbxElement* findEntry(const KRFbxElement* properties, const std::string& name) {
    // Lets callers pass on a failed lookup, such as an element without "Properties70", without
    // checking it first.
    if (!properties) {
        return nullptr;
    }
    // The first match wins if a name occurs twice.
    for (int i = 0; i < properties->getNumChildren(); ++i) {
        const KRFbxElement* entry = properties->getChild(i);
        if (entry->getName() == "P" && entry->prop(0).asString() == name) {
            return entry;
        }
    }
    return nullptr;
}

}  // namespace

const KRFbxElement* KRFbxObject::findOwnProperty(const std::string& name) const {
    return findEntry(m_element ? m_element->findChild("Properties70") : nullptr, name);
}

// The result may belong to the template instead of this object, so it must not be used for
// writing.
const KRFbxElement* KRFbxObject::findProperty(const std::string& name) const {
    if (const KRFbxElement* own = findOwnProperty(name)) {
        return own;
    }
    return findEntry(m_scene.findTemplateProperties(*this), name);
}

// An own entry whose value isn't a number still hides the template's: the result is then the
// fallback, not the template's value.
double KRFbxObject::getDouble(const std::string& name, double fallback) const {
    const KRFbxElement* entry = findProperty(name);
    return entry && entry->prop(4).isNumber() ? entry->prop(4).asDouble() : fallback;
}

int KRFbxObject::getInt(const std::string& name, int fallback) const {
    const KRFbxElement* entry = findProperty(name);
    return entry && entry->prop(4).isNumber() ? entry->prop(4).asInt() : fallback;
}

KRVec3d KRFbxObject::getVector(const std::string& name, const KRVec3d& fallback) const {
    const KRFbxElement* entry = findProperty(name);
    // All three components must be numbers; a partly valid vector is replaced as a whole, never
    // mixed with the fallback.
    if (!entry || !entry->prop(4).isNumber() || !entry->prop(5).isNumber() || !entry->prop(6).isNumber()) {
        return fallback;
    }
    return KRVec3d(entry->prop(4).asDouble(), entry->prop(5).asDouble(), entry->prop(6).asDouble());
}

// A missing entry and an empty value look the same to the caller.
std::string KRFbxObject::getString(const std::string& name) const {
    const KRFbxElement* entry = findProperty(name);
    return entry ? entry->prop(4).asString() : std::string();
}

// Returns the entry with only its four leading properties, so the caller must append the value.
// The object must have an element.
KRFbxElement& KRFbxObject::ownPropertyEntry(const std::string& name, const char* type, const char* label,
                                            const char* flags) {
    KRFbxElement* properties = m_element->findChild("Properties70");
    if (!properties) {
        properties = m_element->addChild("Properties70");
    }
    // Searches the own entries only; findProperty could return the template's entry, and writing
    // there would change the template itself.
    KRFbxElement* entry = const_cast<KRFbxElement*>(findOwnProperty(name));
    if (!entry) {
        entry = properties->addChild("P");
    }
    // Drops the old values too. Without this, a second setVector would append after the first
    // seven properties, and readers would still find the old vector at positions 4 to 6.
    entry->clearProperties();
    entry->addProperty(KRFbxProperty::makeString(name));
    entry->addProperty(KRFbxProperty::makeString(type));
    entry->addProperty(KRFbxProperty::makeString(label));
    entry->addProperty(KRFbxProperty::makeString(flags));
    return *entry;
}

void KRFbxObject::setDouble(const std::string& name, double value, const char* type, const char* label,
                            const char* flags) {
    ownPropertyEntry(name, type, label, flags).addProperty(KRFbxProperty::makeDouble(value));
}

void KRFbxObject::setInt(const std::string& name, int value, const char* type, const char* label, const char* flags) {
    ownPropertyEntry(name, type, label, flags).addProperty(KRFbxProperty::makeInt32(value));
}

void KRFbxObject::setVector(const std::string& name, const KRVec3d& value, const char* type, const char* label,
                            const char* flags) {
    // x, y and z land at positions 4, 5 and 6, where getVector reads them.
    KRFbxElement& entry = ownPropertyEntry(name, type, label, flags);
    entry.addProperty(KRFbxProperty::makeDouble(value.x));
    entry.addProperty(KRFbxProperty::makeDouble(value.y));
    entry.addProperty(KRFbxProperty::makeDouble(value.z));
}
