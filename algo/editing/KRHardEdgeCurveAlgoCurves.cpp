// Hard-edge curves: chains of sharp edges told apart from noise, and the test
// of whether a given vertex path runs along such a curve.

#include "algo/editing/KRHardEdgeCurveAlgo.h"

#include "algo/editing/KRHardEdgeChainStats.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework/math/KRColor4ub.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMapExtraData.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRSetMeshMapOptions.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <cmath>

namespace {

using namespace KRHardEdgeChainStats;

constexpr int kMaxPasses = 10;
// The passes in which a crooked chain may still be withdrawn (the W test).
constexpr int kLastWithdrawalPass = 2;

// A decision of 0 means that none has been taken yet.
constexpr int kDecisionReject = 1;
constexpr int kDecisionProtect = 2;
constexpr int kDecisionKeep = 3;
// A profile of 0 is a chain that is neither uneven nor clean.
constexpr int kProfileUneven = 1;
constexpr int kProfileClean = 3;

// This status lasts only until the next split: rejecting a chain also marks the pass as changed,
// which forces another split, and that resets the statuses. It is therefore never delivered.
constexpr int kStatusRejected = -1;
constexpr int kStatusWeak = 1;
constexpr int kStatusCurve = 2;
constexpr int kStatusProtected = 3;

// One run of the curve extraction; its members are the state kept between
// the passes.
class CurveExtraction {
public:
    // The mesh must not be null, which extractCurves checks first.
    explicit CurveExtraction(KRHardEdgeCurveAlgo& algo)
        : m_algo(algo),
          m_mesh(*algo.mesh),
          m_measures(m_mesh),
          m_excluded(algo.excludedEdges != nullptr ? *algo.excludedEdges : m_noEdges),
          m_minLength(algo.minCurveLength) {}

    // Each pass splits the hard edges into chains, measures them and judges them. A withdrawn
    // chain loses its hard edges, which can join or free its neighbours, so the split is made
    // again until a pass withdraws nothing.
    void run() {
        prepareMeasures();
        initFlags();
        for (m_pass = 0;; ++m_pass) {
            splitHardEdges();
            // The limit is tested after the split, so passes 0 to 9 classify and the eleventh
            // split only brings the chains up to date. Its chains are delivered with status 0.
            if (m_pass == kMaxPasses || m_chainEdges.getNumBlocs() == 0) {
                break;
            }
            analyseChains();
            m_changed = false;
            for (int j = 0; j < chainCount(); ++j) {
                classifyFirst(j);
            }
            // This loop starts only when all chains have been through the first, so edges
            // withdrawn by the side test are already no longer hard when the chain ends are
            // examined.
            for (int j = 0; j < chainCount(); ++j) {
                evaluate(j);
            }
            // With no chain withdrawn the hard edges are the same, and another split would find
            // the same chains.
            if (!m_changed) {
                break;
            }
        }
        deliver();
    }

private:
    int chainCount() const { return static_cast<int>(m_chainEdges.getNumBlocs()); }
    KRStaticArray<const int> edgesOf(int j) const { return m_chainEdges.getBloc(j); }
    KRStaticArray<const int> verticesOf(int j) const { return m_chainVertices.getBloc(j); }
    bool isClosed(int j) const { return verticesOf(j)[0] == verticesOf(j)[verticesOf(j).size() - 1]; }

    // The denoiser reads the corner angles and defects after the extraction.
    void prepareMeasures() const {
        const KRMeshCentersCache& centres = *m_mesh.getCentersCache(true);
        centres.getCornerAngles();
        centres.getVertexAngleDefects();
    }

    void initFlags() {
        const int edgeCount = m_measures.topo.numEdges;
        // These flags live through all passes. m_protected in particular is not reset by a split,
        // so a later pass can tell that a chain it withdraws was protected before.
        m_hard.assign(edgeCount, false);
        m_protected.assign(edgeCount, false);
        m_rejected.assign(edgeCount, false);
        for (int e = 0; e < edgeCount; ++e) {
            if (!krBitOrFalse(m_excluded, e) && m_measures.angles[e] >= m_algo.hardEdgeAngle) {
                m_hard.setBit(e);
            }
        }
    }

    void splitHardEdges() {
        KRArray<int> hardEdges;
        m_hard.getIndicesSet(hardEdges);
        m_nodes.clear();
        KRMeshTopoAlgo::GroupConnectedEdgesDatas datas;
        datas.outNodeVertices = &m_nodes;
        datas.outVertexEdgeCount = &m_vertexEdgeCount;
        KRMeshTopoAlgo::groupConnectedEdges_ManifoldBlocs(m_chainEdges, m_chainVertices, hardEdges, m_mesh, datas);
        m_status.clear();
        // Statuses start again at 0 with each split, because chain indices do not carry over from
        // one pass to the next.
        m_status.resize(chainCount(), 0);
    }

    void analyseChains() {
        m_infos.clear();
        m_infos.resize(chainCount());
        for (int j = 0; j < chainCount(); ++j) {
            // The side angles are taken before this pass withdraws anything, so they leave out all
            // edges that were hard at the split.
            __calcStatsAlong(m_infos[j], edgesOf(j), m_measures, m_hard, m_excluded);
        }
        KRMeshTopoAlgo::ComputeMetaEdgeConnectivityDatas datas;
        datas.vertexToNode = &m_vertexEdgeCount;
        datas.outChainEndNodes = &m_chainEndNodes;
        // This needs the nodes and chain vertices of the current split. It yields the chains
        // meeting at each node and the two end nodes of each chain.
        KRMeshTopoAlgo::computeMetaEdgesConnectivity(m_nodeChains, m_nodes, m_chainVertices, m_mesh.getNumVertices(),
                                                     datas);
    }

    // ---- First loop: short and clean chains ----

    void classifyFirst(int j) {
        __MetaEdgesInfo& info = m_infos[j];
        info.profile = 0;
        info.decision = 0;
        info.weak = false;
        info.recordOnReject = false;
        const float length = info.length;
        const bool closed = isClosed(j);
        if (length < m_minLength) {
            if (closed) {
                // A short closed loop survives only when it is evenly sharp and round. Angles from
                // 80 to 88 degrees with jumps under 5 and turns under 30 pass; a range from 70 to
                // 85 is rejected.
                const bool roundLoop = info.minAngle > deg(50) && info.maxAngle - info.minAngle < deg(10) &&
                                       info.maxAngleJump < deg(5) && info.maxTurnAngle < deg(30);
                info.decision = roundLoop ? 0 : kDecisionReject;
                return;
            }
            // A short open chain must have all its angles between 60 and 100 degrees, almost no
            // jumps, and at least a tenth of the reference edge length.
            if (length < m_algo.refEdgeLength / 10.0f || info.maxAngle > deg(100) || info.minAngle < deg(60) ||
                info.maxAngleJump > deg(3)) {
                info.decision = kDecisionReject;
                return;
            }
            sideTest(j);
            return;
        }
        // Very sharp chains need twice the minimum length and shallow, unsteady ones five times.
        // With a minimum of 1, a chain of length 4 with angles up to 40 degrees, turns of 5 and
        // jumps of 3 is rejected; with jumps of 1 it goes on.
        if ((info.minAngle > deg(120) && length < 2.0f * m_minLength) ||
            (info.maxAngle < deg(44.5) && length < 5.0f * m_minLength && info.maxTurnAngle >= deg(2) &&
             info.maxAngleJump >= deg(2))) {
            info.decision = kDecisionReject;
            return;
        }
        if (hasCleanProfile(info, closed)) {
            info.profile = kProfileClean;
            return;
        }
        // A single edge has a continuity of 0, so it lands here too unless its profile was clean.
        if (info.minContinuity != 1.0f) {
            info.profile = kProfileUneven;
            return;
        }
        sideTest(j);
    }

    bool hasCleanProfile(const __MetaEdgesInfo& info, bool closed) const {
        const float jump = info.maxAngleJump;
        const float turn = info.maxTurnAngle;
        // The lower the dihedral angles, the straighter or steadier the chain has to be. Above 60
        // degrees turns under 30 pass; above 44 only open chains with turns under 5 do.
        return (!closed && jump < deg(25) && turn < deg(5) && info.minAngle > deg(44)) ||
               (jump < deg(4) && turn < deg(30) && info.minAngle > deg(60)) ||
               (jump < deg(3) && turn < deg(2) && info.minAngle > m_algo.hardEdgeAngle) ||
               (jump < deg(25) && turn < deg(30) && info.minAngle > deg(60));
    }

    // A short, gentle open chain beside sharper edges is noise on their side.
    void sideTest(int j) {
        const __MetaEdgesInfo& info = m_infos[j];
        if (!isClosed(j) && info.maxAngle <= deg(60) && info.length < 2.0f * m_minLength &&
            info.maxSideAngle > 0.5f * info.maxAngle) {
            // Only the hard flags go. The chain is still evaluated in this pass and disappears at
            // the next split.
            withdraw(j, false);
        }
    }

    // ---- Second loop: the chain's place among its neighbours ----

    struct Ends {
        int vertex[2];
        int node[2];
        // Chains ending at the node plus excluded edges at the vertex, since the split does not
        // see the latter.
        int degree[2];
        // The degree less the edges at the vertex that are flagged protected, the chain's own end
        // edge included.
        int unprotectedDegree[2];
    };

    // The cheap and certain outcomes come first; then a score is gathered in which higher means
    // more like noise. A helper that returns false has already settled the chain, so nothing more
    // may be decided after it.
    void evaluate(int j) {
        __MetaEdgesInfo& info = m_infos[j];
        if (info.decision == kDecisionReject) {
            reject(j);
            return;
        }
        if (isClosed(j)) {
            finish(j);
            return;
        }
        const Ends ends = endsOf(j);
        if (keepsCleanProfile(j)) {
            info.decision = kDecisionKeep;
            takeStatus(j);
            return;
        }
        float score = 0.0f;
        // The chain counts itself at its own nodes, so a degree of 1 means that nothing else
        // arrives there.
        if (ends.degree[0] <= 1 && ends.degree[1] <= 1) {
            if (info.length < m_minLength) {
                withdraw(j, false);
            } else {
                // A lone chain starts with a handicap until it is long enough: with a minimum
                // length of 1, a length of 2 starts at 0.5 and a length of 3 at 0.
                score = info.length < 2.5f * m_minLength ? 0.5f : 0.0f;
            }
        }
        int rightAngles = 0;
        bool freeEnd = false;
        if (!scoreEnds(j, ends, score, rightAngles, freeEnd)) {
            return;
        }
        // A longer chain may end freely; a short one may not.
        if (info.length < m_minLength && freeEnd) {
            reject(j);
            return;
        }
        if (!passesShapeTests(j, ends, score)) {
            return;
        }
        finalDecision(j, ends, score, rightAngles);
    }

    Ends endsOf(int j) const {
        Ends ends{};
        const KRStaticArray<const int> vertices = verticesOf(j);
        ends.vertex[0] = vertices[0];
        ends.vertex[1] = vertices[vertices.size() - 1];
        for (int k = 0; k < 2; ++k) {
            // Each chain has two consecutive entries: its first end, then its last.
            ends.node[k] = m_chainEndNodes[2 * j + k];
            const int excluded = countFlaggedEdgesAt(m_excluded, ends.vertex[k]);
            ends.degree[k] = chainsAtNode(ends.node[k]) + excluded;
            ends.unprotectedDegree[k] = ends.degree[k] - countFlaggedEdgesAt(m_protected, ends.vertex[k]);
        }
        return ends;
    }

    bool keepsCleanProfile(int j) const {
        const __MetaEdgesInfo& info = m_infos[j];
        const float length = info.length;
        // A single edge has a straightness of 0, so it never passes here, whatever its angle.
        if (info.profile != kProfileClean || info.meanAngle < deg(44) || info.straightness < 0.9f ||
            length < m_minLength) {
            return false;
        }
        const bool long2 = edgesOf(j).size() > 1 && length >= 2.0f * m_minLength;
        // Long chains pass by being straight and steady, where a little more turning is allowed if
        // the jumps are smaller. The last test takes right-angled edges at any length from the
        // minimum up.
        return (long2 && info.maxTurnAngle < deg(2) && info.maxAngleJump < deg(4)) ||
               (long2 && info.maxTurnAngle < deg(10) && info.maxAngleJump < deg(2.5)) ||
               (info.maxAngle < deg(91) && info.minAngle > deg(89));
    }

    // Scores how the chain meets the other sharp edges at its two ends; false
    // when that already rejected it.
    bool scoreEnds(int j, const Ends& ends, float& score, int& rightAngles, bool& freeEnd) {
        __MetaEdgesInfo& info = m_infos[j];
        const KRStaticArray<const int> edges = edgesOf(j);
        const int endEdges[2] = {edges[0], edges[edges.size() - 1]};
        for (int k = 0; k < 2; ++k) {
            float side = 0.0f;
            float sideSum = 0.0f;
            calcAnglesStats_OtherEdgesAroundVtx(side, sideSum, ends.vertex[k], m_measures.topo.v2e, m_measures.angles,
                                                m_hard, m_excluded);
            const int node = ends.node[k];
            const int d = chainsAtNode(node);
            // At a clean end two to four chains meet and no other edge around the vertex bends by
            // 5 degrees or more. Odd meeting angles then weigh less in neighbourScore.
            const bool clean = node >= 0 && side < deg(5) && d >= 2 && d <= 4;
            // Only this chain arrives at the node, so there is no neighbour to score.
            if (node >= 0 && !clean && d == 1) {
                freeEnd = true;
                continue;
            }
            float angles[2];
            int others[2];
            calcMetaEdgeExtremityAngleWithOtherHardEdges(angles, others, endEdges[k], ends.vertex[k], m_mesh, m_hard,
                                                         m_excluded);
            if (d == 2 && info.length < m_minLength) {
                // The short chain only carries on another one, and unflagged edges beside it are
                // nearly as sharp: with a largest angle of 80 degrees, a side angle of 60 exceeds
                // 56 and rejects it.
                if (side > 0.7f * info.maxAngle) {
                    info.decision = kDecisionReject;
                    info.recordOnReject = false;
                    reject(j);
                    return false;
                }
                if (sideSum > deg(30) && info.maxAngle < deg(60)) {
                    score += 0.5f;
                }
            }
            for (int n = 0; n < 2; ++n) {
                // A slot of -1 found no flagged edge that way round and adds nothing.
                if (others[n] >= 0) {
                    score += neighbourScore(angles[n], info.length, clean, rightAngles);
                }
            }
        }
        return true;
    }

    // Sharp edges leaving a chain's end at a right angle or straight on make
    // a feature corner; other angles make the chain look like noise.
    float neighbourScore(float angle, float length, bool clean, int& rightAngles) const {
        // The distance to the nearer of 90 and 180 degrees, with the change at 135 where both are
        // 45. Angles of 100 and 170 both give 10; an angle of 20 gives 70.
        const float dev = angle < deg(135) ? std::fabs(angle - deg(90)) : deg(180) - angle;
        if (length < m_minLength) {
            if (dev < deg(20)) {
                return 0.0f;
            }
            if (dev < deg(40)) {
                return clean ? 0.0f : 0.3f;
            }
            return clean ? 0.5f : 1.0f;
        }
        if (dev < deg(20)) {
            // Neighbours running straight on within 3 degrees are counted here along with the
            // right-angled ones. There are at most four counts, two at each end.
            if (dev < deg(3)) {
                ++rightAngles;
                return -0.2f;
            }
            return 0.0f;
        }
        if (dev < deg(40)) {
            return clean ? 0.0f : 0.3f;
        }
        // Only angles of 30 degrees or less get this far from both 90 and 180: the neighbour
        // nearly doubles back along the chain. This alone is enough to bring a chain from 0 to
        // rejection in finalDecision.
        if (dev >= deg(60)) {
            return 1.5f;
        }
        return clean ? 0.5f : 1.0f;
    }

    // The length and shape tests before the final decision; false when they
    // settled the chain.
    bool passesShapeTests(int j, const Ends& ends, float& score) {
        __MetaEdgesInfo& info = m_infos[j];
        const float length = info.length;
        const float m = m_minLength;
        const int degSum = ends.degree[0] + ends.degree[1];
        // A chain well tied into the others at its ends is not judged by its shape.
        if (degSum > 3) {
            return true;
        }
        if (length < 3.0f * m) {
            // The angle a chain needs falls as it gets longer: 80 degrees up to the minimum length
            // m, 65 at 2m and 50 towards 3m.
            const float minAngleLimit = length < m ? deg(80) : deg(80) - deg(30) * (length - m) / (2.0f * m);
            const float turn = info.maxTurnAngle;
            // The turning along the chain must outweigh the bend of the edges beside it, with a
            // margin of 5 percent.
            const bool sideBelowTurn = 1.05f * turn > info.maxSideAngle;
            const bool shapeOk = turn < deg(4) ? sideBelowTurn
                                               : info.maxAngleJump < deg(4) && turn < deg(15) &&
                                                     info.minAngle > deg(60) && sideBelowTurn;
            if (info.minAngle < minAngleLimit || info.maxAngleJump >= deg(15) || !shapeOk) {
                reject(j);
                return false;
            }
        }
        // Shallow chains must be longer. The limit runs in a straight line from 7m at 30 degrees
        // to 3m at 60, so a largest angle of 45 degrees needs a length of 5m.
        if (info.maxAngle < deg(60) &&
            length < (info.maxAngle - deg(30)) * (3.0f * m - 7.0f * m) / deg(30) + 7.0f * m) {
            reject(j);
            return false;
        }
        if (info.meanAngle >= deg(90) && info.minAngle >= deg(60)) {
            return true;
        }
        // adjustScore returns true when it settled the chain, the opposite of what this method
        // reports.
        return !adjustScore(j, degSum, score);
    }

    // The score from the chain's angle profile; true when that settled the
    // chain, false when it goes on to the final decision.
    bool adjustScore(int j, int degSum, float& score) {
        __MetaEdgesInfo& info = m_infos[j];
        if (info.maxAngleJump > deg(4)) {
            // A jump of 17 degrees adds 13 * 0.5 / 26 = 0.25.
            score += (info.maxAngleJump - deg(4)) * 0.5f / deg(26);
        }
        // c counts the signs of a true feature, here an even angle and below a straight course.
        // With a mean of 75 degrees the jumps must stay under 5.
        int c = info.meanAngle / 15.0f > info.maxAngleJump && info.minAngle > 0.9f * info.maxAngle ? 1 : 0;
        if (0.8f * info.maxAngle > info.minAngle) {
            // Angles between 60 and 90 degrees add (1.5 - 1) * 0.8 = 0.4.
            score += (info.maxAngle / info.minAngle - 1.0f) * 0.8f;
        }
        const float r = (info.maxSideRatio + info.meanSideRatio) * 0.5f;
        if (r > 0.15f) {
            // The other edges around the chain add 0.5 when the mean of the two side ratios is
            // 0.33.
            score += (r - 0.15f) * 0.5f / 0.18f;
        }
        if (info.maxTurnAngle < deg(2)) {
            ++c;
            score -= 0.5f;
        }
        if (info.profile == kProfileClean) {
            score -= 0.5f;
            // A clean chain with at least one such sign goes on to the final decision; only one
            // without any can be settled here.
            return c < 1 && lowContinuityRule(j, degSum, score);
        }
        if (c < 1) {
            return lowContinuityRule(j, degSum, score);
        }
        // A chain with a third connection at its ends or with a high mean angle is left to the
        // final decision; other steady chains are protected at once.
        if (degSum == 3 || info.meanAngle >= deg(60)) {
            return false;
        }
        info.decision = kDecisionProtect;
        protect(j);
        return true;
    }

    bool lowContinuityRule(int j, int degSum, float score) {
        __MetaEdgesInfo& info = m_infos[j];
        // A doubtful score leads to protection here, not to rejection. At or below 0.4 the chain
        // becomes a weak curve, unless its end degrees sum to 3.
        if (score > 0.4f) {
            info.decision = kDecisionProtect;
            protect(j);
            return true;
        }
        if (degSum == 3) {
            return false;
        }
        info.weak = true;
        takeStatus(j);
        return true;
    }

    void finalDecision(int j, const Ends& ends, float score, int rightAngles) {
        __MetaEdgesInfo& info = m_infos[j];
        // Marks a loosely connected chain off the border with low, uneven angles and noticeable
        // side edges. The mark matters only if the chain ends up as a plain curve, since
        // takeStatus looks at protection first.
        if (ends.unprotectedDegree[0] <= 1 && ends.unprotectedDegree[1] <= 1 && !hasBorderEdge(ends.vertex[0]) &&
            !hasBorderEdge(ends.vertex[1]) && info.minAngle < deg(50) && info.maxAngle - info.minAngle > deg(15) &&
            info.maxSideRatio > 0.25f) {
            info.weak = true;
        }
        if (info.profile == kProfileClean) {
            // A clean profile raises the rejection limit from 1.0 to 1.5, with protection in
            // between. A score of 1.2 protects a clean chain and rejects any other.
            if (score >= 1.5f) {
                info.decision = kDecisionReject;
                info.recordOnReject = true;
            } else {
                info.decision = score >= 1.0f ? kDecisionProtect : kDecisionKeep;
            }
            finish(j);
            return;
        }
        if (score >= 1.0f) {
            info.decision = kDecisionReject;
            info.recordOnReject = false;
            finish(j);
            return;
        }
        // A plain, fully continuous chain is kept when its ends add nothing to the score, or when
        // at least three of its neighbours meet it squarely or straight on.
        if (info.profile == 0 && (score <= 0.0f || rightAngles > 2) && info.minContinuity == 1.0f) {
            info.decision = kDecisionKeep;
            takeStatus(j);
            return;
        }
        if (score <= 0.4f && info.minContinuity >= 0.7f && info.straightness >= 0.9f) {
            protect(j);
            return;
        }
        // A chain near 90 degrees on average is kept on a low score even if it is not continuous
        // enough for the test above.
        if (score <= 0.2f && info.minAngleJump < deg(5) && std::fabs(info.meanAngle - deg(90)) < deg(5)) {
            info.decision = kDecisionKeep;
            takeStatus(j);
            return;
        }
        // What is left has a score under 1.0 but met no rule for keeping, so it is protected
        // unless finish withdraws it.
        info.decision = kDecisionProtect;
        finish(j);
    }

    // In the first passes a crooked chain is withdrawn (the W test); then the
    // chain takes the outcome of its decision.
    void finish(int j) {
        const __MetaEdgesInfo& info = m_infos[j];
        if (m_pass <= kLastWithdrawalPass && info.straightness < 0.8f) {
            // A single edge has a straightness of 0 but no jumps or turns, so it counts as steady
            // and is not withdrawn for that.
            const bool steady = (info.maxAngleJump < deg(1) && info.maxTurnAngle < deg(30)) ||
                                (info.maxContinuity - info.minContinuity < 0.15f && info.minContinuity > 0.4f &&
                                 info.maxAngleJump < deg(4) && info.maxTurnAngle < deg(30));
            if (!steady) {
                // The chain still takes a status below, but the change forces a new split, which
                // replaces it.
                withdraw(j, true);
            }
        }
        if (info.decision == kDecisionReject) {
            reject(j);
            return;
        }
        takeStatus(j);
    }

    // ---- Outcomes ----

    void takeStatus(int j) {
        const __MetaEdgesInfo& info = m_infos[j];
        // Protection comes before the weak mark, so a weak chain decided as protected gets status
        // 3.
        if (info.decision == kDecisionProtect) {
            protect(j);
            return;
        }
        m_status[j] = info.weak ? kStatusWeak : kStatusCurve;
    }

    void protect(int j) {
        m_status[j] = kStatusProtected;
        for (const int e : edgesOf(j)) {
            // The flags outlast the pass: endsOf uses them for the unprotected degree, and
            // withdraw to see whether a chain deserves recording.
            m_protected.setBit(e);
        }
    }

    void reject(int j) {
        m_status[j] = kStatusRejected;
        withdraw(j, m_infos[j].recordOnReject);
    }

    // The chain's edges are no longer hard; with recordIfProtected a chain
    // whose first edge an earlier pass protected is kept among the delivered
    // curves.
    void withdraw(int j, bool recordIfProtected) {
        // Every withdrawal must set this, or run would stop with chains whose edges are no longer
        // hard.
        m_changed = true;
        const KRStaticArray<const int> edges = edgesOf(j);
        for (const int e : edges) {
            m_hard.clearBit(e);
            m_rejected.setBit(e);
        }
        // The first edge stands for the whole chain, because protect flags all edges of a chain
        // together.
        if (!recordIfProtected || !m_protected.getBit(edges[0])) {
            return;
        }
        // The vertex and edge blocks are added in pairs, so that deliver can join them by the same
        // index.
        m_rejectedVertexBlocks.addBloc(verticesOf(j));
        m_rejectedEdgeBlocks.addBloc(edges);
    }

    // ---- Queries ----

    int chainsAtNode(int node) const { return node < 0 ? 0 : static_cast<int>(m_nodeChains.getBlocSize(node)); }

    int countFlaggedEdgesAt(const KRBoolArray& flags, int vertex) const {
        int count = 0;
        for (const int e : m_measures.topo.v2e.getBloc(vertex)) {
            count += krBitOrFalse(flags, e) ? 1 : 0;
        }
        return count;
    }

    bool hasBorderEdge(int vertex) const {
        for (const int e : m_measures.topo.v2e.getBloc(vertex)) {
            if (m_measures.topo.e2c.getBlocSize(e) == 1) {
                return true;
            }
        }
        return false;
    }

    void deliver() {
        for (long long b = 0; b < m_rejectedEdgeBlocks.getNumBlocs(); ++b) {
            m_chainEdges.addBloc(m_rejectedEdgeBlocks.getBloc(b));
            m_chainVertices.addBloc(m_rejectedVertexBlocks.getBloc(b));
        }
        // The status array grows only after the recorded chains are appended, so that exactly
        // those new entries become protected and the classified ones keep their status.
        m_status.resize(m_chainEdges.getNumBlocs(), kStatusProtected);
        // The swaps leave the caller's former arrays in this object, so run is good for one use
        // only.
        m_algo.curveEdges.swap(m_chainEdges);
        m_algo.curveVertices.swap(m_chainVertices);
        m_algo.curveStatus.swap(m_status);
    }

    KRHardEdgeCurveAlgo& m_algo;
    const KRMesh& m_mesh;
    // The members are initialised in this order: the measures need m_mesh, and m_excluded may
    // refer to m_noEdges, which therefore has to come before it.
    const EdgeMeasures m_measures;
    const KRBoolArray m_noEdges;
    const KRBoolArray& m_excluded;
    const float m_minLength;
    KRBoolArray m_hard;
    KRBoolArray m_protected;
    KRBoolArray m_rejected;
    KRArrayByBlocs<int> m_rejectedVertexBlocks;
    KRArrayByBlocs<int> m_rejectedEdgeBlocks;
    KRArrayByBlocs<int> m_chainEdges;
    KRArrayByBlocs<int> m_chainVertices;
    KRArrayByBlocs<int> m_nodeChains;
    KRArray<int> m_nodes;
    // The split's per-vertex edge counts, then the graph's vertex-to-node map.
    KRArray<int> m_vertexEdgeCount;
    KRArray<int> m_chainEndNodes;
    KRArray<int> m_status;
    KRArray<__MetaEdgesInfo> m_infos;
    int m_pass = 0;
    bool m_changed = false;
};

const KRSetMeshMapOptions& denoiseMapOptions() {
    static const KRSetMeshMapOptions options = KRSetMeshMapOptions::withCategory("Denoise");
    return options;
}

}  // namespace

void KRHardEdgeCurveAlgo::extractCurves() {
    if (mesh == nullptr) {
        // Without a mesh the results of an earlier run are cleared, so they cannot be taken for
        // current ones.
        curveEdges.clear();
        curveVertices.clear();
        curveStatus.clear();
        return;
    }
    CurveExtraction(*this).run();
}

bool KRHardEdgeCurveAlgo::calcHardEdgeFlagInExistingCurves(KRArray<KRTopoItem>& items) {
    if (mesh == nullptr || items.size() < 2) {
        return false;
    }
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    KRArray<int> chain;
    chain.reserve(items.size() - 1);
    for (long long i = 0; i < items.size(); ++i) {
        if (items[i].type != kKRTopoItemVertex) {
            return false;
        }
        if (i == 0) {
            continue;
        }
        // The edge is looked up from the two vertices, so the path may run along an edge in either
        // direction.
        const int e = KRMeshTopoCache::findEdgeFrom2Vertices(items[i - 1].index, items[i].index, topo.edges, topo.v2e);
        if (e < 0) {
            return false;
        }
        chain.push_back(e);
    }
    __MetaEdgesInfo info;
    const KRBoolArray none;
    // With no flags the side angles take in the chain's own edges as well. The test below reads
    // only dihedral angles, jumps and turns, which do not depend on them.
    __calcStatsAlong(info, chain, EdgeMeasures(*mesh), none, none);
    // Angles above 45 degrees throughout are enough. A lower path must be straight and even: 35
    // and 40 degrees in line pass, while 20 and 40 on equal lengths reach the weighted 30 but fail
    // on their jump of 20.
    return info.minAngle > deg(45) || (info.maxAngle >= deg(30) && info.weightedAngle >= deg(30) &&
                                       info.maxTurnAngle < deg(8) && info.maxAngleJump < deg(10));
}

void KRHardEdgeCurveAlgo::DEBUG_addExtractCurvesAsMaps() {
    if (mesh == nullptr) {
        return;
    }
    KRArray<int> values(mesh->getTopoCache(true)->numEdges, 0);
    for (long long b = 0; b < curveEdges.getNumBlocs(); ++b) {
        // A curve without a status entry counts as unprotected. Where an edge belongs to several
        // blocks the last one wins, and the recorded withdrawn chains come last.
        const int value = b < curveStatus.size() && curveStatus[b] == kStatusProtected ? 1 : 2;
        for (const int e : curveEdges.getBloc(b)) {
            values[e] = value;
        }
    }
    KRMeshMap<int>* map = mesh->getMeshMapsForModif().easySwapMap<int>(
        "HE-ExtractCurveResult", values, KRMeshMapBase::kTargetEdge, &denoiseMapOptions());
    if (map == nullptr) {
        return;
    }
    // The texts and colours are listed in the order of the map values 0, 1 and 2, so a change of
    // the values above has to be made here too.
    map->getExtraData<KRMeshMapExtraData_Texts>()->texts = {"", "PROTECT_DENOISE", "AUTO-DETECTED-HARD-EDGE-CURV"};
    map->getExtraData<KRMeshMapExtraData_EnhColors>()->itemColors = {KRColor4ub(0, 0, 0, 0), KRColor4ub::s_YELLOW,
                                                                     KRColor4ub::s_RED};
}
