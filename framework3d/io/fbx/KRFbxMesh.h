#pragma once

#include "framework/core/KRArray.h"
#include "framework3d/io/fbx/KRFbxArrayView.h"
#include "framework3d/io/fbx/KRFbxLayerElement.h"
#include "framework3d/io/fbx/KRFbxObject.h"
#include "framework3d/io/fbx/KRFbxProperty.h"

#include <memory>
#include <string>
#include <vector>

// A mesh geometry of an FBX scene ("Geometry" of type "Mesh"): its control
// points, its polygons (the file's "PolygonVertexIndex", each polygon's
// last index stored as -(index + 1)), its edges (the file's "Edges": per
// edge the polygon corner it starts from) and its layer elements, by layer.
//
// Reading decodes and checks the arrays once (parse): control points in
// whole triples, every polygon closed, every corner naming a control point,
// every edge naming a corner; a mesh that fails is refused with a message.
// The control points and the corners are read in place from the element's
// arrays (the corners differ from the file's only in the sign of each
// polygon's last one), so a mesh's largest arrays are copied only into the
// mesh that keeps them.
// Writing replaces the arrays in the element (reset, then the setters), so
// the geometry is written with whatever else the element held.
class KRFbxMesh : public KRFbxObject {
public:
    KRFbxMesh(KRFbxScene& scene, KRFbxElement* geometry);

    // ---- Reading ----
    bool parse(std::string& message);
    int getControlPointsCount() const { return static_cast<int>(m_points->size() / 3); }
    // x, y, z per control point, read in place from the element.
    const KRFbxArrayView<double>& getControlPoints() const { return *m_points; }
    int getPolygonCount() const { return static_cast<int>(m_starts.size()) - 1; }
    int getPolygonSize(int polygon) const { return m_starts[polygon + 1] - m_starts[polygon]; }
    int getPolygonVertex(int polygon, int corner) const { return cornerVertex(m_starts[polygon] + corner); }
    const KRArray<int>& getPolygonStarts() const { return m_starts; }
    // The control point of every corner, polygon after polygon, into out.
    void getCornerVertices(KRArray<int>& out) const;
    // The file's edges, or, when it has none, the edges in order of first
    // use by the polygons' corners (each undirected pair once).
    void buildMeshEdgeArray();
    int getMeshEdgeCount() const;
    // The two control points of edge e: its corner's and the next corner's.
    void getMeshEdgeVertices(int edge, int& start, int& end) const;

    // ---- Layer elements ----
    // The element of the type ("LayerElementNormal"...) in the layer.
    KRFbxLayerElement getLayerElement(const std::string& type, int layer) const;
    // Every element of the type, in file order.
    std::vector<const KRFbxElement*> getLayerElements(const std::string& type) const;
    static KRFbxLayerElement viewOf(const std::string& type, const KRFbxElement* element);
    // UV sets: names of every UV element in file order, and the element of
    // a name.
    std::vector<std::string> getUVSetNames() const { return getLayerNames("LayerElementUV"); }
    // The names of every element of the type ("LayerElementColor"...), in
    // file order.
    std::vector<std::string> getLayerNames(const std::string& type) const;
    KRFbxLayerElement getElementUV(const std::string& name) const;
    int getUVLayerCount() const;
    // UV values of the diffuse channel in layer 0.
    int getTextureUVCount() const;
    // The material element's index array of layer 0 (empty without one).
    void getMaterialIndices(KRArray<int>& out) const;

    // ---- Writing ----
    // Empties the geometry: control points, polygons, edges, layers.
    void reset();
    void setControlPoints(const KRArray<double>& xyz);
    void setPolygons(const KRArray<int>& starts, const KRArray<int>& corners);
    // Stores the built edge array as the file's "Edges".
    void writeEdges();
    // Appends a layer element of the type with the next typed index of that
    // type, registered in the layer; values and indices are stored under
    // the given names when not empty. Returns the element.
    KRFbxElement* addLayerElement(const std::string& type, int layer, const std::string& name, int mapping,
                                  int reference, const std::string& valuesName, KRFbxProperty values,
                                  const std::string& indexName, KRFbxProperty indices);

private:
    void clearDecoded();
    const KRFbxElement* findTypedElement(const std::string& type, int typedIndex) const;
    bool hasLayers() const;
    bool decodePolygons(const KRFbxProperty& polygonVertexIndex, std::string& message);
    bool decodeEdges(const KRFbxProperty& edgeCorners, std::string& message);
    // The polygon holding the corner, looked for first from polygon near.
    int polygonOfCorner(int corner, int near) const;
    int cornerCount() const { return m_encoded ? static_cast<int>(m_encoded->size()) : 0; }
    // The corner after the corner in its polygon, the first after the last.
    int nextCorner(int corner, int polygon) const {
        return corner + 1 < m_starts[polygon + 1] ? corner + 1 : m_starts[polygon];
    }
    int cornerVertex(long long corner) const {
        const int value = (*m_encoded)[corner];
        return value < 0 ? -(value + 1) : value;
    }
    KRFbxElement* layerNode(int layer);

    // The element's "Vertices" (which only setControlPoints and reset
    // replace), an empty view before them.
    std::unique_ptr<const KRFbxArrayView<double>> m_points =
        std::make_unique<const KRFbxArrayView<double>>(KRFbxProperty());
    KRArray<int> m_starts{0};
    // The element's "PolygonVertexIndex", each polygon's last corner stored
    // as -(index + 1); it reads the element's property, which only
    // setPolygons and reset replace.
    std::unique_ptr<const KRFbxArrayView<int>> m_encoded;
    // The file's "Edges", checked by parse: they are made arrays only when a
    // reader needs many of them (buildMeshEdgeArray), since most imports
    // need none.
    std::unique_ptr<const KRFbxArrayView<int>> m_fileEdges;
    KRArray<int> m_edgeCorners;
    KRArray<int> m_edgeEnds;
};
