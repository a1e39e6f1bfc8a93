#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRMesh.h"

// Uniform Laplacian smoothing of a mesh's positions: each moved vertex goes
// towards the mean of its edge neighbours, a set number of times, with an
// optional strength per vertex, an optional list of the vertices to move, and
// an optional anti-reversal guard (triangle meshes) that keeps a moved vertex
// inside the polygon of the far edges of its triangles, so that no triangle
// flips. The mesh is never edited: the new positions go to an array the
// caller hands to the mesh. KRLaplacianSmoothing adds the weighted operators
// and their matrices.
//
// An algorithm object: set the mesh and the public settings, call the
// smoothing (possibly several times), discard it.
class KRLaplacianSmoothingBase {
public:
    KRLaplacianSmoothingBase();

    // Every setting back to its default.
    void clearInputs();
    // Empties the reverted list.
    void clearOutputs();

    void setMesh(KRMesh* target) { mesh = target; }

    // iterationCount iterations into out. vertexStrengths may be empty (then
    // smoothFactor applies; without a list an array whose length is not the
    // vertex count is ignored). With a vertex list only the listed vertices
    // move; with compact out holds one position per listed vertex, in list
    // order, otherwise every vertex. With iterationCount 0 out is untouched.
    void smoothGeometry_Mesh_Uniform(KRArray<KRVec3f>& out, const KRArray<float>& vertexStrengths,
                                     const KRArray<int>* vertices, bool compact);
    // One iteration from source into an out that already has its size.
    void smoothGeometry_Mesh_Uniform_OneIter(KRArray<KRVec3f>& out, const KRArray<KRVec3f>& source,
                                             const KRArray<float>& vertexStrengths, const KRArray<int>* vertices,
                                             bool compact);
    // Moves position back inside the vertex's star when it left it; after
    // failed corrections it becomes the previous position and the vertex is
    // appended to revertedVertices.
    void doAntiReversal(KRVec3f& position, int vertex, const KRArray<KRVec3f>& starPositions,
                        const KRArray<KRVec3f>& previousPositions, const KRArray<KRVec3f>& triangleNormals);

    float smoothFactor;
    bool antiReversal;
    // Retry sweeps after an iteration that reverted vertices: at most this
    // plus one; negative: none.
    int maxRetrySweeps;
    // When set, only the flagged vertices inside the array are guarded.
    const KRBoolArray* antiReversalVertexFlags;
    int iterationCount;
    KRMesh* mesh;
    // Output: the vertices put back to their previous position.
    KRArray<int> revertedVertices;
    // Output: the last retry sweep of the last call (from 0), -1 for none.
    int retrySweep;

private:
    void smoothAllIterations(KRArray<KRVec3f>& out, const KRArray<float>& vertexStrengths,
                             const KRArray<int>* vertices);
    void retryRevertedVertices(KRArray<KRVec3f>& out, const KRArray<float>& vertexStrengths);
    KRVec3f smoothedPosition(int vertex, float strength, const KRArray<KRVec3f>& source) const;
};

// Pushes position into the star polygon of the vertex on the mesh (the
// anti-reversal pass, repeated while it moves the point), at most maxPasses
// passes. True when a pass moved nothing or the vertex has no corner; false
// when the passes ran out (always for maxPasses of 0 or less).
bool projectVertexInStarPolygon(KRVec3f& position, int vertex, const KRMesh& mesh, const KRArray<KRVec3f>& positions,
                                const KRArray<KRVec3f>& triangleNormals, int maxPasses);
