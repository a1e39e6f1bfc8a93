#pragma once

#include "algo/topology/KRLaplacianSmoothingBase.h"
#include "framework/core/KRArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRMesh.h"
#include "remesher/param/KRSparseMatrixDyn.h"

// The uniform Laplacian smoothing of KRLaplacianSmoothingBase, and the
// weighted operators over a triangle mesh: uniform or cotangent edge weights
// measured on the mesh or on its current UV set, the Laplacian and smoothing
// matrices, and the smoothing by the matrix.
//
// An algorithm object: set the mesh and the public settings, call the
// smoothing (possibly several times), discard it. The edge weights and
// matrices are kept here for the weighted operators that share the object.
class KRLaplacianSmoothing : public KRLaplacianSmoothingBase {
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

    // Read by the matrix smoothing only: border vertices keep their positions.
    bool keepBorderVerticesFixed;
    // Kept beside the iteration count for the callers; nothing here reads it.
    int spareCount;
    KRSparseMatrixDyn<float> laplacianMatrix;
    KRSparseMatrixDyn<double> laplacianMatrixDouble;
    KRSparseMatrixDyn<float> smoothingMatrix;
    KRMesh* weightsMesh;
    KRMesh triMesh;
    // 0 uniform, 1 cotangent edge weights.
    int laplacianFormula;
    // Where the edge weights are measured: 0 the mesh, 1 the current UV set's
    // coordinates, 2 the current UV set's topology with the mesh positions.
    int smoothTargetType;
    KRArray<float> edgeWeights;

private:
    template <typename T>
    void buildLaplacian(KRSparseMatrixDyn<T>& matrix);
    void buildMeshSmoothingMatrix();
    void buildUVSmoothingMatrix();
    float weightOf(int edge) const;
};
