/*
 * Dissolves edges by merging the faces beside them into larger faces, and takes vertices out of
 * the faces that use them. An edge dissolve first plans which faces are replaced and in which
 * groups, then turns each group's outline into vertex chains and each chain into a face, and
 * finally applies removal and addition as one edit. The plan is shared by these steps and changes
 * on the way: vertex marking adds single-face groups, and rebuilding may withdraw a group, so the
 * edit must come last. The topology cache has to be built before the helpers run, since they fetch
 * it without asking for a build. Removing vertices directly skips the plan and just filters the
 * corner lists.
 */
#include "algo/editing/KRDissolveAlgo.h"

#include "algo/topology/KRMeshTopoAlgo.h"
#include "algo/topology/KRMiscMeshAlgo.h"
#include "algo/topology/KRSubSelAlgo.h"
#include "framework/core/KRIncrFlagArray.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/scene/KRSymmetryServer.h"

#include <algorithm>

namespace {

// 30 degrees.
constexpr float kDefaultMaxTurningAngle = 0.5235988f;

// An index outside the array reads as false, so an array that was left empty serves as "nothing
// flagged".
bool bitOf(const KRBoolArray& bits, int i) { return i >= 0 && i < bits.size() && bits.getBit(i); }

// The faces that a merge replaces, grouped, and what each group becomes.
struct MergePlan {
    // The faces the edit will remove. Marking vertices adds to it, and skipping a group clears its
    // faces again.
    KRBoolArray mergeFaces;
    KRBoolArray mergeVertices;
    KRArrayByBlocs<int> groups;
    // Per face the index of its group, negative for a face in none. It must agree with groups, so
    // both are extended together.
    KRArray<int> groupOfFace;
    // Left empty unless remaining two-edge vertices are to be dissolved.
    KRBoolArray dissolvedVertices;
};

// The new faces of the merge, with their origins when they are recorded.
struct MergedFaces {
    // Starts with the leading 0, so the number of faces is the size less one.
    KRArray<int> starts = {0};
    KRArray<int> corners;
    // One entry per new face, while originCorners has one per new corner. Both are checked against
    // those counts before the edit uses them.
    KRArray<int> originFaces;
    KRArray<int> originCorners;
    bool withOriginFaces = false;
    bool withOriginCorners = false;
};

// Splits a group's outline into chains through the vertices where exactly
// two outline edges meet, as vertex runs (a closed loop repeats its first
// vertex last) with their edges. Scratch flags are sized once per merge, so
// each group costs only its own size.
class OutlineChains {
public:
    explicit OutlineChains(const KRMeshTopoCache& cache) : m_cache(cache) {
        m_inOutline.reset(cache.numEdges);
        m_used.reset(cache.numEdges);
    }

    void split(const KRArray<int>& outline, KRArrayByBlocs<int>& chainVertices, KRArrayByBlocs<int>& chainEdges) {
        chainVertices.clear();
        chainEdges.clear();
        m_inOutline.clearAll();
        m_used.clearAll();
        for (const int e : outline) {
            m_inOutline.setFlag(e);
        }
        // Chains that begin at a junction or loose end are walked first. Starting in the middle of
        // one would cut it in two, so edges between two pass-through vertices are put off.
        for (const int e : outline) {
            const int a = m_cache.edges[2 * e];
            const int b = m_cache.edges[2 * e + 1];
            if (m_used.isFlagged(e) || (isPassThrough(a) && isPassThrough(b))) {
                continue;
            }
            // At least one end is not pass-through here, and the walk has to start from it. If
            // neither is, the edge is a chain of its own.
            walk(isPassThrough(a) ? b : a, e, chainVertices, chainEdges);
        }
        // What is left are closed loops made of pass-through vertices alone, which can start
        // anywhere. A square outline 1, 2, 3, 4 gives a run such as 1, 2, 3, 4, 1.
        for (const int e : outline) {
            if (!m_used.isFlagged(e)) {
                walk(m_cache.edges[2 * e], e, chainVertices, chainEdges);
            }
        }
    }

private:
    int outlineEdgeCount(int v) const {
        int count = 0;
        for (const int e : m_cache.v2e.getBloc(v)) {
            count += m_inOutline.isFlagged(e) ? 1 : 0;
        }
        return count;
    }
    bool isPassThrough(int v) const { return outlineEdgeCount(v) == 2; }
    // Expects v to be one of the ends of e; any other vertex would yield the edge's first end.
    int otherEnd(int e, int v) const {
        const int a = m_cache.edges[2 * e];
        return a == v ? m_cache.edges[2 * e + 1] : a;
    }
    int nextUnusedEdge(int v) const {
        for (const int e : m_cache.v2e.getBloc(v)) {
            if (m_inOutline.isFlagged(e) && !m_used.isFlagged(e)) {
                return e;
            }
        }
        return -1;
    }
    // Each step uses up one outline edge, so the walk ends.
    void walk(int start, int e, KRArrayByBlocs<int>& chainVertices, KRArrayByBlocs<int>& chainEdges) {
        chainVertices.items.push_back(start);
        int v = start;
        while (e >= 0) {
            m_used.setFlag(e);
            chainEdges.items.push_back(e);
            v = otherEnd(e, v);
            chainVertices.items.push_back(v);
            // Stopping at a junction separates loops that touch. Where two loops meet in one
            // vertex, it has four outline edges, and each loop becomes a chain that starts and
            // ends there.
            if (v == start || !isPassThrough(v)) {
                break;
            }
            e = nextUnusedEdge(v);
        }
        // Closes both runs together, so chain k has the same index in both arrays and holds one
        // vertex more than it has edges.
        chainVertices.offsets.push_back(static_cast<int>(chainVertices.items.size()));
        chainEdges.offsets.push_back(static_cast<int>(chainEdges.items.size()));
    }

    const KRMeshTopoCache& m_cache;
    KRIncrFlagArray<unsigned int> m_inOutline;
    KRIncrFlagArray<unsigned int> m_used;
};

// The merge of the groups of one edit, from the plan to the new faces.
class GroupMerge {
public:
    GroupMerge(const KRMesh& mesh, MergePlan& plan, const KRBoolArray& givenEdges, const KRDissolveAlgo& settings)
        : m_mesh(mesh),
          m_cache(*mesh.getTopoCache(false)),
          m_plan(plan),
          m_givenEdges(givenEdges),
          m_settings(settings),
          m_chains(m_cache) {}

    // Besides filling out, this may clear bits in the plan's mergeFaces, so the removal set is
    // final only after it returns.
    void rebuildAll(MergedFaces& out) {
        for (long long g = 0; g < m_plan.groups.getNumBlocs(); ++g) {
            rebuild(static_cast<int>(g), out);
        }
    }

private:
    bool inGroup(int f, int g) const { return f >= 0 && m_plan.groupOfFace[f] == g; }

    // An edge of a group face is on the outline unless every face around it
    // lies in the group (a border edge always is).
    bool isOutlineEdge(int e, int g) const {
        const KRStaticArray<const int> uses = m_cache.e2c.getBloc(e);
        if (uses.size() == 1) {
            return true;
        }
        // With three faces on one edge and two of them in the group, the edge still counts as
        // outline because of the third.
        for (const int c : uses) {
            if (!inGroup(m_cache.c2f[c], g)) {
                return true;
            }
        }
        return false;
    }

    void collectOutline(int g, KRArray<int>& outline) const {
        outline.clear();
        for (const int f : m_plan.groups.getBloc(g)) {
            for (int c = m_mesh.getFaceStart(f); c < m_mesh.getFaceEnd(f); ++c) {
                const int e = m_cache.fae[c];
                if (e >= 0 && isOutlineEdge(e, g)) {
                    outline.push_back(e);
                }
            }
        }
        // An edge used by two faces of the group and one outside is collected twice, and a repeat
        // must not reach the chains. Sorting also makes the chain starts depend on edge numbers
        // and not on the order of the faces.
        std::sort(outline.begin(), outline.end());
        outline.erase(std::unique(outline.begin(), outline.end()), outline.end());
    }

    // A chain runs like the group's faces when the group face along its
    // first edge does not run that edge from its second vertex to its first.
    bool runsAgainstGroup(KRStaticArray<const int> vertices, int firstEdge, int g) const {
        const KRArray<int>& cornerVertices = m_mesh.getCornerIndices();
        for (const int c : m_cache.e2c.getBloc(firstEdge)) {
            const int f = m_cache.c2f[c];
            if (!inGroup(f, g)) {
                continue;
            }
            // The last corner of a face wraps to its first. For a chain starting 4, 7, a group
            // face with consecutive corners 7, 4 means that the chain has to be reversed. The
            // first group face found on the edge decides.
            const int next = c + 1 == m_mesh.getFaceEnd(f) ? m_mesh.getFaceStart(f) : c + 1;
            return cornerVertices[c] == vertices[1] && cornerVertices[next] == vertices[0];
        }
        return false;
    }

    // Per corner of the new face, the group corner running the same edge,
    // -1 where no edge joins two consecutive vertices.
    void pushOriginCorners(KRStaticArray<const int> loop, int g, KRArray<int>& out) const {
        const long long n = loop.size();
        for (long long i = 0; i < n; ++i) {
            // Dropping dissolved vertices can leave neighbours in the loop that share no edge. If
            // 2 was taken out of 1, 2, 3, no single edge may join 1 and 3, and the corner then
            // gets -1.
            const int e =
                KRMeshTopoCache::findEdgeFrom2Vertices(loop[i], loop[(i + 1) % n], m_cache.edges, m_cache.v2e);
            int origin = -1;
            if (e >= 0) {
                for (const int c : m_cache.e2c.getBloc(e)) {
                    if (inGroup(m_cache.c2f[c], g)) {
                        origin = c;
                        break;
                    }
                }
            }
            out.push_back(origin);
        }
    }

    void appendFace(KRStaticArray<const int> chain, bool reversed, int g, MergedFaces& out) {
        long long n = chain.size();
        // A closed chain repeats its first vertex last, and a face must list it once. The chain 5,
        // 6, 7, 5 is read as three vertices, or as 7, 6, 5 when reversed.
        if (n > 1 && chain[0] == chain[n - 1]) {
            --n;
        }
        m_face.clear();
        for (long long i = 0; i < n; ++i) {
            const int v = chain[reversed ? n - 1 - i : i];
            if (!(m_settings.dissolveRemaining2EdgeVertices && bitOf(m_plan.dissolvedVertices, v))) {
                m_face.push_back(v);
            }
        }
        // A single-edge chain, or one reduced to two vertices by dissolving, cannot form a face.
        // Returning before any output array is touched keeps corners, starts and origins in step.
        if (m_face.size() <= 2) {
            return;
        }
        out.corners.push_back(m_face);
        out.starts.push_back(static_cast<int>(out.corners.size()));
        if (out.withOriginFaces) {
            // The first face in the group's list stands for the whole group, so its face data is
            // what the merged face refers to.
            out.originFaces.push_back(m_plan.groups.getBloc(g)[0]);
        }
        if (out.withOriginCorners) {
            pushOriginCorners(m_face, g, out.originCorners);
        }
    }

    void rebuild(int g, MergedFaces& out) {
        collectOutline(g, m_outline);
        // A given edge on the outline was not closed in by the group, as with a given border edge.
        // In this mode the whole group is then left as it was.
        if (m_settings.skipGroupsWithDissolvedBorderEdge) {
            for (const int e : m_outline) {
                if (bitOf(m_givenEdges, e)) {
                    keepGroupFaces(g);
                    return;
                }
            }
        }
        m_chains.split(m_outline, m_chainVertices, m_chainEdges);
        for (long long k = 0; k < m_chainVertices.getNumBlocs(); ++k) {
            const KRStaticArray<const int> chain = m_chainVertices.getBloc(k);
            // The chain's first edge gives the direction for the entire run, since the chain
            // follows the outline without turning back.
            const bool reversed = chain.size() >= 2 && runsAgainstGroup(chain, m_chainEdges.getBloc(k)[0], g);
            appendFace(chain, reversed, g, out);
        }
    }

    // A skipped group's faces stay: removing them without a merged face
    // would open a hole.
    void keepGroupFaces(int g) {
        for (const int f : m_plan.groups.getBloc(g)) {
            m_plan.mergeFaces.clearBit(f);
        }
    }

    const KRMesh& m_mesh;
    // Declared before m_chains, which is constructed from it; members are initialised in order of
    // declaration.
    const KRMeshTopoCache& m_cache;
    MergePlan& m_plan;
    const KRBoolArray& m_givenEdges;
    const KRDissolveAlgo& m_settings;
    OutlineChains m_chains;
    // This and the containers below are reused from group to group to avoid allocating for each
    // one.
    KRArray<int> m_outline;
    KRArrayByBlocs<int> m_chainVertices;
    KRArrayByBlocs<int> m_chainEdges;
    KRArray<int> m_face;
};

// An edge closed in by one group: at least two uses, all in that group.
bool isInnerEdge(const KRMeshTopoCache& cache, const KRArray<int>& groupOfFace, int e) {
    const KRStaticArray<const int> uses = cache.e2c.getBloc(e);
    // A border edge has a single use and so is not inner, even when its face is in a group.
    if (uses.size() < 2) {
        return false;
    }
    const int g = groupOfFace[cache.c2f[uses[0]]];
    if (g < 0) {
        return false;
    }
    for (const int c : uses) {
        if (groupOfFace[cache.c2f[c]] != g) {
            return false;
        }
    }
    return true;
}

// Marks the merge-face vertices that keep two outline edges turning by at
// most maxAngle, and makes every face around them a group of its own, so
// that it is rebuilt without them.
void markRemainingTwoEdgeVertices(const KRMesh& mesh, MergePlan& plan, float maxAngle) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(false);
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    plan.dissolvedVertices.assign(mesh.getNumVertices(), false);
    KRArray<int> remembered;
    // The scan starts before vertex 0 and ends when goToNextSet leaves v negative.
    for (int v = -1; plan.mergeVertices.goToNextSet(v), v >= 0;) {
        int ends[2] = {-1, -1};
        int count = 0;
        for (const int e : cache.v2e.getBloc(v)) {
            // Edges inside a group vanish with the merge, so just the others count. A vertex
            // wholly inside a group counts 0 and is not marked here; it does not appear on the
            // outline.
            if (isInnerEdge(cache, plan.groupOfFace, e)) {
                continue;
            }
            if (count < 2) {
                ends[count] = cache.edges[2 * e] == v ? cache.edges[2 * e + 1] : cache.edges[2 * e];
            }
            if (++count > 2) {
                break;
            }
        }
        if (count != 2) {
            continue;
        }
        const KRVec3f& p = positions[v];
        // Both vectors point along the walk, into p and then out of it, so they are parallel on a
        // straight run. A right-angled corner, about 1.57 radians, exceeds the default limit of
        // about 0.52 and is kept.
        const double turn = KRMiscMeshAlgo::cornerAngleFromEdges(p - positions[ends[0]], positions[ends[1]] - p);
        // Written as a negated comparison so that an angle that is not a number also keeps the
        // vertex.
        if (!(turn <= maxAngle)) {
            continue;
        }
        plan.dissolvedVertices.setBit(v);
        for (const int c : cache.v2c.getBloc(v)) {
            const int f = cache.c2f[c];
            // A neighbour outside the groups also uses the vertex and must lose it too, or the two
            // sides would no longer share the same edge. Setting the bit at once prevents the face
            // from being remembered twice.
            if (!plan.mergeFaces.getBit(f)) {
                plan.mergeFaces.setBit(f);
                remembered.push_back(f);
            }
        }
    }
    // The groups are extended only after the scan, so that each vertex is judged by the same
    // grouping.
    for (const int f : remembered) {
        // The new index is the number of groups before the addition: with groups 0 to 2 present,
        // the face becomes group 3. Reading it after addBloc would be one too high.
        plan.groupOfFace[f] = static_cast<int>(plan.groups.getNumBlocs());
        plan.groups.addBloc(KRStaticArray<const int>(&f, 1));
    }
}

// The corners of the faces the edit keeps, then the origins of the new ones.
void fullCornerRemap(const KRMesh& mesh, const KRBoolArray& removed, const KRArray<int>& newOrigins,
                     KRArray<int>& out) {
    out.clear();
    out.reserve(mesh.getNumCorners() + newOrigins.size());
    // The order has to match the edit, which removes faces and then appends. With three triangles
    // and face 1 removed, the list is 0, 1, 2, 6, 7, 8, followed by the new origins.
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        if (bitOf(removed, f)) {
            continue;
        }
        for (int c = mesh.getFaceStart(f); c < mesh.getFaceEnd(f); ++c) {
            out.push_back(c);
        }
    }
    out.insert(out.end(), newOrigins.begin(), newOrigins.end());
}

// One edit: the merge faces removed, the merged faces appended after the kept
// ones, with the origins that match them one to one.
void replaceMergedFaces(KRMesh& mesh, const KRBoolArray& removed, MergedFaces& merged) {
    KRMeshTopoModifData edit;
    edit.removeFaces(removed);
    KRMesh newFaces;
    // The new faces use the vertex numbers of the mesh itself, so they borrow its vertices and
    // bring none of their own.
    newFaces.setExternalVertices(mesh);
    // Both counts are taken before swapFaces, which exchanges the arrays' contents.
    const int addedFaces = static_cast<int>(merged.starts.size()) - 1;
    const long long addedCorners = merged.corners.size();
    newFaces.swapFaces(merged.starts, merged.corners);
    edit.addNewFaces(newFaces);
    if (merged.withOriginFaces && merged.originFaces.size() == addedFaces) {
        // This list covers the added faces only, unlike the corner list below, which covers kept
        // corners as well.
        edit.facesRemap.setToOld(&merged.originFaces, false);
    }
    // The corner renumbering covers every corner after the edit, so that
    // what follows corners (installed normals) never reads a short array.
    KRArray<int> cornerRemap;
    if (merged.withOriginCorners && merged.originCorners.size() == addedCorners) {
        fullCornerRemap(mesh, removed, merged.originCorners, cornerRemap);
        edit.cornersRemap.setToOld(&cornerRemap, false);
    }
    mesh.applyTopoModif(edit);
}

}  // namespace

// The mesh starts out null and the methods use it directly, so it must be set before any of them
// is called.
KRDissolveAlgo::KRDissolveAlgo()
    : mesh(nullptr),
      keepFaceMaps(true),
      keepEdgeMaps(true),
      symmetric(false),
      dissolveRemaining2EdgeVertices(true),
      remaining2EdgeVertexMaxAngle(kDefaultMaxTurningAngle),
      skipGroupsWithDissolvedBorderEdge(false),
      deleteUnusedVertices(false) {}

// Returns false and changes nothing unless the mesh is of the n-gon type, since a face may lose
// any number of corners. The vertices themselves stay in the mesh.
bool KRDissolveAlgo::removeVerticesFromAdjFaces(const KRBoolArray& vertexFlags) {
    if (mesh->getMeshType() != kKRNGonMeshType) {
        return false;
    }
    const KRArray<int>& corners = mesh->getCornerIndices();
    KRArray<int> starts = {0};
    KRArray<int> kept;
    KRArray<int> toOldFaces;
    kept.reserve(corners.size());
    for (int f = 0; f < mesh->getNumFaces(); ++f) {
        const long long faceStart = kept.size();
        for (int c = mesh->getFaceStart(f); c < mesh->getFaceEnd(f); ++c) {
            if (!bitOf(vertexFlags, corners[c])) {
                kept.push_back(corners[c]);
            }
        }
        // A face left with fewer than three corners is dropped, and its corners already copied are
        // rolled back. A quad that loses one vertex becomes a triangle; a triangle that loses one
        // disappears.
        if (kept.size() - faceStart < 3) {
            kept.resize(faceStart);
            continue;
        }
        starts.push_back(static_cast<int>(kept.size()));
        // Pushed only for surviving faces, so entry i names the old face behind new face i.
        toOldFaces.push_back(f);
    }
    KRMeshTopology::KRFacesModifDesc desc;
    desc.toOldFaces = &toOldFaces;
    mesh->swapFaces(starts, kept, &desc);
    return true;
}

bool KRDissolveAlgo::removeVerticesFromAdjFaces(const KRArray<int>& vertices) {
    KRBoolArray flags(mesh->getNumVertices(), false);
    flags.set(vertices.size(), vertices.data(), false);
    return removeVerticesFromAdjFaces(flags);
}

// Returns the number of vertices found, 0 when there are none, or -1 when the mesh type does not
// allow their removal. The 0 comes before the type test, so it can be returned for any mesh type.
int KRDissolveAlgo::dissolve2edg2facVertices() {
    const KRMeshTopoCache& cache = *mesh->getTopoCache(true);
    const int vertexCount = mesh->getNumVertices();
    KRBoolArray flags(vertexCount, false);
    int count = 0;
    for (int v = 0; v < vertexCount; ++v) {
        // Two edges and two corners describe a vertex in the middle of a line between two faces. A
        // border vertex of a single face has two edges but one corner, and stays.
        if (cache.v2e.getBlocSize(v) == 2 && cache.v2c.getBlocSize(v) == 2) {
            flags.setBit(v);
            ++count;
        }
    }
    if (count == 0) {
        return 0;
    }
    return removeVerticesFromAdjFaces(flags) ? count : -1;
}

bool KRDissolveAlgo::dissolveEdges(const KRArray<int>& edges) {
    KRFlaggedIndexArray<int> set;
    // The cast only satisfies the borrowing call, as the set is passed on as const. The list must
    // outlive the set.
    set.borrowIndexArray(const_cast<KRArray<int>*>(&edges));
    return dissolveEdges(set);
}

bool KRDissolveAlgo::dissolveEdges(const KRFlaggedIndexArray<int>& edges) {
    if (symmetric && mesh->getSymmetryCache(false)->isSymmetryEnabled()) {
        KRFlaggedIndexArray<int> withMirrors;
        KRSymmetryServer::SymUnionOptions options;
        if (KRSymmetryServer::computeSymUnionSelection(withMirrors, edges, kKRTopoItemEdge, false, *mesh, options)) {
            // Switched off for the nested call, which would otherwise compute the mirrors again
            // and recurse without end. If the union cannot be computed, the edges are used as
            // given.
            symmetric = false;
            const bool dissolved = dissolveEdges(withMirrors);
            symmetric = true;
            return dissolved;
        }
    }
    if (mesh->getMeshType() != kKRNGonMeshType) {
        mesh->convertToNGonMeshType();
    }
    mesh->getTopoCache(true);
    MergePlan plan;
    KRSubSelAlgo::convertEdgeSelToFaceSel(plan.mergeFaces, edges, *mesh);
    if (dissolveRemaining2EdgeVertices || deleteUnusedVertices) {
        // Taken before vertex marking adds faces, so the candidates are the vertices of the
        // originally selected faces.
        KRSubSelAlgo::convertFaceSelToVertexSel(plan.mergeVertices, plan.mergeFaces, *mesh);
    }
    // Brings the bit form of the selection up to date, because grouping and the outline test look
    // edges up by index.
    edges.updateBoolArray();
    const KRBoolArray noEdge;
    const KRBoolArray& givenEdges = edges.m_bits != nullptr ? *edges.m_bits : noEdge;
    KRMeshTopoAlgo::groupConnectedFacesSubSel(plan.groups, plan.groupOfFace, *mesh, plan.mergeFaces, true, &givenEdges,
                                              false);
    if (dissolveRemaining2EdgeVertices) {
        markRemainingTwoEdgeVertices(*mesh, plan, remaining2EdgeVertexMaxAngle);
    }
    const KRMeshMaps& maps = mesh->getMeshMaps();
    MergedFaces merged;
    merged.withOriginFaces = keepFaceMaps && maps.hasMapsByTarget(1);
    merged.withOriginCorners = keepEdgeMaps && (maps.hasMapsByTarget(5) || maps.hasMapsByTarget(7));
    // Must precede the edit below: it reads the old topology and may take skipped groups out of
    // mergeFaces.
    GroupMerge(*mesh, plan, givenEdges, *this).rebuildAll(merged);
    replaceMergedFaces(*mesh, plan.mergeFaces, merged);
    // Vertices become unused only once the edit has removed their faces. The flags still fit,
    // because the edit changes faces and not the vertex numbering.
    if (deleteUnusedVertices) {
        KRMeshTopoAlgo::RemoveUnusedVerticesOptions options{&plan.mergeVertices, 0, 0, nullptr};
        KRMeshTopoAlgo::removeUnusedVertices(*mesh, options);
    }
    return true;
}
