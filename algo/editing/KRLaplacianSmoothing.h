#pragma once

#include "KRArray.h"
#include "KRBoolArray.h"
#include "KRMesh.h"
#include "KRSparseMatrixDyn.h"
#include "KRVec3f.h"

// Uniform Laplacian smoothing of a mesh's positions: each moved vertex goes
// towards the mean of its edge neighbours, a set number of times, with an
// optional strength per vertex, an optional list of the vertices to move, and
// an optional anti-reversal guard (triangle meshes) that keeps a moved vertex
// inside the polygon of the far edges of its triangles, so that no triangle
// flips. The mesh is never edited: the new positions go to an array the
// caller hands to the mesh.
//
// An algorithm object: set the mesh and the public settings, call the
// smoothing (possibly several times), discard it. The edge weights and
// matrices are kept here for the weighted operators that share the object.
class KRLaplacianSmoothing {
public:
    KRLaplacianSmoothing();
    ~KRLaplacianSmoothing();
    KRLaplacianSmoothing(const KRLaplacianSmoothing&) = delete;
    KRLaplacianSmoothing& operator=(const KRLaplacianSmoothing&) = delete;

    // Every setting back to its default (the work copy triMesh is kept).
    void clearInputs();
    // Empties the float matrices, the edge weights and the reverted list.
    void clearOutputs();
    void clear();
    // Gives back the storage of the float matrices and of the edge weights.
    void releaseMemory();

    // Stores the mesh and empties the triangulated work copy, which belongs
    // to the previous mesh.
    void setMesh(KRMesh* target);
    void setLaplacianFormula(int formula) { laplacianFormula = formula; }
    void setSmoothTargetType(int type) { smoothTargetType = type; }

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

    // ---- Edge weights and matrices (on a triangle mesh: the mesh itself or
    // its triangulated work copy triMesh) ----
    // weightsMesh = mesh for a triangle mesh, else triMesh, built from the
    // mesh's triangles over the mesh's own positions. Nothing without a mesh
    // or when triMesh already has vertices.
    void updateTriMeshForMesh();
    // By laplacianFormula: 0 uniform, 1 cotangent, other values nothing.
    void calcEdgeWeights();
    void calcUniformFormulaEdgeWeights();
    void calcCotanFormulaEdgeWeights();
    // Not provided: nothing.
    void calcCotanMeyerFormulaEdgeWeights();
    // Per vertex of weightsMesh the sum of its edges' weights.
    void calcEdgeWeightSumOnVertices(KRArray<float>& sums);
    // Row i: (j, -w) per edge (i, j), then (i, sum of w); rows sorted by
    // column, the matrix marked symmetric. Left as it was for UV targets.
    void calcLaplacianMatrix();
    void calcLaplacianMatrix_Double();
    // Row i: (j, w / W) per edge (i, j), W the sum of i's weights; (i, 1)
    // for a vertex without edge or weight.
    void calcLaplacianSmoothingMatrix();
    // iterationCount products of the positions by the smoothing matrix,
    // blended by smoothFactor (with formula 0 the uniform smoothing).
    void smoothGeometry(KRArray<KRVec3f>& out);
    // The same with one strength per vertex; with a vertex list only the
    // listed vertices move.
    void smoothGeometry(KRArray<KRVec3f>& out, const KRArray<float>& vertexStrengths, const KRArray<int>* vertices);

    float smoothFactor;
    // Read by the matrix smoothing only: border vertices keep their positions.
    bool keepBorderVerticesFixed;
    bool antiReversal;
    // Retry sweeps after an iteration that reverted vertices: at most this
    // plus one; negative: none.
    int maxRetrySweeps;
    // When set, only the flagged vertices inside the array are guarded.
    const KRBoolArray* antiReversalVertexFlags;
    int iterationCount;
    // Kept beside the iteration count for the callers; nothing here reads it.
    int spareCount;
    KRSparseMatrixDyn<float> laplacianMatrix;
    KRSparseMatrixDyn<double> laplacianMatrixDouble;
    KRSparseMatrixDyn<float> smoothingMatrix;
    KRMesh* weightsMesh;
    KRMesh triMesh;
    KRMesh* mesh;
    // 0 uniform, 1 cotangent edge weights.
    int laplacianFormula;
    // Where the edge weights are measured: 0 the mesh, 1 the current UV set's
    // coordinates, 2 the current UV set's topology with the mesh positions.
    int smoothTargetType;
    KRArray<float> edgeWeights;
    // Output: the vertices put back to their previous position.
    KRArray<int> revertedVertices;
    // Output: the last retry sweep of the last call (from 0), -1 for none.
    int retrySweep;

private:
    void smoothAllIterations(KRArray<KRVec3f>& out, const KRArray<float>& vertexStrengths,
                             const KRArray<int>* vertices);
    void retryRevertedVertices(KRArray<KRVec3f>& out, const KRArray<float>& vertexStrengths);
    KRVec3f smoothedPosition(int vertex, float strength, const KRArray<KRVec3f>& source) const;
    template <typename T>
    void buildLaplacian(KRSparseMatrixDyn<T>& matrix);
    void buildMeshSmoothingMatrix();
    void buildUVSmoothingMatrix();
    float weightOf(int edge) const;
};

// Pushes position into the star polygon of the vertex on the mesh (the
// anti-reversal pass, repeated while it moves the point), at most maxPasses
// passes. True when a pass moved nothing or the vertex has no corner; false
// when the passes ran out (always for maxPasses of 0 or less).
bool projectVertexInStarPolygon(KRVec3f& position, int vertex, const KRMesh& mesh,
                                const KRArray<KRVec3f>& positions, const KRArray<KRVec3f>& triangleNormals,
                                int maxPasses);
