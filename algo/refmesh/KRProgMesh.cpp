#include "algo/refmesh/KRProgMesh.h"

#include "framework/core/KRBoolArray.h"
#include "framework/core/KRParallelServer.h"
#include "framework/math/KRColor3ub.h"
#include "framework3d/maps/KRMeshBoolMap.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTriMeshBridge.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRTopoModif.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

// The conversion of a non-triangle mesh into a temporary triangle mesh:
// symmetry kept, quads split at valence-2 vertices, polygons by the Delaunay
// triangulator, a retry with fewer rules on exhaustion; maps only as asked.
KRMeshTriMeshBridge::ConvertOptions triangulationOptions(bool carryGroups, bool carryColors) {
    KRMeshTriMeshBridge::ConvertOptions options;
    options.symmetric = true;
    options.splitQuadsAtValence2 = true;
    options.delaunayForPolygons = true;
    options.retryOnOutOfMemory = true;
    options.carryMapsA = carryGroups;
    options.carryMapsB = carryColors;
    return options;
}

KRArray<KRColor4ub> opaqueColors(const KRArray<KRColor3ub>& colors) {
    KRArray<KRColor4ub> out;
    out.reserve(colors.size());
    for (const KRColor3ub& c : colors) {
        KRColor4ub rgba;
        rgba.setRGBA(c, 255);
        out.push_back(rgba);
    }
    return out;
}

// The colours of a vertex colour map, 4- or 3-byte; empty for any other map.
KRArray<KRColor4ub> colorsOfMap(const KRMeshMapBase* map) {
    if (auto* rgba = dynamic_cast<const KRMeshMap<KRColor4ub>*>(map)) {
        return rgba->values;
    }
    if (auto* rgb = dynamic_cast<const KRMeshMap<KRColor3ub>*>(map)) {
        return opaqueColors(rgb->values);
    }
    return KRArray<KRColor4ub>();
}

}  // namespace

KRProgMesh::KRProgMesh() = default;

bool KRProgMesh::isBuildableTriMesh(const KRMesh& mesh) {
    // Every later step indexes the positions by the corners without a test.
    return mesh.getMeshType() == kKRTriMeshType && mesh.checkTopoIntegrity(false, false, 0);
}

KRProgMesh::~KRProgMesh() { delete ownMaps; }

void KRProgMesh::clear() {
    cornerVertices.clear();
    vertexPositions.clear();
    vertexColors.clear();
    triangleGroups.clear();
    uvPositions.clear();
    cornerUVs.clear();
    uvFirstCorner.clear();
    uvCornerNextCorner.clear();
    triangleFlags = KRArray<unsigned char>();
    vertexFlags = KRArray<unsigned char>();
    releaseVtx2CornerCache();
    if (ownMaps != nullptr) {
        ownMaps->clear();
    }
    unreferencedVertexCount = 0;
    activeVertexCount = 0;
    activeTriangleCount = 0;
    boundingBox = KRBBox3f();
    builtVertexOf = KRArray<int>();
    builtVertexCount = 0;
}

void KRProgMesh::resetDerivedData() {
    vertexFlags = KRArray<unsigned char>();
    triangleFlags = KRArray<unsigned char>();
    releaseVtx2CornerCache();
    releaseVtx2CornerCache_OnUVs();
    cornerUVs.clear();
    uvPositions.clear();
    unreferencedVertexCount = 0;
    hasEdgeCreases = false;
    builtVertexOf = KRArray<int>();
    builtVertexCount = 0;
}

bool KRProgMesh::buildFromMesh_Swap(KRMesh& mesh, int positionsMode, int trianglesMode, bool keepColors,
                                    bool keepGroups, bool keepCreases, int a, int b) {
    if (mesh.getMeshType() == kKRTriMeshType) {
        return buildFromTriMesh_Swap(mesh, positionsMode, trianglesMode, keepColors, keepGroups, keepCreases, a, b);
    }
    KRMesh triangles;
    KRMeshTriMeshBridge::ConvertOptions options = triangulationOptions(false, false);
    if (!KRMeshTriMeshBridge::meshToTriMesh(triangles, mesh, options)) {
        return false;
    }
    return buildFromTriMesh_Swap(triangles, positionsMode, trianglesMode, keepColors, keepGroups, keepCreases, a, b);
}

bool KRProgMesh::buildFromTriMesh_Swap(KRMesh& mesh, int positionsMode, int trianglesMode, bool keepColors,
                                       bool keepGroups, bool keepCreases, int, int) {
    if (!isBuildableTriMesh(mesh)) {
        return false;
    }
    mesh.clearCaches(true);
    resetDerivedData();
    KRMeshMaps& maps = mesh.getMeshMapsForModif();
    vertexColors.clear();
    if (keepColors) {
        std::unique_ptr<KRMeshMapBase> map(maps.extractMap(KRMeshMaps::s_polypaintMapId));
        if (auto* rgba = dynamic_cast<KRMeshMap<KRColor4ub>*>(map.get())) {
            vertexColors.swap(rgba->values);
        } else {
            vertexColors = colorsOfMap(map.get());
        }
    }
    triangleGroups.clear();
    if (keepGroups) {
        std::unique_ptr<KRMeshMapBase> map(maps.extractMap(KRMeshMaps::s_polygroupMapId));
        if (auto* groups = dynamic_cast<KRMeshMap<int>*>(map.get())) {
            triangleGroups.swap(groups->values);
        }
    }
    KRBoolArray creaseBits;
    if (keepCreases) {
        maps.convertHardEdgesAsEdgeUseOnly();
        std::unique_ptr<KRMeshMapBase> map(
            maps.extractMap(KRMeshMaps::s_hardEdgesMapId, KRMeshMapBase::kTargetEdgeUse));
        if (auto* bits = dynamic_cast<KRMeshBoolMap*>(map.get())) {
            creaseBits.swap(bits->values);
        }
    }
    const bool takeCorners = trianglesMode == 1 || (trianglesMode == 2 && !mesh.isCornerIndicesExternal());
    if (takeCorners) {
        cornerVertices.clear();
        mesh.swapFaceIndices(cornerVertices);
    } else {
        cornerVertices = mesh.getCornerIndices();
    }
    const bool takePositions = positionsMode == 1 || (positionsMode == 2 && !mesh.isExternalVertices());
    if (takePositions) {
        vertexPositions.clear();
        mesh.swapVertices(vertexPositions);
    } else {
        vertexPositions = mesh.getVerticesArray();
    }
    finishBuild(creaseBits);
    return true;
}

bool KRProgMesh::buildFromMesh(const KRMesh& mesh, bool keepColors, bool keepGroups, bool keepCreases, bool keepUVs) {
    if (mesh.getMeshType() == kKRTriMeshType) {
        return buildFromTriMesh(mesh, keepColors, keepGroups, keepCreases, keepUVs);
    }
    KRMesh triangles;
    KRMeshTriMeshBridge::ConvertOptions options = triangulationOptions(keepGroups, keepColors);
    if (!KRMeshTriMeshBridge::meshToTriMesh(triangles, mesh, options)) {
        return false;
    }
    return buildFromTriMesh(triangles, keepColors, keepGroups, keepCreases, keepUVs);
}

bool KRProgMesh::buildFromTriMesh(const KRMesh& mesh, bool keepColors, bool keepGroups, bool keepCreases,
                                  bool keepUVs) {
    if (!isBuildableTriMesh(mesh)) {
        return false;
    }
    resetDerivedData();
    const KRMeshMaps& maps = mesh.getMeshMaps();
    vertexColors = keepColors ? colorsOfMap(maps.findMap(KRMeshMaps::s_polypaintMapId)) : KRArray<KRColor4ub>();
    triangleGroups.clear();
    if (keepGroups) {
        if (auto* groups = dynamic_cast<const KRMeshMap<int>*>(maps.findMap(KRMeshMaps::s_polygroupMapId))) {
            triangleGroups = groups->values;
        }
    }
    vertexPositions = mesh.getVerticesArray();
    cornerVertices = mesh.getCornerIndices();
    KRBoolArray creaseBits;
    if (keepCreases) {
        if (const KRBoolArray* bits = maps.getHardEdges_AsEdgeUse(true)) {
            creaseBits = *bits;
        }
    }
    finishBuild(creaseBits);
    const KRMeshUVs* uvs = mesh.getCurrentUVs();
    if (keepUVs && uvs != nullptr) {
        uvs->takeMeshTypeOfMesh();
        cornerUVs = uvs->getCornerIndices();
        uvPositions = uvs->getUVCoords();
    }
    return true;
}

void KRProgMesh::finishBuild(const KRBoolArray& creaseBits) {
    activeVertexCount = vertexCount();
    activeTriangleCount = triangleCount();
    if (vertexColors.size() != vertexCount()) {
        vertexColors = KRArray<KRColor4ub>();
    }
    hasTriangleGroups = triangleGroups.size() == activeTriangleCount;
    if (!hasTriangleGroups) {
        triangleGroups = KRArray<int>();
    }
    triangleFlags.resize(activeTriangleCount);
    hasEdgeCreases = creaseBits.size() == 3LL * activeTriangleCount && activeTriangleCount > 0;
    if (hasEdgeCreases) {
        setEdgeCreaseTriFlagsFromBoolArray(triangleFlags, creaseBits);
    } else {
        for (unsigned char& flags : triangleFlags) {
            flags = TRI_ACTIVE;
        }
    }
    buildBBoxCache();
}

void KRProgMesh::setEdgeCreaseTriFlagsFromBoolArray(KRArray<unsigned char>& flags, const KRBoolArray& bits) {
    for (long long t = 0; t < flags.size(); ++t) {
        unsigned char value = TRI_ACTIVE;
        for (int k = 0; k < 3; ++k) {
            const long long bit = 3 * t + k;
            if (bit < bits.size() && bits.getBit(bit)) {
                value |= static_cast<unsigned char>(1u << k);
            }
        }
        flags[t] = value;
    }
}

void KRProgMesh::convertToMesh(KRMesh& mesh, ConvertToMeshDatas& datas) {
    mesh.clear();
    consolidateVertexActiveFlags();
    KRArray<int> oldToNew(vertexCount(), -1);
    KRArray<KRVec3f> positions;
    for (int v = 0; v < vertexCount(); ++v) {
        if (v < vertexFlags.size() && (vertexFlags[v] & VTX_ACTIVE)) {
            oldToNew[v] = static_cast<int>(positions.size());
            positions.push_back(vertexPositions[v]);
        }
    }
    KRArray<KRColor3ub> colors;
    if (!vertexColors.empty() && vertexColors.size() == vertexCount()) {
        colors.reserve(positions.size());
        for (int v = 0; v < vertexCount(); ++v) {
            if (oldToNew[v] >= 0) {
                colors.push_back(KRColor3ub());
                colors.back().setRGB(vertexColors[v]);
            }
        }
    }
    applyVertexRemapToOwnMaps(oldToNew, static_cast<int>(positions.size()));
    KRArray<int> corners;
    KRArray<int> groups;
    KRBoolArray creases;
    convertCornersToMesh(corners, groups, creases, oldToNew);
    KRArray<int> uvCorners;
    KRArray<KRVec2f> uvs;
    convertUVsToMesh(uvCorners, uvs);
    mesh.clear();
    mesh.swapVertices(positions);
    mesh.swapTriangles(corners);
    if (!uvCorners.empty()) {
        KRMeshUVs* set = mesh.getCurrentUVs();
        set->takeMeshTypeOfMesh();
        set->commitUVs_swap(uvCorners, uvs);
    }
    KRMeshMaps& maps = mesh.getMeshMapsForModif();
    if (!colors.empty()) {
        maps.easySwapMap<KRColor3ub>(KRMeshMaps::s_polypaintMapId, colors, KRMeshMapBase::kTargetVertex, nullptr);
    }
    if (!groups.empty()) {
        maps.easySwapMap<int>(KRMeshMaps::s_polygroupMapId, groups, KRMeshMapBase::kTargetFace, nullptr);
    }
    if (!creases.empty()) {
        maps.easySwapBoolMap(KRMeshMaps::s_hardEdgesMapId, creases, KRMeshMapBase::kTargetEdgeUse, nullptr);
    }
    if (datas.oldToNewVertices == nullptr) {
        return;
    }
    if (builtVertexOf.empty()) {
        datas.oldToNewVertices->swap(oldToNew);
        return;
    }
    KRArray<int> fromBuilt(builtVertexCount, -1);
    for (int v = 0; v < vertexCount(); ++v) {
        fromBuilt[builtVertexOf[v]] = oldToNew[v];
    }
    datas.oldToNewVertices->swap(fromBuilt);
}

namespace {

// Keeps the entries of values whose index is marked, in order.
template <typename T>
void keepMarked(KRArray<T>& values, const KRArray<int>& newIndex) {
    if (values.size() != newIndex.size()) {
        return;
    }
    long long kept = 0;
    for (long long i = 0; i < values.size(); ++i) {
        if (newIndex[i] >= 0) {
            values[kept++] = values[i];
        }
    }
    values.resize(kept);
}

// Runs the passes, each once, on up to as many team threads, within the
// run's thread bound.
void runSideBySide(const std::vector<std::function<void()>>& passes) {
    const long long count = static_cast<long long>(passes.size());
    KRParallelServer::forEach(count, KRParallelServer::threadCountFor(count, 1),
                              [&passes](long long pass, int) { passes[static_cast<size_t>(pass)](); });
}

}  // namespace

void KRProgMesh::compactActive() {
    KRArray<int> vertexIndex(vertexCount(), -1);
    KRArray<int> triangleIndex(triangleCount(), -1);
    int vertices = 0;
    int triangles = 0;
    // Passes over arrays of their own, side by side on the team; each pass
    // is the one a single thread would make, so the bytes are the same.
    runSideBySide({
        [&] {
            for (int v = 0; v < vertexCount(); ++v) {
                if (v < vertexFlags.size() && (vertexFlags[v] & VTX_ACTIVE)) {
                    vertexIndex[v] = vertices++;
                }
            }
        },
        [&] {
            for (int t = 0; t < triangleCount(); ++t) {
                if (triangleFlags[t] & TRI_ACTIVE) {
                    triangleIndex[t] = triangles++;
                }
            }
        },
    });
    applyVertexRemapToOwnMaps(vertexIndex, vertices);
    runSideBySide({
        [&] { keepActiveCorners(vertexIndex, triangleIndex); },
        [&] {
            keepMarked(triangleFlags, triangleIndex);
            keepMarked(triangleGroups, triangleIndex);
        },
        [&] { keepBuiltVertices(vertexIndex, vertices); },
        [&] { keepMarked(vertexPositions, vertexIndex); },
        [&] {
            keepMarked(vertexColors, vertexIndex);
            keepMarked(vertexFlags, vertexIndex);
        },
    });
    activeTriangleCount = triangles;
    unreferencedVertexCount = 0;
    runSideBySide({
        [&] { buildVtx2CornerCache(); },
        [&] {
            if (!uvFirstCorner.empty()) {
                buildVtx2CornerCache_OnUVs();
            }
        },
    });
}

void KRProgMesh::keepActiveCorners(const KRArray<int>& vertexIndex, const KRArray<int>& triangleIndex) {
    KRArray<int> cornerIndex(cornerVertices.size(), -1);
    for (long long c = 0; c < cornerIndex.size(); ++c) {
        cornerIndex[c] = triangleIndex[c / 3];
    }
    keepMarked(cornerVertices, cornerIndex);
    for (int& v : cornerVertices) {
        v = vertexIndex[v];
    }
    keepMarked(cornerUVs, cornerIndex);
}

void KRProgMesh::keepBuiltVertices(const KRArray<int>& vertexIndex, int vertices) {
    KRArray<int> built(vertices);
    for (int v = 0; v < vertexIndex.size(); ++v) {
        if (vertexIndex[v] >= 0) {
            built[vertexIndex[v]] = builtVertexOf.empty() ? v : builtVertexOf[v];
        }
    }
    if (builtVertexOf.empty()) {
        builtVertexCount = static_cast<int>(vertexIndex.size());
    }
    builtVertexOf.swap(built);
}

void KRProgMesh::applyVertexRemapToOwnMaps(KRArray<int>& oldToNew, int newCount) {
    if (ownMaps == nullptr) {
        return;
    }
    KRTopoModif notice;
    notice.kind = KRTopoModif::kVerticesKind;
    notice.verticesRemap.setToNew(&oldToNew, newCount, false);
    for (int i = ownMaps->getNumMaps() - 1; i >= 0; --i) {
        KRMeshMapBase* map = ownMaps->getMap(i);
        if (map->target == KRMeshMapBase::kTargetVertex) {
            map->applyToNewToOld(notice.verticesRemap);
        }
    }
}

void KRProgMesh::convertCornersToMesh(KRArray<int>& corners, KRArray<int>& groups, KRBoolArray& creases,
                                      const KRArray<int>& oldToNew) const {
    const bool withGroups = hasEdgeCreases ? hasTriangleGroups : triangleGroups.size() == triangleCount();
    for (int t = 0; t < triangleCount(); ++t) {
        if (!(triangleFlags[t] & TRI_ACTIVE)) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            corners.push_back(oldToNew[cornerVertices[3 * t + k]]);
            if (hasEdgeCreases) {
                creases.push_back((triangleFlags[t] >> k) & 1u);
            }
        }
        if (withGroups) {
            groups.push_back(triangleGroups[t]);
        }
    }
}

void KRProgMesh::convertUVsToMesh(KRArray<int>& cornerUVsOut, KRArray<KRVec2f>& uvsOut) const {
    if (cornerUVs.empty()) {
        return;
    }
    KRArray<int> oldToNew(uvPositions.size(), -1);
    for (int t = 0; t < triangleCount(); ++t) {
        if (!(triangleFlags[t] & TRI_ACTIVE)) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const int uv = cornerUVs[3 * t + k];
            if (uv >= 0 && uv < oldToNew.size() && oldToNew[uv] < 0) {
                oldToNew[uv] = static_cast<int>(uvsOut.size());
                uvsOut.push_back(uvPositions[uv]);
            }
            cornerUVsOut.push_back(uv >= 0 && uv < oldToNew.size() ? oldToNew[uv] : -1);
        }
    }
}

void KRProgMesh::consolidateVertexActiveFlags() {
    vertexFlags.resize(vertexCount(), 0);
    for (int t = 0; t < triangleCount(); ++t) {
        if (!(triangleFlags[t] & TRI_ACTIVE)) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            vertexFlags[cornerVertices[3 * t + k]] |= VTX_ACTIVE;
        }
    }
}

void KRProgMesh::buildBBoxCache() {
    boundingBox = KRBBox3f();
    boundingBox.add(vertexPositions);
}

void KRProgMesh::buildMeshMaps() {
    if (ownMaps == nullptr) {
        ownMaps = new KRMeshMaps();
    }
}

long long KRProgMesh::getDynMemoryUsed(bool) const {
    long long bytes = cornerVertices.capacity() * static_cast<long long>(sizeof(int)) +
                      vertexPositions.capacity() * static_cast<long long>(sizeof(KRVec3f)) +
                      vertexColors.capacity() * static_cast<long long>(sizeof(KRColor4ub)) +
                      triangleGroups.capacity() * static_cast<long long>(sizeof(int)) + triangleFlags.capacity() +
                      vertexFirstCorner.capacity() * static_cast<long long>(sizeof(int)) +
                      cornerNextCorner.capacity() * static_cast<long long>(sizeof(int)) + vertexFlags.capacity() +
                      uvPositions.capacity() * static_cast<long long>(sizeof(KRVec2f)) +
                      (cornerUVs.capacity() + uvFirstCorner.capacity() + uvCornerNextCorner.capacity()) *
                          static_cast<long long>(sizeof(int));
    if (ownMaps != nullptr) {
        bytes += ownMaps->getMemoryUsed();
    }
    return bytes;
}

long long KRProgMesh::getMemoryUsed(bool withSelf) const {
    return static_cast<long long>(sizeof(KRProgMesh)) + getDynMemoryUsed(withSelf);
}
