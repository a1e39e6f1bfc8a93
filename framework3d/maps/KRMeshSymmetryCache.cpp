/*
 * Keeps the stored state of a mesh's mirror symmetry: it copies, swaps and clears it, takes in
 * settings and ready-made maps, and checks the maps. Settings and results are handled apart, so
 * results can be dropped while the source pairs and other settings stay. m_userMode decides what a
 * clear may drop, so the order of clearing and changing the mode matters. Validity and
 * completeness are bits in flags and have to change together with the maps they describe. After an
 * edit of the mesh the source vertex pairs are renumbered and the results cleared.
 */
#include "framework3d/maps/KRMeshSymmetryCache.h"

#include "framework/math/KRBBox3f.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"

#include <algorithm>
#include <cmath>
#include <utility>

KR_TYPED_DEFINE(KRMeshSymmetryCache, KRMeshCacheBase);

namespace {

// These bits go whenever the edge and face maps are cleared; a bit left set would pass an emptied
// map off as complete.
constexpr int kCompletionFlags = KRMeshSymmetryCache::kEdgesCompleteFlag | KRMeshSymmetryCache::kFacesCompleteFlag |
                                 KRMeshSymmetryCache::kPlaneEdgesBuiltFlag;

// The new index of an old vertex, -1 when it was removed or the renumbering
// is not known.
int renumberedVertex(int v, const KRToNewToOld& remap, const KRArray<int>& inverseToOld) {
    if (v < 0) {
        return -1;
    }
    if (remap.getMode() == KRToNewToOld::kModeUnchanged || remap.getMode() == KRToNewToOld::kModeAppended) {
        return v;
    }
    if (remap.toNew != nullptr) {
        return v < remap.toNew->size() ? (*remap.toNew)[v] : -1;
    }
    // Without toNew, the table the caller inverted from toOld is used. It ends at the highest old
    // vertex that survived, so an index past its end was removed.
    return v < inverseToOld.size() ? inverseToOld[v] : -1;
}

}  // namespace

// ---- Life cycle ----

KRMeshSymmetryCache::KRMeshSymmetryCache() { clearCache(); }

// The cache base is default-built rather than copied; copy then brings its state over through
// copyCacheState.
KRMeshSymmetryCache::KRMeshSymmetryCache(const KRMeshSymmetryCache& other) : KRTyped(other), KRMeshCacheBase() {
    copy(other);
}

KRMeshSymmetryCache& KRMeshSymmetryCache::operator=(const KRMeshSymmetryCache& other) {
    copy(other);
    return *this;
}

KRMeshSymmetryCache::~KRMeshSymmetryCache() { releaseMemory(); }

void KRMeshSymmetryCache::copy(const KRMeshSymmetryCache& other) {
    if (&other == this) {
        return;
    }
    copyCacheState(other);
    copyInputs(other, true);
    // copyInputs leaves out these two settings, so a full copy has to carry them itself.
    m_geometricFallback = other.m_geometricFallback;
    m_spineMaxAngle = other.m_spineMaxAngle;
    copyResults(other);
}

void KRMeshSymmetryCache::copyInputs(const KRMeshSymmetryCache& other, bool) {
    m_symmetryEnabled = other.m_symmetryEnabled;
    m_inputTopologicalFlag = other.m_inputTopologicalFlag;
    m_inputSymmetryPlaneAxis = other.m_inputSymmetryPlaneAxis;
    m_inputSymmetryPlaneAxisVec = other.m_inputSymmetryPlaneAxisVec;
    m_inputSymmetryPlaneCenter = other.m_inputSymmetryPlaneCenter;
    m_inputCenterToBBox = other.m_inputCenterToBBox;
    m_inputSymSourceEdges = other.m_inputSymSourceEdges;
    m_inputSymSourceVtxCouples = other.m_inputSymSourceVtxCouples;
    m_userMode = other.m_userMode;
    m_tolerance = other.m_tolerance;
}

// A new result field has to be added both here and in swap, or a cache would end up with results
// from two different builds.
void KRMeshSymmetryCache::copyResults(const KRMeshSymmetryCache& other) {
    m_symPlaneAxisIndex = other.m_symPlaneAxisIndex;
    m_symPlaneAxis = other.m_symPlaneAxis;
    m_symPlaneCenter = other.m_symPlaneCenter;
    m_symMat = other.m_symMat;
    m_projMat = other.m_projMat;
    m_symPlane = other.m_symPlane;
    m_symVertices = other.m_symVertices;
    m_vertexUpFlags = other.m_vertexUpFlags;
    m_symEdges = other.m_symEdges;
    m_symPlaneEdges = other.m_symPlaneEdges;
    m_symFaces = other.m_symFaces;
    m_faceUpFlags = other.m_faceUpFlags;
    m_numSymVertices = other.m_numSymVertices;
    m_numSymFaces = other.m_numSymFaces;
    m_symmetryFound = other.m_symmetryFound;
    std::copy(other.m_axisSymRatios, other.m_axisSymRatios + 3, m_axisSymRatios);
}

void KRMeshSymmetryCache::swap(KRMeshSymmetryCache& other) {
    if (&other == this) {
        return;
    }
    swapCacheState(other);
    std::swap(m_symmetryEnabled, other.m_symmetryEnabled);
    std::swap(m_inputTopologicalFlag, other.m_inputTopologicalFlag);
    std::swap(m_inputSymmetryPlaneAxis, other.m_inputSymmetryPlaneAxis);
    std::swap(m_inputSymmetryPlaneAxisVec, other.m_inputSymmetryPlaneAxisVec);
    std::swap(m_inputSymmetryPlaneCenter, other.m_inputSymmetryPlaneCenter);
    std::swap(m_inputCenterToBBox, other.m_inputCenterToBBox);
    m_inputSymSourceEdges.swap(other.m_inputSymSourceEdges);
    m_inputSymSourceVtxCouples.swap(other.m_inputSymSourceVtxCouples);
    std::swap(m_userMode, other.m_userMode);
    std::swap(m_tolerance, other.m_tolerance);
    std::swap(m_geometricFallback, other.m_geometricFallback);
    std::swap(m_spineMaxAngle, other.m_spineMaxAngle);
    std::swap(m_symPlaneAxisIndex, other.m_symPlaneAxisIndex);
    std::swap(m_symPlaneAxis, other.m_symPlaneAxis);
    std::swap(m_symPlaneCenter, other.m_symPlaneCenter);
    std::swap(m_symMat, other.m_symMat);
    std::swap(m_projMat, other.m_projMat);
    std::swap(m_symPlane, other.m_symPlane);
    m_symVertices.swap(other.m_symVertices);
    m_vertexUpFlags.swap(other.m_vertexUpFlags);
    m_symEdges.swap(other.m_symEdges);
    m_symPlaneEdges.swap(other.m_symPlaneEdges);
    m_symFaces.swap(other.m_symFaces);
    m_faceUpFlags.swap(other.m_faceUpFlags);
    std::swap(m_numSymVertices, other.m_numSymVertices);
    std::swap(m_numSymFaces, other.m_numSymFaces);
    std::swap(m_symmetryFound, other.m_symmetryFound);
    std::swap(m_axisSymRatios, other.m_axisSymRatios);
}

// ---- Clearing ----

void KRMeshSymmetryCache::resetPlane() {
    m_symPlaneAxisIndex = -1;
    m_symPlaneAxis = KRVec3f::s_zero;
    m_symPlaneCenter = KRVec3f::s_zero;
}

void KRMeshSymmetryCache::clearCache() {
    clearCache(true, true);
    // The two-part clear leaves the validity bit alone, so the full clear drops it here, whatever
    // the user mode.
    flags &= ~kValidFlag;
}

void KRMeshSymmetryCache::clearCache(bool vertexPart, bool otherParts) {
    // The derived and half-mesh modes match neither branch below: their maps, counts and
    // completion bits stay, and a full clear resets only the axis ratios.
    const bool clearsMaps =
        m_userMode == kAutomaticMode || m_userMode == kKeepPlaneMode || m_userMode == kMirroredMeshMode;
    if (clearsMaps) {
        // Only automatic mode forgets the plane, and only on a full clear; after a partial clear
        // the remaining part still refers to it.
        if (m_userMode == kAutomaticMode && vertexPart && otherParts) {
            resetPlane();
        }
        if (vertexPart) {
            m_symVertices.clear();
            m_vertexUpFlags.releaseMemory();
            m_numSymVertices = -1;
        }
        if (otherParts) {
            m_symEdges.clear();
            m_symPlaneEdges.clear();
            m_symFaces.clear();
            m_symmetryFound = false;
            m_faceUpFlags.releaseMemory();
            m_numSymFaces = -1;
            flags &= ~kCompletionFlags;
        }
    } else if (m_userMode == kGivenVerticesMode) {
        // The maps and the vertex count stay in this mode; only the found state and the face count
        // are reset.
        m_symmetryFound = false;
        m_numSymFaces = -1;
    }
    if (vertexPart && otherParts) {
        std::fill(m_axisSymRatios, m_axisSymRatios + 3, -1.0f);
    }
}

void KRMeshSymmetryCache::releaseArrays() {
    // Swapping with an empty temporary gives the storage back, which a plain clear need not do.
    KRArray<int>().swap(m_symVertices);
    KRArray<int>().swap(m_symEdges);
    KRArray<int>().swap(m_symPlaneEdges);
    KRArray<int>().swap(m_symFaces);
    flags &= ~kPlaneEdgesBuiltFlag;
    m_vertexUpFlags.releaseMemory();
    m_faceUpFlags.releaseMemory();
}

void KRMeshSymmetryCache::releaseMemory() {
    if (m_userMode == kAutomaticMode || m_userMode == kKeepPlaneMode) {
        if (m_userMode == kAutomaticMode) {
            resetPlane();
        }
        releaseArrays();
    }
    clearCache();
}

void KRMeshSymmetryCache::onApplyMeshTopoModif(KRMeshTopoModifData& edit) {
    // Edge indices do not carry over to the edited mesh, so only the vertex pairs are renumbered
    // and kept.
    m_inputSymSourceEdges.clear();
    const KRToNewToOld& remap = edit.verticesRemap;
    KRArray<int> inverseToOld;
    if (remap.toNew == nullptr && remap.toOld != nullptr) {
        // Inverts toOld. For toOld = {2, 0} the table first grows to {-1, -1, 0} and then becomes
        // {1, -1, 0}: old vertex 1 has no new index. If several new vertices name the same old
        // one, the last wins.
        for (int i = 0; i < remap.toOld->size(); ++i) {
            const int old = (*remap.toOld)[i];
            if (old >= inverseToOld.size()) {
                inverseToOld.resize(static_cast<long long>(old) + 1, -1);
            }
            if (old >= 0) {
                inverseToOld[old] = i;
            }
        }
    }
    // When the renumbering is not known the loop below does not run, so all pairs are dropped
    // rather than left naming the wrong vertices.
    const bool known = remap.isPresent() || remap.getMode() == KRToNewToOld::kModeUnchanged ||
                       remap.getMode() == KRToNewToOld::kModeAppended;
    KRArray<int> kept;
    for (long long k = 0; known && k + 1 < m_inputSymSourceVtxCouples.size(); k += 2) {
        const int a = renumberedVertex(m_inputSymSourceVtxCouples[k], remap, inverseToOld);
        const int b = renumberedVertex(m_inputSymSourceVtxCouples[k + 1], remap, inverseToOld);
        // A pair needs both ends, so losing one vertex drops it; pairs of -1 stored for unknown
        // edges go here too.
        if (a >= 0 && b >= 0) {
            kept.push_back(a);
            kept.push_back(b);
        }
    }
    m_inputSymSourceVtxCouples.swap(kept);
    clearCache();
}

// ---- Memory ----

long long KRMeshSymmetryCache::getDynMemoryUsed() const {
    const long long intBytes = static_cast<long long>(sizeof(int));
    return (m_symVertices.capacity() + m_symEdges.capacity() + m_symPlaneEdges.capacity() + m_symFaces.capacity()) *
               intBytes +
           m_vertexUpFlags.getDynMemoryUsed() + m_faceUpFlags.getDynMemoryUsed();
}

long long KRMeshSymmetryCache::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KRMeshSymmetryCache)) + getDynMemoryUsed();
}

// ---- Settings ----

bool KRMeshSymmetryCache::setInputSymmetryPlaneAxisVec(const KRVec3f& normal) {
    if (!std::isfinite(normal.x) || !std::isfinite(normal.y) || !std::isfinite(normal.z)) {
        return false;
    }
    KRVec3f unit;
    const float length = normal.getNormalized(unit);
    // The negated test also refuses a NaN length. A zero vector must not be stored, since zero is
    // the value that means no arbitrary plane is set.
    if (!(length > 0.0f) || unit == KRVec3f::s_zero) {
        return false;
    }
    m_inputSymmetryPlaneAxisVec = unit;
    return true;
}

void KRMeshSymmetryCache::setToleranceFromBBox(const KRMesh& boxed, float factor) {
    KRBBox3f box;
    box.add(boxed.getPositions());
    // The floor keeps the tolerance above zero when the box has no extent. A diameter of 2 with a
    // factor of 0.001 gives 0.002.
    m_tolerance = std::max(1e-19f, factor * box.getDiameter());
}

void KRMeshSymmetryCache::setInputSymSourceEdges(const KRArray<int>& edges) {
    if (mesh == nullptr) {
        return;
    }
    m_inputSymSourceEdges = edges;
    rebuildCouplesFromSourceEdges();
}

// Needs a mesh, which setInputSymSourceEdges has tested. The end points of edge e are at 2e and 2e
// + 1, so edge 3 reads entries 6 and 7; the table is built first if it is empty.
void KRMeshSymmetryCache::rebuildCouplesFromSourceEdges() {
    const KRMeshTopoCache& topo = *mesh->getTopoCache(false);
    if (topo.edges.empty()) {
        topo.build_edges_e2c();
    }
    const long long numEdges = topo.edges.size() / 2;
    m_inputSymSourceVtxCouples.clear();
    for (int e : m_inputSymSourceEdges) {
        const bool known = e >= 0 && e < numEdges;
        // An unknown edge still adds a pair of -1, so that pair k belongs to source edge k.
        m_inputSymSourceVtxCouples.push_back(known ? topo.edges[2LL * e] : -1);
        m_inputSymSourceVtxCouples.push_back(known ? topo.edges[2LL * e + 1] : -1);
    }
}

// ---- Maps given from outside ----

void KRMeshSymmetryCache::setUserPlaneDef(const KRVec3f& point, int axis) {
    m_inputSymmetryPlaneCenter = point;
    m_symPlaneCenter = point;
    m_inputSymmetryPlaneAxis = axis;
    // Axis 1, for example, takes s_axis[2]; an axis outside 0 to 2 leaves the normal as it was.
    // The plane equation and the matrices are not derived here.
    if (axis >= 0 && axis <= 2) {
        m_symPlaneAxis = KRVec3f::s_axis[2 * axis];
    }
}

void KRMeshSymmetryCache::setUserSymPointsDef(KRArray<int>& map, KRBoolArray& upFlags, int count) {
    m_symVertices.swap(map);
    m_vertexUpFlags.swap(upFlags);
    if (count >= 0) {
        m_numSymVertices = count;
        m_symmetryFound = true;
    } else {
        m_symmetryFound = false;
    }
}

void KRMeshSymmetryCache::setUserSymFacesDef(KRArray<int>& map, KRBoolArray& upFlags, int count) {
    m_symFaces.swap(map);
    m_faceUpFlags.swap(upFlags);
    m_numSymFaces = count;
    // Marks the given map as complete, so that it is not taken for one still to be computed.
    flags |= kFacesCompleteFlag;
}

void KRMeshSymmetryCache::setForSymHalfMesh(SymHalfMeshData& data, KRMesh* halfMesh) {
    // Runs under the previous user mode and so must come before the mode changes at the end: in
    // half-mesh mode a clear would keep the old maps.
    clearCache();
    if (data.symVertices != nullptr) {
        m_symVertices.swap(*data.symVertices);
    }
    // Each completion bit is set only along with a map that is handed over, so a null array does
    // not mark its map as complete.
    if (data.symEdges != nullptr) {
        m_symEdges.swap(*data.symEdges);
        flags |= kEdgesCompleteFlag;
    }
    if (data.symFaces != nullptr) {
        m_symFaces.swap(*data.symFaces);
        flags |= kFacesCompleteFlag;
    }
    if (data.symPlaneEdges != nullptr) {
        m_symPlaneEdges.swap(*data.symPlaneEdges);
        flags |= kPlaneEdgesBuiltFlag;
    }
    if (halfMesh != nullptr) {
        const KRMeshSymmetryCache& half = *halfMesh->getSymmetryCache(false);
        m_symMat = half.m_symMat;
        m_projMat = half.m_projMat;
        m_symPlane = half.m_symPlane;
        m_symPlaneAxis = half.m_symPlaneAxis;
        m_symPlaneCenter = half.m_symPlaneCenter;
        // All faces and vertices of this mesh count as mirrored, without looking at the maps; with
        // no mesh the counts are -1.
        m_numSymFaces = mesh != nullptr ? mesh->getNumFaces() : -1;
        m_numSymVertices = mesh != nullptr ? mesh->getNumVertices() : -1;
        m_symmetryFound = true;
    }
    m_userMode = kHalfMeshMode;
}

void KRMeshSymmetryCache::validateTriMeshSymCacheFromMeshSymCache(const KRMeshSymmetryCache& source) {
    flags |= kValidFlag;
    m_userMode = kDerivedMode;
    if (!source.m_symmetryFound) {
        // The absence of a symmetry is a definite answer here, so the counts become 0 and not the
        // -1 that stands for unknown.
        m_symmetryFound = false;
        m_numSymVertices = 0;
        m_numSymFaces = 0;
        m_symVertices.clear();
        m_vertexUpFlags.clearArray();
        return;
    }
    m_tolerance = source.m_tolerance;
    // The triangulated mesh keeps the vertex indices, so the vertex map is taken as it is. Faces
    // and edges are numbered differently, so their maps are completed for this mesh at the end.
    m_symVertices = source.m_symVertices;
    m_vertexUpFlags = source.m_vertexUpFlags;
    m_symMat = source.m_symMat;
    m_projMat = source.m_projMat;
    m_symPlane = source.m_symPlane;
    m_numSymVertices = source.m_numSymVertices;
    m_symmetryFound = source.m_symmetryFound;
    m_symPlaneAxis = source.m_symPlaneAxis;
    m_symPlaneCenter = source.m_symPlaneCenter;
    // A face count cannot be carried over as a number. If all 6 quads of the source are mirrored
    // and this mesh has 12 triangles, the count is 12; a partly mirrored source gives -1.
    const bool sourceFull = source.mesh != nullptr && source.m_numSymFaces == source.mesh->getNumFaces();
    m_numSymFaces = sourceFull && mesh != nullptr ? mesh->getNumFaces() : -1;
    completeFacesCache();
    completeEdgesCache();
}

// ---- Integrity ----

namespace {

// Every entry is -1 or an index of the map whose entry points back.
bool isSymmetricMap(const KRArray<int>& map) {
    const long long n = map.size();
    for (long long i = 0; i < n; ++i) {
        const int j = map[i];
        if (j == -1) {
            continue;
        }
        // The range is tested before map[j] is read. {1, 0, 2, -1} passes: 0 and 1 are partners, 2
        // is its own mirror, 3 has none. {1, 2, 0} fails at entry 0, because entry 1 points to 2
        // and not back.
        if (j < 0 || j >= n || map[j] != i) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool KRMeshSymmetryCache::checkCacheIntegrity(bool) const {
    const long long numVertices = mesh != nullptr ? mesh->getNumVertices() : -1;
    const long long numFaces = mesh != nullptr ? mesh->getNumFaces() : -1;
    const bool checkSizes = mesh != nullptr;
    // An empty map passes, since it may simply not be computed yet. Without a mesh no sizes are
    // compared, but the maps must still be symmetric.
    if (checkSizes && !m_symVertices.empty() && m_symVertices.size() != numVertices) {
        return false;
    }
    if (checkSizes && !m_vertexUpFlags.empty() && m_vertexUpFlags.size() != numVertices) {
        return false;
    }
    if (!isSymmetricMap(m_symVertices)) {
        return false;
    }
    if (checkSizes && !m_symFaces.empty() && m_symFaces.size() != numFaces) {
        return false;
    }
    if (!isSymmetricMap(m_symFaces)) {
        return false;
    }
    if (m_symPlaneEdges.empty()) {
        return true;
    }
    // Without a mesh the edge map's own size is the limit, so plane edges listed beside an empty
    // edge map fail.
    const long long numEdges = mesh != nullptr ? mesh->getTopoCache(true)->numEdges : m_symEdges.size();
    for (int e : m_symPlaneEdges) {
        if (e < 0 || e >= numEdges) {
            return false;
        }
        // An edge on the plane is its own mirror, so its entry in the edge map must name itself.
        if (!m_symEdges.empty() && (e >= m_symEdges.size() || m_symEdges[e] != e)) {
            return false;
        }
    }
    return true;
}
