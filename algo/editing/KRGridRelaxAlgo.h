#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRTopoItem.h"

#include <functional>

class KRMesh;

// Relaxes the vertices of a quad-dominant mesh towards positions that give
// each edge a prescribed direction and a length between prescribed bounds.
// Regular grid vertices blend a direction target with a length-ratio target;
// vertices on feature curves slide along them, and corners and ends of
// feature curves stay; border vertices of valence three slide along the
// border; every other vertex moves towards its neighbours' mean. With a
// reference surface every move is walked along that surface instead, and a
// move that turns a face around the vertex over against the surface under
// it is taken back (KRGridRelaxTurnGuard).
//
// An algorithm object: set the fields (the arrays stay the caller's and must
// cover every edge and vertex of the mesh), run doGridRelax_PrescribedLenAndDir,
// discard. Each iteration reads the positions of the previous one only.
class KRGridRelaxAlgo {
public:
    KRGridRelaxAlgo();

    void setPrescribedEdgeLength(const KRArray<float>* lengths) { prescribedEdgeLengths = lengths; }
    void setMinMaxPrescribedEdgeLength(const KRArray<float>* minLengths, const KRArray<float>* maxLengths) {
        prescribedEdgeLengths = minLengths;
        maxPrescribedEdgeLengths = maxLengths;
    }
    // Not provided: nothing.
    void buildPrescribedEdgesDirAndLenFromMesh(float unused);

    // iterationCount iterations written into the mesh. Nothing at all
    // without the directions, both length bounds and the blend weights.
    void doGridRelax_PrescribedLenAndDir();
    // One iteration: out[i] = the new position of the i-th listed vertex
    // (out holds one entry per listed vertex). Nothing written without the
    // arrays above or without listed vertices.
    void doGridRelax_PrescribedLenAndDir_oneIter(KRArray<KRVec3f>& out);
    // One iteration from the prescribed lengths alone into out (sized to the
    // vertex count, entry i for the i-th listed vertex); the mesh is not
    // written.
    void doGridRelax_PrescribedLen_Laplacian(KRArray<KRVec3f>& out);

    KRMesh* mesh;
    const KRMesh* refMesh;
    const KRBoolArray* refFeatureEdgeFlags;
    // Per vertex of mesh, where it lies on the reference mesh.
    KRArray<KRTopoItem>* vertexRefItems;
    // Per edge, from its first vertex to its second.
    const KRArray<KRVec3f>* edgeDirections;
    // Per edge, the lower length bound.
    const KRArray<float>* prescribedEdgeLengths;
    // Per edge, the upper length bound.
    const KRArray<float>* maxPrescribedEdgeLengths;
    // Per vertex in [0, 1]: the weight of the direction target against the
    // length-ratio target; above 0 it also enables the border rule.
    const KRArray<float>* directionBlend;
    const KRBoolArray* featureEdgeFlags;
    // Null: every vertex (ownVertices).
    const KRArray<int>* vertices;
    // Per entry of vertices, the strength; null: 1 each (ownWeights).
    const KRArray<float>* vertexWeights;
    bool allVertices;
    int iterationCount;
    // Optional: asked before each iteration; true ends the relaxation there
    // (a run asked to stop), the iterations done written.
    std::function<bool()> stopAsked;
    KRArray<int> ownVertices;
    KRArray<float> ownWeights;

private:
    bool hasRelaxInputs() const;
    void useOwnListsWhenMissing();
    void writeIntoMesh(KRArray<KRVec3f>& out);
};

// point becomes the nearer of its closest points on the segments from
// positions[twoVertices[0]] and from positions[twoVertices[1]] to
// vertexPosition (the second on a tie).
void projectOnFeatureEdges(KRVec3f& point, const KRVec3f& vertexPosition, int* twoVertices,
                           const KRStaticArray<KRVec3f>& positions);
