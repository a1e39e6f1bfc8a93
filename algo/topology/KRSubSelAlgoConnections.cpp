// Connections between selected items: edge rings, edge loops or shortest
// edge paths joining selected edge chains, and strips of faces joining
// selected faces along edge rings.

#include "algo/topology/KRSubSelAlgo.h"

#include "algo/topology/KRDistmapFromSeedsAlgo.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <utility>

namespace {

// Grows connections outward from selected edges or faces and records them as bits. For edges, the
// mode picks between walking rings or loops both ways from each listed edge until the selection
// stops the walk, and following a distance map seeded with the selection's vertices. Faces build
// on the same ring walk: each selected face sends rings out from its edges, the stretches reaching
// another selected face are kept as edges, and those edges are converted to faces at the end. Edge
// results are added to the bits already in connection.
constexpr unsigned int kByRings = 0;
constexpr unsigned int kByLoops = 1;

// Which chain of the listed edges an edge or a vertex belongs to (-1: none).
struct KRChainTables {
    KRArray<int> chainOfEdge;
    KRArray<int> chainOfVertex;

    // A chain of -1 matches nothing, not even entries that are -1 themselves, so an ungrouped edge
    // never counts as meeting its own chain.
    bool edgeIn(int chain, int e) const { return chain >= 0 && e >= 0 && chainOfEdge[e] == chain; }
    bool vertexIn(int chain, int v) const {
        return chain >= 0 && v >= 0 && v < chainOfVertex.size() && chainOfVertex[v] == chain;
    }
};

KRChainTables chainsOf(const KRArray<int>& edges, const KRMeshTopology& topology, const KRMeshTopoCache& cache,
                       bool group) {
    KRChainTables tables;
    tables.chainOfEdge.resize(cache.numEdges, -1);
    tables.chainOfVertex.resize(topology.getNumVertices(), -1);
    // Without grouping the tables stay full of -1, which makes both membership tests answer false,
    // so a walk may then end on any selected edge, including a connected one.
    if (!group) {
        return tables;
    }
    KRArrayByBlocs<int> chainEdges;
    KRArrayByBlocs<int> chainVertices;
    KRMeshTopoAlgo::GroupConnectedEdgesDatas datas;
    KRMeshTopoAlgo::groupConnectedEdges_ManifoldBlocs(chainEdges, chainVertices, edges, topology, datas);
    for (long long b = 0; b < chainEdges.getNumBlocs(); ++b) {
        for (const int e : chainEdges.getBloc(b)) {
            tables.chainOfEdge[e] = static_cast<int>(b);
        }
        for (const int v : chainVertices.getBloc(b)) {
            // A vertex holds one chain number, so if two blocs list the same vertex the later bloc
            // wins.
            tables.chainOfVertex[v] = static_cast<int>(b);
        }
    }
    return tables;
}

void setGrowing(KRBoolArray& flags, const KRArray<int>& edges) {
    for (const int e : edges) {
        // The caller's array may be shorter than the edge count, so it grows on demand; the 1LL
        // makes the addition 64-bit.
        if (e >= flags.size()) {
            flags.resize(e + 1LL, false);
        }
        flags.setBit(e);
    }
}

// Sets the shorter accepted half (both when they are equally long or the
// shorter has at most one edge); true when anything was set.
bool setHalves(KRBoolArray& connection, const KRArray<int>& h1, bool ok1, const KRArray<int>& h2, bool ok2) {
    if (ok1 && ok2) {
        const KRArray<int>& shorter = h1.size() < h2.size() ? h1 : h2;
        // Lengths 2 and 5 set only the half of 2. Lengths 1 and 5 set both, and 0 and 5 amount to
        // the longer one alone, so an empty half never suppresses the other.
        if (h1.size() == h2.size() || shorter.size() <= 1) {
            setGrowing(connection, h1);
            setGrowing(connection, h2);
        } else {
            setGrowing(connection, shorter);
        }
        return !h1.empty() || !h2.empty();
    }
    if (ok1 || ok2) {
        const KRArray<int>& accepted = ok1 ? h1 : h2;
        setGrowing(connection, accepted);
        return !accepted.empty();
    }
    return false;
}

bool connectByWalks(KRBoolArray& connection, const KRArray<int>& edges, const KRFlaggedIndexArray<int>& selectedEdges,
                    const KRMeshTopology& topology, const KRSubSelAlgo::ConnectEdgesOptions& options) {
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    const KRBoolArray& stopEdges = selectedEdges.getBoolArray();
    KRBoolArray stopVertices;
    // A loop runs through vertices and can touch the selection at a vertex without running onto a
    // selected edge, so it needs stop vertices as well. A ring crosses faces from edge to edge and
    // needs only the stop edges.
    if (options.mode == kByLoops) {
        KRSubSelAlgo::convertEdgeSelToVertexSel(stopVertices, selectedEdges, topology);
    }
    const KRChainTables chains = chainsOf(edges, topology, cache, options.groupByChains);
    // Shared by the loop walks of all start edges, so the edges of accepted halves stay marked for
    // later walks. Ring walks do not use it.
    KRBoolArray walked(cache.numEdges, false);
    bool added = false;
    for (const int e : edges) {
        const int chain = chains.chainOfEdge[e];
        KRArray<int> halves[2];
        bool accepted[2] = {false, false};
        for (int side = 0; side < 2; ++side) {
            KRArray<int>& half = halves[side];
            if (options.mode == kByLoops) {
                KRSubSelAlgo::EdgeLoopOptions walk;
                walk.stopEdges = &stopEdges;
                walk.stopVertices = &stopVertices;
                KRSubSelAlgo::getEdgeLoop(half, walked, e, side == 0, topology, walk);
                // A loop that stopped without meeting an edge must have reached a vertex outside
                // its own chain. One that met a stop edge must have both that edge and its last
                // vertex outside the chain; otherwise it would only join the chain to itself.
                accepted[side] = walk.stopEdge < 0
                                     ? walk.lastVertex >= 0 && !chains.vertexIn(chain, walk.lastVertex)
                                     : !chains.vertexIn(chain, walk.lastVertex) && !chains.edgeIn(chain, walk.stopEdge);
                if (!accepted[side]) {
                    // Unmarks the edges of a rejected half so that they do not obstruct a walk
                    // from another start edge.
                    walked.clear(half.size(), half.data());
                }
            } else {
                // The initialiser is positional and must follow the order in which EdgeRingOptions
                // declares its fields.
                KRSubSelAlgo::EdgeRingOptions walk{0, &stopEdges, nullptr, true, -1, -1, {nullptr, nullptr}};
                KRSubSelAlgo::getEdgeRing(half, e, side == 0, topology, walk);
                // A ring half has to end on a selected edge of another chain; one that runs out
                // without meeting any is dropped, however long it is.
                accepted[side] = walk.stopEdge >= 0 && !chains.edgeIn(chain, walk.stopEdge);
            }
            if (!accepted[side]) {
                half.clear();
            }
        }
        // The call must stay on the left of ||. With added first, the short circuit would skip
        // setting the halves of every start edge after the first success.
        added = setHalves(connection, halves[0], accepted[0], halves[1], accepted[1]) || added;
    }
    return added;
}

bool connectByShortestPath(KRBoolArray& connection, const KRArray<int>& edges,
                           const KRFlaggedIndexArray<int>& selectedEdges, const KRMeshTopology& topology) {
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    KRBoolArray seedFlags;
    KRSubSelAlgo::convertEdgeSelToVertexSel(seedFlags, selectedEdges, topology);
    KRArray<int> seeds;
    seedFlags.getIndicesSet(seeds);
    KRDistmapFromSeedsAlgo distances;
    distances.setMesh(&topology);
    // The algorithm is handed the address of seeds, so the array has to outlive the path queries
    // below. Mesh, seeds and map type are set before the map is built, and paths are read only
    // after that.
    distances.setSeeds(&seeds);
    distances.setDistMapType(0);
    distances.buildDistanceMap();
    // A path is produced for exactly one listed edge; none or several return false and leave
    // connection untouched.
    if (edges.size() != 1) {
        return false;
    }
    const int e = edges[0];
    connection.resize(cache.numEdges, false);
    KRArray<int> paths[2];
    // One path starts from each end of the edge, whose vertices are stored in pairs: edge 5 has
    // its ends at entries 10 and 11.
    distances.generateEdgPathToSeed(paths[0], cache.edges[2 * e]);
    distances.generateEdgPathToSeed(paths[1], cache.edges[2 * e + 1]);
    const bool firstShorter = distances.calcEdgePathWLength(paths[0]) < distances.calcEdgePathWLength(paths[1]);
    // The first path is taken only if it is strictly shorter and not empty, so ties go to the
    // second. An empty choice means there is nothing to connect.
    const KRArray<int>& chosen = firstShorter && !paths[0].empty() ? paths[0] : paths[1];
    if (chosen.empty()) {
        return false;
    }
    for (const int p : chosen) {
        connection.setBit(p);
    }
    // The start edge is set along with the path, so the result is one run from the edge to the
    // selection.
    connection.setBit(e);
    return true;
}

}  // namespace

bool KRSubSelAlgo::connectEdges(KRBoolArray& connection, const KRArray<int>& edges,
                                const KRFlaggedIndexArray<int>& selectedEdges, const KRMeshTopology& topology,
                                ConnectEdgesOptions& options) {
    // Any mode other than these two falls through to the shortest path.
    if (options.mode == kByRings || options.mode == kByLoops) {
        return connectByWalks(connection, edges, selectedEdges, topology, options);
    }
    return connectByShortestPath(connection, edges, selectedEdges, topology);
}

bool KRSubSelAlgo::connectEdges(KRBoolArray& connection, const KRFlaggedIndexArray<int>& selectedEdges,
                                const KRMeshTopology& topology, ConnectEdgesOptions& options) {
    // The selection plays both parts here: its edges are where walks start and also what stops
    // them.
    return connectEdges(connection, selectedEdges.getIndexArray(), selectedEdges, topology, options);
}

bool KRSubSelAlgo::connectFaces(KRBoolArray& faces, const KRBoolArray& selectedFaces, const KRMeshTopology& topology) {
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    KRArray<int> scratch;
    const KRArray<int>& cornerToFace = cache.getOrFillCornerToFace(scratch);
    const int faceCount = topology.getNumFaces();
    // The edges of the selected faces, and per edge the ring stretch kept.
    KRBoolArray selectedEdges(cache.numEdges, false);
    KRArray<int> selected;
    selectedFaces.getIndicesSet(selected);
    long long kept = 0;
    // Trims bits set beyond the last face. It stops at the first index out of range, so it relies
    // on ascending indices: with 10 faces, {2, 7, 12} keeps two entries.
    while (kept < selected.size() && selected[kept] < faceCount) {
        ++kept;
    }
    selected.resize(kept);
    for (const int f : selected) {
        for (int c = topology.getFaceStart(f); c < topology.getFaceEnd(f); ++c) {
            if (cache.fae[c] >= 0) {
                selectedEdges.setBit(cache.fae[c]);
            }
        }
    }
    // Indexed by edge and shared by all selected faces, so a stretch stays available after the
    // face that found it has been handled.
    KRArray<KRArray<int>> stretches(cache.numEdges);
    KRBoolArray collected(cache.numEdges, false);
    for (const int f : selected) {
        const int begin = topology.getFaceStart(f);
        const int end = topology.getFaceEnd(f);
        const auto isEdgeOfFace = [&](int e) {
            for (int c = begin; c < end; ++c) {
                if (cache.fae[c] == e) {
                    return true;
                }
            }
            return false;
        };
        for (int c = begin; c < end; ++c) {
            const int e = cache.fae[c];
            // An edge without corners has to be skipped because its first corner is read just
            // below.
            if (e < 0 || cache.e2c.getBlocSize(e) == 0) {
                continue;
            }
            EdgeRingOptions walk{0, nullptr, nullptr, true, -1, -1, {nullptr, nullptr}};
            KRArray<int> ring;
            // The direction depends on whether the first corner of e lies in f, so two faces
            // sharing an edge walk it in opposite directions.
            getEdgeRing(ring, e, cornerToFace[cache.e2c.getBloc(e)[0]] != f, topology, walk);
            for (long long k = 0; k < ring.size(); ++k) {
                // Edges of f are selected too and must not count as a target. The stretch is cut
                // before the edge that was reached: in a ring 14, 22, 30 where 30 is the target, k
                // = 2 and 14, 22 remain. A ring that meets no other selected face stores nothing.
                if (selectedEdges.getBit(ring[k]) && !isEdgeOfFace(ring[k])) {
                    ring.resize(k);
                    stretches[e].swap(ring);
                    break;
                }
            }
        }
        if ((end - begin) % 2 == 0) {
            for (int c = begin; c < end; ++c) {
                const int e = cache.fae[c];
                int o = -1;
                if (e < 0 || !getOppositeEdgeInFace(o, e, f, topology) || o < 0) {
                    continue;
                }
                // Of two stretches leaving through opposite edges only the shorter stays: lengths
                // 3 and 6 clear the 6. Equal lengths keep both, and an empty side never clears the
                // other. Each pair comes up twice, but the second visit changes nothing.
                if (!stretches[o].empty() && stretches[o].size() < stretches[e].size()) {
                    stretches[e].clear();
                } else if (!stretches[e].empty() && stretches[e].size() < stretches[o].size()) {
                    stretches[o].clear();
                }
            }
        }
        // Has to follow the comparison above, since bits set in collected are not taken back.
        for (int c = begin; c < end; ++c) {
            if (cache.fae[c] >= 0) {
                setGrowing(collected, stretches[cache.fae[c]]);
            }
        }
    }
    KRFlaggedIndexArray<int> keptEdges;
    // Works on collected by address, so that array must stay alive until the conversion is done.
    keptEdges.borrowBoolArray(&collected);
    convertEdgeSelToFaceSel(faces, keptEdges, topology);
    // True is returned whether or not a stretch was found, so the caller has to look at faces to
    // learn if anything was connected.
    return true;
}
