/*
 * Joins candidate faces of odd corner count in pairs and cuts the strips of faces between them.
 * makePairWiseStuff floods the candidates from the odd faces at once, finds the edges where two
 * floods meet, and turns the cheapest one per pair of seeds into a strip. makeQuadsFromIPxPIStrip
 * then walks that strip from end to end, handing the midpoint of a crossed edge on to the next
 * face so that neighbours share it.
 */
#include "framework/app/KRUABIndexList.h"
#include "framework/math/KRIndexedSort.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/meshing/KRNGonToQuadAlgo.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace {

struct SeedPair {
    int edge;
    float cost;
};

// The corner of face whose outgoing edge is edge, -1 when none.
int cornerOfEdge(const KRMesh& mesh, int edge, int face) {
    const KRMeshTopoCache& topo = *mesh.getTopoCache(false);
    for (int c = mesh.getFaceStart(face); c < mesh.getFaceEnd(face); ++c) {
        if (topo.fae[c] == edge) {
            return c;
        }
    }
    return -1;
}

}  // namespace

int KRNGonToQuadAlgo::makePairWiseStuff(KRBoolArray& candidates) {
    mesh->getTopoCache(true);
    mesh->getChartsCache(true);
    if (mesh->getNumCorners() == 0) {
        return 0;
    }
    const KRMeshTopoCache& topo = *mesh->getTopoCache(false);
    const int faceCount = mesh->getNumFaces();
    facesToRemove.assign(faceCount, false);
    removedFaceCount = 0;
    // The bit array may be shorter than the face list; faces beyond its end are no candidates.
    auto isCandidate = [&](int f) { return f < candidates.size() && candidates.getBit(f); };

    KRArray<int> odd;
    odd.reserve(200);
    for (int f = 0; f < faceCount; ++f) {
        if (isCandidate(f) && mesh->getFaceSize(f) % 2 == 1) {
            odd.push_back(f);
        }
    }
    // Per face: the number of edges crossed from the nearest odd face, that face's index in odd,
    // and the edge the flood entered by. A seed of -1 marks a face no flood has reached.
    KRArray<float> distance(faceCount, std::numeric_limits<float>::max());
    KRArray<int> seed(faceCount, -1);
    KRArray<int> seedFace(faceCount, -1);
    KRArray<int> predecessor(faceCount, -1);
    KRUABIndexList queue(faceCount);
    for (int s = 0; s < odd.size(); ++s) {
        const int f = odd[s];
        if (seed[f] >= 0) {
            continue;
        }
        distance[f] = 0.0f;
        seed[f] = s;
        seedFace[f] = f;
        predecessor[f] = -1;
        queue.pushFIFO(f);
    }
    // With unit steps and a first-in, first-out queue, a face is first reached by a shortest way.
    // Later arrivals are no nearer and are refused, so ties stay with the first seed and no face
    // is queued twice.
    for (int f = queue.pop(); f >= 0; f = queue.pop()) {
        for (int c = mesh->getFaceStart(f); c < mesh->getFaceEnd(f); ++c) {
            const int e = topo.fae[c];
            if (e < 0) {
                continue;
            }
            const int across = KRNGonToQuadAlgo::faceAcross(*mesh, e, f);
            if (across < 0 || !isCandidate(across) || distance[across] <= distance[f] + 1.0f) {
                continue;
            }
            distance[across] = distance[f] + 1.0f;
            seed[across] = seed[f];
            seedFace[across] = seedFace[f];
            predecessor[across] = e;
            queue.pushFIFO(across);
        }
    }

    // Per pair of seeds (smaller first) the cheapest connecting edge.
    KRArray<SeedPair> pairs;
    std::unordered_map<long long, int> pairOfSeeds;
    for (int e = 0; e < topo.numEdges; ++e) {
        if (topo.e2c.getBlocSize(e) != 2) {
            continue;
        }
        const int fa = KRNGonToQuadAlgo::cornerFace(*mesh, topo.e2c.getBloc(e)[0]);
        const int fb = KRNGonToQuadAlgo::cornerFace(*mesh, topo.e2c.getBloc(e)[1]);
        if (seed[fa] < 0 || seed[fb] < 0 || seed[fa] == seed[fb]) {
            continue;
        }
        // Counts the edges crossed from seed to seed: distances 1 and 2 give 1 + 2 + 1 = 4 edges,
        // a strip of 5 faces.
        const float cost = distance[fa] + distance[fb] + 1.0f;
        // The larger index stays below odd.size(), so the key is unique per pair: with 10 odd
        // faces, seeds 3 and 7 give 37 in either order.
        const long long key =
            static_cast<long long>(std::min(seed[fa], seed[fb])) * odd.size() + std::max(seed[fa], seed[fb]);
        const auto known = pairOfSeeds.find(key);
        if (known == pairOfSeeds.end()) {
            pairOfSeeds.emplace(key, static_cast<int>(pairs.size()));
            pairs.push_back({e, cost});
        } else if (cost < pairs[known->second].cost) {
            pairs[known->second] = {e, cost};
        }
    }
    KRArray<float> costs(pairs.size());
    for (long long p = 0; p < pairs.size(); ++p) {
        costs[p] = pairs[p].cost;
    }
    // Short strips go first and so get the first claim on faces that several strips want.
    KRArray<int> order;
    indexedSort(order, static_cast<int>(costs.size()), costs.data(), [](float a, float b) { return a < b; });

    const bool ngonMesh = mesh->getMeshType() == kKRNGonMeshType;
    for (const int p : order) {
        const int e = pairs[p].edge;
        const int fa = KRNGonToQuadAlgo::cornerFace(*mesh, topo.e2c.getBloc(e)[0]);
        const int fb = KRNGonToQuadAlgo::cornerFace(*mesh, topo.e2c.getBloc(e)[1]);
        KRArray<int> edgesA;
        KRArray<int> facesA;
        generateEdgePathToSeed(edgesA, facesA, *mesh, predecessor, fa);
        KRArray<int> edgesB;
        KRArray<int> facesB;
        generateEdgePathToSeed(edgesB, facesB, *mesh, predecessor, fb);
        // Both paths run from the meeting edge out to a seed, so the first is reversed to give one
        // run from seed to seed. Edge k then lies between faces k and k + 1, which the cutting
        // relies on.
        KRArray<int> stripFaces(facesA);
        std::reverse(stripFaces.begin(), stripFaces.end());
        stripFaces.insert(stripFaces.end(), facesB.begin(), facesB.end());
        KRArray<int> stripEdges(edgesA);
        std::reverse(stripEdges.begin(), stripEdges.end());
        stripEdges.push_back(e);
        stripEdges.insert(stripEdges.end(), edgesB.begin(), edgesB.end());
        // The end faces gain a midpoint, so the limit of 7 keeps them at 8 corners or fewer when
        // they are cut.
        if (!ngonMesh || (mesh->getFaceSize(stripFaces.front()) <= 7 && mesh->getFaceSize(stripFaces.back()) <= 7)) {
            makeQuadsFromIPxPIStrip(stripFaces, stripEdges);
        }
    }
    return 1;
}

void KRNGonToQuadAlgo::generateEdgePathToSeed(KRArray<int>& edges, KRArray<int>& faces, const KRMesh& mesh,
                                              const KRArray<int>& predecessorEdge, int face) {
    // Follows the entry edges back to the seed, whose predecessor is -1. A complete path has one
    // face more than edges; starting on a seed gives one face and no edge.
    edges.clear();
    faces.clear();
    int f = face;
    while (f >= 0) {
        faces.push_back(f);
        const int e = predecessorEdge[f];
        if (e < 0) {
            return;
        }
        edges.push_back(e);
        f = KRNGonToQuadAlgo::faceAcross(mesh, e, f);
    }
    // A broken chain (an edge that is no inner manifold edge) leaves one edge
    // too many: the path ends at the last face reached.
    edges.pop_back();
}

int KRNGonToQuadAlgo::makeQuadsFromIPxPIStrip(KRArray<int>& faces, KRArray<int>& edges) {
    if (faces.size() <= 1) {
        return 1;
    }
    // Tested for the whole strip before the first cut, because stopping halfway would leave a
    // midpoint used on one side of its edge and an odd face without its partner.
    for (const int f : faces) {
        if (f < facesToRemove.size() && facesToRemove.getBit(f)) {
            return 0;
        }
    }
    // The -1 asks the first end to create the midpoint of edges[0]. From then on vertex is the
    // midpoint of the edge just crossed. With two faces the loop is skipped and both ends share
    // that one midpoint.
    int vertex = -1;
    doCoupledImpairNGon(edges[0], faces[0], &vertex);
    for (long long k = 1; k + 1 < faces.size(); ++k) {
        int in = vertex;
        int out = -1;
        int central = -1;
        doIPxPICentralFace(edges[k - 1], edges[k], faces[k], &in, &out, &central);
        vertex = out;
    }
    doCoupledImpairNGon(edges.back(), faces.back(), &vertex);
    return 1;
}

int KRNGonToQuadAlgo::midpointVertex(int a, int b) {
    const int vertex = newVertex_start((getVertexPos(a) + getVertexPos(b)) * 0.5f);
    newVertex_addFromVerticesItem(a, 0.5f);
    newVertex_addFromVerticesItem(b, 0.5f);
    closeNewVertexSources();
    return vertex;
}

// One more corner makes an odd face even: a triangle gets four, a pentagon six. The midpoint is
// inserted right after the corner where the edge starts, which is the end of the list for the
// closing edge.
void KRNGonToQuadAlgo::doCoupledImpairNGon(int edge, int face, int* midVertex) {
    if (face < facesToRemove.size() && facesToRemove.getBit(face)) {
        return;
    }
    const int h = cornerOfEdge(*mesh, edge, face);
    if (h < 0) {
        return;
    }
    const KRStaticArray<const int> vertices = mesh->getFaceVertices(face);
    const int local = h - mesh->getFaceStart(face);
    const int n = static_cast<int>(vertices.size());
    // A midpoint passed in is reused; a second vertex at the same place would leave the two faces
    // unconnected along the edge.
    if (*midVertex == -1) {
        *midVertex = midpointVertex(vertices[local], vertices[(local + 1) % n]);
    }
    KRArray<int> withMid(vertices.begin(), vertices.end());
    withMid.insert(withMid.begin() + local + 1, *midVertex);
    KRArrayByBlocs<int> faces;
    faces.clear();
    faces.addBloc(withMid);
    NGonAloneInputData input;
    doNGon_Alone(faces, input);
    queueBlocs(faces, face);
}

// The strip enters through the edge from s to c and leaves through the one from f to w, both in
// the face's own corner order. A vertex passed as -1 is created and handed back to the caller.
void KRNGonToQuadAlgo::doIPxPICentralFace(int edgeIn, int edgeOut, int face, int* inVertex, int* outVertex,
                                          int* centralVertex) {
    if (face < facesToRemove.size() && facesToRemove.getBit(face)) {
        return;
    }
    const int start = mesh->getFaceStart(face);
    const int n = mesh->getFaceSize(face);
    const int cornerS = cornerOfEdge(*mesh, edgeIn, face);
    const int cornerF = cornerOfEdge(*mesh, edgeOut, face);
    if (cornerS < 0 || cornerF < 0) {
        return;
    }
    const KRStaticArray<const int> vertices = mesh->getFaceVertices(face);
    const int s = cornerS - start;
    const int c = (s + 1) % n;
    const int f = cornerF - start;
    const int w = (f + 1) % n;
    if (*inVertex == -1) {
        *inVertex = midpointVertex(vertices[s], vertices[c]);
    }
    if (*outVertex == -1) {
        *outVertex = midpointVertex(vertices[f], vertices[w]);
    }
    const int in = *inVertex;
    const int out = *outVertex;
    auto push = [&](KRArray<int>& list, int from, int to) {
        for (int p = from;; p = (p + 1) % n) {
            list.push_back(vertices[p]);
            if (p == to) {
                return;
            }
        }
    };
    const _KRMeshType type = mesh->getMeshType();
    const bool quadLike = type == kKRQuadMeshType || (type == kKRNGonMeshType && n == 4);
    const bool triangleLike = type == kKRTriMeshType || n == 3;
    KRArrayByBlocs<int> parts;
    parts.clear();
    *centralVertex = -1;
    // The crossed edges share no corner. A quad with s, c, f, w = 0, 1, 2, 3 becomes (in, out, 3,
    // 0) and (out, in, 1, 2); a larger face stays one outline of n + 2 corners.
    if (w != s && c != f) {
        if (quadLike) {
            KRArray<int> first = {in, out};
            push(first, w, s);
            KRArray<int> second = {out, in};
            push(second, c, f);
            parts.addBloc(first);
            parts.addBloc(second);
        } else {
            KRArray<int> both = {in};
            push(both, c, f);
            both.push_back(out);
            push(both, w, s);
            parts.addBloc(both);
        }
    } else if (!triangleLike) {
        // The crossed edges meet at corner s when w equals s, otherwise at c. An inner vertex
        // allows one quad at that corner and one beside it, and the remaining part has n corners,
        // so a quad yields three quads.
        const int next = w == s ? (c + 1) % n : (w + 1) % n;
        if (w == s) {
            const int central = newVertex_start(getVertexPos(vertices[s]) * 0.2f + getVertexPos(vertices[c]) * 0.4f +
                                                getVertexPos(vertices[f]) * 0.4f);
            // The sources are listed in another order than in the position above, so the weights
            // move with them: 0.2 belongs to the shared corner s.
            newVertex_addFromVerticesBloc(vertices[c], vertices[f], vertices[s], 0.4f, 0.4f, 0.2f);
            *centralVertex = central;
            const int first[4] = {vertices[s], in, central, out};
            const int second[4] = {central, in, vertices[c], vertices[next]};
            KRArray<int> third = {central};
            push(third, next, f);
            third.push_back(out);
            parts.addBloc(KRStaticArray<const int>(first, 4));
            parts.addBloc(KRStaticArray<const int>(second, 4));
            parts.addBloc(third);
        } else {
            // The mirrored case: the shared corner c takes the weight 0.2, and in and out swap
            // places to keep the winding.
            const int central = newVertex_start(getVertexPos(vertices[s]) * 0.4f + getVertexPos(vertices[w]) * 0.4f +
                                                getVertexPos(vertices[c]) * 0.2f);
            newVertex_addFromVerticesBloc(vertices[s], vertices[w], vertices[c], 0.4f, 0.4f, 0.2f);
            *centralVertex = central;
            const int first[4] = {vertices[c], out, central, in};
            const int second[4] = {central, out, vertices[w], vertices[next]};
            KRArray<int> third = {central};
            push(third, next, s);
            third.push_back(in);
            parts.addBloc(KRStaticArray<const int>(first, 4));
            parts.addBloc(KRStaticArray<const int>(second, 4));
            parts.addBloc(third);
        }
    } else if (w == s) {
        // Cutting the shared corner off a triangle leaves a triangle and a quad without an inner
        // vertex, so centralVertex stays -1.
        const int first[3] = {vertices[s], in, out};
        const int second[4] = {in, vertices[c], vertices[f], out};
        parts.addBloc(KRStaticArray<const int>(first, 3));
        parts.addBloc(KRStaticArray<const int>(second, 4));
    } else {
        const int first[3] = {vertices[c], out, in};
        const int second[4] = {out, vertices[w], vertices[s], in};
        parts.addBloc(KRStaticArray<const int>(first, 3));
        parts.addBloc(KRStaticArray<const int>(second, 4));
    }
    queueBlocs(parts, face);
}
