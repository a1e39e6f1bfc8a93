/*
 * Holds the arrays and counters for drawing a mesh and tells whether the mesh could show UVs or
 * colors. build() only sets the valid flag and fills no array. A change to points, UVs, colors or
 * visibility empties the drawing data as a whole instead of patching the affected part. Index and
 * vertex arrays can also be released separately while the rest of the state stays.
 */
#include "framework3d/mesh/KRMeshRenderCache.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <utility>

KR_TYPED_DEFINE(KRMeshRenderCache, KRMeshCacheBase);

namespace {

// The valid bit and the two bits a back end would keep beside it.
constexpr int kRenderStateFlags = KR3DShapeCache::kValidFlag | 0x2 | 0x4;

template <typename T>
void freeArray(KRArray<T>& array) {
    // The temporary takes over the storage and frees it at the end of the statement, which clear()
    // alone need not do.
    KRArray<T>().swap(array);
}

template <typename T>
long long bytesOf(const KRArray<T>& array) {
    // Capacity is counted rather than size, so storage kept by an emptied array still shows up.
    return array.capacity() * static_cast<long long>(sizeof(T));
}

}  // namespace

KRMeshRenderCache::~KRMeshRenderCache() = default;

// ---- Cache contract ----

void KRMeshRenderCache::build() { flags |= kValidFlag; }

void KRMeshRenderCache::resetBackEndState() {
    verticesVBONeedsUpdate = false;
    colorsVBONeedsUpdate = false;
    numRenderTriangles = 0;
    numRenderEdges = 0;
}

void KRMeshRenderCache::clearCache() {
    // These arrays are emptied for refilling, while twoEdgeVerticesToDisplay gives up its storage
    // too. renderIDs and verticesPerRenderVertex keep their values.
    renderIndices.clear();
    renderVertices.clear();
    renderNormals.clear();
    renderUVs.clear();
    renderColors.clear();
    renderEdgeIndices.clear();
    freeArray(twoEdgeVerticesToDisplay);
    resetBackEndState();
    // The two extra state bits go together with the valid bit, so they cannot outlast the data
    // they were set for.
    flags &= ~kRenderStateFlags;
}

void KRMeshRenderCache::releaseMemory() {
    clear();
    freeArray(renderIndices);
    freeArray(renderVertices);
    freeArray(renderNormals);
    freeArray(renderUVs);
    freeArray(renderColors);
    freeArray(renderEdgeIndices);
}

long long KRMeshRenderCache::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KRMeshRenderCache)) + getDynMemoryUsed();
}

long long KRMeshRenderCache::getDynMemoryUsed() const {
    return bytesOf(renderIndices) + bytesOf(renderVertices) + bytesOf(renderNormals) + bytesOf(renderUVs) +
           bytesOf(renderColors) + bytesOf(renderEdgeIndices);
}

void KRMeshRenderCache::onAfterPointsValueModif(KRSetVerticesData&) { clearCache(); }

void KRMeshRenderCache::onAfterUVsValueModif(KRSetUVCoordsData*) { clearCache(); }

void KRMeshRenderCache::onAfterColorsValueModif(const KRArray<int>*) {
    // The list of changed colors is ignored: with an owner everything is cleared, without one
    // nothing is.
    if (mesh != nullptr) {
        clearCache();
    }
}

void KRMeshRenderCache::copy(const KRMeshRenderCache& other) {
    if (&other == this) {
        return;
    }
    renderIndices = other.renderIndices;
    renderVertices = other.renderVertices;
    renderNormals = other.renderNormals;
    renderUVs = other.renderUVs;
    renderColors = other.renderColors;
    renderEdgeIndices = other.renderEdgeIndices;
    renderIDs = other.renderIDs;
    twoEdgeVerticesToDisplay = other.twoEdgeVerticesToDisplay;
    verticesPerRenderVertex = other.verticesPerRenderVertex;
    verticesVBONeedsUpdate = other.verticesVBONeedsUpdate;
    colorsVBONeedsUpdate = other.colorsVBONeedsUpdate;
    numRenderTriangles = other.numRenderTriangles;
    numRenderEdges = other.numRenderEdges;
    // Taken over last, so if an array assignment throws, this cache has not yet adopted the
    // other's state.
    copyCacheState(other);
}

void KRMeshRenderCache::swap(KRMeshRenderCache& other) {
    renderIndices.swap(other.renderIndices);
    renderVertices.swap(other.renderVertices);
    renderNormals.swap(other.renderNormals);
    renderUVs.swap(other.renderUVs);
    renderColors.swap(other.renderColors);
    renderEdgeIndices.swap(other.renderEdgeIndices);
    std::swap(renderIDs, other.renderIDs);
    twoEdgeVerticesToDisplay.swap(other.twoEdgeVerticesToDisplay);
    std::swap(verticesPerRenderVertex, other.verticesPerRenderVertex);
    std::swap(verticesVBONeedsUpdate, other.verticesVBONeedsUpdate);
    std::swap(colorsVBONeedsUpdate, other.colorsVBONeedsUpdate);
    std::swap(numRenderTriangles, other.numRenderTriangles);
    std::swap(numRenderEdges, other.numRenderEdges);
    swapCacheState(other);
}

void KRMeshRenderCache::onVisibilityMapChanged() { clearCache(); }

// ---- What the mesh could show ----

bool KRMeshRenderCache::willHaveRenderUVs() const {
    const KRMeshUVs* uvs = mesh != nullptr ? mesh->getCurrentUVs() : nullptr;
    if (uvs == nullptr) {
        return false;
    }
    uvs->takeMeshTypeOfMesh();
    // A mesh without UVs still has an empty UV set, so a non-null pointer is not enough and the
    // corner count decides.
    return uvs->getNumCorners() > 0;
}

bool KRMeshRenderCache::willHaveRenderColors() const { return mesh != nullptr && !mesh->getColorIndices().empty(); }

// ---- Render arrays ----

void KRMeshRenderCache::releaseRenderArrays(bool indices, bool vertexArrays) {
    // The two groups are independent. Edge indices, counters and flags are untouched, so a valid
    // cache still reads as valid after its arrays are gone.
    if (indices) {
        freeArray(renderIndices);
    }
    if (vertexArrays) {
        freeArray(renderVertices);
        freeArray(renderNormals);
        freeArray(renderUVs);
        freeArray(renderColors);
    }
}
