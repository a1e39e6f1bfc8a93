#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/math/KRVec3f.h"

class KRMesh;
class KRMeshSymmetryCache;

// Densification and tessellation of a mesh.
//
// Densification splits, in iterations, the edges longer than maxEdgeLength:
// each gets a new vertex at its midpoint, or at a sharp triangle corner one
// vertex shared by the corner's two long edges, and the faces around them are
// re-tessellated in one topology edit. A vertex budget, frozen borders,
// feature edges that keep their shape and mirror symmetry are honoured;
// vertex maps are interpolated on the new vertices and face, edge and
// edge-use maps follow the new faces.
//
// Tessellation rebuilds every face around a given set of split edges (at
// their midpoints or at given points) by fixed patterns, adding centre
// vertices where a pattern needs one and splitting flagged triangles at their
// centroid. Quad-type meshes are turned into n-gon meshes first, since their
// faces do not stay quads.
//
// An algorithm object: construct, set the mesh and the settings, run, read
// the outputs, discard. The mesh is not owned.
class KRDensifyAlgo {
public:
    KRDensifyAlgo();

    void setMesh(KRMesh* target) { mesh = target; }
    void setMaxEdgeLength(float length) { maxEdgeLength = length; }
    void setMaxNumIter(int count) { maxNumIter = count; }
    void setHandleSymmetry(bool on) { handleSymmetry = on; }
    void setFreezeBorders(bool on) { freezeBorders = on; }
    void setMaxNumVertex(int count) { maxNumVertex = count; }

    // ---- Densification ----
    // Starts a run (counters to 0); false without a mesh.
    bool startDensify();
    // One iteration; true. A mesh must be set.
    bool doDensifyIteration();
    // Whether another iteration should run: false once an iteration added no
    // vertex or the iteration limit is reached.
    bool mustReIter() const;
    // startDensify, then iterations while mustReIter; false without a mesh.
    bool doDensification();

    // ---- Tessellation ----
    // The listed edges split at their midpoints.
    bool tesselateEdges(const KRArray<int>& edges);
    // The same, and the flagged triangles without a split edge split at their
    // centroid.
    bool tesselateEdgesAndFaces(const KRArray<int>& edges, const KRBoolArray& faceFlags);
    // With positions and weights (parallel to the edge list, both given) each
    // listed edge (a, b) is split at its position, its maps interpolated with
    // 1 - w from a and w from b; with either empty, at the midpoints.
    bool tesselateEdgesAndFaces(const KRArray<int>& edges, const KRArray<KRVec3f>& positions,
                                const KRArray<float>& weights, const KRBoolArray* faceFlags);
    // Rebuilds every face from edgeNewVertex and the new-vertex arrays and
    // applies the edit, even when no face changes; true.
    bool _tesselateEdgesAndFaces_();
    // Appends a new vertex to the work arrays, with its sources when they are
    // recorded and one weight per source when weights is given; returns the
    // index it will have in the mesh.
    int appendNewVertex(const KRVec3f& position, KRStaticArray<const int> sources, const float* weights,
                        bool recordSources);

    KRMesh* mesh;
    // Edges strictly longer than this are split.
    float maxEdgeLength;
    // Iteration limit of a run; -1: none.
    int maxNumIter;
    // Selected edges take their mirror edges along, and the tessellation
    // cuts mirror triangles the mirror way.
    bool handleSymmetry;
    // A triangle with two split edges is cut along its shorter diagonal.
    bool shortestDiagonal;
    // A triangle with two split edges keeps a quad beside its corner triangle.
    bool keepQuads;
    bool interpolateVertexMaps;
    bool keepFaceMaps;
    bool keepEdgeMaps;
    // Border edges are never selected by the length test.
    bool freezeBorders;
    // The length test does not grow the mesh past this vertex count;
    // negative: no budget.
    int maxNumVertex;
    // Edges that keep their shape at sharp corners (not owned).
    const KRBoolArray* featureEdges;
    // Border edges count as feature edges at sharp corners.
    bool bordersAsFeatures;
    // A quad with one split edge becomes three triangles (else a pentagon).
    bool triangulateOneSplitQuads;
    // A quad with two adjacent split edges: 1 a triangle and a pentagon, other
    // values three quads around a new centre vertex.
    int twoAdjacentSplitQuadMode;
    // Vertices added by the length-driven splits since startDensify.
    int numNewVerticesTotal;
    // Per edge the index its new vertex will have, -1 when not split.
    KRArray<int> edgeNewVertex;
    // The new vertices in index order, their interpolation sources and, when
    // known, one weight per source item.
    KRArray<KRVec3f> newVertexPositions;
    KRArrayByBlocs<int> newVertexSources;
    KRArray<float> newVertexWeights;
    // Triangles to split at their centroid when none of their edges is split
    // (not owned).
    const KRBoolArray* faceSplitFlags;
    // Outputs of the last iteration: its first new vertex, and the first
    // vertex of its edge pass (after the sharp-corner vertices).
    int firstNewVertex;
    int firstEdgeSplitVertex;
    int numIterDone;
    bool vertexMapsActive;
    int numNewVerticesLastIter;

private:
    // Empties the new-vertex arrays and gives every edge -1, so that new
    // vertices are numbered from the mesh's current vertex count.
    void resetWorkArrays();
    // The symmetry cache when the mirror work is asked for and possible.
    const KRMeshSymmetryCache* usableSymmetry() const;
    // The length-driven selection of one iteration.
    void selectLongEdges(KRBoolArray& selected, const KRArray<int>* mirrorEdges) const;
    void runCornerPass(const KRBoolArray& selected, int budget);
    void runEdgePass(const KRBoolArray& selected, int budget);
    void runQuadPass();
    void splitListedEdges(const KRArray<int>& edges, const KRArray<KRVec3f>& positions, const KRArray<float>& weights,
                          bool recordSources);

    int m_vertexBase;
};
