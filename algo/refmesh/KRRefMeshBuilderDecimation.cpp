// The base target edge length of the builder's steps and the decimation of
// the reference mesh to its vertex budget.
#include "algo/refmesh/KRRefMeshBuilder.h"

#include "algo/refmesh/__Algo_Main__.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int kLargeMeshVertexCount = 1000000;
constexpr int kMinQuadCount = 3000;
constexpr int kBorderModeLocked = 2;
constexpr int kFeatureLinesSlide = 1;

// The frozen border spacing of the mesh (from its "FB_vtxFlags" values when
// it has them, else the plain border length).
float frozenBorderLength(const KRMesh* mesh) {
    const KRArray<unsigned char>* frozen =
        mesh != nullptr ? mesh->getMeshMaps().getMapArray<unsigned char>(KRAutoRetopoAlgo::s_fbVtxFlagsMapId) : nullptr;
    if (frozen == nullptr) {
        return KRAutoRetopoAlgo::calcBaseTELFromBorders(mesh, 1.0f, nullptr, nullptr);
    }
    const KRBoolArray noExcludedEdge;
    return KRAutoRetopoAlgo::calcBaseTELFromBorders(mesh, 1.0f, &noExcludedEdge, frozen);
}

}  // namespace

int KRRefMeshBuilder::reducedQuadCountForLargeMeshes(int quadCount) {
    if (quadCount < kMinQuadCount) {
        return kMinQuadCount;
    }
    if (quadCount < 8000) {
        return quadCount;
    }
    if (quadCount < 15000) {
        return static_cast<int>(static_cast<float>(quadCount - 8000) * 4000.0f / 7000.0f + 8000.0f);
    }
    return 12000;
}

void KRRefMeshBuilder::updateBaseTEL(float& tel, bool freezeBorders, bool partial, bool partialAsWhole, int quadCount,
                                     float targetEdgeLength, const KRMesh* mesh, float& meshArea, int depth) {
    if (!(tel == 0.0f)) {
        return;
    }
    if (freezeBorders) {
        if (mesh != nullptr && mesh->getNumVertices() > kLargeMeshVertexCount && depth == 0) {
            updateBaseTEL(tel, false, partial, true, reducedQuadCountForLargeMeshes(quadCount), targetEdgeLength, mesh,
                          meshArea, 0);
            return;
        }
        tel = frozenBorderLength(mesh);
        return;
    }
    if (partial && !partialAsWhole) {
        tel = frozenBorderLength(mesh);
        if (tel > 0.0f) {
            if (meshArea <= 0.0f) {
                meshArea = mesh->getMeshArea();
            }
            return;
        }
    }
    if (targetEdgeLength > 0.0f) {
        tel = targetEdgeLength;
        return;
    }
    float area = 0.0f;
    if (meshArea > 0.0f) {
        area = meshArea;
    } else if (mesh != nullptr) {
        area = mesh->getMeshArea();
        meshArea = area;
    }
    // The builder's default quad target is 0: its callers' floor stands in.
    const int quads = quadCount > 0 ? quadCount : kMinQuadCount;
    tel = std::sqrt(area / static_cast<float>(quads));
}

int KRRefMeshBuilder::workingVertexBudgetFor(double quads, float perQuad, int floor, int ceiling) {
    const double wanted = quads * static_cast<double>(perQuad);
    if (!(wanted > 0.0) || !(wanted < static_cast<double>(ceiling))) {
        return ceiling;
    }
    return std::min(ceiling, std::max(floor, static_cast<int>(std::lround(wanted))));
}

int KRRefMeshBuilder::workingVertexBudgetOf(const KRMesh& tri, float tel) const {
    const int ceiling = decimationTargetVertexCount;
    // A density map can ask for quads far smaller than the mean anywhere.
    if (retopoAlgo != nullptr && retopoAlgo->sizeFieldOptions.useVertexColorMap) {
        return ceiling;
    }
    if (!(tel > 0.0f)) {
        return ceiling;
    }
    // The cache holds the area only in the modes that measured it; the
    // other modes measure it here without filling the cache, which the
    // later steps read as it is.
    const double area = meshArea > 0.0f ? meshArea : tri.getMeshArea();
    const double quads = area / (static_cast<double>(tel) * tel);
    return workingVertexBudgetFor(quads, workingVerticesPerQuad, minWorkingVertexCount, ceiling);
}

int KRRefMeshBuilder::firstDecimationTarget() const { return static_cast<int>(workingVertexBudget * 1.5); }

int __getMaxThreadCount(const KRRefMeshBuilder& builder) {
    const int own = builder.maxThreadCount;
    if (builder.retopoAlgo == nullptr) {
        return own;
    }
    const int setting = builder.retopoAlgo->maxThreadCount;
    if (own <= 0) {
        return setting > 0 ? setting : -1;
    }
    return setting > 0 ? std::min(own, setting) : own;
}

void KRRefMeshBuilder::DECIMATE_RefMesh(KRMesh& dst, KRMesh& src, int mode) {
    __Algo_Main__ decimation;
    decimation.setProgressBar(progressBar);
    if (!decimation.buildFromMesh_Swap(src, 2, 0, true, true, hardEdgesActive, -1, -1)) {
        // A mesh the store refuses is kept undecimated.
        if (&dst != &src) {
            dst.swap(src);
        }
        return;
    }
    src.releaseMemory();
    decimation.setKeepVertexColors(true);
    const int budget = workingVertexBudget;
    const int target = mode == 0 ? 2 * budget : (mode == 2 ? firstDecimationTarget() : budget);
    decimation.setDecimationTargetVertexCount(target);
    if (mode == 2 && projectionDistance > 0.0f && projectionMesh.getNumFaces() == 0) {
        decimation.setPrePassSurface(&projectionMesh);
    }
    decimation.setMaxNumThread(__getMaxThreadCount(*this));
    decimation.setBorderMode(kBorderModeLocked);
    decimation.setGroupBoundaryAndEdgeCreaseMode(kFeatureLinesSlide);
    // The store has given up its data to the run: a run that ran out of
    // memory has nothing whole to convert back.
    if (decimation.doOneTimeDecimation() != 0) {
        throw std::bad_alloc();
    }
    __Algo_Main__::ConvertToMeshDatas datas;
    decimation.convertToMesh(dst, datas);
}
