// Conversions between vertex, edge, edge-use and face sets, and the vertices
// without corners.

#include "algo/topology/KRSubSelAlgo.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

namespace {

// Runs body(adapter, topology, cache) with the valid cache and the adapter of
// a face storage; false, nothing run, for a topology that is none or whose
// mesh type has no adapter.
template <typename Body>
bool withAdaptedTopology(const KRTopology& topology, Body body) {
    // Both checks come before the cache and the dispatch. The conversions below size their output
    // inside body, so when this returns false the caller's flags are exactly as they were passed
    // in.
    const KRMeshTopology* meshTopology = krAsMeshTopology(topology);
    if (meshTopology == nullptr || !krHasTopoAdapter(meshTopology->getMeshType())) {
        return false;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(*meshTopology);
    // The lambda takes the adapter as auto, so body is compiled once for each adapter type the
    // dispatch can hand over and has to stay generic in it.
    return krDispatchOnTopoAdapter(*meshTopology, cache,
                                   [&](const auto& adapter) { body(adapter, *meshTopology, cache); });
}

// Whether the faces of the uses include both a flagged and an unflagged one;
// the scan stops as soon as both are seen.
template <typename Adapter>
bool usesMixFlaggedAndUnflaggedFaces(const Adapter& adapter, KRStaticArray<const int> uses,
                                     const KRBoolArray& faceFlags) {
    // One use can set only one of the two, so a list with fewer than two uses gives false. An open
    // mesh edge is therefore not mixed, even when its face is flagged.
    bool flagged = false;
    bool unflagged = false;
    for (int c : uses) {
        (krBitOrFalse(faceFlags, adapter.face(c)) ? flagged : unflagged) = true;
        if (flagged && unflagged) {
            return true;
        }
    }
    return false;
}

// Counts uses, not distinct faces: a face that uses the same edge twice adds two.
template <typename Adapter>
int flaggedFaceCount(const Adapter& adapter, KRStaticArray<const int> uses, const KRBoolArray& faceFlags) {
    int count = 0;
    for (int c : uses) {
        count += krBitOrFalse(faceFlags, adapter.face(c)) ? 1 : 0;
    }
    return count;
}

// Sets the corner vertices of face f that lie below the flags' count; with
// newVertices, each vertex not set before is appended.
void setFaceVertices(KRBoolArray& vertexFlags, KRArray<int>* newVertices, const KRMeshTopology& topology, int f) {
    const KRArray<int>& corners = topology.getCornerIndices();
    for (int c = topology.getFaceStart(f); c < topology.getFaceEnd(f); ++c) {
        const int v = corners[c];
        // The range tests come first so that getBit sees only valid indices. Testing the bit
        // before setting it is what keeps newVertices free of duplicates, and also free of
        // vertices that were set before the call.
        if (v < 0 || v >= vertexFlags.size() || vertexFlags.getBit(v)) {
            continue;
        }
        vertexFlags.setBit(v);
        if (newVertices != nullptr) {
            newVertices->push_back(v);
        }
    }
}

}  // namespace

// ---- From vertices ----

bool KRSubSelAlgo::convertVertexSelToFaceSel(KRBoolArray& faceFlags, const KRFlaggedIndexArray<int>& vertices,
                                             const KRTopology& topology) {
    const KRMeshTopology* meshTopology = krAsMeshTopology(topology);
    // A topology that is no mesh gives empty flags and still returns true, whereas the conversions
    // built on withAdaptedTopology return false for it and leave the flags alone.
    faceFlags.resize(meshTopology != nullptr ? meshTopology->getNumFaces() : 0, false);
    if (meshTopology == nullptr) {
        return true;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(*meshTopology);
    const KRArray<int>& list = vertices.getIndexArray();
    krDispatchOnTopoAdapter(*meshTopology, cache, [&](const auto& adapter) {
        for (int v : list) {
            // The v2c table can have fewer blocs than the mesh has vertices, so a vertex past its
            // end is taken as having no corners. Only the upper end is tested; the list must hold
            // no negative index.
            if (v < cache.v2c.getNumBlocs()) {
                for (int c : cache.v2c.getBloc(v)) {
                    // One selected corner is enough to set the face. A face reached from several
                    // selected vertices is just set again.
                    faceFlags.setBit(adapter.face(c));
                }
            }
        }
    });
    return true;
}

// Sets the edges with at least one selected end, while convertVertexSelToEdgeInsideSel asks for
// both. With only vertex 3 selected, edge (3, 4) is set here but not there. The edge count must
// exceed each index in vertexToEdges, since setBit gets them unchecked.
bool KRSubSelAlgo::convertVertexSelToEdgeSel(KRBoolArray& edgeFlags, const KRFlaggedIndexArray<int>& vertices,
                                             const KRArrayByBlocs<int>& vertexToEdges, int edgeCount) {
    krResetFlags(edgeFlags, edgeCount);
    for (int v : vertices.getIndexArray()) {
        if (v < vertexToEdges.getNumBlocs()) {
            for (int e : vertexToEdges.getBloc(v)) {
                edgeFlags.setBit(e);
            }
        }
    }
    return true;
}

bool KRSubSelAlgo::convertVertexSelToEdgeInsideSel(KRBoolArray& edgeFlags, const KRFlaggedIndexArray<int>& vertices,
                                                   const KRArray<int>& edges) {
    // The edges array is flat, two vertex indices per edge: 12 entries are 6 edges, and edge 2 has
    // its ends at entries 4 and 5.
    const long long edgeCount = edges.size() / 2;
    krResetFlags(edgeFlags, edgeCount);
    const KRBoolArray& flags = vertices.getBoolArray();
    for (long long e = 0; e < edgeCount; ++e) {
        if (krBitOrFalse(flags, edges[2 * e]) && krBitOrFalse(flags, edges[2 * e + 1])) {
            edgeFlags.setBit(e);
        }
    }
    return true;
}

bool KRSubSelAlgo::convertVertexSelToFaceInsideSel(KRBoolArray& faceFlags, const KRFlaggedIndexArray<int>& vertices,
                                                   const KRTopology& topology) {
    const KRMeshTopology* meshTopology = krAsMeshTopology(topology);
    // Here faceFlags is left as passed in, neither emptied nor resized, and the result is still
    // true.
    if (meshTopology == nullptr) {
        return true;
    }
    const int faceCount = meshTopology->getNumFaces();
    krResetFlags(faceFlags, faceCount);
    const KRBoolArray& flags = vertices.getBoolArray();
    const KRArray<int>& corners = meshTopology->getCornerIndices();
    for (int f = 0; f < faceCount; ++f) {
        bool inside = true;
        // Having inside in the loop condition ends the walk at the first unselected corner. A face
        // with an empty corner range is never turned off and so gets set.
        for (int c = meshTopology->getFaceStart(f); inside && c < meshTopology->getFaceEnd(f); ++c) {
            inside = krBitOrFalse(flags, corners[c]);
        }
        if (inside) {
            faceFlags.setBit(f);
        }
    }
    return true;
}

// ---- From edges and edge uses ----

bool KRSubSelAlgo::convertEdgeSelToVertexInsideSel(KRBoolArray&, const KRFlaggedIndexArray<int>&,
                                                   const KRMeshTopology&) {
    return false;
}

// Border means the end of a selected edge path, not the border of the mesh: a vertex is set when
// exactly one of its edges is selected. For selected edges a-b and b-c, a and c count 1 and are
// set, while b counts 2 and is not. A closed loop sets nothing, and neither does a vertex where
// three selected edges meet.
bool KRSubSelAlgo::convertEdgeSelToBorderVertexSel(KRBoolArray& vertexFlags, const KRFlaggedIndexArray<int>& edges,
                                                   const KRMeshTopology& topology) {
    const KRMeshTopoCache& cache = *topology.getTopoCache(false);
    cache.isBorderVertex_prepareForCalls();
    const int vertexCount = topology.getNumVertices();
    krResetFlags(vertexFlags, vertexCount);
    const KRBoolArray& flags = edges.getBoolArray();
    // Vertices past the end of v2e have no edge list to count, so they stay unset.
    for (int v = 0; v < vertexCount && v < cache.v2e.getNumBlocs(); ++v) {
        int flagged = 0;
        for (int e : cache.v2e.getBloc(v)) {
            flagged += krBitOrFalse(flags, e) ? 1 : 0;
        }
        if (flagged == 1) {
            vertexFlags.setBit(v);
        }
    }
    return true;
}

bool KRSubSelAlgo::convertEdgeUseSelToVertexSel(KRBoolArray& vertexFlags, const KRFlaggedIndexArray<int>& edgeUses,
                                                const KRMeshTopology& topology) {
    const int vertexCount = topology.getNumVertices();
    vertexFlags.resize(vertexCount, false);
    const KRBoolArray& flags = edgeUses.getBoolArray();
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    krDispatchOnTopoAdapter(topology, cache, [&](const auto& adapter) {
        const long long cornerCount = topology.getNumCorners();
        // The flags may be longer than the corner count. Set bits are visited in ascending order,
        // so the first one beyond the last corner ends the loop, as does the negative index that
        // stands for no further bit.
        for (long long c = flags.findFirst(true, 0); c >= 0 && c < cornerCount; flags.goToNextSet(c)) {
            // An edge use is named by its corner c and runs from the vertex at c to the vertex at
            // the next corner of the same face, so both ends are set.
            for (int v : {adapter.vertex(static_cast<int>(c)), adapter.vertex(adapter.next(static_cast<int>(c)))}) {
                if (v >= 0 && v < vertexCount) {
                    vertexFlags.setBit(v);
                }
            }
        }
    });
    return true;
}

bool KRSubSelAlgo::convertEdgeSelToFaceSel(KRBoolArray& faceFlags, const KRFlaggedIndexArray<int>& edges,
                                           const KRTopology& topology) {
    return withAdaptedTopology(
        topology, [&](const auto& adapter, const KRMeshTopology& meshTopology, const KRMeshTopoCache& cache) {
            const int faceCount = meshTopology.getNumFaces();
            krResetFlags(faceFlags, faceCount);
            const KRBoolArray* visible = meshTopology.getVisibilityMap();
            // A visibility map whose size differs from the face count can't be read per face. It
            // is dropped, and then all faces count as visible.
            if (visible != nullptr && visible->size() != faceCount) {
                visible = nullptr;
            }
            for (int e : edges.getIndexArray()) {
                // No bounds test here: the edge indices must come from this topology's own edge
                // numbering.
                for (int c : cache.e2c.getBloc(e)) {
                    const int f = adapter.face(c);
                    // Hidden faces are left out, so a selected edge with one visible and one
                    // hidden face sets only the visible one.
                    if (visible == nullptr || visible->getBit(f)) {
                        faceFlags.setBit(f);
                    }
                }
            }
        });
}

bool KRSubSelAlgo::convertEdgeSelToVertexSel(KRBoolArray& vertexFlags, KRArray<int>* newVertices,
                                             const KRStaticArray<const int>& edgeIndices, const KRArray<int>& edges,
                                             int vertexCount) {
    // A negative count means the number of vertices is unknown. The flags are then not sized here
    // but grow in the loop, and bits already set in them keep those vertices out of newVertices.
    if (vertexCount >= 0) {
        vertexFlags.resize(vertexCount, false);
    }
    if (newVertices != nullptr) {
        // This affects capacity only. 100 edges reserve 110 more slots, which suits connected
        // edges that share their ends; separate edges can need up to 200, and push_back then grows
        // the array.
        newVertices->reserve(newVertices->size() + static_cast<int>(1.1f * static_cast<float>(edgeIndices.size())));
    }
    for (int e : edgeIndices) {
        for (int v : {edges[2 * e], edges[2 * e + 1]}) {
            // With flags of size 4, vertex 9 grows them to 10. The loop relies on resize keeping
            // the bits set so far. The cast comes before the addition so that the largest int
            // can't overflow. With a count given, no test is made and each vertex must lie below
            // it.
            if (vertexCount < 0 && v >= vertexFlags.size()) {
                vertexFlags.resize(static_cast<long long>(v) + 1, false);
            }
            if (vertexFlags.getBit(v)) {
                continue;
            }
            vertexFlags.setBit(v);
            if (newVertices != nullptr) {
                newVertices->push_back(v);
            }
        }
    }
    return true;
}

bool KRSubSelAlgo::convertEdgeSelToVertexSel(KRBoolArray& vertexFlags, const KRFlaggedIndexArray<int>& edges,
                                             const KRTopology& topology) {
    const KRMeshTopology* meshTopology = krAsMeshTopology(topology);
    if (meshTopology == nullptr) {
        vertexFlags.resize(0, false);
        return true;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(*meshTopology);
    // The cache's edges serve as the end pairs, so the selected indices must follow the cache's
    // edge numbering. A null list is passed because only the flags are wanted.
    return convertEdgeSelToVertexSel(vertexFlags, nullptr, edges.getIndexArray(), cache.edges,
                                     meshTopology->getNumVertices());
}

bool KRSubSelAlgo::convertEdgeSelToVertexSel(KRIncrFlagArray<unsigned int>& vertexStamps, KRArray<int>* newVertices,
                                             const KRStaticArray<const int>& edgeIndices, const KRArray<int>& edges,
                                             int vertexCount) {
    // The reset makes every call start afresh: a vertex stamped by an earlier call is appended
    // again, unlike in the KRBoolArray version, which skips vertices whose bit is already set.
    vertexStamps.reset(vertexCount);
    if (newVertices != nullptr) {
        newVertices->reserve(newVertices->size() + static_cast<int>(1.1f * static_cast<float>(edgeIndices.size())));
    }
    for (int e : edgeIndices) {
        for (int v : {edges[2 * e], edges[2 * e + 1]}) {
            // flagOnce has to stand first: it stamps the vertex as a side effect, and with the
            // null test in front nothing would be stamped when no list is wanted.
            if (vertexStamps.flagOnce(v) && newVertices != nullptr) {
                newVertices->push_back(v);
            }
        }
    }
    return true;
}

// ---- From faces ----

bool KRSubSelAlgo::convertFaceSelToEdgeSel(KRBoolArray& edgeFlags, const KRFlaggedIndexArray<int>& faces,
                                           const KRTopology& topology) {
    return withAdaptedTopology(topology, [&](const auto& adapter, const KRMeshTopology&, const KRMeshTopoCache& cache) {
        krResetFlags(edgeFlags, cache.numEdges);
        for (int f : faces.getIndexArray()) {
            for (int c = adapter.faceStart(f); c < adapter.faceEnd(f); ++c) {
                // fae gives the edge of a corner, and a negative entry means the corner has none.
                // An edge shared by two selected faces is simply set twice.
                if (cache.fae[c] >= 0) {
                    edgeFlags.setBit(cache.fae[c]);
                }
            }
        }
    });
}

bool KRSubSelAlgo::convertFaceSelToEdgeInsideSel(KRBoolArray& edgeFlags, const KRFlaggedIndexArray<int>& faces,
                                                 const KRTopology& topology, bool withBorderEdges) {
    return withAdaptedTopology(topology, [&](const auto& adapter, const KRMeshTopology&, const KRMeshTopoCache& cache) {
        krResetFlags(edgeFlags, cache.numEdges);
        const KRBoolArray& flags = faces.getBoolArray();
        for (int e = 0; e < cache.numEdges; ++e) {
            const KRStaticArray<const int> uses = cache.e2c.getBloc(e);
            const int flagged = flaggedFaceCount(adapter, uses, flags);
            // Two flagged uses suffice, even if more faces meet at the edge. With three faces of
            // which two are selected, the edge is inside here and is also a border in
            // convertFaceSelToBorderEdgesSel. An edge with a single use counts only on request,
            // and one without uses never does.
            if ((uses.size() >= 2 && flagged >= 2) || (uses.size() == 1 && withBorderEdges && flagged == 1)) {
                edgeFlags.setBit(e);
            }
        }
    });
}

bool KRSubSelAlgo::convertFaceSelToBorderEdgesSel(KRBoolArray& edgeFlags, const KRBoolArray& faceFlags,
                                                  const KRTopology& topology) {
    return withAdaptedTopology(topology, [&](const auto& adapter, const KRMeshTopology&, const KRMeshTopoCache& cache) {
        krResetFlags(edgeFlags, cache.numEdges);
        for (int e = 0; e < cache.numEdges; ++e) {
            const KRStaticArray<const int> uses = cache.e2c.getBloc(e);
            // An edge with one use has no face across it, so it is a border as soon as its face is
            // selected. Between faces 4 and 9 the edge is a border when just one is selected. An
            // edge without uses takes the second branch, which gives false without reading
            // uses[0].
            const bool border = uses.size() == 1 ? krBitOrFalse(faceFlags, adapter.face(uses[0]))
                                                 : usesMixFlaggedAndUnflaggedFaces(adapter, uses, faceFlags);
            if (border) {
                edgeFlags.setBit(e);
            }
        }
    });
}

// Unlike convertFaceSelToBorderEdgesSel, this leaves out the open edges of the mesh: only edges
// between a selected and an unselected face are set. With all faces selected the result is empty,
// even on an open mesh.
bool KRSubSelAlgo::findBoundaryEdges(KRBoolArray& edgeFlags, const KRFlaggedIndexArray<int>& faces,
                                     const KRMeshTopology& topology) {
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    krResetFlags(edgeFlags, cache.numEdges);
    const KRBoolArray& flags = faces.getBoolArray();
    krDispatchOnTopoAdapter(topology, cache, [&](const auto& adapter) {
        for (int e = 0; e < cache.numEdges; ++e) {
            if (usesMixFlaggedAndUnflaggedFaces(adapter, cache.e2c.getBloc(e), flags)) {
                edgeFlags.setBit(e);
            }
        }
    });
    return true;
}

bool KRSubSelAlgo::findBoundaryEdges(KRArray<int>&, const KRFlaggedIndexArray<int>&, const KRMeshTopology&) {
    return true;
}

bool KRSubSelAlgo::convertFaceSelToVertexSel(KRBoolArray& vertexFlags, const KRBoolArray& faceFlags,
                                             const KRMeshTopology& topology) {
    vertexFlags.resize(topology.getNumVertices(), false);
    const long long faceCount = topology.getNumFaces();
    // The flags may be longer than the face count; the first set bit past the last face ends the
    // loop.
    for (long long f = faceFlags.findFirst(true, 0); f >= 0 && f < faceCount; faceFlags.goToNextSet(f)) {
        setFaceVertices(vertexFlags, nullptr, topology, static_cast<int>(f));
    }
    return true;
}

bool KRSubSelAlgo::convertFaceSelToVertexSel(KRBoolArray& vertexFlags, const KRStaticArray<const int>& faces,
                                             const KRMeshTopology& topology) {
    vertexFlags.resize(topology.getNumVertices(), false);
    // Duplicate faces do no harm, but each index must be a valid face, because it reaches
    // getFaceStart unchecked.
    for (int f : faces) {
        setFaceVertices(vertexFlags, nullptr, topology, f);
    }
    return true;
}

bool KRSubSelAlgo::convertFaceSelToVertexSel(KRBoolArray& vertexFlags, const KRFlaggedIndexArray<int>& faces,
                                             const KRMeshTopology& topology) {
    // Walking the list costs only the selected faces, while the flag version has to search the
    // bits. The list is read only while it is marked current; otherwise the flags decide.
    if (faces.m_listCurrent && faces.m_list != nullptr) {
        return convertFaceSelToVertexSel(vertexFlags, KRStaticArray<const int>(*faces.m_list), topology);
    }
    return convertFaceSelToVertexSel(vertexFlags, faces.getBoolArray(), topology);
}

bool KRSubSelAlgo::convertFaceSelToVertexSel(KRBoolArray& vertexFlags, KRArray<int>& newVertices,
                                             const KRStaticArray<const int>& faces, const KRMeshTopology& topology) {
    vertexFlags.resize(topology.getNumVertices(), false);
    // Room for 1.2 vertices per face, so 10 faces reserve 12. It is only a starting capacity, and
    // push_back goes beyond it when faces share few vertices.
    newVertices.reserve(static_cast<long long>(1.2 * static_cast<double>(faces.size())));
    for (int f : faces) {
        setFaceVertices(vertexFlags, &newVertices, topology, f);
    }
    return true;
}

// ---- Vertices without corners ----

int KRSubSelAlgo::getUnusedVerticesCount(const KRTopology& topology) {
    const KRMeshTopology* meshTopology = krAsMeshTopology(topology);
    const int vertexCount = meshTopology != nullptr ? meshTopology->getNumVertices() : 0;
    // This also covers the topology that is no mesh, for which the count is 0, so the pointer is
    // valid below.
    if (vertexCount <= 0) {
        return 0;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(*meshTopology);
    int count = 0;
    for (int v = 0; v < vertexCount; ++v) {
        // A vertex is unused when no face corner refers to it. The size helper is asked instead of
        // getBloc because v2c can be shorter than the vertex count.
        count += krBlocSizeOrZero(cache.v2c, v) == 0 ? 1 : 0;
    }
    return count;
}

void KRSubSelAlgo::getUnusedVertices(KRArray<int>& out, const KRTopology& topology) {
    // Results are appended in ascending order after whatever out already holds. The 10 extra slots
    // are just a start, and push_back grows past them.
    out.reserve(out.size() + 10);
    const KRMeshTopology* meshTopology = krAsMeshTopology(topology);
    if (meshTopology == nullptr) {
        return;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(*meshTopology);
    const int vertexCount = meshTopology->getNumVertices();
    for (int v = 0; v < vertexCount; ++v) {
        if (krBlocSizeOrZero(cache.v2c, v) == 0) {
            out.push_back(v);
        }
    }
}
