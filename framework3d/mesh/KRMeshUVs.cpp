/*
 * Ties a UV set to its mesh by corner number: corner c of the UV faces and corner c of the mesh
 * are the same corner, so queries go from a vertex or edge to its corners in one topology and read
 * the other topology's table there. Attaching borrows the mesh's face starts and takes its type;
 * swap and copy repeat this, since the storage may have come from another set. The vertex map,
 * seams and measures are filled on request. Clearing the caches drops them all, while a coordinate
 * move drops just the measures.
 */
#include "framework3d/mesh/KRMeshUVs.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshRenderCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVTopoAlgoBase.h"
#include "framework3d/mesh/KRMeshUVsCache.h"
#include "framework3d/mesh/KRSetVerticesData.h"

#include <algorithm>
#include <utility>

KR_TYPED_DEFINE(KRMeshUVs, KRMeshTopology, KREmbedding2D);

namespace {

bool isIndexBelow(long long i, long long count) { return i >= 0 && i < count; }

void appendIfAbsent(KRArray<int>& out, int value) {
    // Negative entries stand for no item and are dropped. The search keeps first-seen order: 5,
    // -1, 5, 7 gives 5, 7.
    if (value >= 0 && out.find(value) < 0) {
        out.push_back(value);
    }
}

// The table entry of the first corner of bloc b; -1 when b is no bloc, the
// bloc is empty or its corner lies outside the table.
int firstThroughBloc(const KRArrayByBlocs<int>& blocs, long long b, const KRArray<int>& table) {
    // The range test comes first, so that getBlocSize() and getBloc() are asked about existing
    // blocs only.
    if (!isIndexBelow(b, blocs.getNumBlocs()) || blocs.getBlocSize(b) == 0) {
        return -1;
    }
    const int c = blocs.getBloc(b)[0];
    return isIndexBelow(c, table.size()) ? table[c] : -1;
}

// Appends table[c] for every corner c of bloc b, each value once.
void appendThroughBloc(KRArray<int>& out, const KRArrayByBlocs<int>& blocs, long long b, const KRArray<int>& table) {
    if (!isIndexBelow(b, blocs.getNumBlocs())) {
        return;
    }
    for (int c : blocs.getBloc(b)) {
        if (isIndexBelow(c, table.size())) {
            appendIfAbsent(out, table[c]);
        }
    }
}

}  // namespace

KRMeshUVs::KRMeshUVs() {
    m_meshUVsCache = new KRMeshUVsCache();
    m_meshUVsCache->meshUVs = this;
}

KRMeshUVs::KRMeshUVs(const KRMeshUVs& other) : KRTyped(other), KRTopology(), KRMeshTopology(), KREmbedding2D() {
    m_meshUVsCache = new KRMeshUVsCache();
    m_meshUVsCache->meshUVs = this;
    // The destructor does not run for an object whose constructor throws, so the cache allocated
    // above has to be freed here.
    try {
        // m_mesh3D is still null, so the reattach() inside copy() replaces borrowed face starts
        // with an array of the new set's own.
        copy(other, true);
    } catch (...) {
        delete m_meshUVsCache;
        throw;
    }
}

KRMeshUVs::~KRMeshUVs() { delete m_meshUVsCache; }

// ---- Life cycle and identity ----

void KRMeshUVs::setMeshPtr(KRMesh* mesh) {
    if (mesh == nullptr) {
        // Only a borrowed array is replaced; a set that already owns its face starts keeps them as
        // they are. The new array holds the single start 0, which means no faces.
        if (m_faceStartsExternal) {
            m_faceStarts = new KRArray<int>(1, 0);
            m_faceStartsExternal = false;
        }
        m_mesh3D = nullptr;
        return;
    }
    setExternalFaceBloc(&mesh->getFaceStarts());
    m_mesh3D = mesh;
    // Reads m_mesh3D, so it has to follow the assignment.
    takeMeshType();
}

// After an exchange or a copy the face storage may refer to another mesh's
// face starts: an attached set goes back to its own mesh's, a detached one to
// an array of its own, so no set outlives the faces it points at.
void KRMeshUVs::reattach() {
    if (m_mesh3D != nullptr) {
        setMeshPtr(m_mesh3D);
    } else if (m_faceStartsExternal) {
        setMeshPtr(nullptr);
    }
}

void KRMeshUVs::takeMeshType() {
    if (m_mesh3D != nullptr) {
        setMeshType_internal(m_mesh3D->getMeshType());
    }
}

// Lets const queries bring the type up to date before they walk the UV faces. The cast requires
// that the set itself was not created as a const object.
void KRMeshUVs::takeMeshTypeOfMesh() const { const_cast<KRMeshUVs*>(this)->takeMeshType(); }

int KRMeshUVs::getUVSetIndex() const {
    if (m_mesh3D == nullptr) {
        return -1;
    }
    for (int i = 0; i < m_mesh3D->getNumUVSets(); ++i) {
        if (m_mesh3D->getUVs(i, false) == this) {
            return i;
        }
    }
    return -1;
}

void KRMeshUVs::getVertexPos(KRVec3f& position, int uv) const {
    // uv is not checked: the caller passes an index from 0 to getNumUVCoords() - 1.
    const KRVec2f& p = getUVCoords()[uv];
    position.set(p.x, p.y, 0.0f);
}

const KRBoolArray* KRMeshUVs::getVisibilityMap() const {
    return m_mesh3D != nullptr ? m_mesh3D->getVisibilityMap() : nullptr;
}

const KRBoolArray* KRMeshUVs::getVisibilityEdgeFlags() const {
    if (m_mesh3D == nullptr || !m_mesh3D->hasHiddenFaces()) {
        return nullptr;
    }
    takeMeshTypeOfMesh();
    const KRMeshTopoCache* cache = getTopoCache(true);
    // Visible edges have a flag of their own in the topology cache, so they are computed at the
    // first request that finds it unset, even when the topology itself was built earlier.
    if ((cache->flags & KRMeshTopoCache::kVisibleEdgesFlag) == 0) {
        cache->updateVisibleEdges();
    }
    return &cache->visibleEdgeFlags;
}

// ---- Clearing, memory, copy ----

void KRMeshUVs::clear() {
    KRMeshTopology::clearInternalOnly();
    KREmbedding2D::clear();
    clearCaches();
}

bool KRMeshUVs::clearInternalOnly() {
    // Both results are stored before they are combined: with the two calls joined directly by ||,
    // cleared faces would skip the clearing of the coordinates.
    const bool faces = KRMeshTopology::clearInternalOnly();
    const bool coords = KREmbedding2D::clearInternalOnly();
    if (faces || coords) {
        clearCaches();
    }
    return faces || coords;
}

void KRMeshUVs::resetDerivedData() {
    m_uvsToVertices.clear();
    m_uvsToVerticesBuilt = false;
    m_uvsToVerticesConsistent = true;
    m_uvSeamsAs3DEdges.clear();
    m_uvSeamsAs3DEdgeFlags.resize(0, false);
    m_uvSeamsValid = false;
}

void KRMeshUVs::clearCaches() {
    KRMeshTopology::clearCaches();
    resetDerivedData();
    m_meshUVsCache->clearCache();
}

void KRMeshUVs::releaseMemory() {
    KRMeshTopology::releaseMemory();
    KREmbedding2D::releaseMemory();
    resetDerivedData();
    // Swapping with an empty temporary hands it the storage, which is freed with it; clear() alone
    // may keep the capacity.
    KRArray<int>().swap(m_uvsToVertices);
    KRArray<int>().swap(m_uvSeamsAs3DEdges);
    m_uvSeamsAs3DEdgeFlags.releaseMemory();
    m_meshUVsCache->releaseMemory();
    // Emptying the faces made them quads; they keep following the mesh.
    takeMeshType();
}

long long KRMeshUVs::getDynMemoryUsed() const {
    return KRMeshTopology::getDynMemoryUsed() + KREmbedding2D::getDynMemoryUsed();
}

long long KRMeshUVs::getMemoryUsed() const { return static_cast<long long>(sizeof(KRMeshUVs)) + getDynMemoryUsed(); }

void KRMeshUVs::swap(KRMeshUVs& other) {
    if (&other == this) {
        return;
    }
    // Read before the exchange, because the counts change below. One non-empty side is enough: a
    // set going from 8 coordinates to 0 must still drop what was drawn from the 8.
    const bool hadUVs = getNumUVCoords() > 0 || other.getNumUVCoords() > 0;
    KRMeshTopology::swap(other);
    KREmbedding2D::swap(other);
    m_uvsToVertices.swap(other.m_uvsToVertices);
    std::swap(m_uvsToVerticesBuilt, other.m_uvsToVerticesBuilt);
    std::swap(m_uvsToVerticesConsistent, other.m_uvsToVerticesConsistent);
    m_uvSeamsAs3DEdges.swap(other.m_uvSeamsAs3DEdges);
    m_uvSeamsAs3DEdgeFlags.swap(other.m_uvSeamsAs3DEdgeFlags);
    std::swap(m_uvSeamsValid, other.m_uvSeamsValid);
    // Exchanges the measures but not the caches' meshUVs pointers, so each cache goes on measuring
    // the set that owns it.
    m_meshUVsCache->swap(*other.m_meshUVsCache);
    reattach();
    other.reattach();
    afterContentExchange(hadUVs);
    other.afterContentExchange(hadUVs);
}

void KRMeshUVs::copy(const KRMeshUVs& other, bool withCaches) {
    if (&other == this) {
        return;
    }
    const bool hadUVs = getNumUVCoords() > 0 || other.getNumUVCoords() > 0;
    KRMeshTopology::copy(other, withCaches);
    KREmbedding2D::copy(other);
    if (withCaches) {
        m_uvsToVertices = other.m_uvsToVertices;
        m_uvsToVerticesBuilt = other.m_uvsToVerticesBuilt;
        m_uvsToVerticesConsistent = other.m_uvsToVerticesConsistent;
        m_uvSeamsAs3DEdges = other.m_uvSeamsAs3DEdges;
        m_uvSeamsAs3DEdgeFlags = other.m_uvSeamsAs3DEdgeFlags;
        m_uvSeamsValid = other.m_uvSeamsValid;
        m_meshUVsCache->copy(*other.m_meshUVsCache);
    } else {
        // The derived data still describes the content from before the copy, so it cannot stay.
        clearCaches();
    }
    reattach();
    afterContentExchange(hadUVs);
}

void KRMeshUVs::afterContentExchange(bool hadUVs) {
    if (m_mesh3D == nullptr) {
        return;
    }
    KRMeshUVs* current = m_mesh3D->getCurrentUVs();
    if (current != nullptr) {
        current->takeMeshType();
    }
    if (current == this && hadUVs) {
        clearRenderCache();
    }
}

void KRMeshUVs::clearRenderCache() const {
    if (m_mesh3D != nullptr) {
        m_mesh3D->getRenderCache(false)->clearCache();
    }
}

// ---- UV coordinates and vertices ----

bool KRMeshUVs::hasCornersOfMesh() const {
    // This must hold before a corner number of one topology is used in the other. For a mesh of 24
    // corners, a set with 24 passes and one with 0 or 20 does not.
    return m_mesh3D != nullptr && getNumCorners() > 0 && getNumCorners() == m_mesh3D->getNumCorners();
}

const KRArray<int>& KRMeshUVs::getUVsToVerticesCache(bool build) const {
    // The built flag is set even when the scan finds a conflict, so a failed scan is not repeated
    // at each call; the map is then empty and the consistent flag false.
    if (!m_uvsToVerticesBuilt && m_mesh3D != nullptr && build) {
        m_uvsToVerticesConsistent = buildUVsToVertices(m_uvsToVertices);
        m_uvsToVerticesBuilt = true;
    }
    return m_uvsToVertices;
}

bool KRMeshUVs::buildUVsToVertices(KRArray<int>& out) const {
    const long long numUVs = getNumUVCoords();
    out.clear();
    // -1 marks a coordinate that no corner has claimed yet.
    out.resize(numUVs, -1);
    if (m_mesh3D == nullptr) {
        return true;
    }
    const KRArray<int>& uvCorners = getCornerIndices();
    const KRArray<int>& meshCorners = m_mesh3D->getCornerIndices();
    // A set without UV corners gives 0 here and so a map of -1 throughout, reported as consistent.
    const long long numCorners = std::min(uvCorners.size(), meshCorners.size());
    int* vertexOf = out.data();
    for (long long c = 0; c < numCorners; ++c) {
        const int u = uvCorners[c];
        if (!isIndexBelow(u, numUVs)) {
            continue;
        }
        const int v = meshCorners[c];
        // The first corner claims the coordinate and later ones must agree. UV corners 0, 1, 2, 0
        // over vertices 4, 5, 6, 4 give the map 4, 5, 6; with 7 as the last vertex, coordinate 0
        // would lie on both 4 and 7 and the scan fails.
        if (vertexOf[u] == -1) {
            vertexOf[u] = v;
        } else if (vertexOf[u] != v) {
            out.clear();
            return false;
        }
    }
    return true;
}

bool KRMeshUVs::setUVsToVertices(KRArray<int>& map, bool consistent) {
    // The size test applies whatever consistent says, so an empty map is accepted only for a set
    // without coordinates. The consistent flag is stored as given, without a check of the entries.
    if (map.size() != getNumUVCoords()) {
        return false;
    }
    m_uvsToVertices.swap(map);
    m_uvsToVerticesBuilt = true;
    m_uvsToVerticesConsistent = consistent;
    return true;
}

int KRMeshUVs::getFirstUVFromVertexInd(int v) const {
    if (!hasCornersOfMesh()) {
        return -1;
    }
    // v2c lists the mesh corners of v, and the same numbers index the UV corners. Only the first
    // corner is looked at: if it has no UV coordinate the answer is -1, even when a later one has.
    return firstThroughBloc(m_mesh3D->getTopoCache(true)->v2c, v, getCornerIndices());
}

void KRMeshUVs::getUVsFromVertexInd(KRArray<int>& out, int v) const {
    out.clear();
    if (!hasCornersOfMesh()) {
        return;
    }
    // If v has corners 2, 7 and 11 with UV indices 4, 4 and 9, out becomes 4, 9.
    appendThroughBloc(out, m_mesh3D->getTopoCache(true)->v2c, v, getCornerIndices());
}

int KRMeshUVs::getUVFromVertexIndIfUnique(int v) const {
    KRArray<int> uvs;
    getUVsFromVertexInd(uvs, v);
    // -1 covers both a vertex without UV coordinates and one with several.
    return uvs.size() == 1 ? uvs[0] : -1;
}

// ---- Edges ----

int KRMeshUVs::getFirstEdgeUVFromEdgeInd(int e) const {
    if (!hasCornersOfMesh()) {
        return -1;
    }
    takeMeshTypeOfMesh();
    // e2c lists the corners where the mesh edge is used, and fae gives the UV edge at each corner.
    // The type was taken first, so that the UV topology is built for the same kind of faces as the
    // mesh.
    return firstThroughBloc(m_mesh3D->getTopoCache(true)->e2c, e, getTopoCache(true)->fae);
}

void KRMeshUVs::getEdgesUVFromEdgeInd(KRArray<int>& out, int e) const {
    if (!hasCornersOfMesh()) {
        return;
    }
    takeMeshTypeOfMesh();
    appendThroughBloc(out, m_mesh3D->getTopoCache(true)->e2c, e, getTopoCache(true)->fae);
}

int KRMeshUVs::getFirstEdge3DFromEdgeUVInd(int uvEdge) const {
    if (!hasCornersOfMesh()) {
        return -1;
    }
    takeMeshTypeOfMesh();
    // The same walk in reverse: corners come from the UV topology and edges from the mesh's.
    return firstThroughBloc(getTopoCache(true)->e2c, uvEdge, m_mesh3D->getTopoCache(true)->fae);
}

void KRMeshUVs::getEdges3DFromEdgeUVInd(KRArray<int>& out, int uvEdge) const {
    if (!hasCornersOfMesh()) {
        return;
    }
    takeMeshTypeOfMesh();
    appendThroughBloc(out, getTopoCache(true)->e2c, uvEdge, m_mesh3D->getTopoCache(true)->fae);
}

bool KRMeshUVs::edge3DIsUVSeam(int e) const {
    KRArray<int> uvEdges;
    getEdgesUVFromEdgeInd(uvEdges, e);
    // Uses at corners 3 and 10 that lie on UV edges 5 and 8 make a seam. A mesh edge with a single
    // use has at most one UV edge, so an open border does not count here.
    return uvEdges.size() > 1;
}

// ---- Seams ----

const KRArray<int>& KRMeshUVs::getUVSeamsAs3DEdges(bool build) const {
    // The flag is set only after a successful computation, so a set without a mesh stays invalid
    // and tries again at the next request. With build false the list comes back as it is, and
    // areUVSeamsValid() tells whether it is current.
    if (!m_uvSeamsValid && build && buildUVSeamsAs3DEdges()) {
        m_uvSeamsValid = true;
    }
    return m_uvSeamsAs3DEdges;
}

const KRBoolArray& KRMeshUVs::getUVSeamsAs3DEdgeFlags(bool build) const {
    // Called for its effect: one computation fills both the list and the flags.
    getUVSeamsAs3DEdges(build);
    return m_uvSeamsAs3DEdgeFlags;
}

// A set computes its own seams, current or not, so that no set ever keeps
// another set's cuts.
bool KRMeshUVs::buildUVSeamsAs3DEdges() const {
    if (m_mesh3D == nullptr) {
        return false;
    }
    KRMeshUVTopoAlgoBase::computeSeamEdgesFromMeshUVs(m_uvSeamsAs3DEdgeFlags, &m_uvSeamsAs3DEdges, *m_mesh3D, *this);
    return true;
}

// ---- UV measures ----

KRMeshUVsCache* KRMeshUVs::getMeshUVsCache(bool build) const {
    // Valid refers to the cache's flag alone. The arrays are checked and filled by their own
    // getters, so a valid cache may still hold none.
    if (build && !m_meshUVsCache->isValid()) {
        m_meshUVsCache->meshUVs = const_cast<KRMeshUVs*>(this);
        m_meshUVsCache->build();
    }
    return m_meshUVsCache;
}

// ---- Notices from the mesh ----

void KRMeshUVs::onAfterPointsValueModif(KRSetVerticesData&) { m_meshUVsCache->dropFacesAreaDisto(); }

void KRMeshUVs::onBeforeUVsValueModif(KRSetUVCoordsData* data) {
    // data is null for an in-place change through direct access.
    if (m_mesh3D != nullptr) {
        m_mesh3D->getRenderCache(false)->onBeforeUVsValueModif(data);
    }
}

void KRMeshUVs::onAfterUVsValueModif(KRSetUVCoordsData* data) {
    // Comes before the mesh test, so that a detached set loses its outdated measures too. The
    // vertex map and the seams stay, because a move changes neither corner indices nor the number
    // of coordinates.
    m_meshUVsCache->dropMeasures();
    if (m_mesh3D == nullptr) {
        return;
    }
    m_mesh3D->setNeedMeshColorUpdate();
    m_mesh3D->getRenderCache(false)->onAfterUVsValueModif(data);
}
