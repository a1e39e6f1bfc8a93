#include "KRMeshUVs.h"

#include "KRMesh.h"
#include "KRMeshTopoCache.h"

KR_TYPED_DEFINE(KRMeshUVs, KRMeshTopology, KREmbedding2D);

KRMeshUVs::KRMeshUVs() = default;

KRMeshUVs::KRMeshUVs(const KRMeshUVs& other)
    : KRTyped(other), KRTopology(), KRMeshTopology(), KREmbedding2D() {
    copy(other, true);
}

KRMeshUVs::~KRMeshUVs() = default;

void KRMeshUVs::setMeshPtr(KRMesh* mesh) {
    if (mesh == nullptr) {
        if (m_faceStartsExternal) {
            m_faceStarts = new KRArray<int>(1, 0);
            m_faceStartsExternal = false;
        }
        mesh3D = nullptr;
        return;
    }
    setExternalFaceBloc(&mesh->getFaceStarts());
    mesh3D = mesh;
    takeMeshType();
}

// After an exchange or a copy the face storage may refer to another mesh's
// face starts: an attached set goes back to its own mesh's, a detached one to
// an array of its own, so no set outlives the faces it points at.
void KRMeshUVs::reattach() {
    if (mesh3D != nullptr) {
        setMeshPtr(mesh3D);
    } else if (m_faceStartsExternal) {
        setMeshPtr(nullptr);
    }
}

void KRMeshUVs::takeMeshType() {
    if (mesh3D != nullptr) {
        setMeshType_internal(mesh3D->getMeshType());
    }
}

void KRMeshUVs::getVertexPos(KRVec3f& position, int uv) const {
    const KRVec2f& p = getUVCoords()[uv];
    position.set(p.x, p.y, 0.0f);
}

const KRBoolArray* KRMeshUVs::getVisibilityMap() const {
    return mesh3D != nullptr ? mesh3D->getVisibilityMap() : nullptr;
}

const KRBoolArray* KRMeshUVs::getVisibilityEdgeFlags() const {
    if (mesh3D == nullptr || !mesh3D->hasHiddenFaces()) {
        return nullptr;
    }
    const KRMeshTopoCache* cache = getTopoCache(true);
    if ((cache->flags & KRMeshTopoCache::kVisibleEdgesFlag) == 0) {
        cache->updateVisibleEdges();
    }
    return &cache->visibleEdgeFlags;
}

void KRMeshUVs::clear() {
    KRMeshTopology::clearInternalOnly();
    KREmbedding2D::clear();
    clearCaches();
}

bool KRMeshUVs::clearInternalOnly() {
    const bool faces = KRMeshTopology::clearInternalOnly();
    const bool coords = KREmbedding2D::clearInternalOnly();
    if (faces || coords) {
        clearCaches();
    }
    return faces || coords;
}

void KRMeshUVs::clearCaches() { KRMeshTopology::clearCaches(); }

void KRMeshUVs::releaseMemory() {
    KRMeshTopology::releaseMemory();
    KREmbedding2D::releaseMemory();
}

long long KRMeshUVs::getDynMemoryUsed() const {
    return KRMeshTopology::getDynMemoryUsed() + KREmbedding2D::getDynMemoryUsed();
}

long long KRMeshUVs::getMemoryUsed() const { return static_cast<long long>(sizeof(KRMeshUVs)) + getDynMemoryUsed(); }

void KRMeshUVs::swap(KRMeshUVs& other) {
    KRMeshTopology::swap(other);
    KREmbedding2D::swap(other);
    reattach();
    other.reattach();
}

void KRMeshUVs::copy(const KRMeshUVs& other, bool withCaches) {
    if (&other == this) {
        return;
    }
    KRMeshTopology::copy(other, withCaches);
    KREmbedding2D::copy(other);
    if (!withCaches) {
        clearCaches();
    }
    reattach();
}
