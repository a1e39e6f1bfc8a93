/*
 * Turns an FBX mesh into a KRMesh in two stages. The read functions first fill one MeshRead with
 * positions, corners and optional layers, then assemble swaps those arrays into the target mesh. A
 * layer whose mapping, reference mode or size does not fit is usually dropped without failing the
 * import. Only a failed parse or a UV set with an unusable mapping ends it with an error code, and
 * both come before the target is touched. Edge data keeps its FBX edge numbers until the KRMesh
 * has its faces, and is then matched to mesh edges by vertex pair.
 */
#include "framework3d/io/fbx/KRFbxIO.h"

#include "framework/core/KRBoolArray.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRStringServer.h"
#include "framework/math/KRColor4ub.h"
#include "framework/math/KRMatrixCode.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/io/KRIOServer.h"
#include "framework3d/io/fbx/KRFbxArrayView.h"
#include "framework3d/io/fbx/KRFbxChunks.h"
#include "framework3d/io/fbx/KRFbxElement.h"
#include "framework3d/io/fbx/KRFbxIO_InternalData.h"
#include "framework3d/io/fbx/KRFbxMesh.h"
#include "framework3d/io/fbx/KRFbxNode.h"
#include "framework3d/io/fbx/KRIOFormat_Fbx.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/scene/KRBasicMaterial.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

using Layer = KRFbxLayerElement;

// One UV set ready to commit: corners holds one index into values per mesh corner, in corner
// order, with -1 where the corner has no UV.
struct UVSetRead {
    KRArray<int> corners;
    KRArray<KRVec2f> values;
    // True when at least one corner received -1; installUVSets turns it into the bad-indices flag
    // of the set.
    bool bad = false;
    KRStringC name;
};

// An integer map with one value per polygon; readUserMaps rejects arrays of another length.
struct UserMapRead {
    KRStringC name;
    KRArray<int> values;
};

// Everything read from the FBX mesh before the KRMesh is assembled.
struct MeshRead {
    KRArray<KRVec3f> positions;
    KRArray<int> starts;
    KRArray<int> corners;
    // One index into normals per corner. It stays empty while normals still holds one entry per
    // corner, and installNormals takes that as the sign to weld them.
    KRArray<int> normalIndices;
    KRArray<KRVec3f> normals;
    // Set when a normal index is negative. The indices are kept, but installNormals then leaves
    // the mesh without given normals.
    bool badNormals = false;
    std::vector<UVSetRead> uvSets;
    KRArray<int> polygroups;
    KRArray<int> materialIds;
    // One bit mask per polygon. Being non-empty also matters: it stops crease mode 3 from turning
    // creases into hard edges.
    KRArray<unsigned int> smoothing;
    KRBoolArray visibility;
    bool hasVisibility = false;
    KRArray<KRColor4ub> colors;
    // Numbered by FBX edge, like creases, so neither can be given to the mesh before
    // forMatchedEdges has translated the numbers.
    KRBoolArray hardEdges;
    bool someHardEdge = false;
    KRArray<double> creases;
    std::vector<UserMapRead> userMaps;
};

using Doubles = KRFbxArrayView<double>;
using Ints = KRFbxArrayView<int>;

// The caller must keep index below a quarter of the array size, since four channels are read from
// 4 * index: index 2 reads entries 8 to 11.
KRColor4ub colorAt(const Doubles& rgba, long long index, bool opaque) {
    const long long at = 4 * index;
    return KRColor4ub(fbxChannelToByte(rgba[at]), fbxChannelToByte(rgba[at + 1]), fbxChannelToByte(rgba[at + 2]),
                      opaque ? 255 : fbxChannelToByte(rgba[at + 3]));
}

// The product is computed in double and only the result is narrowed to float, so a large
// translation does not cost precision in the intermediate sums.
KRVec3f transformPoint(const KRMatrix4d& m, const double* p) {
    double in[3] = {p[0], p[1], p[2]};
    double out[3];
    KRMatrixCode::multAffineMatrixVec3d(out, m.m, in);
    return KRVec3f(static_cast<float>(out[0]), static_cast<float>(out[1]), static_cast<float>(out[2]));
}

// Fills one position per control point, keeping their order. FBX vertex numbers therefore stay
// valid as KRMesh vertex numbers, which the corner arrays and forMatchedEdges depend on.
void readPositions(const KRFbxMesh& mesh, const KRMatrix4d* transform, MeshRead& read) {
    const Doubles& points = mesh.getControlPoints();
    const long long count = mesh.getControlPointsCount();
    // The storage starts uninitialised, so the chunks together must write every entry; each one
    // writes only its own range and needs no lock.
    read.positions.resize_NoInit(count);
    KRFbxChunks::forEach(count, [&](long long, long long begin, long long end) {
        for (long long i = begin; i < end; ++i) {
            const double p[3] = {points[3 * i], points[3 * i + 1], points[3 * i + 2]};
            read.positions[i] =
                transform ? transformPoint(*transform, p)
                          : KRVec3f(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
        }
    });
}

// A copy of from made by the team, each page of it first written by the
// thread that fills it.
void copyOnTeam(const KRArray<int>& from, KRArray<int>& to) {
    to.resize_NoInit(from.size());
    KRFbxChunks::forEach(from.size(), [&](long long, long long begin, long long end) {
        std::copy(from.begin() + begin, from.begin() + end, to.begin() + begin);
    });
}

// The file's indices copied into out; false, out emptied, when one names no
// value (count or more). someNegative tells whether one is negative.
bool copyIndices(const Ints& indices, long long count, KRArray<int>& out, bool& someNegative) {
    std::atomic<bool> negative{false};
    std::atomic<bool> outside{false};
    out.resize_NoInit(indices.size());
    KRFbxChunks::forEach(indices.size(), [&](long long, long long begin, long long end) {
        // Both bounds start at 0, so lowest reports only negative indices. With count 4, {0, 3,
        // -1, 2} is accepted with someNegative set, while {0, 4} is refused and out is emptied.
        int lowest = 0;
        int highest = 0;
        for (long long i = begin; i < end; ++i) {
            const int index = indices[i];
            out[i] = index;
            lowest = std::min(lowest, index);
            highest = std::max(highest, index);
        }
        // The shared flags are written at most once per chunk, after the loop, so the threads do
        // not contend for them at every index.
        if (lowest < 0) {
            negative.store(true);
        }
        if (highest >= count) {
            outside.store(true);
        }
    });
    someNegative = negative.load();
    if (outside.load()) {
        out.clear();
        return false;
    }
    return true;
}

// The normals of the file's values; with a transform, turned by its
// rotation and scale and made unit again.
void transformNormals(const Doubles& values, const KRMatrix4d* transform, KRArray<KRVec3f>& normals) {
    // Without a transform the values still pass through transformPoint, so this relies on a
    // default-built KRMatrix4d being the identity.
    KRMatrix4d direction = transform ? *transform : KRMatrix4d();
    // Normals are directions, so the translation is removed. With a translation of (5, 0, 0) left
    // in, the normal (0, 0, 1) would come out as (5, 0, 1) before being normalised.
    direction.m[12] = direction.m[13] = direction.m[14] = 0.0;
    const long long count = values.size() / 3;
    normals.resize_NoInit(count);
    KRFbxChunks::forEach(count, [&](long long, long long begin, long long end) {
        for (long long i = begin; i < end; ++i) {
            const double xyz[3] = {values[3 * i], values[3 * i + 1], values[3 * i + 2]};
            normals[i] = transformPoint(direction, xyz);
            // Scale in the matrix changes the length, hence the new normalisation. Normals read
            // without a transform keep the length the file gives them.
            if (transform) {
                normals[i].normalize();
            }
        }
    });
}

// Accepts three layouts and leaves normals empty for others. read.corners must already be filled,
// because it supplies both the corner count and the indices of the per-control-point layout.
void readNormals(const KRFbxMesh& mesh, const KRMatrix4d* transform, bool weld, MeshRead& read) {
    const Layer layer = mesh.getLayerElement("LayerElementNormal", 0);
    const Doubles values(layer.getDirectArray());
    if (values.empty() || values.size() % 3 != 0) {
        return;
    }
    const long long count = values.size() / 3;
    const long long corners = read.corners.size();
    const int mapping = layer.getMappingMode();
    const int reference = layer.getReferenceMode();
    if (mapping == Layer::kByControlPoint && reference == Layer::kDirect && count == read.positions.size()) {
        // With one normal per control point, a corner's normal index equals its vertex index. It
        // has to be a copy, since the mesh takes both arrays by swap.
        copyOnTeam(read.corners, read.normalIndices);
    } else if (mapping == Layer::kByPolygonVertex && reference == Layer::kIndexToDirect) {
        const Ints indices(layer.getIndexArray());
        if (indices.size() != corners || !copyIndices(indices, count, read.normalIndices, read.badNormals)) {
            return;
        }
    } else if (mapping == Layer::kByPolygonVertex && reference == Layer::kDirect && count == corners && weld) {
        // One normal per corner is accepted only when welding is on. The empty index array makes
        // installNormals build the indices from the corner normals.
        read.normalIndices.clear();
    } else {
        return;
    }
    transformNormals(values, transform, read.normals);
}

void readPolygroups(const KRFbxMesh& mesh, MeshRead& read) {
    const Layer layer = mesh.getLayerElement("LayerElementPolygonGroup", 0);
    const int polygons = mesh.getPolygonCount();
    const KRFbxProperty& groups = layer.getIndexArray();
    if (layer.exists() && (layer.getDirectArray().getArraySize() > 0 || groups.getArraySize() > 0)) {
        // A complete array is taken over in one call, values unchanged. Otherwise the loop below
        // uses as many entries as there are, up to the polygon count.
        if (groups.getArraySize() == polygons) {
            groups.getInts(read.polygroups);
            return;
        }
    }
    // The layer is looked up once, not per polygon: files without polygon
    // groups have millions of polygons and no group for any.
    const long long grouped = std::min<long long>(groups.getArraySize(), polygons);
    // -1 stands for no group and becomes 0. The array is created at the first real group, so {-1,
    // -1, 7} on five polygons gives {0, 0, 7, 0, 0}, and a file with only -1 leaves it empty.
    for (int p = 0; p < grouped; ++p) {
        const int group = static_cast<int>(groups.getInt64At(p));
        if (group != -1 && read.polygroups.empty()) {
            read.polygroups.resize(polygons, 0);
        }
        if (!read.polygroups.empty()) {
            read.polygroups[p] = group == -1 ? 0 : group;
        }
    }
}

// Produces colours per control point. Colours given per corner are reduced to one per vertex, so
// differing colours at the corners of a vertex are not preserved.
void readColors(const KRFbxMesh& mesh, const KRIOFormat::FileImportOptions& options, MeshRead& read) {
    if (!options.importVtxColors) {
        return;
    }
    const Layer layer = mesh.getLayerElement("LayerElementColor", 0);
    const Doubles rgba(layer.getDirectArray());
    if (rgba.size() % 4 != 0) {
        return;
    }
    const long long count = rgba.size() / 4;
    const bool opaque = options.vtxColorsOpaque;
    if (layer.getMappingMode() == Layer::kByControlPoint && layer.getReferenceMode() == Layer::kDirect) {
        read.colors.resize(count);
        for (long long i = 0; i < count; ++i) {
            read.colors[i] = colorAt(rgba, i, opaque);
        }
    } else if (layer.getMappingMode() == Layer::kByPolygonVertex && layer.getReferenceMode() == Layer::kIndexToDirect) {
        const Ints indices(layer.getIndexArray());
        // Vertices that no valid corner index reaches keep this opaque black.
        read.colors.resize(read.positions.size(), KRColor4ub(0, 0, 0, 255));
        for (long long c = 0; c < indices.size() && c < read.corners.size(); ++c) {
            if (indices[c] >= 0 && indices[c] < count) {
                // Later corners overwrite earlier ones: if corners 2 and 9 share vertex 4, the
                // colour of corner 9 stays.
                read.colors[read.corners[c]] = colorAt(rgba, indices[c], opaque);
            }
        }
    }
}

void readVisibility(const KRFbxMesh& mesh, MeshRead& read) {
    const Layer layer = mesh.getLayerElement("LayerElementVisibility", 0);
    const Ints values(layer.getDirectArray());
    // Only one value per polygon is usable; with another mapping or length hasVisibility stays
    // false and the mesh visibility is not set.
    if (layer.getMappingMode() != Layer::kByPolygon || values.size() != mesh.getPolygonCount()) {
        return;
    }
    read.visibility.resize(values.size(), false);
    for (long long f = 0; f < values.size(); ++f) {
        if (values[f] != 0) {
            read.visibility.setBit(f);
        }
    }
    read.hasVisibility = true;
}

// The value of item i by the element's reference mode: at i (direct), at
// the index array's entry i, or at 0; false when it lies outside.
bool valueByReference(const Layer& layer, const Doubles& values, const Ints& indices, long long i, double& out) {
    long long at = 0;
    if (layer.getReferenceMode() == Layer::kDirect) {
        at = i;
    } else if (layer.getReferenceMode() == Layer::kIndexToDirect) {
        if (i >= indices.size()) {
            return false;
        }
        at = indices[i];
    }
    // Also catches a negative entry of the index array. On false, out is left as it was, so
    // callers preset it to their default.
    if (at < 0 || at >= values.size()) {
        return false;
    }
    out = values[at];
    return true;
}

// The smoothing-group bits of a polygon's value. Files store them as 32-bit
// integers, signed or not; a value outside both (NaN, 1e30) is no group.
unsigned int smoothingBitsOf(double value) {
    // Written as a negated range test so that NaN, for which each comparison is false, is rejected
    // too.
    if (!(value >= -2147483648.0 && value < 4294967296.0)) {
        return 0u;
    }
    // The step through long long keeps the bit pattern of signed values: -1.0 and 4294967295.0
    // both become 0xFFFFFFFF. Converting a negative double straight to unsigned is undefined in
    // C++.
    return static_cast<unsigned int>(static_cast<long long>(value));
}

// Fills either hardEdges or smoothing, depending on whether the layer is mapped by edge or by
// polygon; with another mapping both stay empty.
void readSmoothing(KRFbxMesh& mesh, MeshRead& read) {
    const Layer layer = mesh.getLayerElement("LayerElementSmoothing", 0);
    const Doubles values(layer.getDirectArray());
    const Ints indices(layer.getIndexArray());
    if (layer.getMappingMode() == Layer::kByEdge) {
        // The edge array has to be built before its count is read, which is why the mesh is not
        // const here.
        mesh.buildMeshEdgeArray();
        const int edges = mesh.getMeshEdgeCount();
        read.hardEdges.resize(edges, false);
        for (int e = 0; e < edges; ++e) {
            // A value of 0 marks a hard edge. The preset 1.0 and the test of the return value keep
            // edges without a value smooth.
            double value = 1.0;
            if (valueByReference(layer, values, indices, e, value) && value == 0.0) {
                read.hardEdges.setBit(e);
                read.someHardEdge = true;
            }
        }
    } else if (layer.getMappingMode() == Layer::kByPolygon) {
        const int polygons = mesh.getPolygonCount();
        read.smoothing.resize(polygons, 0u);
        for (int p = 0; p < polygons; ++p) {
            double value = 0.0;
            if (valueByReference(layer, values, indices, p, value)) {
                read.smoothing[p] = smoothingBitsOf(value);
            }
        }
    }
}

// Reads one crease per FBX edge, 0.0 where the file gives none. Mode 0 ignores creases altogether;
// how other modes use them is decided in installCreases.
void readCreases(KRFbxMesh& mesh, int mode, MeshRead& read) {
    const Layer layer = mesh.getLayerElement("LayerElementEdgeCrease", 0);
    if (mode == 0 || layer.getMappingMode() != Layer::kByEdge) {
        return;
    }
    const Doubles values(layer.getDirectArray());
    const Ints indices(layer.getIndexArray());
    mesh.buildMeshEdgeArray();
    read.creases.resize(mesh.getMeshEdgeCount(), 0.0);
    for (int e = 0; e < mesh.getMeshEdgeCount(); ++e) {
        double value = 0.0;
        if (valueByReference(layer, values, indices, e, value)) {
            read.creases[e] = value;
        }
    }
}

void readUserMaps(const KRFbxMesh& mesh, MeshRead& read) {
    for (const KRFbxElement* element : mesh.getLayerElements("LayerElementUserData")) {
        const Layer layer = KRFbxMesh::viewOf("LayerElementUserData", element);
        if (layer.getMappingMode() != Layer::kByPolygon || layer.getReferenceMode() != Layer::kDirect) {
            continue;
        }
        // Counts the channels of this layer, including those skipped, so an unnamed third channel
        // becomes user_map_2 even when the first two are not usable.
        int k = 0;
        for (const KRFbxElement* channel : element->findChildren("UserDataArray")) {
            const KRFbxProperty& data = channel->childValue("UserData");
            const std::string type = channel->childValue("UserDataType").asString();
            // The length test guarantees one value per polygon, as the face target in assemble
            // needs.
            if (data.getArraySize() == mesh.getPolygonCount() &&
                (type == "Int" || type == "Integer" || type == "int")) {
                UserMapRead map;
                map.name = channel->childValue("UserDataName").asString();
                if (map.name.empty()) {
                    map.name = KRStringC::SPrintf("user_map_%d", k);
                }
                data.getInts(map.values);
                read.userMaps.push_back(std::move(map));
            }
            ++k;
        }
    }
}

// The corner's UV index, -1 (no UV, bad flag) for one naming no value.
int checkedUV(int index, long long count, bool& bad) {
    if (index < 0 || index >= count) {
        bad = true;
        return -1;
    }
    return index;
}

void readUVValues(const Layer& layer, UVSetRead& set) {
    const Doubles uv(layer.getDirectArray());
    // Two doubles make one coordinate; a leftover odd value is dropped by the division.
    set.values.resize_NoInit(uv.size() / 2);
    KRFbxChunks::forEach(set.values.size(), [&](long long, long long begin, long long end) {
        for (long long i = begin; i < end; ++i) {
            set.values[i] = KRVec2f(static_cast<float>(uv[2 * i]), static_cast<float>(uv[2 * i + 1]));
        }
    });
}

// One UV index per corner: the set names no coordinate where the file names
// none.
void readUVCorners(const Layer& layer, const KRArray<int>& cornerVertices, UVSetRead& set) {
    // readUVValues must have run on the set, because its value count is the limit that each index
    // is checked against.
    const Ints indices(layer.getIndexArray());
    const bool byCorner = layer.getMappingMode() == Layer::kByPolygonVertex;
    const bool direct = layer.getReferenceMode() == Layer::kDirect;
    const long long count = set.values.size();
    std::atomic<bool> bad{false};
    set.corners.resize_NoInit(cornerVertices.size());
    KRFbxChunks::forEach(cornerVertices.size(), [&](long long, long long begin, long long end) {
        bool badInChunk = false;
        for (long long c = begin; c < end; ++c) {
            // The corner, or its control point, names its value directly or
            // through the index array.
            const long long item = byCorner ? c : cornerVertices[c];
            // Example for a set mapped by control point through the index array: corner 5 lies on
            // vertex 3, so item is 3, and indices[3] = 8 selects value 8. An item beyond the index
            // array gives -1, which checkedUV records as bad.
            const long long index = direct ? item : (item < indices.size() ? indices[item] : -1);
            set.corners[c] = checkedUV(static_cast<int>(index), count, badInChunk);
        }
        if (badInChunk) {
            bad.store(true);
        }
    });
    set.bad = bad.load();
}

// 1 to abandon the node (a mapping that UV sets cannot have).
int readUVSets(const KRFbxMesh& mesh, MeshRead& read) {
    const std::vector<std::string> names = mesh.getUVSetNames();
    for (size_t s = 0; s < names.size(); ++s) {
        const Layer layer = mesh.getElementUV(names[s]);
        if (!layer.exists()) {
            continue;
        }
        const int mapping = layer.getMappingMode();
        if (mapping != Layer::kByControlPoint && mapping != Layer::kByPolygonVertex) {
            // The caller returns before assemble, so sets already read are discarded with the rest
            // of MeshRead.
            return 1;
        }
        UVSetRead set;
        readUVValues(layer, set);
        readUVCorners(layer, read.corners, set);
        // The number in a generated name is the position in the file's name list, which can differ
        // from the final set index when an earlier name had no layer.
        set.name = names[s].empty() ? KRStringC::SPrintf("uvSet%d", static_cast<int>(s)) : KRStringC(names[s]);
        read.uvSets.push_back(std::move(set));
    }
    if (mesh.getTextureUVCount() <= 0 || mesh.getUVLayerCount() <= 0) {
        read.uvSets.clear();
    }
    return 0;
}

// Each flagged FBX edge set on the mesh edge joining its two vertices;
// pairs no mesh edge joins are dropped.
template <typename Apply>
void forMatchedEdges(const KRFbxMesh& fbxMesh, const KRMesh& mesh, long long count, Apply apply) {
    const KRMeshTopoCache* cache = mesh.getTopoCache(true);
    // The lookup by vertex pair needs the vertex-to-edge table, which is built here if the cache
    // does not hold it yet.
    if (cache->v2e.getNumBlocs() == 0 && !cache->edges.empty()) {
        KRMeshTopoCache::build_v2e(cache->v2e, mesh.getNumVertices(), cache->edges);
    }
    for (long long e = 0; e < count; ++e) {
        int a = -1;
        int b = -1;
        fbxMesh.getMeshEdgeVertices(static_cast<int>(e), a, b);
        // Edges without two distinct vertices are skipped; a and b start at -1 so that an unfilled
        // pair is recognised as well.
        if (a < 0 || b < 0 || a == b) {
            continue;
        }
        const int edge = KRMeshTopoCache::findEdgeFrom2Vertices(a, b, cache->edges, cache->v2e);
        if (edge >= 0) {
            apply(e, edge);
        }
    }
}

// The flags are indexed by FBX edge, while the array handed to the mesh is sized and indexed by
// the edges of its topology cache.
void installHardEdges(const KRFbxMesh& fbxMesh, KRMesh& mesh, const KRBoolArray& flags) {
    const KRMeshTopoCache* cache = mesh.getTopoCache(true);
    KRBoolArray hard;
    hard.resize(cache->numEdges, false);
    forMatchedEdges(fbxMesh, mesh, flags.size(), [&](long long e, int edge) {
        if (flags.getBit(e)) {
            hard.setBit(edge);
        }
    });
    mesh.getMeshMapsForModif().swapHardEdges(hard, KRMeshMapBase::kTargetEdge);
}

void installCreases(const KRFbxMesh& fbxMesh, KRMesh& mesh, MeshRead& read, int mode) {
    KRMeshMaps& maps = mesh.getMeshMapsForModif();
    // Mode 2 always turns creases into hard edges. Mode 3 does so only when the file gave neither
    // smoothing groups nor a hard edge of its own; otherwise the values become subdivision
    // creases.
    const bool asHardEdges = mode == 2 || (mode == 3 && read.smoothing.empty() && !read.someHardEdge);
    if (asHardEdges) {
        // Hard edges read from the smoothing layer are discarded here, as the creases replace
        // them.
        read.hardEdges.clearArray();
        read.hardEdges.resize(static_cast<int>(read.creases.size()), false);
        for (long long e = 0; e < read.creases.size(); ++e) {
            // The threshold is strict: a crease of 0.5 stays soft and 0.6 becomes hard.
            if (read.creases[e] > 0.5) {
                read.hardEdges.setBit(e);
            }
        }
        if (!read.smoothing.empty()) {
            maps.swapSmoothingGroups(read.smoothing, false);
        }
        installHardEdges(fbxMesh, mesh, read.hardEdges);
        // Cleared so that assemble does not install the same hard edges a second time.
        read.someHardEdge = false;
        return;
    }
    // Mesh edges that match no FBX edge keep a crease of 0.
    KRArray<float> subd(mesh.getTopoCache(true)->numEdges, 0.0f);
    forMatchedEdges(fbxMesh, mesh, read.creases.size(), [&](long long e, int edge) {
        if (read.creases[e] != 0.0) {
            subd[edge] = static_cast<float>(read.creases[e]);
        }
    });
    maps.swapSubDEdgeCreasing(subd);
}

// Sets are installed at consecutive indices in reading order. Their corner arrays match the mesh
// only once it has its faces, so this runs after swapFaces.
void installUVSets(KRMesh& mesh, MeshRead& read) {
    for (size_t i = 0; i < read.uvSets.size(); ++i) {
        UVSetRead& set = read.uvSets[i];
        KRMeshUVs* uvs = mesh.getUVsForModif(static_cast<int>(i), true);
        uvs->takeMeshTypeOfMesh();
        uvs->commitUVs_swap(set.corners, set.values);
        uvs->setUVSetName(KRStringServer::fromNonUnicode(set.name));
        uvs->setBadIndicesFlags(set.bad ? KRMeshTopology::kSomeBadIndices : KRMeshTopology::kNoBadIndices);
    }
}

void installNormals(KRMesh& mesh, bool weld, MeshRead& read) {
    if (weld && read.normalIndices.empty() && read.normals.size() == mesh.getNumCorners() && !read.normals.empty()) {
        KRArray<KRVec3f> cornerNormals;
        // The corner normals are moved aside first, because the weld writes its distinct normals
        // back into read.normals and their indices into read.normalIndices.
        cornerNormals.swap(read.normals);
        KRIOServer::weldByCornerNormals(read.normalIndices, read.normals, mesh, cornerNormals);
    }
    // Given normals need every corner to name one: a file with negative
    // indices keeps its mesh without them.
    if (read.normalIndices.empty() || read.badNormals) {
        return;
    }
    KRMeshNormalsCache* cache = mesh.getNormalsCache(false);
    if (cache->swapIndexedNormalsAsData(read.normalIndices, read.normals)) {
        cache->setBadNormalIndicesFlags(KRMeshTopology::kNoBadIndices);
    }
}

void assemble(KRFbxMesh& fbxMesh, MeshRead& read, const KRFbxIO_InternalData& data,
              const KRIOFormat::FileImportOptions& options, const KRArray<KRBasicMaterial*>& materials, KRMesh& mesh) {
    // Vertices and faces go in first, since UVs, normals and edge matching below all work on the
    // mesh's own topology. After these swaps read no longer holds the geometry that was read, so
    // nothing below may use its positions or corners.
    mesh.swapVertices(read.positions);
    mesh.swapFaces(read.starts, read.corners);
    installUVSets(mesh, read);
    installNormals(mesh, data.owner->weldCornerNormals, read);
    KRMeshMaps& maps = mesh.getMeshMapsForModif();
    if (!read.polygroups.empty()) {
        maps.swapPolygroups(read.polygroups, false);
    }
    if (!read.materialIds.empty()) {
        maps.swapMaterialIds(read.materialIds, false);
    }
    KRArray<KRMaterial*> table;
    for (KRBasicMaterial* material : materials) {
        table.push_back(material);
    }
    maps.setMeshMaterials(table);
    // Creases come before smoothing groups and hard edges because installCreases may install both
    // itself and clears someHardEdge when it has.
    if (!read.creases.empty()) {
        installCreases(fbxMesh, mesh, read, options.edgeCreaseMode);
    }
    if (!read.smoothing.empty()) {
        maps.swapSmoothingGroups(read.smoothing, false);
    }
    if (read.someHardEdge) {
        installHardEdges(fbxMesh, mesh, read.hardEdges);
    }
    if (!read.colors.empty()) {
        // Colours count as a vertex map only if there is exactly one per vertex; a
        // per-control-point layer of another length is passed with target 0.
        const int target = read.colors.size() == mesh.getNumVertices() ? KRMeshMapBase::kTargetVertex : 0;
        maps.easySwapMap<KRColor4ub>(KRMeshMaps::s_polypaintMapId, read.colors, target, nullptr);
    }
    if (read.hasVisibility) {
        maps.swapVisibility(read.visibility);
    }
    for (UserMapRead& map : read.userMaps) {
        maps.easySwapMap<int>(map.name, map.values, KRMeshMapBase::kTargetFace, nullptr);
    }
}

// One material for all polygons ("AllSame", one index) gives its index to
// every polygon.
void readMaterialIds(const KRFbxMesh& mesh, MeshRead& read) {
    KRArray<int> ids;
    mesh.getMaterialIndices(ids);
    if (ids.size() == 1 && mesh.getLayerElement("LayerElementMaterial", 0).getMappingMode() == Layer::kAllSame) {
        const int id = ids[0];
        // With six polygons, a single id 2 becomes {2, 2, 2, 2, 2, 2}.
        ids.resize(mesh.getPolygonCount(), id);
    }
    // An id list of another length is dropped, leaving materialIds empty so that assemble sets no
    // ids.
    if (ids.size() == mesh.getPolygonCount()) {
        read.materialIds.swap(ids);
    }
}

}  // namespace

// Returns 0 on success, 1 when a UV set has an unusable mapping and 2 when parsing fails, with
// message passed to the parser for its text. In both failure cases mesh is still as the caller
// gave it.
int createKRMeshFromFbx(KRFbxMesh& fbxMesh, KRFbxNode& node, KRFbxIO_InternalData& data,
                        const KRIOFormat::FileImportOptions& options, const KRArray<KRBasicMaterial*>& materials,
                        KRMesh& mesh, std::string& message) {
    if (!fbxMesh.parse(message)) {
        return 2;
    }
    const bool local = data.owner->localSpace;
    KRMatrix4d global;
    // The geometric transform applies to the node's geometry alone and is not inherited by child
    // nodes, so it is not part of the global transform and has to be combined here.
    KRMatrixCode::multAffineMatrices(global.m, node.evaluateGlobalTransform().m, node.evaluateGeometricTransform().m);
    // A null transform keeps the points and normals in the mesh's local space.
    const KRMatrix4d* transform = local ? nullptr : &global;
    MeshRead read;
    readPositions(fbxMesh, transform, read);
    copyOnTeam(fbxMesh.getPolygonStarts(), read.starts);
    // The corners must be read before normals, colours and UV sets, which all look up vertices or
    // sizes in them.
    fbxMesh.getCornerVertices(read.corners);
    readNormals(fbxMesh, transform, data.owner->weldCornerNormals, read);
    readPolygroups(fbxMesh, read);
    readColors(fbxMesh, options, read);
    readVisibility(fbxMesh, read);
    readSmoothing(fbxMesh, read);
    readCreases(fbxMesh, options.edgeCreaseMode, read);
    readMaterialIds(fbxMesh, read);
    readUserMaps(fbxMesh, read);
    if (readUVSets(fbxMesh, read) != 0) {
        return 1;
    }
    assemble(fbxMesh, read, data, options, materials, mesh);
    return 0;
}
