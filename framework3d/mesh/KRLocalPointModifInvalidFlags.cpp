/*
 * Turns a set of moved vertices into the faces and edges whose cached geometry depends on them.
 * Vertices enter through setInvalidVertices or extend, which end by emptying the derived sets and
 * raising their marks. The update methods then read the vertices as an index list, walk the
 * topology cache's tables from vertex to corner, edge or face, and set one bit per item found. The
 * edges of faces are reached through the face set, so that set has to be computed first.
 */
#include "framework3d/mesh/KRLocalPointModifInvalidFlags.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoAdapterVisit.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

namespace {

// The set's bit form, owned and emptied, made the current form: the derived
// sets are always rewritten whole.
KRBoolArray& resetBits(KRFlaggedIndexArray<int>& set, long long count) {
    if (set.m_bits == nullptr) {
        set.m_bits = new KRBoolArray();
        set.m_ownsBits = true;
    }
    // From here the bits are the form that counts; a list left from earlier use must no longer be
    // read as current.
    set.m_bitsCurrent = true;
    set.m_listCurrent = false;
    KRBoolArray& bits = *set.m_bits;
    // Resizing sets the length for the present mesh, and clearAll drops bits an earlier
    // computation left inside that length.
    bits.resize(count, false);
    bits.clearAll();
    return bits;
}

// A face touched by several moved vertices is reached several times, which costs a repeated setBit
// and no duplicate entry.
template <typename Adapter>
void setFacesOfVertices(KRBoolArray& faces, const Adapter& adapter, const KRArrayByBlocs<int>& v2c,
                        const KRArray<int>& vertices) {
    const long long numVertexBlocs = v2c.getNumBlocs();
    for (int v : vertices) {
        // An index that has no bloc, negative or past the table, adds nothing instead of reading
        // outside the table.
        if (v < 0 || v >= numVertexBlocs) {
            continue;
        }
        for (int c : v2c.getBloc(v)) {
            faces.setBit(adapter.face(c));
        }
    }
}

template <typename Adapter>
void setEdgesOfFaces(KRBoolArray& edges, const Adapter& adapter, const KRArray<int>& fae, const KRBoolArray& faces,
                     int numFaces) {
    // A negative index ends the walk, which covers an empty set, and the upper bound keeps a bit
    // beyond the last face from reaching the adapter.
    for (int f = static_cast<int>(faces.findFirst(true, 0)); f >= 0 && f < numFaces; faces.goToNextSet(f)) {
        const int end = adapter.faceEnd(f);
        for (int c = adapter.faceStart(f); c < end; ++c) {
            // A negative entry means the corner has no edge to mark.
            if (fae[c] >= 0) {
                edges.setBit(fae[c]);
            }
        }
    }
}

// The edges come first because the vertex-to-edge table is built from them. An offsets array with
// at most one entry describes no bloc, so it counts as not built.
void ensureEdgesAndVertexToEdges(const KRMesh& mesh, const KRMeshTopoCache& cache) {
    if (cache.edges.empty()) {
        cache.build_edges_e2c();
    }
    if (cache.v2e.offsets.size() <= 1) {
        KRMeshTopoCache::build_v2e(cache.v2e, mesh.getNumVertices(), cache.edges);
    }
}

}  // namespace

KRLocalPointModifInvalidFlags::~KRLocalPointModifInvalidFlags() { releaseMemory(); }

void KRLocalPointModifInvalidFlags::outdateDerivedSets() {
    invalidFaces.clear();
    invalidEdgesFromVtx.clear();
    invalidEdgesFromFac.clear();
    facesOutdated = true;
    edgesFromVtxOutdated = true;
    edgesFromFacOutdated = true;
}

void KRLocalPointModifInvalidFlags::setInvalidVertices(const KRArray<int>& vertexIndices) {
    KRFlaggedIndexArray<int>& set = invalidVertices;
    if (set.m_list == nullptr) {
        set.m_list = new KRArray<int>();
        set.m_ownsList = true;
    }
    // A caller may pass the set's own list; then there is nothing to copy and just the flags below
    // change.
    if (set.m_list != &vertexIndices) {
        *set.m_list = vertexIndices;
    }
    set.m_listCurrent = true;
    set.m_bitsCurrent = false;
    outdateDerivedSets();
}

void KRLocalPointModifInvalidFlags::extend(const KRArray<int>& vertexIndices) {
    // Fetching the bits first keeps the vertices already recorded. Duplicates merge: {4, 9}
    // extended by {9, 2} leaves bits 2, 4 and 9.
    KRBoolArray& bits = invalidVertices.getBoolArray();
    bits.set(vertexIndices.size(), vertexIndices.data(), false);
    invalidVertices.m_bitsCurrent = true;
    invalidVertices.m_listCurrent = false;
    outdateDerivedSets();
}

void KRLocalPointModifInvalidFlags::extend(const KRLocalPointModifInvalidFlags& other) {
    const KRFlaggedIndexArray<int>& theirs = other.invalidVertices;
    // A current list on the other side is added index by index, which spares asking that record
    // for its bits; otherwise the two bit sets are united.
    if (theirs.m_listCurrent && theirs.m_list != nullptr) {
        extend(*theirs.m_list);
        return;
    }
    const KRBoolArray& added = theirs.getBoolArray();
    invalidVertices.getBoolArray().set(added);
    invalidVertices.m_bitsCurrent = true;
    invalidVertices.m_listCurrent = false;
    outdateDerivedSets();
}

void KRLocalPointModifInvalidFlags::updateFaces(const KRMesh& mesh) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    KRBoolArray& faces = resetBits(invalidFaces, mesh.getNumFaces());
    const KRArray<int>& vertices = invalidVertices.getIndexArray();
    // The adapter's type depends on the mesh, hence the generic lambda.
    krVisitTopoAdapter(mesh, cache.c2f,
                       [&](const auto& adapter) { setFacesOfVertices(faces, adapter, cache.v2c, vertices); });
}

void KRLocalPointModifInvalidFlags::updateEdgesFromVtx(const KRMesh& mesh) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(false);
    ensureEdgesAndVertexToEdges(mesh, cache);
    // The edge table holds two entries per edge, so 12 entries give 6 bits. It has to be built
    // before this line, or the set would be sized from an empty table.
    KRBoolArray& edges = resetBits(invalidEdgesFromVtx, cache.edges.size() / 2);
    const long long numVertexBlocs = cache.v2e.getNumBlocs();
    for (int v : invalidVertices.getIndexArray()) {
        if (v < 0 || v >= numVertexBlocs) {
            continue;
        }
        for (int e : cache.v2e.getBloc(v)) {
            edges.setBit(e);
        }
    }
}

// Marks more than updateEdgesFromVtx does: when vertex a of triangle abc moves, that one marks ab
// and ca, while this one also marks bc. As updateFaces leaves its mark set, the faces are
// recomputed on each call while they are outdated.
void KRLocalPointModifInvalidFlags::updateEdgesFromFac(const KRMesh& mesh) {
    if (facesOutdated) {
        updateFaces(mesh);
    }
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    const KRBoolArray& faces = invalidFaces.getBoolArray();
    KRBoolArray& edges = resetBits(invalidEdgesFromFac, cache.numEdges);
    const int numFaces = mesh.getNumFaces();
    krVisitTopoAdapter(mesh, cache.c2f,
                       [&](const auto& adapter) { setEdgesOfFaces(edges, adapter, cache.fae, faces, numFaces); });
}

// Unlike outdateDerivedSets, this lowers the marks: with no moved vertices left there is nothing
// to recompute.
void KRLocalPointModifInvalidFlags::releaseMemory() {
    invalidVertices.clear();
    invalidFaces.clear();
    invalidEdgesFromVtx.clear();
    invalidEdgesFromFac.clear();
    facesOutdated = false;
    edgesFromVtxOutdated = false;
    edgesFromFacOutdated = false;
}
