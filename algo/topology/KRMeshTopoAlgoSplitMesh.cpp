// Splitting a mesh into new meshes: one per chart, or the flagged faces and
// the others.

#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework/app/KRProgressBar.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>

namespace {

// The parts built between two looks for a stop: a soup of separate triangles
// is 100,000 parts, about a second of work.
constexpr int kStopLookCharts = 1024;

void fillWithNewMeshes(KRArray<KRMesh*>& parts, long long count) {
    parts.resize(count);
    for (KRMesh*& part : parts) {
        part = new KRMesh();
    }
}

// ---- By charts ----

bool stopAsked(const KRMeshTopoAlgo::SplitMeshOptions& options) {
    return options.progressBar != nullptr && options.progressBar->mustAbort();
}

// A stopped split leaves nothing made.
_KRRetCode abandonParts(KRArray<KRMesh*>& parts) {
    for (KRMesh* part : parts) {
        delete part;
    }
    parts.clear();
    return RC_ABORTED;
}

// The source's face layout the parts are built from: per chart its vertices
// in ascending source order and each source vertex's index in its chart.
struct ChartNumbering {
    KRArray<int> newIndex;
    KRArray<int> vertexCount;
};

ChartNumbering numberVerticesByChart(int vertexCount, int chartCount, const KRArray<int>& chartOfVertex) {
    ChartNumbering numbering;
    numbering.newIndex.resize(vertexCount, -1);
    numbering.vertexCount.resize(chartCount, 0);
    for (int v = 0; v < vertexCount; ++v) {
        const int c = chartOfVertex[v];
        if (c >= 0) {
            numbering.newIndex[v] = numbering.vertexCount[c]++;
        }
    }
    return numbering;
}

// Every part's positions in one pass over the source vertices; false, the
// parts left half made, when a stop is asked as they take them.
bool fillChartPositions(KRArray<KRMesh*>& parts, const KRMesh& mesh, const KRArray<int>& chartOfVertex,
                        const ChartNumbering& numbering, const KRMeshTopoAlgo::SplitMeshOptions& options) {
    KRArray<KRArray<KRVec3f>> positions(parts.size());
    for (long long chart = 0; chart < parts.size(); ++chart) {
        positions[chart].reserve(numbering.vertexCount[chart]);
    }
    const int vertexCount = mesh.getNumVertices();
    for (int v = 0; v < vertexCount; ++v) {
        if (chartOfVertex[v] >= 0) {
            positions[chartOfVertex[v]].push_back(mesh.getPositions()[v]);
        }
    }
    for (long long chart = 0; chart < parts.size(); ++chart) {
        if (chart % kStopLookCharts == 0 && stopAsked(options)) {
            return false;
        }
        parts[chart]->swapVertices(positions[chart]);
    }
    return true;
}

// The part's faces, each source vertex given its index in the part by
// localIndex.
template <typename LocalIndex>
void fillChartFaces(KRMesh& part, const KRMesh& mesh, KRStaticArray<const int> faces, const LocalIndex& localIndex) {
    const KRArray<int>& vertices = mesh.getCornerIndices();
    KRArray<int> corners;
    KRArray<int> starts = {0};
    starts.reserve(faces.size() + 1);
    for (const int f : faces) {
        for (int c = mesh.getFaceStart(f); c < mesh.getFaceEnd(f); ++c) {
            corners.push_back(localIndex(vertices[c]));
        }
        starts.push_back(static_cast<int>(corners.size()));
    }
    if (mesh.getMeshType() == kKRTriMeshType) {
        part.swapTriangles(corners);
    } else {
        part.swapFaces(starts, corners);
    }
}

// The part's mirror pairs, up-side flags and the source's plane as its
// symmetry definition.
void giveSymmetry(KRMesh& part, const KRMeshSymmetryCache& source, KRArray<int>& mirrors, KRBoolArray& upFlags,
                  int count) {
    const int mode = source.getUserMode() == KRMeshSymmetryCache::kMirroredMeshMode
                         ? KRMeshSymmetryCache::kMirroredMeshMode
                         : KRMeshSymmetryCache::kGivenVerticesMode;
    KRMeshSymmetryCache& cache = *part.getSymmetryCache(false);
    cache.flags |= KR3DShapeCache::kValidFlag;
    cache.setUserMode(mode);
    cache.setUserSymPointsDef(mirrors, upFlags, count);
    cache.setUserPlaneDef(source.getSymmetryPlaneCenter(), source.getSymmetryPlaneType());
}

// Each part gets the mirror pairs whose two vertices it holds, the up-side
// flags of its vertices and the source's plane.
void carrySymmetry(KRArray<KRMesh*>& parts, const KRMeshSymmetryCache& source, const KRArray<int>& chartOfVertex,
                   const ChartNumbering& numbering) {
    const long long partCount = parts.size();
    KRArray<KRArray<int>> mirrors(partCount);
    KRArray<KRBoolArray> upFlags(partCount);
    KRArray<int> counts(partCount, 0);
    for (long long p = 0; p < partCount; ++p) {
        mirrors[p].resize(numbering.vertexCount[p], -1);
        upFlags[p].assign(numbering.vertexCount[p], false);
    }
    const KRArray<int>& sourceMirror = source.getSymVertices();
    const KRBoolArray& sourceUp = source.getVertexUpFlags();
    for (long long j = 0; j < chartOfVertex.size(); ++j) {
        const int c = chartOfVertex[j];
        if (c < 0) {
            continue;
        }
        const int i = numbering.newIndex[j];
        if (j < sourceUp.size() && sourceUp.getBit(j)) {
            upFlags[c].setBit(i);
        }
        const int m = j < sourceMirror.size() ? sourceMirror[j] : -1;
        if (m < 0 || m >= chartOfVertex.size() || chartOfVertex[m] != c) {
            continue;
        }
        ++counts[c];
        mirrors[c][i] = numbering.newIndex[m];
        mirrors[c][numbering.newIndex[m]] = i;
    }
    for (long long p = 0; p < partCount; ++p) {
        giveSymmetry(*parts[p], source, mirrors[p], upFlags[p], counts[p]);
    }
}

// The source's maps that go to the parts, in the source's order: its vertex
// maps to onVertexMap, its face maps to onFaceMap, as the options ask.
template <typename OnVertexMap, typename OnFaceMap>
void forEachCarriedMap(const KRMesh& mesh, const KRMeshTopoAlgo::SplitMeshOptions& options,
                       const OnVertexMap& onVertexMap, const OnFaceMap& onFaceMap) {
    const KRMeshMaps& maps = mesh.getMeshMaps();
    for (int i = 0; i < maps.getNumMaps(); ++i) {
        const KRMeshMapBase* map = maps.getMap(i);
        if (map == nullptr) {
            continue;
        }
        if (map->target == KRMeshMapBase::kTargetVertex && options.withVertexMaps) {
            onVertexMap(*map);
        } else if (map->target == KRMeshMapBase::kTargetFace && options.withFaceMaps) {
            onFaceMap(*map);
        }
    }
}

void carryMapsByChart(KRArray<KRMesh*>& parts, const KRMesh& mesh, const KRArrayByBlocs<int>& chartFaces,
                      const KRArray<int>* chartOfFace, const KRArray<int>& chartOfVertex,
                      const ChartNumbering& numbering, const KRMeshTopoAlgo::SplitMeshOptions& options) {
    KRArray<KRMeshMaps*> containers;
    KRArray<int> faceCounts;
    for (long long p = 0; p < parts.size(); ++p) {
        containers.push_back(&parts[p]->getMeshMapsForModif());
        faceCounts.push_back(static_cast<int>(chartFaces.getBlocSize(p)));
    }
    KRArray<int> derivedChartOfFace;
    forEachCarriedMap(
        mesh, options,
        [&](const KRMeshMapBase& map) {
            map.addOtherMapsForSplitByCharts(containers, chartOfVertex, numbering.vertexCount);
        },
        [&](const KRMeshMapBase& map) {
            if (chartOfFace == nullptr && derivedChartOfFace.empty()) {
                derivedChartOfFace.resize(mesh.getNumFaces(), -1);
                for (long long b = 0; b < chartFaces.getNumBlocs(); ++b) {
                    for (const int f : chartFaces.getBloc(b)) {
                        derivedChartOfFace[f] = static_cast<int>(b);
                    }
                }
            }
            map.addOtherMapsForSplitByCharts(containers, chartOfFace != nullptr ? *chartOfFace : derivedChartOfFace,
                                             faceCounts);
        });
}

// ---- One chart ----

// The index in vertices (ascending) of source vertex v, -1 when not there.
int indexIn(const KRArray<int>& vertices, int v) {
    const auto at = std::lower_bound(vertices.begin(), vertices.end(), v);
    return at != vertices.end() && *at == v ? static_cast<int>(at - vertices.begin()) : -1;
}

// The chart's mirror pairs, as carrySymmetry gives them to its part.
void carryChartSymmetry(KRMesh& part, const KRMeshSymmetryCache& source, const KRArray<int>& vertices) {
    KRArray<int> mirrors(vertices.size(), -1);
    KRBoolArray upFlags(static_cast<int>(vertices.size()), false);
    int count = 0;
    const KRArray<int>& sourceMirror = source.getSymVertices();
    const KRBoolArray& sourceUp = source.getVertexUpFlags();
    for (int i = 0; i < vertices.size(); ++i) {
        const int j = vertices[i];
        if (j < sourceUp.size() && sourceUp.getBit(j)) {
            upFlags.setBit(i);
        }
        const int m = j < sourceMirror.size() ? indexIn(vertices, sourceMirror[j]) : -1;
        if (m < 0) {
            continue;
        }
        ++count;
        mirrors[i] = m;
        mirrors[m] = i;
    }
    giveSymmetry(part, source, mirrors, upFlags, count);
}

// ---- By flags ----

struct FlagSplit {
    // Per part: per source vertex its new index (-1 none), vertex, face and
    // corner counts.
    KRArray<int> oldToNew[2];
    int vertexCount[2] = {0, 0};
    int faceCount[2] = {0, 0};
    int cornerCount[2] = {0, 0};
};

template <typename Adapter>
void numberVerticesByFlags(const Adapter& faces, const KRMesh& mesh, const KRBoolArray& faceFlags, bool keepVertexOrder,
                           FlagSplit& split) {
    const int faceCount = mesh.getNumFaces();
    const auto partOf = [&faceFlags](int f) { return f < faceFlags.size() && faceFlags.getBit(f) ? 0 : 1; };
    for (int f = 0; f < faceCount; ++f) {
        const int p = partOf(f);
        ++split.faceCount[p];
        split.cornerCount[p] += faces.faceEnd(f) - faces.faceStart(f);
        if (keepVertexOrder) {
            continue;
        }
        for (int c = faces.faceStart(f); c < faces.faceEnd(f); ++c) {
            int& index = split.oldToNew[p][faces.vertex(c)];
            if (index < 0) {
                index = split.vertexCount[p]++;
            }
        }
    }
    if (!keepVertexOrder) {
        return;
    }
    const KRArrayByBlocs<int>& vertexToCorners = mesh.getTopoCache(false)->v2c;
    for (int v = 0; v < mesh.getNumVertices(); ++v) {
        bool used[2] = {false, false};
        for (const int c : vertexToCorners.getBloc(v)) {
            used[partOf(faces.face(c))] = true;
        }
        for (int p = 0; p < 2; ++p) {
            if (used[p]) {
                split.oldToNew[p][v] = split.vertexCount[p]++;
            }
        }
    }
}

template <typename Adapter>
void fillFlagParts(const Adapter& faces, const KRMesh& mesh, const KRBoolArray& faceFlags, const FlagSplit& split,
                   KRArray<KRMesh*>& parts) {
    KRArray<KRVec3f> positions[2];
    KRArray<int> corners[2];
    KRArray<int> starts[2];
    for (int p = 0; p < 2; ++p) {
        positions[p].resize(split.vertexCount[p]);
        corners[p].reserve(split.cornerCount[p]);
        starts[p].reserve(split.faceCount[p] + 1LL);
        starts[p].push_back(0);
    }
    for (int v = 0; v < mesh.getNumVertices(); ++v) {
        for (int p = 0; p < 2; ++p) {
            if (split.oldToNew[p][v] >= 0) {
                positions[p][split.oldToNew[p][v]] = mesh.getPositions()[v];
            }
        }
    }
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        const int p = f < faceFlags.size() && faceFlags.getBit(f) ? 0 : 1;
        for (int c = faces.faceStart(f); c < faces.faceEnd(f); ++c) {
            corners[p].push_back(split.oldToNew[p][faces.vertex(c)]);
        }
        starts[p].push_back(static_cast<int>(corners[p].size()));
    }
    for (int p = 0; p < 2; ++p) {
        KRMesh& part = *parts[p];
        part.swapVertices(positions[p]);
        switch (mesh.getMeshType()) {
            case kKRQuadMeshType:
                part.swapQuads(corners[p]);
                break;
            case kKRTriMeshType:
                part.swapTriangles(corners[p]);
                break;
            default:
                part.swapFaces(starts[p], corners[p]);
                break;
        }
    }
}

// The tables the adapters read when the vertices keep their order: the
// vertex-to-corner blocks and, for n-gons, the corner-to-face array, built
// when missing or made for other faces.
void prepareVertexOrderTables(const KRMesh& mesh) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(false);
    if (cache.v2c.getNumBlocs() != mesh.getNumVertices() || cache.v2c.getNumItems() != mesh.getNumCorners()) {
        cache.build_v2c();
    }
    if (mesh.getMeshType() == kKRNGonMeshType && cache.c2f.size() != mesh.getNumCorners()) {
        cache.build_c2f();
    }
}

}  // namespace

_KRRetCode KRMeshTopoAlgo::splitMeshByCharts(KRArray<KRMesh*>& parts, const KRMesh& mesh, SplitMeshOptions& options) {
    const KRMeshChartsCache& charts = *mesh.getChartsCache(true);
    return splitMeshByCharts(parts, mesh, charts.chartsFaceBlocs, &charts.chartIdByFace, &charts.getChartIdByVertex(),
                             charts.getNumVertexInMultipleChart() > 0, options);
}

_KRRetCode KRMeshTopoAlgo::splitMeshByCharts(KRArray<KRMesh*>& parts, const KRMesh& mesh,
                                             const KRArrayByBlocs<int>& chartFaces, const KRArray<int>* chartOfFace,
                                             const KRArray<int>* chartOfVertex, bool hasSharedVertices,
                                             SplitMeshOptions& options) {
    if (hasSharedVertices) {
        return RC_FAILED;
    }
    const int vertexCount = mesh.getNumVertices();
    if (vertexCount > 0 && chartOfVertex == nullptr) {
        return RC_BAD_INPUT;
    }
    const int chartCount = static_cast<int>(chartFaces.getNumBlocs());
    if (chartCount == 1 && options.keepSourceIfSingleChart) {
        parts.clear();
        parts.push_back(const_cast<KRMesh*>(&mesh));
        return RC_OK;
    }
    const KRArray<int> noVertex;
    const KRArray<int>& vertexCharts = chartOfVertex != nullptr ? *chartOfVertex : noVertex;
    const ChartNumbering numbering = numberVerticesByChart(vertexCount, chartCount, vertexCharts);
    fillWithNewMeshes(parts, chartCount);
    if (!fillChartPositions(parts, mesh, vertexCharts, numbering, options)) {
        return abandonParts(parts);
    }
    for (int chart = 0; chart < chartCount; ++chart) {
        if (chart % kStopLookCharts == 0 && stopAsked(options)) {
            return abandonParts(parts);
        }
        fillChartFaces(*parts[chart], mesh, chartFaces.getBloc(chart), [&](int v) { return numbering.newIndex[v]; });
    }
    if (stopAsked(options)) {
        return abandonParts(parts);
    }
    const KRMeshSymmetryCache& symmetry = *mesh.getSymmetryCache(false);
    if (options.withSymmetry && symmetry.isValid()) {
        carrySymmetry(parts, symmetry, vertexCharts, numbering);
    }
    if (options.withFaceMaps || options.withVertexMaps) {
        carryMapsByChart(parts, mesh, chartFaces, chartOfFace, vertexCharts, numbering, options);
    }
    if (options.outFaceIndexInPart != nullptr) {
        KRArray<int>& indexInPart = *options.outFaceIndexInPart;
        indexInPart.resize(mesh.getNumFaces(), 0);
        for (int chart = 0; chart < chartCount; ++chart) {
            int k = 0;
            for (const int f : chartFaces.getBloc(chart)) {
                indexInPart[f] = k++;
            }
        }
    }
    return RC_OK;
}

KRArray<int> KRMeshTopoAlgo::getChartVertices(const KRMesh& mesh, KRStaticArray<const int> faces) {
    const KRArray<int>& corners = mesh.getCornerIndices();
    KRArray<int> vertices;
    for (const int f : faces) {
        vertices.insert(vertices.end(), corners.begin() + mesh.getFaceStart(f), corners.begin() + mesh.getFaceEnd(f));
    }
    std::sort(vertices.begin(), vertices.end());
    vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
    return vertices;
}

void KRMeshTopoAlgo::makeChartMesh(KRMesh& part, const KRMesh& mesh, KRStaticArray<const int> faces,
                                   const SplitMeshOptions& options) {
    const KRArray<int> vertices = getChartVertices(mesh, faces);
    KRArray<KRVec3f> positions;
    positions.reserve(vertices.size());
    for (const int v : vertices) {
        positions.push_back(mesh.getPositions()[v]);
    }
    part.swapVertices(positions);
    fillChartFaces(part, mesh, faces, [&](int v) { return indexIn(vertices, v); });
    const KRMeshSymmetryCache& symmetry = *mesh.getSymmetryCache(false);
    if (options.withSymmetry && symmetry.isValid()) {
        carryChartSymmetry(part, symmetry, vertices);
    }
    KRMeshMaps& partMaps = part.getMeshMapsForModif();
    forEachCarriedMap(
        mesh, options, [&](const KRMeshMapBase& map) { map.addOtherMapForChart(partMaps, vertices); },
        [&](const KRMeshMapBase& map) { map.addOtherMapForChart(partMaps, faces); });
}

_KRRetCode KRMeshTopoAlgo::splitMeshByFlags(KRArray<KRMesh*>& parts, const KRMesh& mesh, const KRBoolArray& faceFlags,
                                            SplitMeshOptions& options) {
    if (!krHasTopoAdapter(mesh.getMeshType())) {
        return RC_BAD_INPUT;
    }
    if (options.keepVertexOrder) {
        prepareVertexOrderTables(mesh);
    }
    FlagSplit split;
    for (KRArray<int>& oldToNew : split.oldToNew) {
        oldToNew.resize(mesh.getNumVertices(), -1);
    }
    fillWithNewMeshes(parts, 2);
    krVisitTopoAdapter(mesh, mesh.getTopoCache(false)->c2f, [&](const auto& faces) {
        numberVerticesByFlags(faces, mesh, faceFlags, options.keepVertexOrder, split);
        fillFlagParts(faces, mesh, faceFlags, split, parts);
    });
    for (int p = 0; p < 2; ++p) {
        KRMeshMaps& maps = parts[p]->getMeshMapsForModif();
        if (options.withVertexMaps) {
            maps.addMapsFromOtherWithOtherToThis(mesh.getMeshMaps(), KRMeshMapBase::kTargetVertex, split.oldToNew[p],
                                                 split.vertexCount[p]);
        }
        if (options.withFaceMaps) {
            maps.addMapsFromOtherWithBoolArray(mesh.getMeshMaps(), KRMeshMapBase::kTargetFace, faceFlags, p == 0,
                                               split.faceCount[p]);
        }
    }
    if (options.outFlaggedVertexMap != nullptr) {
        options.outFlaggedVertexMap->swap(split.oldToNew[0]);
    }
    if (options.outUnflaggedVertexMap != nullptr) {
        options.outUnflaggedVertexMap->swap(split.oldToNew[1]);
    }
    return RC_OK;
}
