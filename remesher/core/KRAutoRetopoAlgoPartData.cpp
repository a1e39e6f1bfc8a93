// The clears and the memory accounting of the per-part records.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework3d/mesh/KRMeshUVs.h"

namespace {

template <typename T>
void freeArray(KRArray<T>& array) {
    KRArray<T>().swap(array);
}

void resetBlocs(KRArrayByBlocs<int>& blocs) { blocs.clear(); }

void resetMatrix(KRSparseMatrixDyn<double>& m) {
    KRSparseMatrixDyn<double> empty;
    m.lines.swap(empty.lines);
    m.nCols = 0;
    m.nRows = 0;
    m.rowMajor = true;
    m.symmetric = false;
    m.triangleKind = 0;
}

void resetMatrix(KRSparseMatrix<double>& m) {
    KRSparseMatrix<double> empty;
    m.lineStarts.swap(empty.lineStarts);
    m.indices.swap(empty.indices);
    m.values.swap(empty.values);
    m.nCols = 0;
    m.nRows = 0;
    m.rowMajor = true;
    m.symmetric = false;
    m.triangleKind = 0;
}

template <typename T>
long long bytesOf(const KRArray<T>& array) {
    return array.capacity() * static_cast<long long>(sizeof(T));
}

long long bytesOf(const KRBoolArray& flags) { return flags.getDynMemoryUsed(); }

long long bytesOf(const KRArrayByBlocs<int>& blocs) { return bytesOf(blocs.offsets) + bytesOf(blocs.items); }

long long bytesOf(const KRSparseVectorDyn<double>& line) { return bytesOf(line.cells); }

long long bytesOf(const KRSparseMatrixDyn<double>& m) {
    long long total = bytesOf(m.lines);
    for (const KRSparseVectorDyn<double>& line : m.lines) {
        total += bytesOf(line);
    }
    return total;
}

long long bytesOf(const KRSparseMatrix<double>& m) {
    return bytesOf(m.lineStarts) + bytesOf(m.indices) + bytesOf(m.values);
}

long long bytesOf(const KRArray<KRArray<int>>& arrays) {
    long long total = bytesOf<KRArray<int>>(arrays);
    for (const KRArray<int>& a : arrays) {
        total += bytesOf(a);
    }
    return total;
}

long long bytesOf(const KRArray<ReplaceVarEquation>& equations) {
    long long total = bytesOf<ReplaceVarEquation>(equations);
    for (const ReplaceVarEquation& e : equations) {
        total += bytesOf(e.terms);
    }
    return total;
}

long long bytesOf(const KRMesh* mesh) { return mesh != nullptr ? mesh->getMemoryUsed() : 0; }

template <typename... Items>
long long sumBytes(const Items&... items) {
    return (bytesOf(items) + ... + 0LL);
}

long long smoothFieldBytes(const ARA_SubMeshData& p) {
    return sumBytes(p.vfValidTrisInterp, p.vfValidTris, p.vfTriFlagsMix, p.smoothVFBlocs, p.smoothVFBlocOfTri,
                    p.smoothVFSymFlagsInterp, p.smoothVFSymFlags, p.potentialPJEdges, p.potentialPJEdgeFlags,
                    p.triTargetAngles, p.triRefDirs, p.triRefDirsOrtho, p.triRefEdge, p.triRefEdgeLength,
                    p.adjRefDirAngles, p.smoothVFMatrix, p.smoothVFRhs, p.smoothVFSolution, p.smoothVFVarIndex,
                    p.triFieldAngles, p.edgePeriodJumps, p.singularVertices, p.singularVertexIndex,
                    p.singularVertexFlags, p.uvIntegerVertices);
}

long long cuttingAndSizeBytes(const ARA_SubMeshData& p) {
    return sumBytes(p.unfrozenEdges, p.cutEdgeList, p.cutEdges, p.genusCutEdges, p.genusCutEdgeFlags, p.extraCutEdges,
                    p.extraCutEdgeFlags, p.partialPoleVertices, p.edgeBlocJunctions, p.edgeBlocs, p.edgeBlocSideAUVs,
                    p.edgeBlocSideBUVs, p.edgeBlocRotations, p.offsetEdgeBlocs, p.edgeBlocOffsetVar, p.openSeamEdges,
                    p.triTEL[0], p.triTEL[1], p.borderDistTri, p.borderDistNextTri, p.borderDistCorner,
                    p.borderDistEdgeLength, p.sweepTEL);
}

long long uvSystemBytes(const ARA_SubMeshData& p) {
    return sumBytes(p.symmetrySkipTris, p.edgeUseFollowsGradU, p.fixedTELTrisU, p.fixedTELTrisV, p.triGradUDir,
                    p.triGradVDir, p.triGradUChoice, p.edgeJumpsForGradU, p.uvStep2Matrix, p.uvStep2Weights,
                    p.uvStep2Aux, p.uvStep2Flags, p.uvStep2Rhs, p.replaceEquations, p.varToReplaceEquIndex,
                    p.constrainedEdges, p.constrainedEdgeFlags, p.interpCurvEdgeBlocs, p.interpCurvBlocRefVar,
                    p.interpCurvBlocCoord, p.interpCurvUVEdgeKind, p.interpCurvExcludedEdges,
                    p.m_calcUVs_integerVarFlags, p.integerCastCoefs, p.uvSystemMatrix, p.uvSystemRows,
                    p.uvSystemColumnExpansions, p.uvSystemRhs, p.uvSystemWeights, p.triFirstEquation, p.varToUnknown,
                    p.unknownToVar, p.uvSquareMatrix, p.uvSquareRhs);
}

long long meshingBytes(const ARA_SubMeshData& p) {
    return sumBytes(p.meshingTriFlags, p.meshingTriNodes, p.meshingTriNodesAux, p.vertexNodes, p.meshingTopoItems,
                    p.resultToRefVertex, p.meshingFloats, p.meshingFlags, p.meshingLists[0], p.meshingLists[1],
                    p.meshingLists[2], p.meshingLists[3], p.meshingExtraList, p.meshingBoolArrays[0],
                    p.meshingBoolArrays[1], p.meshingBoolArrays[2], p.meshingBoolArrays[3], p.curvesBlocsA,
                    p.curvesBlocsB, p.curvesLists[0], p.curvesLists[1], p.curvesFlags, p.curvesBlocsC, p.curvesListC,
                    p.curvesFlags2, p.curves) +
           p.resultMesh.getDynMemoryUsed();
}

}  // namespace

void KRAutoRetopoAlgo::clearComputeSmoothVFOutputs(ARA_SubMeshData& p) {
    p.vfValidTrisInterp.clearArray();
    p.vfValidTris.clearArray();
    p.vfValidTrisCount = 0;
    resetBlocs(p.smoothVFBlocs);
    p.smoothVFBlocOfTri.clear();
    p.smoothVFSymFlagsInterp.clearArray();
    p.smoothVFSymFlags.clearArray();
    p.potentialPJEdges.clear();
    p.potentialPJEdgeFlags.clearArray();
    p.triRefDirs.clear();
    p.triRefDirsOrtho.clear();
    p.triRefEdge.clear();
    p.triRefEdgeLength.clear();
    p.adjRefDirAngles.clear();
    resetMatrix(p.smoothVFMatrix);
    p.smoothVFRhs.clear();
    p.smoothVFSolution.clear();
    p.smoothVFVarIndex.clear();
    p.triFieldAngles.clear();
    p.edgePeriodJumps.clear();
    p.singularVertices.clear();
    p.singularVertexIndex.clear();
    p.singularVertexFlags.clear();
    p.uvIntegerVertices.clear();
}

void KRAutoRetopoAlgo::clearComputeUVsOutputs(ARA_SubMeshData& p) {
    p.cutEdgeList.clear();
    p.cutEdges.clearArray();
    p.genusCutEdges.clear();
    p.genusCutEdgeFlags.releaseMemory();
    p.edgeBlocJunctions.clear();
    resetBlocs(p.edgeBlocs);
    p.edgeBlocSideAUVs.clear();
    p.edgeBlocSideBUVs.clear();
    p.edgeBlocRotations.clear();
    p.openSeamEdges.clearArray();
    p.triTEL[0].clear();
    p.triTEL[1].clear();
    p.symmetrySkipTris.clearArray();
    p.symmetrySkipTriCount = 0;
    p.edgeUseFollowsGradU.releaseMemory();
    p.fixedTELTrisU.releaseMemory();
    p.fixedTELTrisV.releaseMemory();
    p.triGradUDir.clear();
    p.triGradVDir.clear();
    p.triGradUChoice.clear();
    p.edgeJumpsForGradU.clear();
    resetMatrix(p.uvStep2Matrix);
    p.uvStep2Weights.clear();
    p.uvStep2Aux.clear();
    p.uvStep2Flags.clearArray();
    p.uvStep2Rhs.clear();
    p.replaceEquations.clear();
    p.varToReplaceEquIndex.clear();
    p.constrainedEdges.clear();
    p.constrainedEdgeFlags.clear();
    resetBlocs(p.interpCurvEdgeBlocs);
    p.interpCurvBlocRefVar.clear();
    p.interpCurvBlocCoord.clear();
    p.interpCurvUVEdgeKind.clear();
    p.interpCurvExcludedEdges.releaseMemory();
    p.roundingContext = ARA_SubMeshData::RoundingContext();
    p.m_calcUVs_integerVarFlags.clear();
    p.integerCastCoefs.clear();
    resetMatrix(p.uvSystemMatrix);
    resetMatrix(p.uvSystemRows);
    resetMatrix(p.uvSystemColumnExpansions);
    p.uvSystemRhs.clear();
    p.uvSystemWeights.clear();
    p.triFirstEquation.clear();
    p.varToUnknown.clear();
    p.unknownToVar.clear();
    resetMatrix(p.uvSquareMatrix);
    p.uvSquareRhs.clear();
    p.uvIntegerVertices.clear();
    if (p.inputRefMesh != nullptr && p.inputRefMesh->getCurrentUVs() != nullptr) {
        p.inputRefMesh->getCurrentUVs()->clear();
    }
}

void KRAutoRetopoAlgo::clearComputeMeshFromUVsOutputs(ARA_SubMeshData& p) {
    p.resultMesh.clear();
    p.resultReport = KRPartResultReport();
    for (const void*& array : p.meshingMeshArrays) {
        array = nullptr;
    }
    p.meshingTriFlags.clear();
    p.meshingTriNodes.clear();
    p.meshingTriNodesAux.clear();
    p.vertexNodes.clear();
    p.meshingTopoItems.clear();
    p.resultToRefVertex.clear();
    p.meshingFloats.clear();
    p.meshingFlags.clearArray();
    for (KRArray<int>& list : p.meshingLists) {
        list.clear();
    }
    p.meshingExtraList.clear();
    for (KRBoolArray& flags : p.meshingBoolArrays) {
        flags.clearArray();
    }
    resetBlocs(p.curvesBlocsA);
    resetBlocs(p.curvesBlocsB);
    p.curvesLists[0].clear();
    p.curvesLists[1].clear();
    p.curvesFlags.clearArray();
    resetBlocs(p.curvesBlocsC);
    p.curvesListC.clear();
    p.curvesFlags2.clearArray();
}

void KRAutoRetopoAlgo::clearOutputs(ARA_SubMeshData& p) {
    freeArray(p.borderDistTri);
    freeArray(p.borderDistNextTri);
    freeArray(p.borderDistCorner);
    freeArray(p.borderDistEdgeLength);
    clearFreezeBorderCacheDatas(p);
    clearComputeSmoothVFOutputs(p);
    clearComputeUVsOutputs(p);
    clearComputeMeshFromUVsOutputs(p);
}

void KRAutoRetopoAlgo::clearInternalDatas(ARA_SubMeshData& p) {
    p.denoisedAfterCalcVF = false;
    p.smoothVFCSData = nullptr;
    p.targetQuadCount = -1;
    p.targetEdgeLength = -1.0f;
    p.partIndex = -1;
    p.currentSolveKind = 0;
    p.roundingContext = ARA_SubMeshData::RoundingContext();
}

void KRAutoRetopoAlgo::clearComputeSmoothVF_ChronosAndStats(ARA_SubMeshData& p) {
    for (double& seconds : p.smoothVFChronos) {
        seconds = 0.0;
    }
    for (int& count : p.smoothVFStats) {
        count = 0;
    }
}

void KRAutoRetopoAlgo::clearComputeUVs_ChronosAndStats(ARA_SubMeshData& p) {
    for (double& seconds : p.calcUVsChronos) {
        seconds = 0.0;
    }
    for (int& count : p.calcUVsStats) {
        count = 0;
    }
}

long long KRAutoRetopoAlgo::getDynMemoryUsed(const ARA_SubMeshData& p) const {
    long long total = bytesOf(p.inputRefMesh);
    for (const KRMesh* copy : p.refMeshAtStep) {
        total += bytesOf(copy);
    }
    if (p.curvatureDirAlgo != nullptr) {
        total += p.curvatureDirAlgo->getMemoryUsed();
    }
    return total + smoothFieldBytes(p) + cuttingAndSizeBytes(p) + uvSystemBytes(p) + meshingBytes(p);
}

long long KRAutoRetopoAlgo::getMemoryUsed(const ARA_SubMeshData& p) const {
    return static_cast<long long>(sizeof(ARA_SubMeshData)) + getDynMemoryUsed(p);
}

long long KRAutoRetopoAlgo::getDynMemoryUsed() const {
    long long total = refMesh.getDynMemoryUsed() + outputMesh.getDynMemoryUsed() +
                      curvatureDirTemplate.getDynMemoryUsed() + usedPolygroups.getDynMemoryUsed() + bytesOf(subMeshes) +
                      bytesOf(curves) + partPlans.getDynMemoryUsed() + partResults.getDynMemoryUsed();
    for (const ARA_SubMeshData* part : subMeshes) {
        if (part != nullptr) {
            total += getMemoryUsed(*part);
        }
    }
    const long long charBytes = static_cast<long long>(sizeof(wchar_t));
    total += static_cast<long long>(symmetryModeStr.capacity() + sizeFieldOptions.variableTELFilePath.capacity());
    total += charBytes * static_cast<long long>(debugSaveStepsFolder.capacity() + debugMeshingStepFolder.capacity() +
                                                debugRefMeshBuilderFolder.capacity());
    return total;
}

long long KRAutoRetopoAlgo::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KRAutoRetopoAlgo)) + getDynMemoryUsed();
}
