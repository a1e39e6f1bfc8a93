/*
 * Decodes an FBX geometry element into points, polygons and edges, and writes them back into it.
 * Polygon corners form one flat list; m_starts holds the first corner of each polygon plus a
 * closing total, so polygon p covers m_starts[p] up to m_starts[p + 1]. parse reads points, then
 * polygons, then edges, and checks each against what came before; the other methods index without
 * checking again. Edges come from the file or are derived from the polygons by buildMeshEdgeArray.
 * The set and add methods replace or add child elements and keep the decoded state in line with
 * them.
 */
#include "framework3d/io/fbx/KRFbxMesh.h"

#include "framework/core/KRStringC.h"
#include "framework3d/io/fbx/KRFbxArrayView.h"
#include "framework3d/io/fbx/KRFbxChunks.h"
#include "framework3d/io/fbx/KRFbxElement.h"

#include <algorithm>

namespace {

struct LayerArrays {
    const char* type;
    const char* values;
    const char* indices;
};

// Names the value child and the index child of each element type. An empty name means there is no
// such array: materials and polygon groups store only numbers, which are read as the index array.
const LayerArrays kLayerArrays[] = {
    {"LayerElementNormal", "Normals", "NormalsIndex"},
    {"LayerElementUV", "UV", "UVIndex"},
    {"LayerElementColor", "Colors", "ColorIndex"},
    {"LayerElementSmoothing", "Smoothing", "SmoothingIndex"},
    {"LayerElementEdgeCrease", "EdgeCrease", "EdgeCreaseIndex"},
    {"LayerElementMaterial", "", "Materials"},
    {"LayerElementPolygonGroup", "", "PolygonGroup"},
    {"LayerElementVisibility", "Visibility", "VisibilityIndex"},
    {"LayerElementUserData", "", ""},
};

// Tells which children reset removes. The 12 is the length of "LayerElement", so the prefix test
// covers every layer element type, listed in the table or not.
bool isGeometryData(const std::string& name) {
    return name == "Vertices" || name == "PolygonVertexIndex" || name == "Edges" || name == "Layer" ||
           name.compare(0, 12, "LayerElement") == 0;
}

}  // namespace

KRFbxMesh::KRFbxMesh(KRFbxScene& scene, KRFbxElement* geometry) : KRFbxObject(scene, geometry) {}

void KRFbxMesh::clearDecoded() {
    // An empty view instead of null, so that the point count can be asked for at any time.
    m_points = std::make_unique<const KRFbxArrayView<double>>(KRFbxProperty());
    m_starts.clear();
    // The single 0 means no polygons: loops over p + 1 < size do not run, and back() remains
    // valid.
    m_starts.push_back(0);
    m_encoded.reset();
    m_fileEdges.reset();
    m_edgeCorners.clear();
    m_edgeEnds.clear();
}

bool KRFbxMesh::parse(std::string& message) {
    const KRFbxElement* element = getElement();
    clearDecoded();
    m_points = std::make_unique<const KRFbxArrayView<double>>(element->childValue("Vertices"));
    // The upper limit keeps the number of points within an int, the type in which control points
    // are indexed.
    if (m_points->size() % 3 != 0 || m_points->size() / 3 >= 0x7fffffff) {
        message = "a mesh's control points are not whole triples";
        return false;
    }
    return decodePolygons(element->childValue("PolygonVertexIndex"), message) &&
           decodeEdges(element->childValue("Edges"), message);
}

// The last corner of a polygon is stored as -(v + 1), which marks the end without a separate
// count: 0, 1, 2, -4 is a quad over points 0 to 3. The starts are found in two parallel passes
// over the corners.
bool KRFbxMesh::decodePolygons(const KRFbxProperty& polygonVertexIndex, std::string& message) {
    m_encoded = std::make_unique<const KRFbxArrayView<int>>(polygonVertexIndex);
    const KRFbxArrayView<int>& encoded = *m_encoded;
    const long long numPoints = m_points->size() / 3;
    const long long corners = encoded.size();
    // Only the upper bound needs a test, as a negative entry decodes to 0 or more: -1 is point 0.
    const long long bad = KRFbxChunks::firstWhere(corners, [&](long long c) { return cornerVertex(c) >= numPoints; });
    if (bad >= 0) {
        message = KRStringC::SPrintf("a polygon corner names control point %d of %lld", cornerVertex(bad), numPoints);
        return false;
    }
    // Each chunk's polygons are counted, then their starts written from the
    // chunk's first polygon on: the starts are written by the threads that
    // read the corners.
    KRArray<long long> firstPolygon(KRFbxChunks::countFor(corners), 0);
    KRFbxChunks::forEach(corners, [&](long long chunk, long long begin, long long end) {
        long long closed = 0;
        for (long long c = begin; c < end; ++c) {
            closed += encoded[c] < 0 ? 1 : 0;
        }
        // Each chunk writes only its own entry, so the threads need no lock.
        firstPolygon[chunk] = closed;
    });
    // Turns counts into first indices: chunks with 3, 0 and 2 polygons get 0, 3 and 3, with 5 in
    // total.
    long long polygons = 0;
    for (long long& first : firstPolygon) {
        const long long inChunk = first;
        first = polygons;
        polygons += inChunk;
    }
    // Every start after the first (0, kept) is written below.
    m_starts.resize_NoInit(polygons + 1);
    // Must split the corners exactly as the counting pass did, since firstPolygon is indexed by
    // chunk.
    KRFbxChunks::forEach(corners, [&](long long chunk, long long begin, long long end) {
        long long polygon = firstPolygon[chunk];
        for (long long c = begin; c < end; ++c) {
            if (encoded[c] < 0) {
                // The corner after a closing one starts the next polygon: 0, 1, -3, 2, 1, -4 gives
                // the starts 0, 3, 6.
                m_starts[++polygon] = static_cast<int>(c + 1);
            }
        }
    });
    // Only a closing entry in last place brings the final start up to the corner count. An
    // unclosed 0, 1, 2 leaves it at 0 instead of 3, while an empty list passes with 0 on both
    // sides.
    if (m_starts.back() != corners) {
        message = "a mesh's last polygon is not closed";
        return false;
    }
    return true;
}

// The file gives an edge as one corner, and the edge runs from it to the next corner of the same
// polygon. In the quad 0, 1, 2, -4, edge corner 3 joins points 3 and 0. The list is kept only
// after all its corners have been checked, so this must follow decodePolygons.
bool KRFbxMesh::decodeEdges(const KRFbxProperty& edgeCorners, std::string& message) {
    auto edges = std::make_unique<const KRFbxArrayView<int>>(edgeCorners);
    const long long bad = KRFbxChunks::firstWhere(edges->size(), [&](long long e) {
        const int corner = (*edges)[e];
        return corner < 0 || corner >= cornerCount();
    });
    if (bad >= 0) {
        message = KRStringC::SPrintf("a mesh edge names corner %d of %d", (*edges)[bad], cornerCount());
        return false;
    }
    m_fileEdges = std::move(edges);
    return true;
}

int KRFbxMesh::polygonOfCorner(int corner, int near) const {
    // Files list edges in corner order, so the polygon is nearly always the
    // previous edge's or one of the next two; otherwise it is searched.
    for (int p = near; p < near + 3 && p + 1 < m_starts.size(); ++p) {
        if (m_starts[p] <= corner && corner < m_starts[p + 1]) {
            return p;
        }
    }
    // Finds the first start beyond the corner and steps back one: with starts 0, 4, 7, corner 5
    // stops at index 2 and belongs to polygon 1.
    return static_cast<int>(std::upper_bound(m_starts.begin(), m_starts.end(), corner) - m_starts.begin()) - 1;
}

int KRFbxMesh::getMeshEdgeCount() const {
    // The built list takes precedence once it has entries; until then the count is that of the
    // file's list.
    const bool fromFile = m_edgeCorners.empty() && m_fileEdges;
    return static_cast<int>(fromFile ? m_fileEdges->size() : m_edgeCorners.size());
}

// Fills m_edgeCorners and m_edgeEnds once; later calls return at once. Edges listed in the file
// keep their order, so that edge numbers used elsewhere in the file still fit. Without a list,
// each pair of neighbouring points becomes one edge, numbered in the order first met.
void KRFbxMesh::buildMeshEdgeArray() {
    if (!m_edgeCorners.empty()) {
        return;
    }
    if (m_fileEdges && !m_fileEdges->empty()) {
        const KRFbxArrayView<int>& edges = *m_fileEdges;
        m_edgeCorners.resize(edges.size());
        m_edgeEnds.resize(edges.size());
        int polygon = 0;
        for (long long e = 0; e < edges.size(); ++e) {
            const int c = edges[e];
            // The previous edge's polygon is passed on as the hint for the next search.
            polygon = polygonOfCorner(c, polygon);
            m_edgeCorners[e] = c;
            m_edgeEnds[e] = nextCorner(c, polygon);
        }
        return;
    }
    // Edges are bucketed by their smaller control point; a bucket is
    // searched linearly, its size being that point's edge count.
    const int numPoints = getControlPointsCount();
    // Counts go one place higher than their point, so that after the running sum bucketStart[a] is
    // where a's bucket begins. The quad 0, 1, 2, 3 has smaller ends 0, 1, 2, 0 and gives 0, 2, 3,
    // 4, 4. An edge shared by two polygons is counted twice, so a bucket can only be too large,
    // never too small.
    KRArray<int> bucketStart(numPoints + 1, 0);
    for (int p = 0; p + 1 < m_starts.size(); ++p) {
        for (int c = m_starts[p]; c < m_starts[p + 1]; ++c) {
            const int next = nextCorner(c, p);
            bucketStart[std::min(cornerVertex(c), cornerVertex(next)) + 1] += 1;
        }
    }
    for (int v = 0; v < numPoints; ++v) {
        bucketStart[v + 1] += bucketStart[v];
    }
    KRArray<int> filled(numPoints, 0);
    KRArray<int> otherEnd(cornerCount());
    for (int p = 0; p + 1 < m_starts.size(); ++p) {
        for (int c = m_starts[p]; c < m_starts[p + 1]; ++c) {
            const int next = nextCorner(c, p);
            const int a = std::min(cornerVertex(c), cornerVertex(next));
            const int b = std::max(cornerVertex(c), cornerVertex(next));
            const int first = bucketStart[a];
            bool found = false;
            // Neighbouring polygons usually run along a shared edge in opposite directions;
            // comparing the smaller and larger ends finds it either way. The corner met first
            // stands for the edge and sets its direction.
            for (int i = first; i < first + filled[a] && !found; ++i) {
                found = otherEnd[i] == b;
            }
            if (!found) {
                otherEnd[first + filled[a]] = b;
                filled[a] += 1;
                m_edgeCorners.push_back(c);
                m_edgeEnds.push_back(next);
            }
        }
    }
}

// Gives -1 for both ends when the edge is out of range, which importSelectionSets relies on to
// drop it. It also works before buildMeshEdgeArray, but then has to look up the corner's polygon
// at every call.
void KRFbxMesh::getMeshEdgeVertices(int edge, int& start, int& end) const {
    if (edge < 0 || edge >= getMeshEdgeCount()) {
        start = end = -1;
        return;
    }
    if (!m_edgeCorners.empty()) {
        start = cornerVertex(m_edgeCorners[edge]);
        end = cornerVertex(m_edgeEnds[edge]);
        return;
    }
    const int corner = (*m_fileEdges)[edge];
    start = cornerVertex(corner);
    end = cornerVertex(nextCorner(corner, polygonOfCorner(corner, 0)));
}

void KRFbxMesh::getCornerVertices(KRArray<int>& out) const {
    out.resize_NoInit(cornerCount());
    // Each chunk fills its own range of out, so the threads never write to the same entry.
    KRFbxChunks::forEach(cornerCount(), [&](long long, long long begin, long long end) {
        for (long long c = begin; c < end; ++c) {
            out[c] = cornerVertex(c);
        }
    });
}

bool KRFbxMesh::hasLayers() const { return getElement()->findChild("Layer") != nullptr; }

const KRFbxElement* KRFbxMesh::findTypedElement(const std::string& type, int typedIndex) const {
    for (const KRFbxElement* element : getElement()->findChildren(type)) {
        // The number written in the element decides, not its position among the children.
        if (element->prop(0).asInt() == typedIndex) {
            return element;
        }
    }
    return nullptr;
}

KRFbxLayerElement KRFbxMesh::viewOf(const std::string& type, const KRFbxElement* element) {
    for (const LayerArrays& arrays : kLayerArrays) {
        if (type == arrays.type) {
            return KRFbxLayerElement(element, arrays.values, arrays.indices);
        }
    }
    // A type outside the table still gives a view with its name and modes, but both arrays read as
    // empty.
    return KRFbxLayerElement(element, std::string(), std::string());
}

// Finds the element of a type on a layer. With Layer nodes, the layer's entry for the type names
// the typed index to look for; without them, the layer number itself serves as that index. When
// nothing fits, the view's exists() is false.
KRFbxLayerElement KRFbxMesh::getLayerElement(const std::string& type, int layer) const {
    if (!hasLayers()) {
        return viewOf(type, findTypedElement(type, layer));
    }
    for (const KRFbxElement* node : getElement()->findChildren("Layer")) {
        if (node->prop(0).asInt() != layer) {
            continue;
        }
        for (const KRFbxElement* entry : node->findChildren("LayerElement")) {
            if (entry->childValue("Type").asString() == type) {
                return viewOf(type, findTypedElement(type, entry->childValue("TypedIndex").asInt()));
            }
        }
    }
    return viewOf(type, nullptr);
}

std::vector<const KRFbxElement*> KRFbxMesh::getLayerElements(const std::string& type) const {
    std::vector<const KRFbxElement*> found;
    for (const KRFbxElement* element : getElement()->findChildren(type)) {
        found.push_back(element);
    }
    return found;
}

std::vector<std::string> KRFbxMesh::getLayerNames(const std::string& type) const {
    std::vector<std::string> names;
    for (const KRFbxElement* element : getLayerElements(type)) {
        names.push_back(element->childValue("Name").asString());
    }
    return names;
}

KRFbxLayerElement KRFbxMesh::getElementUV(const std::string& name) const {
    for (const KRFbxElement* element : getLayerElements("LayerElementUV")) {
        if (element->childValue("Name").asString() == name) {
            return viewOf("LayerElementUV", element);
        }
    }
    return viewOf("LayerElementUV", nullptr);
}

// Counts the layers that have a UV element, allowing for gaps: UVs on layers 0 and 2 count as 2.
// The limit of 64 keeps a huge layer number in a file from driving the loop.
int KRFbxMesh::getUVLayerCount() const {
    int count = 0;
    int layers = 0;
    for (const KRFbxElement* node : getElement()->findChildren("Layer")) {
        layers = std::max(layers, node->prop(0).asInt() + 1);
    }
    if (!hasLayers()) {
        layers = static_cast<int>(getLayerElements("LayerElementUV").size());
    }
    for (int layer = 0; layer < layers && layer < 64; ++layer) {
        count += getLayerElement("LayerElementUV", layer).exists() ? 1 : 0;
    }
    return count;
}

int KRFbxMesh::getTextureUVCount() const {
    const KRFbxLayerElement uv = getLayerElement("LayerElementUV", 0);
    // Two values make one UV, so 8 values give 4.
    return static_cast<int>(uv.getDirectArray().getArraySize() / 2);
}

void KRFbxMesh::getMaterialIndices(KRArray<int>& out) const {
    out.clear();
    // Materials have no value array in kLayerArrays; their numbers are read as the index array.
    getLayerElement("LayerElementMaterial", 0).getIndexArray().getInts(out);
}

void KRFbxMesh::reset() {
    KRFbxElement* element = getElement();
    // Runs backwards because removing a child shifts the ones after it.
    for (int i = element->getNumChildren() - 1; i >= 0; --i) {
        if (isGeometryData(element->getChild(i)->getName())) {
            element->removeChild(element->getChild(i));
        }
    }
    clearDecoded();
}

void KRFbxMesh::setControlPoints(const KRArray<double>& xyz) {
    KRFbxElement* element = getElement();
    if (KRFbxElement* old = element->findChild("Vertices")) {
        element->removeChild(old);
    }
    const KRFbxElement* stored = element->addValue("Vertices", KRFbxProperty::makeDoubleArray(xyz));
    // The view is taken from the stored property, so reads see what will be written.
    m_points = std::make_unique<const KRFbxArrayView<double>>(stored->prop(0));
}

// Replaces the polygons. starts must begin with 0 and end with the number of corners, as after
// decodePolygons; nothing here checks it. The decoded edges are dropped because their corner
// numbers belong to the old polygons.
void KRFbxMesh::setPolygons(const KRArray<int>& starts, const KRArray<int>& corners) {
    m_starts = starts;
    m_fileEdges.reset();
    m_edgeCorners.clear();
    m_edgeEnds.clear();
    KRArray<int> encoded(corners);
    for (long long p = 0; p + 1 < starts.size(); ++p) {
        // An empty polygon has no corner to mark. Without the test, the previous polygon's last
        // corner would be encoded again and turn positive: -4 would become 3.
        if (starts[p + 1] > starts[p]) {
            // The added 1 lets point 0 be marked too, as -1.
            encoded[starts[p + 1] - 1] = -(encoded[starts[p + 1] - 1] + 1);
        }
    }
    KRFbxElement* element = getElement();
    if (KRFbxElement* old = element->findChild("PolygonVertexIndex")) {
        element->removeChild(old);
    }
    const KRFbxElement* stored = element->addValue("PolygonVertexIndex", KRFbxProperty::makeIntArray(encoded));
    m_encoded = std::make_unique<const KRFbxArrayView<int>>(stored->prop(0));
}

void KRFbxMesh::writeEdges() {
    // Has to run while m_fileEdges is still set, so that a list from the file is taken over in its
    // order; the built list replaces it afterwards.
    buildMeshEdgeArray();
    KRFbxElement* element = getElement();
    if (KRFbxElement* old = element->findChild("Edges")) {
        element->removeChild(old);
    }
    m_fileEdges.reset();
    element->addValue("Edges", KRFbxProperty::makeIntArray(m_edgeCorners));
}

// Returns the node of a layer and makes it when absent, so several layer elements can share one
// layer.
KRFbxElement* KRFbxMesh::layerNode(int layer) {
    KRFbxElement* element = getElement();
    for (KRFbxElement* node : element->findChildren("Layer")) {
        if (node->prop(0).asInt() == layer) {
            return node;
        }
    }
    KRFbxElement* node = element->addChild("Layer");
    node->addProperty(KRFbxProperty::makeInt32(layer));
    node->addValue("Version", KRFbxProperty::makeInt32(100));
    return node;
}

KRFbxElement* KRFbxMesh::addLayerElement(const std::string& type, int layer, const std::string& name, int mapping,
                                         int reference, const std::string& valuesName, KRFbxProperty values,
                                         const std::string& indexName, KRFbxProperty indices) {
    // The new element takes the next number of its type, 0 for the first. It is counted before the
    // insertion, as the new element would otherwise count itself.
    const int typedIndex = static_cast<int>(getLayerElements(type).size());
    KRFbxElement* element = getElement();
    // Layer elements go before the layer nodes, as the common writers lay
    // them out.
    int at = element->getNumChildren();
    if (KRFbxElement* firstLayer = element->findChild("Layer")) {
        at = element->getChildIndex(firstLayer);
    }
    KRFbxElement* layerElement = element->insertChild(at, std::make_unique<KRFbxElement>(type));
    layerElement->addProperty(KRFbxProperty::makeInt32(typedIndex));
    layerElement->addValue("Version", KRFbxProperty::makeInt32(101));
    layerElement->addValue("Name", KRFbxProperty::makeString(name));
    layerElement->addValue("MappingInformationType",
                           KRFbxProperty::makeString(KRFbxLayerElement::mappingText(mapping)));
    layerElement->addValue("ReferenceInformationType",
                           KRFbxProperty::makeString(KRFbxLayerElement::referenceText(reference)));
    // An empty name leaves the array out, for types that have no values or no indices.
    if (!valuesName.empty()) {
        layerElement->addValue(valuesName, std::move(values));
    }
    if (!indexName.empty()) {
        layerElement->addValue(indexName, std::move(indices));
    }
    // getLayerElement follows this entry once Layer nodes exist; without it the new element could
    // not be found by its layer.
    KRFbxElement* entry = layerNode(layer)->addChild("LayerElement");
    entry->addValue("Type", KRFbxProperty::makeString(type));
    entry->addValue("TypedIndex", KRFbxProperty::makeInt32(typedIndex));
    return layerElement;
}
