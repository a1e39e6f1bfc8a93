#pragma once

#include "framework/math/KRVec3d.h"

#include <string>

class KRFbxElement;
class KRFbxScene;

// An object of an FBX scene (a node, a geometry, a material, a texture...):
// a view over its element in the scene's document, which stays the one
// place its data lives, so that a scene written back holds every object as
// it was read unless something changed it.
//
// Properties ("P" entries of the object's "Properties70") are looked up on
// the object first and then on the property template its class declares
// under "Definitions", as the files store only the values that differ from
// the template.
class KRFbxObject {
public:
    KRFbxObject(KRFbxScene& scene, KRFbxElement* element);
    virtual ~KRFbxObject() = default;
    KRFbxObject(const KRFbxObject&) = delete;
    KRFbxObject& operator=(const KRFbxObject&) = delete;

    KRFbxScene& getScene() const { return m_scene; }
    KRFbxElement* getElement() const { return m_element; }
    // The file's 64-bit id; 0 for the scene's root node.
    long long getUniqueID() const;
    // The name without its class part, as UTF-8.
    std::string getName() const;
    void setName(const std::string& name);
    // The element's name ("Model", "Geometry", "Material"...).
    std::string getClassName() const;
    // The type text after the name ("Mesh", "Light", "NurbsCurve"...).
    std::string getSubClass() const;

    // The property entry of the name, on the object or its template; null
    // when neither has it.
    const KRFbxElement* findProperty(const std::string& name) const;
    double getDouble(const std::string& name, double fallback) const;
    int getInt(const std::string& name, int fallback) const;
    KRVec3d getVector(const std::string& name, const KRVec3d& fallback) const;
    std::string getString(const std::string& name) const;
    // Sets the value on the object's own entry (made when missing) with the
    // given type texts: a double, an int or three doubles.
    void setDouble(const std::string& name, double value, const char* type, const char* label, const char* flags);
    void setInt(const std::string& name, int value, const char* type, const char* label, const char* flags);
    void setVector(const std::string& name, const KRVec3d& value, const char* type, const char* label,
                   const char* flags);

protected:
    const KRFbxElement* findOwnProperty(const std::string& name) const;
    KRFbxElement& ownPropertyEntry(const std::string& name, const char* type, const char* label, const char* flags);

private:
    KRFbxScene& m_scene;
    KRFbxElement* m_element;
};
