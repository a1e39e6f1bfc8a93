#pragma once

#include <string>

class KRFbxElement;
class KRFbxProperty;

// One layer element of an FBX geometry ("LayerElementNormal: 0 {...}"):
// what its values are attached to (mapping), whether they are read directly
// or through an index array (reference), its name, its value array and its
// index array, by the element's own field names.
class KRFbxLayerElement {
public:
    enum Mapping {
        kNoMapping = 0,
        kByControlPoint = 1,
        kByPolygonVertex = 2,
        kByPolygon = 3,
        kByEdge = 4,
        kAllSame = 5
    };
    enum Reference { kDirect = 0, kIndex = 1, kIndexToDirect = 2 };

    KRFbxLayerElement() = default;
    // A view of element (null: no element) whose values are in the child
    // valuesName and whose indices are in indexName (either may be empty).
    KRFbxLayerElement(const KRFbxElement* element, const std::string& valuesName, const std::string& indexName);

    bool exists() const { return m_element != nullptr; }
    const KRFbxElement* getElement() const { return m_element; }
    int getMappingMode() const { return m_mapping; }
    int getReferenceMode() const { return m_reference; }
    std::string getName() const;
    // The arrays, or an empty property.
    const KRFbxProperty& getDirectArray() const;
    const KRFbxProperty& getIndexArray() const;

    // The texts files use for the modes.
    static int mappingFromText(const std::string& text);
    static int referenceFromText(const std::string& text);
    static const char* mappingText(int mapping);
    static const char* referenceText(int reference);

private:
    const KRFbxElement* m_element = nullptr;
    int m_mapping = kNoMapping;
    int m_reference = kDirect;
    std::string m_valuesName;
    std::string m_indexName;
};
