// The quad extraction of one part, from its integer-grid UVs to its finished
// quad mesh: the order of the stages, their switches and result codes.

#include "framework/app/KRProgressBar.h"
#include "framework3d/io/KRIOServer.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/meshing/KRMeshingAddedVertexPlacement.h"
#include "remesher/meshing/KRMeshingBlockServer.h"
#include "remesher/meshing/KRMeshingFoldRepair.h"
#include "remesher/meshing/KRMeshingIslands.h"
#include "remesher/meshing/KRMeshingOrientation.h"
#include "remesher/meshing/KRMeshingResultCheck.h"
#include "remesher/meshing/KRMeshingRunObjects.h"
#include "remesher/meshing/KRNGonToQuadAlgo.h"
#include "remesher/meshing/KRVertexNodeServer.h"

#include <functional>
#include <map>
#include <tuple>
#include <unordered_map>

namespace {

// The pipeline's level of the progress bar, closed on every exit; nothing
// without a bar.
class MeshingProgressLevel {
public:
    explicit MeshingProgressLevel(KRProgressBar* bar) : m_bar(bar) {
        if (m_bar == nullptr) {
            return;
        }
        m_bar->startNewLevel(1.0f);
        // Set-up and seeding, tracing, then the two halves of the output
        // building.
        for (const float weight : {1.0f, 20.0f, 1.0f, 2.0f}) {
            m_bar->declareStep(weight);
        }
        m_bar->endDeclareSteps();
        m_bar->startNextStep();
    }
    ~MeshingProgressLevel() {
        if (m_bar != nullptr) {
            m_bar->endCurrentLevel();
        }
    }
    MeshingProgressLevel(const MeshingProgressLevel&) = delete;
    MeshingProgressLevel& operator=(const MeshingProgressLevel&) = delete;

private:
    KRProgressBar* m_bar;
};

// The field and the seeds the tracing needs. Grad-U jumps cannot be rebuilt
// here from the rounded choices: without them the part has no usable field.
bool hasFieldAndSeed(const ARA_SubMeshData& part) {
    if (part.edgeJumpsForGradU.empty()) {
        return false;
    }
    return !part.singularVertices.empty() || !part.uvIntegerVertices.empty();
}

void cleanBadFaces(KRMesh& mesh, bool finalClean) {
    KRIOServer::CleanMeshData clean{};
    clean.cleanBadFaces = true;
    clean.removeUnusedPoints = finalClean;
    clean.keepFaceMaps = finalClean;
    clean.keepEdgeMaps = finalClean;
    KRIOServer::cleanMeshIrregularities(mesh, clean);
}

// The per-output-vertex arrays cover the vertices the conversion added.
void sizeOutputArraysToResult(ARA_SubMeshData& part) {
    const int n = part.resultMesh.getNumVertices();
    KRTopoItem cleared;
    cleared.index = 0;
    part.outVtxRefItems.resize(n, cleared);
    part.outVtxRefTriangle.resize(n, -1);
    for (KRArray<int>& neighbours : part.outVtxDirNeighbours) {
        neighbours.resize(n, -1);
    }
}

// The frozen border vertices of the part mesh keep their exact positions.
void restoreFrozenBorderVertices(ARA_SubMeshData& part) {
    const KRMeshChartsCache& charts = KRMeshingBlockServer::getBoundaryLoops(*part.inputRefMesh);
    const KRStaticArray<KRVec3f>& reference = part.inputRefMesh->getPositions();
    KRArray<KRVec3f> positions(part.resultMesh.getPositions().begin(), part.resultMesh.getPositions().end());
    for (const KRArrayByBlocs<int>& loops : charts.boundaryLoopsAsVertices) {
        for (const int v : loops.items) {
            const int out = v < part.refVtxToOutVtx.size() ? part.refVtxToOutVtx[v] : -1;
            if (part.fbVtxFlags[v] == 1 && out >= 0 && out < positions.size()) {
                positions[out] = reference[v];
            }
        }
    }
    part.resultMesh.setVertices(KRStaticArray<KRVec3f>(positions));
}

// Returns early, the result's arrays sized, when the run is asked to stop
// between the conversion's passes over the result.
void convertResultNGonsToQuads(const KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) {
    KRNGonToQuadAlgo convert;
    convert.setMesh(&part.resultMesh);
    if (part.fbVtxFlags != nullptr) {
        convert.pairOddNGons = true;
        convert.relaxNewVertices = true;
        convert.relaxIterations = 4;
        convert.relaxWeight = 0.7f;
    } else if (algo.followBorders) {
        convert.relaxNewVertices = true;
        convert.relaxIterations = 2;
        convert.relaxWeight = 0.5f;
    }
    convert.makeQuads();
    // The caller asked for quads only: the pairing joins what the cutting
    // left through strips of quads, the edge splits whatever remains.
    if (!KRMeshingBlockServer::refreshAndMustAbort(part)) {
        convert.pairLeftOverOddFaces();
    }
    if (!KRMeshingBlockServer::refreshAndMustAbort(part)) {
        convert.splitEdgesToQuads();
    }
    sizeOutputArraysToResult(part);
}

// The hard edges of the result by the positions of their ends: a
// topological edit drops the per-edge flags, and may renumber the vertices.
KRArray<KRVec3f> hardEdgeEnds(const KRMesh& mesh) {
    KRArray<KRVec3f> ends;
    KRBoolArray converted;
    const KRBoolArray* hard = mesh.getMeshMaps().getHardEdges_AsEdge(converted);
    if (hard == nullptr) {
        return ends;
    }
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    for (int e = 0; e < topo.numEdges && e < hard->size(); ++e) {
        if (hard->getBit(e)) {
            ends.push_back(mesh.getPositions()[topo.edges[2 * e]]);
            ends.push_back(mesh.getPositions()[topo.edges[2 * e + 1]]);
        }
    }
    return ends;
}

long long edgeKey(int a, int b) {
    return a < b ? (static_cast<long long>(a) << 32) | static_cast<unsigned>(b)
                 : (static_cast<long long>(b) << 32) | static_cast<unsigned>(a);
}

// Flags again the hard edges, each split one on its two halves.
void restoreHardEdges(KRMesh& mesh, const KRArray<KRVec3f>& ends, const KRArray<int>& splitEdges) {
    if (ends.empty()) {
        return;
    }
    std::map<std::tuple<float, float, float>, int> vertexAt;
    for (int v = 0; v < mesh.getNumVertices(); ++v) {
        const KRVec3f& p = mesh.getPositions()[v];
        vertexAt.emplace(std::make_tuple(p.x, p.y, p.z), v);
    }
    std::unordered_map<long long, int> midpointOf;
    for (long long k = 0; k + 2 < splitEdges.size(); k += 3) {
        midpointOf.emplace(edgeKey(splitEdges[k], splitEdges[k + 1]), splitEdges[k + 2]);
    }
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    KRBoolArray hard(topo.numEdges, false);
    const auto flag = [&](int a, int b) {
        const int e = KRMeshTopoCache::findEdgeFrom2Vertices(a, b, topo.edges, topo.v2e);
        if (e >= 0) {
            hard.setBit(e);
        }
        return e >= 0;
    };
    for (long long k = 0; k + 1 < ends.size(); k += 2) {
        const auto a = vertexAt.find(std::make_tuple(ends[k].x, ends[k].y, ends[k].z));
        const auto b = vertexAt.find(std::make_tuple(ends[k + 1].x, ends[k + 1].y, ends[k + 1].z));
        if (a == vertexAt.end() || b == vertexAt.end() || flag(a->second, b->second)) {
            continue;
        }
        const auto m = midpointOf.find(edgeKey(a->second, b->second));
        if (m != midpointOf.end()) {
            flag(a->second, m->second);
            flag(m->second, b->second);
        }
    }
    mesh.getMeshMapsForModif().swapHardEdges(hard, KRMeshMapBase::kTargetEdge);
}

// The cut along the curves leaves faces that are no quads where a curve
// crosses the grid: they are cut again, and the edge splits pair what the
// cutting leaves, the hard edges kept.
void convertFacesLeftByCurves(ARA_SubMeshData& part) {
    KRMesh& result = part.resultMesh;
    if (KRNGonToQuadAlgo::countNonQuadFaces(result) == 0) {
        return;
    }
    const KRArray<KRVec3f> hard = hardEdgeEnds(result);
    KRNGonToQuadAlgo convert;
    convert.setMesh(&result);
    convert.makeQuads();
    convert.splitEdgesToQuads();
    restoreHardEdges(result, hard, convert.getSplitEdges());
    sizeOutputArraysToResult(part);
    part.outVtxOnInterpCurves.resize(result.getNumVertices(), false);
}

KRPartOutcome abortAfterStage(ARA_SubMeshData& part) {
    if (!KRMeshingBlockServer::mustAbort(part)) {
        return KRPartOutcome::kDone;
    }
    KRVertexNodeServer::releaseAllVertexNodes(part);
    KRArray<unsigned char>().swap(part.triUVReversed);
    return KRPartOutcome::kAborted;
}

KRPartOutcome traceAndBuildResult(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) {
    const KRMeshingRunObjects run(part);
    if (!part.curves.empty()) {
        algo.buildInterpCurvesRefMeshVtxAndEdgFlags_ForMeshing(part);
    }
    KRPartOutcome code = algo.Meshing_A_TricoteQuads(part);
    if (code == KRPartOutcome::kDone) {
        code = abortAfterStage(part);
    }
    if (code == KRPartOutcome::kDone) {
        code = algo.Meshing_B_BuildOutputMesh(part);
    }
    if (code == KRPartOutcome::kDone) {
        code = abortAfterStage(part);
    }
    return code;
}

// The stages that finish a part's result, in order. Each runs over the
// whole result (seconds on a result of a million faces): the host hears of
// the run, and may stop it, between any two.
KRPartOutcome finishResult(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) {
    if (KRMeshingBlockServer::refreshAndMustAbort(part)) {
        return KRPartOutcome::kAborted;
    }
    const KRPartOutcome code = algo.Meshing_B2_DissolveEdges_PartialRetopo(part);
    if (code != KRPartOutcome::kDone) {
        return code;
    }
    int turnedFaces = 0;
    const std::function<void()> stages[] = {
        [&] { KRMeshingIslands::markTinyIslands(part); },
        [&] { cleanBadFaces(part.resultMesh, false); },
        [&] { KRNGonToQuadAlgo::dissolveInnerTwoEdgeVertices(part.resultMesh); },
        [&] { algo.Meshing_C_FixHoles(part); },
        // A face that fills a hole beside a fin of the border leaves the fin's
        // apex with two edges between two faces, which the conversion turns
        // into a non-manifold edge.
        [&] {
            KRNGonToQuadAlgo::dissolveInnerTwoEdgeVertices(part.resultMesh, true);
            part.outVtxOpenFlags.clearArray();
        },
        [&] {
            if (algo.extractionOptions.nGonToQuad) {
                convertResultNGonsToQuads(algo, part);
            }
        },
        [&] { algo.doInterpolatingCurvesStuff(part); },
        [&] {
            if (algo.extractionOptions.nGonToQuad) {
                convertFacesLeftByCurves(part);
            }
        },
        [&] {
            if (algo.extractionOptions.relaxPostProcess) {
                algo.applyRelaxPostProcess(part);
            }
        },
        [&] { KRMeshingOrientation::placeOnPartTriangles(part); },
        [&] { KRMeshingOrientation::orientLikeThePart(part); },
        // After the relaxation, which keeps the added vertices where they
        // are, so that their move changes no other vertex's place.
        [&] { KRMeshingAddedVertexPlacement::placeOnPart(part); },
        [&] { KRMeshingFoldRepair::untangleTurnedFaces(part); },
        [&] {
            part.outVtxOnInterpCurves.clearArray();
            if (part.fbVtxFlags != nullptr) {
                restoreFrozenBorderVertices(part);
            }
        },
        [&] { algo.Meshing_transferMaps(part); },
        // Counted while every vertex still knows its part triangle: the
        // final clean-up renumbers them.
        [&] { turnedFaces = KRMeshingResultCheck::countTurnedFaces(part); },
        [&] {
            if (algo.extractionOptions.finalClean) {
                cleanBadFaces(part.resultMesh, true);
            }
        },
        [&] { KRMeshingResultCheck::check(part, turnedFaces); },
    };
    for (const std::function<void()>& stage : stages) {
        if (KRMeshingBlockServer::refreshAndMustAbort(part)) {
            return KRPartOutcome::kAborted;
        }
        stage();
    }
    return KRMeshingBlockServer::refreshAndMustAbort(part) ? KRPartOutcome::kAborted : KRPartOutcome::kDone;
}

}  // namespace

KRPartOutcome KRAutoRetopoAlgo::computeMeshFromUVs(ARA_SubMeshData& part) {
    if (!hasFieldAndSeed(part)) {
        return KRPartOutcome::kMissingInput;
    }
    const MeshingProgressLevel level(progressBar);
    if (KRMeshingBlockServer::mustAbort(part)) {
        return KRPartOutcome::kAborted;
    }
    if (!KRMeshingBlockServer::cachePartMeshPointers(part)) {
        return KRPartOutcome::kMissingInput;
    }
    const KRPartOutcome code = traceAndBuildResult(*this, part);
    if (code != KRPartOutcome::kDone) {
        return code;
    }
    return finishResult(*this, part);
}
