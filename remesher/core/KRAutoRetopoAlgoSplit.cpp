// The split of the working mesh into parts, the sharing out of the curves
// and the quad target, and the parts too small to remesh.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "algo/refmesh/KRRefMeshBuilder.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRParallelServer.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <memory>

namespace {

constexpr int kMinPartQuadCount = 10;
// The parts worth a thread of their own when the split looks at them.
constexpr long long kPartsPerThread = 1024;
// The most of its area share a part gives up to the parts raised to the
// least count: where the least counts alone pass the target, the large
// parts would otherwise keep ten quads and lose their shape.
constexpr double kKeptShareOfRaisedParts = 0.5;
// Edges folding more than 100 degrees count as sharp.
constexpr double kSharpEdgeAngle = 1.7453292519943295;

// a / b for the area ratios: 0 when b is not a positive finite area, so that
// a working mesh of no area never divides by zero.
double areaRatio(float a, float b) {
    if (!(b > 0.0f) || !std::isfinite(b)) {
        return 0.0;
    }
    return static_cast<double>(a / b);
}

int truncatedQuadCount(double count) {
    if (!(count < static_cast<double>(INT_MAX))) {
        return count > 0.0 ? INT_MAX : kMinPartQuadCount;
    }
    const int truncated = static_cast<int>(count);
    return truncated < kMinPartQuadCount ? kMinPartQuadCount : truncated;
}

// Each part's area share of the total, at least the least count.
KRArray<int> quadCountsByArea(const KRArray<double>& ratios, double total) {
    KRArray<int> counts;
    for (const double ratio : ratios) {
        counts.push_back(truncatedQuadCount(ratio * total));
    }
    return counts;
}

// The parts whose area share falls under the least count are raised to it
// and take their quads out of the other parts' shares, which are shared out
// again by area: a file of many small pieces would otherwise end far above
// the asked count. Raising a part only lowers the share of the others, so
// the raised parts are the smallest: one sweep in area order finds them.
// Skipped parts make no quads: they keep their plain share and take nothing.
KRArray<int> quadCountsWithinTotal(const KRArray<double>& ratios, const KRBoolArray& skipped, double total) {
    KRArray<int> counts = quadCountsByArea(ratios, total);
    KRArray<int> order;
    for (int i = 0; i < ratios.size(); ++i) {
        if (!skipped.getBit(i)) {
            order.push_back(i);
        }
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return ratios[a] < ratios[b]; });
    const long long n = order.size();
    // ratioLeft[k]: the area ratio of the kept parts from the k-th smallest on.
    KRArray<double> ratioLeft(n + 1, 0.0);
    for (long long k = n - 1; k >= 0; --k) {
        ratioLeft[k] = ratioLeft[k + 1] + ratios[order[k]];
    }
    long long raised = 0;
    double left = total;
    // A part without area has no share: it is raised too.
    while (raised < n &&
           !(ratios[order[raised]] > 0.0 && ratios[order[raised]] * left >= kMinPartQuadCount * ratioLeft[raised])) {
        counts[order[raised]] = kMinPartQuadCount;
        left -= kMinPartQuadCount;
        ++raised;
    }
    for (long long k = raised; k < n; ++k) {
        counts[order[k]] = truncatedQuadCount(ratios[order[k]] / ratioLeft[raised] * left);
    }
    for (const int part : order) {
        counts[part] = std::max(counts[part], truncatedQuadCount(kKeptShareOfRaisedParts * ratios[part] * total));
    }
    return counts;
}

// A part of at most five vertices whose edges are nearly all sharp or on the
// border is a folded sliver, not a surface.
bool isFoldedSliver(const KRMesh& mesh) {
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const KRArray<float>& angles = mesh.getCentersCache(true)->getEdgeAngles();
    const int edgeCount = topo.numEdges;
    int sharp = 0;
    int border = 0;
    for (int e = 0; e < edgeCount; ++e) {
        if (topo.e2c.getBlocSize(e) == 1) {
            ++border;
        }
        if (e < angles.size() && static_cast<double>(angles[e]) > kSharpEdgeAngle) {
            ++sharp;
        }
    }
    if (border > 0) {
        return sharp + border == edgeCount;
    }
    return edgeCount == 0 || sharp > edgeCount / 2;
}

// What makes a part too small to remesh (skipBadMesh), from its vertex and
// corner counts and its share of the working mesh's area; foldedSliver is
// asked only for parts of at most five vertices.
template <typename SliverTest>
bool skipsPart(int n, long long corners, double ratio, const SliverTest& foldedSliver) {
    if (n == 3 && corners == 6) {
        return true;
    }
    if (ratio < 2e-6) {
        if (n <= 6) {
            return true;
        }
        return n <= 20 && ratio < 1e-9;
    }
    if (n <= 5 && ratio < 1e-4) {
        return foldedSliver();
    }
    return false;
}

}  // namespace

int KRAutoRetopoAlgo::splitQuadTotal() const {
    const int axes = (symAxis[0] ? 1 : 0) + (symAxis[1] ? 1 : 0) + (symAxis[2] ? 1 : 0);
    const int total = splitOptions.targetQuadCount;
    return symmetryOn && axes >= 2 ? total / (1 << axes) : total;
}

bool KRAutoRetopoAlgo::splitRefMesh() {
    releaseRefSubMeshs();
    if (!partPlans.build(refMesh)) {
        return false;
    }
    // A stopped split keeps no part: the caller sees the stop.
    if (progressBar->mustAbort() || !sharePartQuadTargets()) {
        partPlans.clear();
        return true;
    }
    sharePartCurves();
    subMeshes.resize(partPlans.size(), nullptr);
    return true;
}

std::unique_ptr<KRMesh> KRAutoRetopoAlgo::makePartMesh(long long i) const {
    auto mesh = std::make_unique<KRMesh>();
    partPlans.makeMesh(i, *mesh, symmetryOn);
    mesh->getTrianglesCache(false)->setAutoFixDegeneratedTrianglesNormalsMode(2, false);
    return mesh;
}

ARA_SubMeshData& KRAutoRetopoAlgo::openPart(long long i) {
    if (subMeshes[i] != nullptr) {
        return *subMeshes[i];
    }
    std::unique_ptr<KRMesh> mesh = makePartMesh(i);
    auto part = std::make_unique<ARA_SubMeshData>(this);
    part->partIndex = static_cast<int>(i);
    part->inputRefMesh = mesh.release();
    storeStepCopy(*part, 0);
    part->curvatureDirAlgo->copyOptions(curvatureDirTemplate, 0);
    const KRPartPlans::Plan& plan = partPlans[i];
    part->curves = plan.curves;
    part->targetQuadCount = plan.targetQuadCount;
    part->targetEdgeLength = plan.targetEdgeLength;
    subMeshes[i] = part.release();
    return *subMeshes[i];
}

void KRAutoRetopoAlgo::closePart(long long i) { mergePartResult(takePartResult(i)); }

std::unique_ptr<KRMesh> KRAutoRetopoAlgo::takePartResult(long long i) {
    auto result = std::make_unique<KRMesh>();
    ARA_SubMeshData* part = subMeshes[i];
    if (part != nullptr) {
        result->swap(part->resultMesh);
        subMeshes[i] = nullptr;
        delete part;
    }
    return result;
}

void KRAutoRetopoAlgo::mergePartResult(std::unique_ptr<KRMesh> result) {
    // The result of a run of one part is the output as it is.
    const KRArray<int>* polygroups = result->getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    if (subMeshes.size() > 1 && polygroups != nullptr && polygroups->empty()) {
        KRArray<int> ids(result->getNumFaces(), getNextAvailablePG());
        result->getMeshMapsForModif().swapPolygroups(ids, false);
    }
    partResults.add(std::move(result));
}

void KRAutoRetopoAlgo::sharePartCurves() {
    if (curves.empty()) {
        return;
    }
    const KRMeshTopoCache& topo = *refMesh.getTopoCache(true);
    topo.build_v2c();
    KRArray<int> scratch;
    const KRArray<int>& cornerToFace = topo.getOrFillCornerToFace(scratch);
    KRArray<int> chartOfFace;
    KRArray<int> faceIndexInPart;
    partPlans.facesInParts(chartOfFace, faceIndexInPart);
    const KRArray<int> vertexInPart = partPlans.vertexIndexInParts();
    const KRArray<int>& vertices = refMesh.getCornerIndices();
    const KRStaticArray<KRVec3f>& positions = refMesh.getPositions();
    for (const KRCountedPtr<KRAutoRetopoCurv>& source : curves) {
        if (source == nullptr || !source->curve.enabled || !source->validateCurvOnInputMesh(refMesh, source->curve)) {
            continue;
        }
        const KRCurvOnMesh& onMesh = source->inputMeshCache.curveOnInputMesh;
        KRCountedPtr<KRAutoRetopoCurv> piece;
        int pieceOwner = -1;
        for (long long k = 0; k < onMesh.items.size() && k < onMesh.points.size(); ++k) {
            const KRTopoItem& item = onMesh.items[k];
            int face = -1;
            if (item.type == kKRTopoItemVertex && item.index >= 0 && item.index < topo.v2c.getNumBlocs() &&
                topo.v2c.getBlocSize(item.index) > 0) {
                face = cornerToFace[topo.v2c.getBloc(item.index)[0]];
            } else if (item.type == kKRTopoItemFace) {
                face = item.index;
            }
            if (face < 0 || face >= chartOfFace.size() || chartOfFace[face] < 0) {
                continue;
            }
            const int owner = chartOfFace[face];
            const int localFace = faceIndexInPart[face];
            KRTopoItem localItem{kKRTopoItemFace, localFace};
            if (item.type == kKRTopoItemVertex) {
                // The part's face is the working mesh's face over the part's
                // own numbering of the same vertices.
                for (int c = 3 * face; c < 3 * face + 3; ++c) {
                    if (positions[vertices[c]] == positions[item.index]) {
                        localItem = KRTopoItem{kKRTopoItemVertex, vertexInPart[vertices[c]]};
                        break;
                    }
                }
            }
            if (owner != pieceOwner) {
                closePiece(piece, pieceOwner);
                piece = new KRAutoRetopoCurv();
                piece->curve.copy(source->curve);
                piece->curveIndex =
                    source->curveIndex == KRAutoRetopoCurv::kExtractedCurveIndex ? -1 : source->curveIndex;
                pieceOwner = owner;
            }
            addPointToPiece(*piece, localItem, localFace, onMesh.points[k]);
        }
        closePiece(piece, pieceOwner);
    }
}

void KRAutoRetopoAlgo::addPointToPiece(KRAutoRetopoCurv& piece, const KRTopoItem& item, int localFace,
                                       const KRVec3f& position) {
    KRCurvOnMesh& form = piece.inputMeshCache.curveOnInputMesh;
    form.items.push_back(item);
    form.pointFaces.push_back(localFace);
    form.points.push_back(position);
}

void KRAutoRetopoAlgo::closePiece(KRCountedPtr<KRAutoRetopoCurv>& piece, int part) {
    if (piece == nullptr) {
        return;
    }
    if (piece->inputMeshCache.curveOnInputMesh.points.size() >= 2) {
        piece->inputMeshCache.curveOnInputMeshValid = true;
        partPlans[part].curves.push_back(piece);
    }
    piece = nullptr;
}

bool KRAutoRetopoAlgo::sharePartQuadTargets() {
    const float area = refMesh.getMeshArea();
    const long long count = partPlans.size();
    KRArray<double> ratios;
    ratios.reserve(count);
    for (long long i = 0; i < count; ++i) {
        ratios.push_back(areaRatio(partPlans[i].area, area));
    }
    // A target edge length asks for a density, which every part keeps; a
    // quad count asks for a total, which the raised parts must not push up.
    KRArray<int> counts;
    if (splitOptions.targetEdgeLength > 0.0f) {
        counts = quadCountsByArea(
            ratios, static_cast<double>(area / (splitOptions.targetEdgeLength * splitOptions.targetEdgeLength)));
    } else {
        KRBoolArray skipped;
        if (!findSkippedParts(ratios, skipped)) {
            return false;
        }
        const double total = static_cast<double>(splitQuadTotal());
        counts = quadCountsWithinTotal(ratios, skipped, total);
    }
    for (long long i = 0; i < count; ++i) {
        partPlans[i].targetQuadCount = counts[i];
        partPlans[i].targetEdgeLength = splitOptions.targetEdgeLength;
    }
    return true;
}

bool KRAutoRetopoAlgo::findSkippedParts(const KRArray<double>& ratios, KRBoolArray& skipped) {
    const long long count = partPlans.size();
    // Bytes, not bits: the parts' threads set their own entries.
    KRArray<unsigned char> skips(count, 0);
    std::atomic<bool> stopped{false};
    const auto look = [&](long long i, int worker) {
        // A soup's parts are each a sliver made and looked at: the host
        // hears of the run, on its own thread, and may stop it meanwhile.
        if (worker == 0) {
            progressBar->updateWindowAndListeners(false);
        }
        if (stopped || progressBar->mustAbort()) {
            stopped = true;
            return;
        }
        const KRPartPlans::Plan& plan = partPlans[i];
        skips[i] = skipsPart(plan.vertexCount, 3 * partPlans.triangleCount(i), ratios[i],
                             [&] { return isFoldedSliver(*makePartMesh(i)); });
    };
    KRParallelServer::forEach(count, KRParallelServer::threadCountFor(count, kPartsPerThread), look);
    if (stopped) {
        return false;
    }
    skipped = KRBoolArray(static_cast<int>(count), false);
    for (long long i = 0; i < count; ++i) {
        if (skips[i] != 0) {
            skipped.setBit(i);
        }
    }
    return true;
}

bool KRAutoRetopoAlgo::skipBadMesh(ARA_SubMeshData& part) {
    const KRMesh* mesh = part.inputRefMesh;
    if (mesh == nullptr) {
        return true;
    }
    const double ratio = areaRatio(mesh->getMeshArea(), refMesh.getMeshArea());
    return skipsPart(mesh->getNumVertices(), mesh->getNumCorners(), ratio, [&] { return isFoldedSliver(*mesh); });
}

float KRAutoRetopoAlgo::getRefMeshAreaToUseForNumQuad(ARA_SubMeshData& part) {
    if (refMesh.getNumFaces() > 0) {
        return refMesh.getMeshArea();
    }
    if (inputMesh != nullptr) {
        return inputMesh->getMeshArea();
    }
    return part.inputRefMesh != nullptr ? part.inputRefMesh->getMeshArea() : 0.0f;
}
