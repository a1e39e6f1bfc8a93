// Corners of a coarse mesh moved onto the reference features its faces cut
// off, each move decided by the local two-sided distance.
#include "algo/editing/KRFeatureSnapAlgo.h"

#include "algo/editing/KRCellThinning.h"
#include "algo/editing/KRFaceGroups.h"
#include "algo/editing/KRPointFaceDistance.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRParallelServer.h"
#include "framework/math/KRBasicGeom.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTreeCache.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// No two corners of a face come closer than this share of its mean edge.
constexpr float kMinCornerGapRatio = 0.1f;
// No corner of a face is made sharper than this sine of its angle (nor turned
// over), unless it already was.
constexpr float kMinJacobian = 0.2f;
// The same where a move no single corner could make draws a face onto the
// reference: the faces along a needle's flanks, once a corner is on its
// tip, have sharper corners than elsewhere.
constexpr float kMinJacobianOntoRef = 0.1f;
// The reach of the distance queries, in mean edge lengths of the mesh: a
// reference vertex farther away belongs to something the mesh does not
// cover (a dropped sliver), not to a feature it cuts off.
constexpr float kReachInEdges = 2.0f;
// The lattice cells per mean edge of a face in which its reference vertices
// are thinned to one: a sixteenth of an edge is finer than the reference of
// a remesh at its usual scale, and the distances it leaves out stay within
// a tenth of an edge of those kept.
constexpr float kRefCellsPerEdge = 16.0f;
// The shares of a corner's reach it tries to go towards a gap it cannot
// reach in one move, longest first.
constexpr float kStepShares[] = {1.0f, 0.5f, 0.25f};
// The shares of a corner's move onto a gap that it drags its neighbours by,
// where it cannot go alone, largest first.
constexpr float kDragShares[] = {0.5f, 0.25f};
// Below this many distance queries a thread costs more to start than it
// saves.
constexpr long long kMinQueriesPerThread = 1024;
// The queries a thread takes at a time: few enough to share a loaded
// machine's work, enough that taking them costs nothing.
constexpr long long kQueriesPerBlock = 256;

// The mesh positions with a few vertices put elsewhere.
class TrialPositions {
public:
    explicit TrialPositions(const KRArray<KRVec3f>& base) : m_base(base) {}
    const KRVec3f& operator[](int v) const {
        for (long long k = 0; k < m_vertices.size(); ++k) {
            if (m_vertices[k] == v) {
                return m_moved[k];
            }
        }
        return m_base[v];
    }
    void moveVertex(int v, const KRVec3f& p) {
        m_vertices.push_back(v);
        m_moved.push_back(p);
    }
    bool isMoved(int v) const { return std::find(m_vertices.begin(), m_vertices.end(), v) != m_vertices.end(); }
    const KRArray<int>& movedVertices() const { return m_vertices; }

private:
    const KRArray<KRVec3f>& m_base;
    KRArray<int> m_vertices;
    KRArray<KRVec3f> m_moved;
};

// The face's area vector: its normal, not normalized.
KRVec3f faceNormal(const KRStaticArray<const int>& face, const TrialPositions& p) {
    KRVec3f n;
    for (long long k = 1; k + 1 < face.size(); ++k) {
        n += (p[face[k]] - p[face[0]]).cross(p[face[k + 1]] - p[face[0]]);
    }
    return n;
}

// The scaled Jacobian of corner k against the unit face normal n: the sine
// of its angle, negative where it turns over.
float cornerJacobian(const KRStaticArray<const int>& face, long long k, const TrialPositions& p, const KRVec3f& n) {
    const long long count = face.size();
    const KRVec3f& at = p[face[k]];
    const KRVec3f next = p[face[(k + 1) % count]] - at;
    const KRVec3f previous = p[face[(k + count - 1) % count]] - at;
    const float lengths = next.length() * previous.length();
    return lengths > 0.0f ? next.cross(previous).dot(n) / lengths : 0.0f;
}

float meanEdgeLength(const KRStaticArray<const int>& face, const KRArray<KRVec3f>& p) {
    float sum = 0.0f;
    for (long long k = 0; k < face.size(); ++k) {
        sum += p[face[k]].distance(p[face[(k + 1) % face.size()]]);
    }
    return face.empty() ? 0.0f : sum / static_cast<float>(face.size());
}

// A reference vertex the mesh's faces miss.
struct Gap {
    int refVertex;
    float distance;
};

bool stopIsAsked(const KRFeatureSnapAlgo& options) { return options.stopAsked && options.stopAsked(); }

// The shares of a pass: the measure of the gaps, then its three tries
// (onto the gap, a step towards it, a drag).
constexpr int kSharesPerPass = 4;

// One pass over the mesh: the distances of the reference vertices to it,
// then the moves, farthest gap first.
class SnapPass {
public:
    // onFeature marks the vertices earlier passes put onto a gap; this pass
    // adds its own.
    // pass: the pass's number, for the progress told.
    SnapPass(const KRFeatureSnapAlgo& options, const KRMesh& mesh, KRBoolArray& onFeature, int pass)
        : m_options(options),
          m_pass(pass),
          m_ref(*options.refMesh),
          m_positions(mesh.getPositions().begin(), mesh.getPositions().end()),
          m_mesh(mesh),
          m_vertexFaces(KRFaceGroups::facesOfVertices(mesh)),
          m_faceLength(mesh.getNumFaces(), 0.0f),
          m_blocked(mesh.getNumVertices(), false),
          m_onFeature(onFeature),
          m_standingFacesToRef(mesh.getNumVertices(), 0.0f),
          m_standingRefToFaces(mesh.getNumVertices(), 0.0f),
          m_facesToRefKept(mesh.getNumVertices(), false),
          m_refToFacesKept(mesh.getNumVertices(), false) {}

    int run(KRMesh& mesh) {
        tellProgress(0, 0.0f);
        measureFaces();
        // The measure of a result of 300,000 quads takes a good part of a
        // second: a stop is heard after it too.
        const KRArray<Gap> gaps = measureGaps();
        if (gaps.empty() || stopped()) {
            return 0;
        }
        mesh.getTopoCache(true)->buildBorderVerticesFlags(m_meshBorder);
        m_ref.getTopoCache(true)->buildBorderVerticesFlags(m_refBorder);
        // Steps only take the corners the moves onto gaps left free: a step
        // that came first would block the neighbour that reaches the next
        // gap of the same tip.
        // Drags come last for the same reason: they take neighbours too.
        int moved = 0;
        const KRArray<Gap> missed = tryEach(gaps, &SnapPass::trySnap, 1, moved);
        const KRArray<Gap> unreached = tryEach(missed, &SnapPass::tryStep, 2, moved);
        tryEach(unreached, &SnapPass::tryDrag, 3, moved);
        if (moved > 0) {
            mesh.setVertices(m_positions);
        }
        return moved;
    }

    bool stopped() const { return stopIsAsked(m_options); }

private:
    // Tries the gaps in order, until a stop is asked, counting the moves:
    // the gaps the try did not take.
    KRArray<Gap> tryEach(const KRArray<Gap>& gaps, bool (SnapPass::*tryGap)(const Gap&), int share, int& moved) {
        KRArray<Gap> left;
        for (const Gap& gap : gaps) {
            if (stopped()) {
                break;
            }
            tellProgress(share, static_cast<float>(&gap - gaps.begin()) / static_cast<float>(gaps.size()));
            if ((this->*tryGap)(gap)) {
                ++moved;
            } else {
                left.push_back(gap);
            }
        }
        return left;
    }

    void measureFaces() {
        double sum = 0.0;
        for (int f = 0; f < m_mesh.getNumFaces(); ++f) {
            m_faceLength[f] = meanEdgeLength(m_mesh.getFaceVertices(f), m_positions);
            sum += m_faceLength[f];
        }
        m_reach = kReachInEdges * static_cast<float>(sum / std::max(1, m_mesh.getNumFaces()));
    }

    // Every used reference vertex's closest face of the mesh. Each face
    // keeps, per lattice cell of its cell pitch, the one of them farthest
    // from the mesh. The gaps are those kept farther than the gap ratio of
    // that face's edge, again one per cell of that ratio's pitch, farthest
    // first: gaps closer together draw the same corners, and a reference
    // much finer than the mesh would otherwise have each failing move tried
    // again for every vertex of a crest the faces cut off.
    KRArray<Gap> measureGaps() {
        const int refCount = m_ref.getNumVertices();
        KRBoolArray used(refCount, false);
        for (const int v : m_ref.getCornerIndices()) {
            used.setBit(v);
        }
        KRArray<int> nearest(refCount, -1);
        m_refGap = KRArray<float>(refCount, 0.0f);
        projectUsedVertices(used, nearest);
        if (stopped()) {
            return {};
        }
        tellProgress(0, 0.5f);
        KRArray<int> refVertices(refCount, -1);
        for (int r = 0; r < refCount; ++r) {
            refVertices[r] = r;
        }
        const KRArray<int> keptFace = keepOnePerCell(nearest, refVertices, 1.0f / kRefCellsPerEdge);
        tellProgress(0, 0.75f);
        KRArray<int> gapFace(refCount, -1);
        for (int r = 0; r < refCount; ++r) {
            if (keptFace[r] >= 0 && m_refGap[r] > m_options.minGapRatio * m_faceLength[keptFace[r]]) {
                gapFace[r] = keptFace[r];
            }
        }
        KRArray<Gap> gaps;
        const KRArray<int> gapKept = keepOnePerCell(gapFace, refVertices, m_options.minGapRatio);
        for (int r = 0; r < refCount; ++r) {
            if (gapKept[r] >= 0) {
                gaps.push_back({r, m_refGap[r]});
            }
        }
        std::stable_sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.distance > b.distance; });
        m_nearestFace.swap(nearest);
        m_faceRefVertices = KRFaceGroups::groupByKey(keptFace, refVertices, m_mesh.getNumFaces());
        return gaps;
    }

    // The face of each reference vertex (face[r], -1 for none) that its
    // face keeps, the farthest from the mesh in each lattice cell of pitch
    // pitchRatio times the face's edge; -1 for the others. A reference much
    // finer than the mesh has thousands of vertices under one face, and
    // every move's distances would visit them all: the one kept stands for
    // its neighbours, which lie within the cell's diagonal of it.
    KRArray<int> keepOnePerCell(const KRArray<int>& face, const KRArray<int>& refVertices, float pitchRatio) const {
        const KRArrayByBlocs<int> groups = KRFaceGroups::groupByKey(face, refVertices, m_mesh.getNumFaces());
        KRArray<int> kept(face.size(), -1);
        for (int f = 0; f < m_mesh.getNumFaces(); ++f) {
            const float pitch = pitchRatio * m_faceLength[f];
            for (const int r :
                 KRCellThinning::heaviestPerCell(groups.getBloc(f), m_ref.getPositions(), m_refGap, pitch)) {
                kept[r] = f;
            }
        }
        return kept;
    }

    // The closest face and distance of every used reference vertex. The
    // queries are independent and each writes only its own entries, so they
    // run on the thread team and give the same entries on any number of
    // threads.
    void projectUsedVertices(const KRBoolArray& used, KRArray<int>& nearest) {
        const KRMeshTreeCache& tree = *m_mesh.getTreeCache(true);
        tree.prepareForParallelQueries();
        const KRStaticArray<KRVec3f>& refPositions = m_ref.getPositions();
        const long long count = nearest.size();
        const int threads = KRParallelServer::threadCountFor(count, kMinQueriesPerThread);
        const long long blocks = (count + kQueriesPerBlock - 1) / kQueriesPerBlock;
        KRParallelServer::forEach(blocks, threads, [&](long long block, int) {
            const long long end = std::min(count, (block + 1) * kQueriesPerBlock);
            for (long long r = block * kQueriesPerBlock; r < end; ++r) {
                if (!used.getBit(r)) {
                    continue;
                }
                int triangle = -1;
                KRVec3f closest;
                tree.projectPointOnMesh(nearest[r], triangle, closest, m_refGap[r], refPositions[r], m_reach);
            }
        });
    }

    float vertexLength(int v) const {
        const KRStaticArray<const int> faces = m_vertexFaces.getBloc(v);
        float sum = 0.0f;
        for (const int f : faces) {
            sum += m_faceLength[f];
        }
        return faces.empty() ? 0.0f : sum / static_cast<float>(faces.size());
    }

    // v may go to the gap: free in this pass, unlocked, and on a border
    // exactly when the gap is.
    bool mayMove(int v, const Gap& gap) const {
        if (m_blocked.getBit(v) || isLocked(v)) {
            return false;
        }
        const bool border = m_meshBorder.getBit(v);
        return border == m_refBorder.getBit(gap.refVertex) && (!border || m_options.moveBorders);
    }

    // The farthest v may go in one move. The corner's own faces may be much
    // smaller than the face spanning the feature (near a singular vertex):
    // the larger of both bounds.
    float moveReach(int v, const Gap& gap) const {
        return m_options.maxMoveRatio * std::max(vertexLength(v), m_faceLength[m_nearestFace[gap.refVertex]]);
    }

    // Where v goes on its way to the gap, share of its reach (or of the
    // way, if shorter) towards it, put back on the reference; false when
    // that point brings it no nearer or the reference is out of reach.
    bool stepTowards(int v, const Gap& gap, float share, KRVec3f& step) const {
        const KRVec3f& target = m_ref.getPositions()[gap.refVertex];
        const KRVec3f& from = m_positions[v];
        const float distance = from.distance(target);
        if (!(distance > 0.0f)) {
            return false;
        }
        const float length = share * std::min(distance, moveReach(v, gap));
        int face = -1;
        int triangle = -1;
        float offset = 0.0f;
        m_ref.getTreeCache(true)->projectPointOnMesh(face, triangle, step, offset,
                                                     from + (target - from) * (length / distance), m_reach);
        return face >= 0 && step.distance(target) < distance;
    }

    // The corners of the gap's closest face, nearest to the gap first, then
    // the other corners of the faces around its locked corners, nearest
    // first too. Where creases meet in a corner that the result cuts off,
    // the face closest to it runs along a crease: its crease corners stay,
    // and its free corners lie on the far side, away from the corner, while
    // a free corner of the faces across the crease end stands next to it.
    KRArray<int> cornersByDistance(const Gap& gap) const {
        const KRStaticArray<const int> face = m_mesh.getFaceVertices(m_nearestFace[gap.refVertex]);
        KRArray<int> corners(face.begin(), face.end());
        sortByDistance(corners, gap, 0);
        const long long own = corners.size();
        for (long long k = 0; k < own; ++k) {
            if (isLocked(corners[k])) {
                addFaceCorners(corners, corners[k]);
            }
        }
        sortByDistance(corners, gap, own);
        return corners;
    }

    // From first on, nearest to the gap first.
    void sortByDistance(KRArray<int>& corners, const Gap& gap, long long first) const {
        const KRVec3f& target = m_ref.getPositions()[gap.refVertex];
        std::stable_sort(corners.begin() + first, corners.end(), [&](int a, int b) {
            return m_positions[a].squaredDistance(target) < m_positions[b].squaredDistance(target);
        });
    }

    // The corners of v's faces not yet listed.
    void addFaceCorners(KRArray<int>& corners, int v) const {
        for (const int f : m_vertexFaces.getBloc(v)) {
            for (const int w : m_mesh.getFaceVertices(f)) {
                if (std::find(corners.begin(), corners.end(), w) == corners.end()) {
                    corners.push_back(w);
                }
            }
        }
    }

    bool isLocked(int v) const {
        return m_options.lockedVertices != nullptr && v < m_options.lockedVertices->size() &&
               m_options.lockedVertices->getBit(v);
    }

    // The faces around v keep their side and do not turn further against
    // the reference, no corner turns over or gets sharp and no two corners
    // meet. A face turns by no more than minNormalCos allows unless it turns
    // onto the reference, and never by a right angle, and only where all of
    // v's faces faced the reference: the faces capping a horn narrower than
    // them stand along its sides once their corner is on its tip, while
    // next to a fold the reference closest to a face tells little.
    // With mayRight, a face that faced away from the reference may also turn
    // over onto it: next to a tip, the face the extraction folded against
    // the reference rights itself once its corner is on the tip.
    bool facesStayValid(KRStaticArray<const int> faces, const TrialPositions& after, bool mayRight = false) const {
        const TrialPositions before(m_positions);
        bool turnedFar = false;
        for (const int f : faces) {
            const KRStaticArray<const int> face = m_mesh.getFaceVertices(f);
            KRVec3f nBefore = faceNormal(face, before);
            KRVec3f nAfter = faceNormal(face, after);
            const float lengths = nBefore.length() * nAfter.length();
            if (!(lengths > 0.0f)) {
                return false;
            }
            const float turn = nBefore.dot(nAfter) / lengths;
            nBefore.normalize();
            nAfter.normalize();
            if (!(turn > 0.0f)) {
                if (!mayRight || !turnsOntoRef(face, before, after, nBefore, nAfter) ||
                    !cornersStayValid(f, before, after, nBefore, nAfter, -FLT_MAX)) {
                    return false;
                }
                continue;
            }
            if (!cornersStayValid(f, before, after, nBefore, nAfter, kMinJacobian) &&
                !(mayRight && cornersMayGive(f, before, after, nBefore, nAfter))) {
                return false;
            }
            const float facingAfter = facingRef(face, after, nAfter);
            const bool turnsFar = turn < m_options.minNormalCos;
            if (facingAfter >= 0.0f && !turnsFar) {
                continue;
            }
            const float facingBefore = facingRef(face, before, nBefore);
            if (facingAfter < 0.0f && facingAfter < facingBefore) {
                return false;
            }
            if (turnsFar && !(facingAfter >= m_options.minNormalCos && facingAfter > facingBefore)) {
                return false;
            }
            turnedFar = turnedFar || turnsFar;
        }
        return !turnedFar || facesFaceRef(faces, before);
    }

    // Under a move no corner could make alone, the corners of face f may get
    // as sharp as kMinJacobianOntoRef where it faces the reference closely
    // after, and take any shape where it faced away from the reference and
    // turns no farther away: folded against it, the face is damaged already,
    // and the move onto the tip beside it is what can mend it.
    bool cornersMayGive(int f, const TrialPositions& before, const TrialPositions& after, const KRVec3f& nBefore,
                        const KRVec3f& nAfter) const {
        const KRStaticArray<const int> face = m_mesh.getFaceVertices(f);
        const float facingAfter = facingRef(face, after, nAfter);
        if (facingAfter >= m_options.minNormalCos &&
            cornersStayValid(f, before, after, nBefore, nAfter, kMinJacobianOntoRef)) {
            return true;
        }
        const float facingBefore = facingRef(face, before, nBefore);
        return facingBefore < 0.0f && facingAfter >= facingBefore &&
               cornersStayValid(f, before, after, nBefore, nAfter, -FLT_MAX);
    }

    // The face faced away from the reference and faces it closely after.
    bool turnsOntoRef(const KRStaticArray<const int>& face, const TrialPositions& before, const TrialPositions& after,
                      const KRVec3f& nBefore, const KRVec3f& nAfter) const {
        return facingRef(face, before, nBefore) < 0.0f && facingRef(face, after, nAfter) >= m_options.minNormalCos;
    }

    // Every one of the faces faces the reference closest to it.
    bool facesFaceRef(KRStaticArray<const int> faces, const TrialPositions& p) const {
        for (const int f : faces) {
            const KRStaticArray<const int> face = m_mesh.getFaceVertices(f);
            KRVec3f n = faceNormal(face, p);
            n.normalize();
            if (!(facingRef(face, p, n) > 0.0f)) {
                return false;
            }
        }
        return true;
    }

    // No corner of face f turns over or gets sharper than it was below the
    // bound, and no moved corner comes near another.
    bool cornersStayValid(int f, const TrialPositions& before, const TrialPositions& after, const KRVec3f& nBefore,
                          const KRVec3f& nAfter, float minJacobian) const {
        const KRStaticArray<const int> face = m_mesh.getFaceVertices(f);
        const float minGap = kMinCornerGapRatio * m_faceLength[f];
        for (long long k = 0; k < face.size(); ++k) {
            for (long long j = k + 1; j < face.size(); ++j) {
                if ((after.isMoved(face[k]) || after.isMoved(face[j])) &&
                    after[face[k]].distance(after[face[j]]) < minGap) {
                    return false;
                }
            }
            const float jacobian = cornerJacobian(face, k, after, nAfter);
            if (jacobian < minJacobian && jacobian < cornerJacobian(face, k, before, nBefore)) {
                return false;
            }
        }
        return true;
    }

    // The cosine between the unit face normal n and the normal of the
    // reference face closest to the face's centre; 1 without one in reach.
    float facingRef(const KRStaticArray<const int>& face, const TrialPositions& p, const KRVec3f& n) const {
        KRVec3f centre;
        for (const int v : face) {
            centre += p[v];
        }
        centre /= static_cast<float>(face.size());
        int nearest = -1;
        int triangle = -1;
        KRVec3f closest;
        float d = 0.0f;
        m_ref.getTreeCache(true)->projectPointOnMesh(nearest, triangle, closest, d, centre, m_reach);
        if (nearest < 0) {
            return 1.0f;
        }
        KRVec3f refNormal = m_ref.getNormalsCache(true)->getFaceNormals()[nearest];
        refNormal.normalize();
        return refNormal.dot(n);
    }

    // The farthest reference vertex closest to the faces from those faces.
    float refToFaces(KRStaticArray<const int> faces, const TrialPositions& p) const {
        const KRStaticArray<KRVec3f>& refPositions = m_ref.getPositions();
        float worst = 0.0f;
        for (const int f : faces) {
            for (const int r : m_faceRefVertices.getBloc(f)) {
                float d = FLT_MAX;
                for (const int g : faces) {
                    d = std::min(d, KRPointFaceDistance::toFan(refPositions[r], m_mesh.getFaceVertices(g), p));
                }
                worst = std::max(worst, d);
            }
        }
        return worst;
    }

    // The farthest of the faces from the reference, sampled at the given
    // corners first, then the edge midpoints and centres of their fan
    // triangles. The sampling stops at the first point farther than
    // stopAbove: the answer is then that point's distance, enough to tell
    // the faces are farther.
    float facesToRef(KRStaticArray<const int> corners, KRStaticArray<const int> faces, const TrialPositions& p,
                     float stopAbove = FLT_MAX) const {
        const KRMeshTreeCache& tree = *m_ref.getTreeCache(true);
        // Nothing within just above stopAbove tells the point is farther:
        // the search need not reach beyond, where a point far off a fine
        // reference would visit much of it.
        const float reach = stopAbove < m_reach ? std::nextafter(stopAbove, FLT_MAX) : m_reach;
        float worst = 0.0f;
        const auto beyond = [&](const KRVec3f& point) {
            worst = std::max(worst, KRPointFaceDistance::toSurface(tree, point, reach));
            return worst > stopAbove;
        };
        for (const int v : corners) {
            if (beyond(p[v])) {
                return worst;
            }
        }
        for (const int f : faces) {
            const KRStaticArray<const int> face = m_mesh.getFaceVertices(f);
            for (long long k = 1; k + 1 < face.size(); ++k) {
                const KRVec3f& a = p[face[0]];
                const KRVec3f& b = p[face[k]];
                const KRVec3f& c = p[face[k + 1]];
                if (beyond((a + b + c) / 3.0f) || beyond((a + b) * 0.5f) || beyond((b + c) * 0.5f) ||
                    beyond((c + a) * 0.5f)) {
                    return worst;
                }
            }
        }
        return worst;
    }

    // The nearest corner within reach that may go onto the gap goes.
    bool trySnap(const Gap& gap) {
        const KRVec3f& target = m_ref.getPositions()[gap.refVertex];
        for (const int v : cornersByDistance(gap)) {
            if (mayMove(v, gap) && m_positions[v].distance(target) <= moveReach(v, gap) &&
                moveImproves(v, gap, target)) {
                moveVertex(v, target);
                m_onFeature.setBit(v);
                return true;
            }
        }
        return false;
    }

    // A gap no corner could go onto: a tip farther than one move, or
    // standing off its face so steeply that the move would turn the faces
    // over a horn narrower than them at once, draws the nearest corner that
    // may take a step towards it part of the way, and the next passes take
    // it on. A corner already on a gap stays there.
    bool tryStep(const Gap& gap) {
        const KRArray<int> corners = cornersByDistance(gap);
        KRVec3f step;
        for (const float share : kStepShares) {
            for (const int v : corners) {
                if (!m_onFeature.getBit(v) && mayMove(v, gap) && stepTowards(v, gap, share, step) &&
                    moveImproves(v, gap, step)) {
                    moveVertex(v, step);
                    return true;
                }
            }
        }
        return false;
    }

    // A gap that no corner may go onto or step towards alone: the faces
    // around a tip much narrower than them turn over if one corner goes up
    // to it while its neighbours stay below. The nearest corner in reach
    // goes onto the gap and drags its free neighbours along, all of them or
    // the one nearest to the gap that suffices, by a share of its own move,
    // put back on the reference; the faces of every corner moved are held
    // to the same conditions as a single move's.
    bool tryDrag(const Gap& gap) {
        const KRVec3f& target = m_ref.getPositions()[gap.refVertex];
        for (const int v : cornersByDistance(gap)) {
            KRVec3f to = target;
            if (m_onFeature.getBit(v) || !mayMove(v, gap) ||
                (m_positions[v].distance(target) > moveReach(v, gap) && !stepTowards(v, gap, 1.0f, to))) {
                continue;
            }
            if (tryDragging(v, gap, to, KRArray<int>(), 0.0f)) {
                return true;
            }
            const KRArray<int> neighbours = freeNeighbours(v, gap);
            for (const float share : kDragShares) {
                if (tryDragging(v, gap, to, neighbours, share)) {
                    return true;
                }
                for (const int w : neighbours) {
                    if (tryDragging(v, gap, to, KRArray<int>(1, w), share)) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

    // The corners sharing a face with v that a drag may move, nearest to
    // the gap first: none already on a gap.
    KRArray<int> freeNeighbours(int v, const Gap& gap) const {
        KRArray<int> corners(1, v);
        addFaceCorners(corners, v);
        KRArray<int> neighbours;
        for (long long k = 1; k < corners.size(); ++k) {
            if (!m_onFeature.getBit(corners[k]) && mayMove(corners[k], gap)) {
                neighbours.push_back(corners[k]);
            }
        }
        sortByDistance(neighbours, gap, 0);
        return neighbours;
    }

    // v goes to target, the gap or a step towards it, and the neighbours
    // follow by share of its move.
    bool tryDragging(int v, const Gap& gap, const KRVec3f& target, const KRArray<int>& neighbours, float share) {
        const KRVec3f shift = (target - m_positions[v]) * share;
        TrialPositions after(m_positions);
        after.moveVertex(v, target);
        for (const int w : neighbours) {
            int face = -1;
            int triangle = -1;
            float offset = 0.0f;
            KRVec3f onRef;
            m_ref.getTreeCache(true)->projectPointOnMesh(face, triangle, onRef, offset, m_positions[w] + shift,
                                                         m_reach);
            if (face < 0) {
                return false;
            }
            after.moveVertex(w, onRef);
        }
        const KRArray<int> faces = facesOf(after.movedVertices());
        const TrialPositions before(m_positions);
        if (!facesStayValid(faces, after, true) ||
            !lowersDistance(faces, gap, after, facesToRef(after.movedVertices(), faces, before),
                            refToFaces(faces, before))) {
            return false;
        }
        for (const int w : after.movedVertices()) {
            moveVertex(w, after[w]);
        }
        if (target == m_ref.getPositions()[gap.refVertex]) {
            m_onFeature.setBit(v);
        }
        return true;
    }

    // The faces around any of the vertices, each once.
    KRArray<int> facesOf(const KRArray<int>& vertices) const {
        KRArray<int> faces;
        for (const int v : vertices) {
            for (const int f : m_vertexFaces.getBloc(v)) {
                if (std::find(faces.begin(), faces.end(), f) == faces.end()) {
                    faces.push_back(f);
                }
            }
        }
        return faces;
    }

    void moveVertex(int v, const KRVec3f& to) {
        m_positions[v] = to;
        for (const int f : m_vertexFaces.getBloc(v)) {
            for (const int w : m_mesh.getFaceVertices(f)) {
                m_blocked.setBit(w);
            }
        }
    }

    // Moving v to target, the gap or a step towards it, keeps its faces
    // valid and lowers their local two-sided distance.
    bool moveImproves(int v, const Gap& gap, const KRVec3f& target) const {
        TrialPositions after(m_positions);
        after.moveVertex(v, target);
        const KRStaticArray<const int> faces = m_vertexFaces.getBloc(v);
        return facesStayValid(faces, after) &&
               lowersDistance(faces, gap, after, standingFacesToRef(v), standingRefToFaces(v));
    }

    // The faces moved to after lower their local two-sided distance from
    // outBefore (faces to reference) and refBefore (reference to faces).
    bool lowersDistance(KRStaticArray<const int> faces, const Gap& gap, const TrialPositions& after, float outBefore,
                        float refBefore) const {
        // The faces may come off the reference by half the gap they close,
        // or by no more than they did.
        const float outBound = std::max(outBefore, 0.5f * gap.distance);
        const float outAfter = facesToRef(after.movedVertices(), faces, after, outBound);
        if (outAfter > outBound) {
            return false;
        }
        const TrialPositions before(m_positions);
        return std::max({refToFaces(faces, after), gapToFaces(faces, gap, after), outAfter}) <
               std::max({refBefore, gapToFaces(faces, gap, before), outBefore});
    }

    // The distances of v's faces as they stand. Only a vertex that may move
    // asks for them, and none of the corners of its faces has moved in this
    // pass (a move blocks them all): they are measured once a pass, while
    // the corners are tried for gap after gap and step after step.
    float standingFacesToRef(int v) const {
        if (!m_facesToRefKept.getBit(v)) {
            m_standingFacesToRef[v] =
                facesToRef(KRStaticArray<const int>(&v, 1), m_vertexFaces.getBloc(v), TrialPositions(m_positions));
            m_facesToRefKept.setBit(v);
        }
        return m_standingFacesToRef[v];
    }
    float standingRefToFaces(int v) const {
        if (!m_refToFacesKept.getBit(v)) {
            m_standingRefToFaces[v] = refToFaces(m_vertexFaces.getBloc(v), TrialPositions(m_positions));
            m_refToFacesKept.setBit(v);
        }
        return m_standingRefToFaces[v];
    }

    // The gap's distance from the faces and its closest face: the faces
    // moved need not be the closest to it.
    float gapToFaces(KRStaticArray<const int> faces, const Gap& gap, const TrialPositions& p) const {
        const KRVec3f& target = m_ref.getPositions()[gap.refVertex];
        float d = KRPointFaceDistance::toFan(target, m_mesh.getFaceVertices(m_nearestFace[gap.refVertex]), p);
        for (const int f : faces) {
            d = std::min(d, KRPointFaceDistance::toFan(target, m_mesh.getFaceVertices(f), p));
        }
        return d;
    }

    // The share of the whole snap done at the part done of this pass's
    // share number share.
    void tellProgress(int share, float done) const {
        if (m_options.progressed) {
            const float passDone = (static_cast<float>(share) + done) / static_cast<float>(kSharesPerPass);
            m_options.progressed((static_cast<float>(m_pass) + passDone) /
                                 static_cast<float>(std::max(1, m_options.maxPasses)));
        }
    }

    const KRFeatureSnapAlgo& m_options;
    int m_pass;
    const KRMesh& m_ref;
    KRArray<KRVec3f> m_positions;
    const KRMesh& m_mesh;
    KRArrayByBlocs<int> m_vertexFaces;
    KRArray<float> m_faceLength;
    KRBoolArray m_blocked;
    KRBoolArray& m_onFeature;
    KRBoolArray m_meshBorder;
    KRBoolArray m_refBorder;
    KRArray<int> m_nearestFace;
    KRArray<float> m_refGap;
    KRArrayByBlocs<int> m_faceRefVertices;
    float m_reach = 0.0f;
    mutable KRArray<float> m_standingFacesToRef;
    mutable KRArray<float> m_standingRefToFaces;
    mutable KRBoolArray m_facesToRefKept;
    mutable KRBoolArray m_refToFacesKept;
};

}  // namespace

int KRFeatureSnapAlgo::snapVertices(KRMesh& mesh) const {
    if (refMesh == nullptr || refMesh->getNumFaces() == 0 || mesh.getNumFaces() == 0 || !(minGapRatio > 0.0f)) {
        return 0;
    }
    KRBoolArray onFeature(mesh.getNumVertices(), false);
    int moved = 0;
    for (int pass = 0; pass < maxPasses && !stopIsAsked(*this); ++pass) {
        SnapPass snap(*this, mesh, onFeature, pass);
        const int count = snap.run(mesh);
        moved += count;
        if (count == 0) {
            break;
        }
    }
    return moved;
}
