/*
 * Gives a read view of one layer element. The constructor translates the mapping and reference
 * texts once, while the name and the arrays are looked up in the element at each call. The view
 * holds a plain pointer, so the element must outlive it. The static text functions also serve
 * KRFbxMesh when it writes layer elements.
 */
#include "framework3d/io/fbx/KRFbxLayerElement.h"

#include "framework3d/io/fbx/KRFbxElement.h"

namespace {

const KRFbxProperty& emptyProperty() {
    // Static, so that the getters can return a reference that stays valid after the call.
    static const KRFbxProperty empty;
    return empty;
}

}  // namespace

KRFbxLayerElement::KRFbxLayerElement(const KRFbxElement* element, const std::string& valuesName,
                                     const std::string& indexName)
    : m_element(element), m_valuesName(valuesName), m_indexName(indexName) {
    // Without an element the modes keep their defaults, no mapping and direct.
    if (element) {
        m_mapping = mappingFromText(element->childValue("MappingInformationType").asString());
        m_reference = referenceFromText(element->childValue("ReferenceInformationType").asString());
    }
}

std::string KRFbxLayerElement::getName() const {
    return m_element ? m_element->childValue("Name").asString() : std::string();
}

const KRFbxProperty& KRFbxLayerElement::getDirectArray() const {
    return (m_element && !m_valuesName.empty()) ? m_element->childValue(m_valuesName) : emptyProperty();
}

const KRFbxProperty& KRFbxLayerElement::getIndexArray() const {
    // An empty name means that the element type has no such array.
    return (m_element && !m_indexName.empty()) ? m_element->childValue(m_indexName) : emptyProperty();
}

int KRFbxLayerElement::mappingFromText(const std::string& text) {
    // Three spellings share one mode, and mappingText writes "ByVertice" for it, so a file's
    // "ByControlPoint" is not written back as it was.
    if (text == "ByVertice" || text == "ByVertex" || text == "ByControlPoint") {
        return kByControlPoint;
    }
    if (text == "ByPolygonVertex") {
        return kByPolygonVertex;
    }
    if (text == "ByPolygon") {
        return kByPolygon;
    }
    if (text == "ByEdge") {
        return kByEdge;
    }
    if (text == "AllSame") {
        return kAllSame;
    }
    return kNoMapping;
}

int KRFbxLayerElement::referenceFromText(const std::string& text) {
    if (text == "IndexToDirect") {
        return kIndexToDirect;
    }
    if (text == "Index") {
        return kIndex;
    }
    // Unknown or absent text counts as direct.
    return kDirect;
}

const char* KRFbxLayerElement::mappingText(int mapping) {
    switch (mapping) {
        case kByControlPoint:
            return "ByVertice";
        case kByPolygonVertex:
            return "ByPolygonVertex";
        case kByPolygon:
            return "ByPolygon";
        case kByEdge:
            return "ByEdge";
        case kAllSame:
            return "AllSame";
        default:
            return "NoMappingInformation";
    }
}

const char* KRFbxLayerElement::referenceText(int reference) {
    switch (reference) {
        case kIndex:
            return "Index";
        case kIndexToDirect:
            return "IndexToDirect";
        default:
            return "Direct";
    }
}
