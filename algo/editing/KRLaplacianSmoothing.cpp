/*
 * Puts the settings and results of the smoothing object back to their defaults, frees storage and
 * attaches a mesh. Construction runs the same two resets as clear.
 */
#include "algo/editing/KRLaplacianSmoothing.h"

namespace {

void resetMatrix(KRSparseMatrixDyn<float>& matrix) {
    KRArray<KRSparseVectorDyn<float>>().swap(matrix.lines);
    matrix.nRows = 0;
    matrix.nCols = 0;
    matrix.rowMajor = true;
}

}  // namespace

KRLaplacianSmoothing::KRLaplacianSmoothing() {
    clearInputs();
    clearOutputs();
}

KRLaplacianSmoothing::~KRLaplacianSmoothing() = default;

void KRLaplacianSmoothing::clearInputs() {
    KRLaplacianSmoothingBase::clearInputs();
    weightsMesh = nullptr;
    keepBorderVerticesFixed = false;
    laplacianFormula = 1;
    smoothTargetType = 0;
    spareCount = 1;
}

void KRLaplacianSmoothing::clearOutputs() {
    resetMatrix(laplacianMatrix);
    resetMatrix(smoothingMatrix);
    edgeWeights.clear();
    KRLaplacianSmoothingBase::clearOutputs();
}

void KRLaplacianSmoothing::clear() {
    clearInputs();
    clearOutputs();
}

void KRLaplacianSmoothing::releaseMemory() {
    resetMatrix(laplacianMatrix);
    resetMatrix(smoothingMatrix);
    KRArray<float>().swap(edgeWeights);
}

void KRLaplacianSmoothing::setMesh(KRMesh* target) {
    KRLaplacianSmoothingBase::setMesh(target);
    // updateTriMeshForMesh builds the copy only while it has no vertices, so without this the
    // weights would still be measured on the old mesh.
    triMesh.clear();
}
