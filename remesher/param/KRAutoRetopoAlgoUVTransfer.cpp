// From the solver's values per unknown back to every UV variable and to the
// part mesh's UVs (the mirrored half as the mirror image of the solved one),
// the integer UV-border seeds of the quad tracing, and the release of the
// parametrization's working arrays.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "remesher/param/KRUVCutServer.h"
#include "remesher/param/KRUVSystemServer.h"

#include <cmath>

namespace {

// Swapping with a local empty array hands the storage to that local, which frees it on return; the
// caller's array ends up empty.
template <typename T>
void freeArray(KRArray<T>& a) {
    KRArray<T> empty;
    a.swap(empty);
}

void freeBlocs(KRArrayByBlocs<int>& blocs) {
    KRArrayByBlocs<int> empty;
    blocs.swap(empty);
}

// The swap covers only the line storage, so both dimensions are zeroed by hand to match the
// emptied matrix.
void freeMatrix(KRSparseMatrixDyn<double>& m) {
    KRSparseMatrixDyn<double> empty;
    m.lines.swap(empty.lines);
    m.nRows = 0;
    m.nCols = 0;
}

void freeMatrix(KRSparseMatrix<double>& m) {
    KRSparseMatrix<double> empty;
    m.lineStarts.swap(empty.lineStarts);
    m.indices.swap(empty.indices);
    m.values.swap(empty.values);
    m.nRows = 0;
    m.nCols = 0;
}

// The finite test must come first, because converting NaN or infinity to an integer is undefined.
// The round trip drops the fraction: 3.0 comes back as 3.0 and passes, 2.5 comes back as 2.0 and
// fails.
bool isWhole(float x) { return std::isfinite(x) && x == static_cast<float>(static_cast<long long>(x)); }

}  // namespace

// Works in two passes: variables with an unknown take their solved value, then replaced variables
// are evaluated from their equations. The second pass reads what the first wrote, so the two can't
// be exchanged.
void KRAutoRetopoAlgo::transferSolutionToVars(ARA_SubMeshData& part, KRArray<float>& vars,
                                              const KRArray<double>& solution, int) {
    const long long V = part.varToUnknown.size();
    // The array only grows. A variable with neither a valid unknown nor an equation keeps the
    // value the caller passed in, or 0 if its slot is new.
    if (vars.size() < V) {
        vars.resize(V, 0.0f);
    }
    for (long long i = 0; i < V; ++i) {
        const int j = part.varToUnknown[i];
        if (j >= 0 && j < solution.size()) {
            vars[i] = static_cast<float>(solution[j]);
        }
    }
    // Running from last to first lets an equation use a variable that a later equation defines.
    // With var 2 = 3, equation 1 (var 4 = 1 * var 2) gives 3, and equation 0 (var 5 = 2 * var 4)
    // then gives 6.
    for (long long k = part.replaceEquations.size() - 1; k >= 0; --k) {
        const ReplaceVarEquation& equation = part.replaceEquations[k];
        if (equation.var < 0 || equation.var >= vars.size()) {
            continue;
        }
        double sum = 0.0;
        for (const KRIndexAndValueCell<double>& t : equation.terms.cells) {
            if (t.index >= 0 && t.index < vars.size()) {
                sum += t.value * vars[t.index];
            }
        }
        vars[equation.var] = static_cast<float>(sum);
    }
}

void KRAutoRetopoAlgo::transferSolutionToUVs(ARA_SubMeshData& part, KRArray<KRVec2f>& uvs,
                                             const KRArray<double>& solution, bool mirror, int) {
    KRArray<float> vars;
    transferSolutionToVars(part, vars, solution, 0);
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshUVs& uvSet = KRUVSystemServer::uvSet(part);
    const int N = uvSet.getNumUVCoords();
    uvs.clear();
    uvs.resize(N, KRVec2f(0.0f, 0.0f));
    // UV k owns variables 2k and 2k + 1, so UV 3 reads variables 6 and 7. A UV whose pair lies
    // past the end stays at (0, 0).
    for (int k = 0; k < N && 2 * k + 1 < vars.size(); ++k) {
        uvs[k] = KRVec2f(vars[2 * k], vars[2 * k + 1]);
    }
    if (!mirror) {
        return;
    }
    const KRMeshSymmetryCache& sym = *mesh.getSymmetryCache(true);
    if (!sym.hasSymmetry()) {
        return;
    }
    const KRArray<int>& cornerUV = uvSet.getCornerIndices();
    const KRArray<int>& corners = mesh.getCornerIndices();
    // A set bit marks a triangle that takes its UVs from its mirror triangle, replacing what the
    // loop above wrote for them.
    for (long long f = 0; f < part.symmetrySkipTris.size(); ++f) {
        if (!part.symmetrySkipTris.getBit(f)) {
            continue;
        }
        int m[3];
        sym.getSymCornersOfTri(m[0], m[1], m[2], static_cast<int>(f), corners);
        for (int k = 0; k < 3; ++k) {
            // A corner without a mirror partner keeps the UV it already has.
            if (m[k] < 0) {
                continue;
            }
            // The reflection is across the line x = 0: (0.25, 0.5) becomes (-0.25, 0.5).
            const KRVec2f source = uvs[cornerUV[m[k]]];
            uvs[cornerUV[3 * f + k]] = KRVec2f(-source.x, source.y);
        }
    }
}

void KRAutoRetopoAlgo::calcUVs_writeSolutionToPartUVs(ARA_SubMeshData& part, const KRArray<double>& solution,
                                                      bool mirror) {
    KRMeshUVs& uvSet = KRUVCutServer::partUVs(*part.inputRefMesh);
    uvSet.onBeforeUVsValueModif(nullptr);
    transferSolutionToUVs(part, uvSet.getUVCoordsForModif_internal(), solution, mirror, 0);
    uvSet.onAfterUVsValueModif(nullptr);
}

// Appends vertices to the list and returns how many were added; entries already there are marked
// first so that they aren't added again.
int KRAutoRetopoAlgo::pushUVBorderIntegerVertices(KRArray<int>& vertices, const KRMesh& mesh) {
    KRBoolArray marked;
    marked.resize(mesh.getNumVertices(), false);
    for (const int v : vertices) {
        if (v >= 0 && v < marked.size()) {
            marked.setBit(v);
        }
    }
    const KRMeshUVs& uvSet = *mesh.getCurrentUVs();
    uvSet.takeMeshTypeOfMesh();
    const KRMeshTopoCache& topo = *uvSet.getTopoCache(true);
    topo.updateBorderVertices();
    const KRArray<int>& uvToVertex = uvSet.getUVsToVerticesCache(true);
    const KRArray<KRVec2f>& coords = uvSet.getUVCoords();
    int count = 0;
    // These are UV indices, not mesh vertices. Several border UVs can belong to one vertex, and
    // the mark set below lets only the first whole-numbered one add it.
    for (const int uv : topo.borderVertices) {
        if (uv < 0 || uv >= coords.size() || uv >= uvToVertex.size()) {
            continue;
        }
        const int v = uvToVertex[uv];
        if (!isWhole(coords[uv].x) || !isWhole(coords[uv].y) || v < 0 || v >= marked.size() || marked.getBit(v)) {
            continue;
        }
        marked.setBit(v);
        vertices.push_back(v);
        ++count;
    }
    return count;
}

// Call this only after the solution has been transferred: it empties varToUnknown and
// replaceEquations, without which transferSolutionToVars has nothing to map.
void KRAutoRetopoAlgo::calcUVs_releaseMemory(ARA_SubMeshData& part) {
    if (!releasePhaseMemory) {
        return;
    }
    freeArray(part.genusCutEdges);
    freeArray(part.edgeBlocRotations);
    freeBlocs(part.edgeBlocs);
    freeArray(part.edgeBlocSideAUVs);
    freeArray(part.edgeBlocSideBUVs);
    freeMatrix(part.uvStep2Matrix);
    freeArray(part.uvStep2Weights);
    freeArray(part.uvStep2Aux);
    part.uvStep2Flags.releaseMemory();
    freeArray(part.uvStep2Rhs);
    freeArray(part.m_calcUVs_integerVarFlags);
    freeArray(part.integerCastCoefs);
    freeArray(part.replaceEquations);
    freeArray(part.varToReplaceEquIndex);
    freeArray(part.constrainedEdges);
    freeArray(part.constrainedEdgeFlags);
    freeBlocs(part.interpCurvEdgeBlocs);
    freeMatrix(part.uvSystemMatrix);
    freeMatrix(part.uvSystemRows);
    freeMatrix(part.uvSystemColumnExpansions);
    freeArray(part.uvSystemRhs);
    freeArray(part.uvSystemWeights);
    freeArray(part.triFirstEquation);
    freeArray(part.varToUnknown);
    freeArray(part.unknownToVar);
    freeMatrix(part.uvSquareMatrix);
    freeArray(part.uvSquareRhs);
}

void KRAutoRetopoAlgo::calcUVs_unReverseUVs(ARA_SubMeshData& part) { KRUVSystemServer::uvTopo(part); }
