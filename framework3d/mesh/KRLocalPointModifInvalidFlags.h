#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRCounted.h"
#include "framework/core/KRFlaggedIndexArray.h"

class KRMesh;

// The items around the vertices of local moves that the caches holding
// per-face or per-edge geometry must refresh: the moved vertices and, derived
// from them on request, the faces touching them, the edges touching them and
// the edges of those faces.
//
// One record is shared (through KRCountedPtr) by the move that created it and
// by every cache with a refresh pending; a cache that receives another local
// move before refreshing grows its pending record instead of taking the new
// one, so a pending record always covers every vertex moved since the cache
// last refreshed.
//
// Each set keeps the form its last writer produced: moved-vertex lists stay
// lists (a cheap copy), growth and the adjacency conversions work on bits,
// and consumers iterate the bits in ascending order. Whenever the vertex set
// changes the three derived sets are emptied and marked outdated; a consumer
// calls the matching update while the mark is set (the updates leave it set,
// so every request recomputes from the current vertices).
class KRLocalPointModifInvalidFlags : public virtual KRCounted {
public:
    KRLocalPointModifInvalidFlags() = default;
    KRLocalPointModifInvalidFlags(const KRLocalPointModifInvalidFlags&) = delete;
    KRLocalPointModifInvalidFlags& operator=(const KRLocalPointModifInvalidFlags&) = delete;
    ~KRLocalPointModifInvalidFlags() override;

    // The moved vertices become vertexIndices (kept as a list, in order).
    void setInvalidVertices(const KRArray<int>& vertexIndices);
    // Adds vertices (kept as bits; negative indices are skipped).
    void extend(const KRArray<int>& vertexIndices);
    void extend(const KRLocalPointModifInvalidFlags& other);

    // Recompute a derived set as bits from the current vertices, building the
    // topology tables they need. The outdated marks are left as they are.
    void updateFaces(const KRMesh& mesh);
    void updateEdgesFromVtx(const KRMesh& mesh);
    // Recomputes the faces first when they are outdated.
    void updateEdgesFromFac(const KRMesh& mesh);

    // Frees every owned form; the four sets become empty and no set is
    // outdated.
    void releaseMemory();

    KRFlaggedIndexArray<int> invalidVertices;
    KRFlaggedIndexArray<int> invalidFaces;
    bool facesOutdated = false;
    KRFlaggedIndexArray<int> invalidEdgesFromVtx;
    bool edgesFromVtxOutdated = false;
    KRFlaggedIndexArray<int> invalidEdgesFromFac;
    bool edgesFromFacOutdated = false;

private:
    void outdateDerivedSets();
};
