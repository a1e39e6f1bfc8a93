/*
 * Checks a mesh read from outside before other code relies on its indices and array sizes. Large
 * arrays are first scanned in parallel for a plain yes or no; after a yes a second pass in order
 * finds the first bad element and names it in the message. The checks return false at the first
 * fault and write the message only then. checkMesh chains them, starting with the faces, because
 * later checks ask for edge counts derived from them.
 */
#include "framework3d/io/KRMeshInputChecker.h"

#include "framework/core/KRParallelIndexCheck.h"
#include "framework/core/KRParallelServer.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCurves.h"
#include "framework3d/mesh/KRMeshLimits.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopology.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

bool isFinite(const KRVec3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool isFinite(const KRVec2f& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Lets a check set its message and return false in one statement.
bool fail(KRStringC& message, const KRStringC& text) {
    message = text;
    return false;
}

// Below this many elements a chunk costs more to hand out than it saves.
constexpr long long kCheckChunk = 1 << 18;

// Whether isBadIn(begin, end) holds for some chunk of [0, n), the chunks of
// a large array run side by side on the team: a reader judges its input
// once it is read, while the team has nothing else to do. The element a
// message names is then looked for in order, so the message is the same on
// any number of threads.
template <typename IsBadIn>
bool someChunkIsBad(long long n, const IsBadIn& isBadIn) {
    // Rounds up: 600000 elements make 3 chunks, the last one from 524288 to 600000, and an empty
    // array makes none and so counts as good.
    const long long chunks = (n + kCheckChunk - 1) / kCheckChunk;
    // The flag only ever goes from false to true, so the order in which chunks finish does not
    // matter. isBadIn runs on several threads at once and must not write shared data.
    std::atomic<bool> bad{false};
    KRParallelServer::forEach(chunks, KRParallelServer::threadCountFor(n, kCheckChunk), [&](long long chunk, int) {
        const long long begin = chunk * kCheckChunk;
        if (isBadIn(begin, std::min(n, begin + kCheckChunk))) {
            bad.store(true);
        }
    });
    return bad.load();
}

// Whether some value is not finite, without early exit inside a chunk.
template <typename Values>
bool someNotFinite(const Values& values, long long n) {
    return someChunkIsBad(n, [&](long long begin, long long end) {
        bool bad = false;
        for (long long i = begin; i < end; ++i) {
            // Collecting with an or instead of leaving the loop keeps its body free of branches;
            // the exact position is not needed here.
            bad |= !isFinite(values[i]);
        }
        return bad;
    });
}

// The three tests together place each face inside the corner array: the starts begin at 0, rise by
// at least 3 per face and end at the corner count. A lone 0 is valid for a mesh without corners.
bool checkNGonStarts(const KRArray<int>& starts, long long numCorners, KRStringC& message) {
    if (starts.empty() || starts[0] != 0) {
        return fail(message, "polygon starts do not begin at 0");
    }
    const bool someShortFace = someChunkIsBad(starts.size() - 1, [&](long long begin, long long end) {
        bool bad = false;
        for (long long f = begin; f < end; ++f) {
            // Widened before subtracting, because starts from a file may be anything: 2147483647
            // minus -5 does not fit an int. Descending starts give a negative size and are caught
            // as well.
            bad |= static_cast<long long>(starts[f + 1]) - starts[f] < 3;
        }
        return bad;
    });
    const long long shortFace = someShortFace ? KRMeshTopology::findFaceWithFewerThan3Corners(starts) : -1;
    if (shortFace >= 0) {
        return fail(message, KRStringC::SPrintf("polygon %lld has fewer than 3 corners", shortFace));
    }
    if (starts.back() != numCorners) {
        return fail(message, KRStringC::SPrintf("polygon starts end at %d instead of the corner count %lld",
                                                starts.back(), numCorners));
    }
    return true;
}

// The element count of a map target; -1 for a target no count is known for.
long long targetCount(const KRMesh& mesh, int target) {
    switch (target) {
        case KRMeshMapBase::kTargetFace:
            return mesh.getNumFaces();
        case KRMeshMapBase::kTargetVertex:
            return mesh.getNumVertices();
        case KRMeshMapBase::kTargetCorner:
        // Each corner begins one edge of its face, so edge uses are as many as corners.
        case KRMeshMapBase::kTargetEdgeUse:
            return mesh.getNumCorners();
        case KRMeshMapBase::kTargetEdge:
            return mesh.getTopoCache(true)->numEdges;
        case KRMeshMapBase::kTargetUVCoord: {
            const KRMeshUVs* uvs = mesh.getCurrentUVs();
            // Without a UV set the count is 0, so an empty map passes and a filled one is refused.
            return uvs != nullptr ? uvs->getNumUVCoords() : 0;
        }
        case KRMeshMapBase::kTargetUVEdge: {
            const KRMeshUVs* uvs = mesh.getCurrentUVs();
            if (uvs == nullptr || uvs->getNumCorners() == 0) {
                return 0;
            }
            // Has to precede the topology request, since the edges depend on how the corners are
            // grouped into faces.
            uvs->takeMeshTypeOfMesh();
            return uvs->getTopoCache(true)->numEdges;
        }
        default:
            return -1;
    }
}

}  // namespace

bool KRMeshInputChecker::checkIndices(const KRArray<int>& indices, long long count, bool allowNegative,
                                      const char* what, KRStringC& message) {
    // Fast path for good input; the loop below is needed just to name the offender. With count 8,
    // an 8 at position 5 is reported as "5 is 8, outside [0, 8)".
    if (!KRParallelIndexCheck::hasIndexOutOfRange(indices.data(), indices.size(), count, allowNegative)) {
        return true;
    }
    for (long long i = 0; i < indices.size(); ++i) {
        const int index = indices[i];
        // With allowNegative any negative value passes, not just -1.
        if (index >= count || (index < 0 && !allowNegative)) {
            return fail(message, KRStringC::SPrintf("%s %lld is %d, outside [0, %lld)", what, i, index, count));
        }
    }
    return true;
}

bool KRMeshInputChecker::checkFaces(int meshType, const KRArray<int>& starts, const KRArray<int>& corners,
                                    long long numVertices, KRStringC& message) {
    // Tested first so that the counts are known to fit a mesh before anything else is judged.
    if (!KRMeshLimits::fits(numVertices) || !KRMeshLimits::fits(corners.size()) || !KRMeshLimits::fits(starts.size())) {
        return fail(message, "more vertices, corners or faces than a mesh can hold");
    }
    switch (meshType) {
        case kKRNGonMeshType:
            if (!checkNGonStarts(starts, corners.size(), message)) {
                return false;
            }
            break;
        case kKRQuadMeshType:
        case kKRTriMeshType: {
            // For quads and triangles the faces follow from the corner count alone, so the
            // contents of starts are not looked at: 12 corners are 3 quads, 10 leave a remainder
            // of 2 and are refused.
            const int perFace = meshType == kKRQuadMeshType ? 4 : 3;
            if (corners.size() % perFace != 0) {
                return fail(message, KRStringC::SPrintf("%lld corners do not make whole faces of %d corners",
                                                        corners.size(), perFace));
            }
            break;
        }
        default:
            return fail(message, KRStringC::SPrintf("unknown mesh type %d", meshType));
    }
    // Negative values are not allowed, so a corner at -1 is refused here, although the import
    // clean-up would drop it.
    return checkIndices(corners, numVertices, false, "vertex index of corner", message);
}

// Also used for normals and curve points; what is the word the message uses for the element.
bool KRMeshInputChecker::checkPositions(KRStaticArray<const KRVec3f> positions, const char* what, KRStringC& message) {
    if (!someNotFinite(positions, positions.size())) {
        return true;
    }
    for (long long i = 0; i < positions.size(); ++i) {
        if (!isFinite(positions[i])) {
            return fail(message, KRStringC::SPrintf("%s %lld is not a finite point", what, i));
        }
    }
    return true;
}

bool KRMeshInputChecker::checkMaps(const KRMesh& mesh, KRStringC& message) {
    const KRMeshMaps& maps = mesh.getMeshMaps();
    for (int i = 0; i < maps.getNumMaps(); ++i) {
        const KRMeshMapBase* map = maps.getMap(i);
        const long long expected = targetCount(mesh, map->target);
        // An unknown target is reported on its own, as -1 would make no sense as an expected size.
        if (expected < 0) {
            return fail(message,
                        KRStringC::SPrintf("map \"%s\" has the unknown target %d", map->id.c_str(), map->target));
        }
        if (map->getSize() != expected) {
            return fail(message, KRStringC::SPrintf("map \"%s\" holds %d values for %lld elements", map->id.c_str(),
                                                    map->getSize(), expected));
        }
    }
    return true;
}

bool KRMeshInputChecker::checkUVSets(const KRMesh& mesh, KRStringC& message) {
    for (int s = 0; s < mesh.getNumUVSets(); ++s) {
        const KRMeshUVs* uvs = mesh.getUVs(s, false);
        if (uvs == nullptr) {
            continue;
        }
        // A UV set without corners is accepted as empty; otherwise it needs one index for each
        // mesh corner.
        if (uvs->getNumCorners() != 0 && uvs->getNumCorners() != mesh.getNumCorners()) {
            return fail(message, KRStringC::SPrintf("UV set %d has %d corners for %d mesh corners", s,
                                                    uvs->getNumCorners(), mesh.getNumCorners()));
        }
        // Negative indices are let through for UVs, unlike for vertices and normals.
        if (!checkIndices(uvs->getCornerIndices(), uvs->getNumUVCoords(), true, "UV index of corner", message)) {
            // The inner check does not know which set it was given, so the set number is put in
            // front of its message.
            message = KRStringC::SPrintf("UV set %d: ", s) + message;
            return false;
        }
        const KRArray<KRVec2f>& coords = uvs->getUVCoords();
        if (!someNotFinite(coords, coords.size())) {
            continue;
        }
        for (long long i = 0; i < coords.size(); ++i) {
            if (!isFinite(coords[i])) {
                return fail(message, KRStringC::SPrintf("UV set %d: coordinate %lld is not finite", s, i));
            }
        }
    }
    return true;
}

bool KRMeshInputChecker::checkNormals(const KRMesh& mesh, KRStringC& message) {
    const KRMeshNormalsCache* cache = mesh.getNormalsCache(false);
    // In the other modes the stored normals are not examined.
    if (cache->getNormalsMode() != KRMeshNormalsCache::kGivenNormals) {
        return true;
    }
    if (cache->normalIndices.size() != mesh.getNumCorners()) {
        return fail(message, KRStringC::SPrintf("%lld normal indices for %d corners", cache->normalIndices.size(),
                                                mesh.getNumCorners()));
    }
    // The indices are one per corner and point into normals, whose count is independent. Values
    // are tested for being finite, not for unit length.
    return checkIndices(cache->normalIndices, cache->normals.size(), false, "normal index of corner", message) &&
           checkPositions(cache->normals, "normal", message);
}

namespace {

// The number of elements of an item type, of the mesh or (uv) of its
// current UV set; -1 for a type without elements.
long long itemCount(const KRMesh& mesh, KRTopoItemType type, bool uv) {
    // Faces are the same in 3D and in UV.
    if (type == kKRTopoItemFace) {
        return mesh.getNumFaces();
    }
    const KRMeshUVs* uvs = uv ? mesh.getCurrentUVs() : nullptr;
    // No UV set, or one without corners, has no elements: any UV vertex or edge index is then out
    // of range.
    if (uv && (uvs == nullptr || uvs->getNumCorners() == 0)) {
        return 0;
    }
    switch (type) {
        case kKRTopoItemVertex:
            return uv ? uvs->getNumUVCoords() : mesh.getNumVertices();
        case kKRTopoItemEdge:
            if (uv) {
                uvs->takeMeshTypeOfMesh();
                return uvs->getTopoCache(true)->numEdges;
            }
            return mesh.getTopoCache(true)->numEdges;
        case kKRTopoItemCorner:
            return mesh.getNumCorners();
        default:
            return -1;
    }
}

bool checkCurveArrays(const KRMesh& mesh, const KRCurvOnMesh& curve, KRStringC& message) {
    const long long n = curve.points.size();
    // Each of these arrays is optional: empty means absent, otherwise it must match the points one
    // to one.
    for (long long size : {curve.normals.size(), curve.items.size(), curve.pointFaces.size(), curve.pointTags.size()}) {
        if (size != 0 && size != n) {
            return fail(message, KRStringC::SPrintf("a per-point array holds %lld entries for %lld points", size, n));
        }
    }
    for (long long i = 0; i < curve.items.size(); ++i) {
        const KRTopoItem& item = curve.items[i];
        // Such a point is tied to no element, so there is nothing to compare. An index below -1 is
        // not skipped and fails below.
        if (item.type == kKRTopoItemUndefined || item.index == -1) {
            continue;
        }
        const long long count = itemCount(mesh, item.type, false);
        // A negative count means the item type has no elements in a mesh, so the point is refused
        // whatever its index.
        if (count < 0 || item.index < 0 || item.index >= count) {
            return fail(message, KRStringC::SPrintf("point %lld lies on %s %d, which the mesh does not have", i,
                                                    KRTopoItem::itemTypeStr(item.type).c_str(), item.index));
        }
    }
    return KRMeshInputChecker::checkIndices(curve.pointFaces, mesh.getNumFaces(), true, "face under point", message);
}

}  // namespace

bool KRMeshInputChecker::checkCurves(const KRMesh& mesh, KRStringC& message) {
    const KRMeshCurves& curves = mesh.getMeshCurves();
    for (int c = 0; c < curves.getNumCurves(); ++c) {
        const KRCurvOnMesh* curve = curves.getCurve(c);
        // Positions are checked first; whichever check fails has filled the message, which then
        // gets the curve number in front.
        if (curve != nullptr &&
            (!checkPositions(curve->points, "curve point", message) || !checkCurveArrays(mesh, *curve, message))) {
            message = KRStringC::SPrintf("curve %d: ", c) + message;
            return false;
        }
    }
    return true;
}

bool KRMeshInputChecker::checkSelections(const KRMesh& mesh, KRStringC& message) {
    const KRMeshSelections& selections = mesh.getMeshSelections();
    for (int s = 0; s < selections.getNumSelections(); ++s) {
        const KRSelection& selection = *selections.getSelection(s);
        for (bool uv : {false, true}) {
            for (KRTopoItemType type : {kKRTopoItemVertex, kKRTopoItemEdge, kKRTopoItemFace}) {
                const KRArray<int>& items = selection.getSelectedItemsIndices(type, uv);
                // The test for empty comes first because itemCount may request the edge topology,
                // which is work wasted on an empty selection.
                if (!items.empty() &&
                    !checkIndices(items, itemCount(mesh, type, uv), false, "selected item", message)) {
                    message = KRStringC::SPrintf("selection \"%s\": ", selection.getId().c_str()) + message;
                    return false;
                }
            }
        }
    }
    return true;
}

// The chain stops at the first failure, so message describes that one fault. Faces come first: the
// checks for maps, curves and selections may request the mesh's edge topology, which is built from
// the face corners.
bool KRMeshInputChecker::checkMesh(const KRMesh& mesh, KRStringC& message) {
    return checkFaces(mesh.getMeshType(), mesh.getFaceStarts(), mesh.getCornerIndices(), mesh.getNumVertices(),
                      message) &&
           checkPositions(mesh.getPositions(), "vertex", message) && checkMaps(mesh, message) &&
           checkUVSets(mesh, message) && checkNormals(mesh, message) && checkCurves(mesh, message) &&
           checkSelections(mesh, message);
}
