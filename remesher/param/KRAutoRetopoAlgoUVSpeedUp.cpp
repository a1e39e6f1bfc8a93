// The second rounding step of the UV solve: the integer distances between
// the features that must land on grid lines (singular vertices, curve blocs)
// are cast together through a small local system whose unknowns are the
// features' coordinates, the pair distances and the offset variables, with
// the anti-spiral constraints of long untwisted seams. Distances between
// border runs and singular vertices are soft rows there.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework/app/KRProgressBar.h"
#include "framework/app/KRUABIndexList.h"
#include "framework/core/KRArrayServer.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "remesher/param/CCS2REGaussOptions.h"
#include "remesher/param/KRAutoRetopoAlgo_SpanningTree.h"
#include "remesher/param/KRConstrainedSolver.h"
#include "remesher/param/KRReplaceEquationOps.h"
#include "remesher/param/KRReplaceEquationRows.h"
#include "remesher/param/KRSparseMatrixAlgo.h"
#include "remesher/param/KRUVCutServer.h"
#include "remesher/param/KRUVSystemServer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>

namespace {

// Gap in cells below which two features count as neighbours: a pair with a curve end then aims at
// exactly one cell instead of its measured distance.
constexpr double kNearFeature = 1.35;
// Event result that ends the local solve when the user aborts.
constexpr int kStopSolve = 2;
// Beyond this gap two curves get no integer distance, only a soft row of weight 1; kSingularFar is
// the same limit for a curve and a singular vertex.
constexpr double kCurveFar = 5.0;
constexpr double kSingularFar = 4.5;
// The weight of a distance between two border runs, or between a border run
// and a singular vertex, that the field asks for: as strong as the strongest
// distance between singular vertices, but a soft row. As hard constraints
// (exactly one cell between close runs, a whole number of cells between
// farther ones, cast before anything else) the borders of many small holes,
// runs about a cell apart whose constraints cannot all hold, folded the UVs
// around them: elephant-with-holes at 5,000 quads had 1,512 of its 16,866
// UV triangles flipped, 69 with soft rows. Guide curves and hard edges keep
// their hard distances: a soft one lets a singular vertex or another curve
// land on them.
constexpr double kBorderPairWeight = 100.0;
// Lower than any real path length, which cannot be negative, so once a pair of regions is found
// touching along a curve no later edge can replace that result.
constexpr float kSeededEdgeWeight = -1e-7f;
// Small enough to matter only where the other rows leave an unknown free, yet it gives each local
// unknown a positive diagonal term in the normal matrix.
constexpr double kRegularisationWeight = static_cast<double>(1e-4f);
constexpr double kNormalDropThreshold = 1e-16;

// The growth of the regions of one coordinate over the UV graph.
struct RegionPass {
    // Length in UV space from the seed, measured in both coordinates; FLT_MAX where no region has
    // arrived.
    KRArray<float> distance;
    // Curve blocs use their own index, 0 to B - 1, and singular vertex s uses B + p + 2 * s, so
    // region >= B tests for a singular vertex. -1 means unreached.
    KRArray<int> region;
    // The UV index where the region's path to this UV started. A curve region has many seeds, and
    // the pair distance is measured between the two that the shortest path joins.
    KRArray<int> seed;
    // Edge through which the region arrived, -1 at a seed; following it back leads to the seed.
    KRArray<int> previousEdge;
    KRBoolArray seededBlocEdges;
};

// Two regions that meet, with their connecting edge.
struct RegionPair {
    int regionA = -1;
    int regionB = -1;
    // Edge of the shortest seed-to-seed path where the regions meet, or -1 when the two touch
    // along a curve. In that case the variables below stay -1 and the pair produces no row.
    int edge = -1;
    float weight = 0.0f;
    int pass = 0;
    int varA = -1;
    int varB = -1;
    int seedA = -1;
    int seedB = -1;
    float delta = 0.0f;
};

float uvDistance(const KRVec2f& a, const KRVec2f& b) { return (a - b).length(); }

float coordinate(const KRVec2f& uv, int p) { return p == 0 ? uv.x : uv.y; }

// The weight of the distance between two singular vertices dA apart in the
// pass's coordinate and dO in the other one.
double singularPairWeight(double dA, double dO) {
    // Pairs far more offset in the other coordinate than in this one hardly count. With dA = 0.6
    // and dO = 1 the next branch gives 0.01 + 0.09 * 0.4 / 0.8 = 0.055. When dO is 0 neither of
    // the first two tests can pass, so the division is never by zero.
    if (dA < 0.2 * dO) {
        return 0.01;
    }
    if (dA < dO) {
        return 0.01 + 0.09 * (dA / dO - 0.2) / 0.8;
    }
    if (dA < 1.0) {
        return 100.0;
    }
    // The weight falls from 100 at one cell to 10 at 2.5 cells, then to 1 at 5 cells: dA = 1.75
    // gives 100 - 90 * 0.75 / 1.5 = 55.
    if (dA < 2.5) {
        return 100.0 - 90.0 * (dA - 1.0) / 1.5;
    }
    if (dA < 5.0) {
        return 10.0 - 9.0 * (dA - 2.5) / 2.5;
    }
    return 1.0;
}

// The driver of the local solve: all pair distances are cast in its first
// round; later rounds are the local solver's own.
class __SpeedUpSystemSolverDriver : public virtual KRConstrainedSolverDriver<double> {
public:
    __SpeedUpSystemSolverDriver(KRConstrainedSolver<double>& solver, const KRArray<int>& localToVar, int firstPair,
                                KRProgressBar& bar)
        : m_solver(solver), m_localToVar(localToVar), m_firstPair(firstPair), m_bar(bar) {}
    virtual ~__SpeedUpSystemSolverDriver() = default;
    __SpeedUpSystemSolverDriver(const __SpeedUpSystemSolverDriver&) = delete;
    __SpeedUpSystemSolverDriver& operator=(const __SpeedUpSystemSolverDriver&) = delete;

    // Casts every pair distance at once in the first round that is not aborted. Later calls, and a
    // first call without pair distances, leave the result untouched so that the solver chooses by
    // itself.
    void onChooseVarsToRound(KRChooseVarsToRoundEvent<double>& event) override {
        // Every round ends with a direct solve and a large part makes many
        // rounds: the host hears of the run, and can stop it, between them.
        m_bar.updateWindowAndListeners(false);
        if (m_bar.mustAbort()) {
            event.result = kStopSolve;
            return;
        }
        if (m_pairsCast) {
            return;
        }
        m_pairsCast = true;
        const KRArray<double>& x = *event.solution;
        for (int q = 0; q < m_solver.integerVars.size(); ++q) {
            // q is a position in integerVars and u the local unknown behind it. The event expects
            // positions, while the solution is indexed by unknown.
            const int u = m_solver.integerVars[q];
            if (m_localToVar[u] < m_firstPair) {
                continue;
            }
            const double n = KRUVSystemServer::roundHalfAway(x[u]);
            event.chosenVars.push_back(q);
            // A distance is never cast below one cell, or two features would fall on the same grid
            // line: 0.3 rounds to 0 and becomes 1, 2.6 becomes 3. The direction is not lost,
            // because the constraint that defines the distance carries the sign.
            event.chosenValues.push_back(n > 0.0 ? n : 1.0);
        }
        if (!event.chosenVars.empty()) {
            event.result = 1;
        }
    }

private:
    KRConstrainedSolver<double>& m_solver;
    const KRArray<int>& m_localToVar;
    int m_firstPair;
    KRProgressBar& m_bar;
    bool m_pairsCast = false;
};

// Grows all regions together as a shortest-path search with a FIFO queue: a UV is queued again
// whenever a shorter path reaches it, until nothing improves. Each UV ends up with the nearest
// feature, its seed and the edge back towards it. Curve blocs are seeded first, then singular
// vertices.
void growRegions(const ARA_SubMeshData& part, const KRMeshTopoCache& uvTopo, const KRArray<KRVec2f>& uvs, int p,
                 RegionPass& pass) {
    const int n = static_cast<int>(uvs.size());
    pass.distance.clear();
    pass.distance.resize(n, FLT_MAX);
    pass.region.clear();
    pass.region.resize(n, -1);
    pass.seed.clear();
    pass.seed.resize(n, -1);
    pass.previousEdge.clear();
    pass.previousEdge.resize(n, -1);
    pass.seededBlocEdges.clearArray();
    pass.seededBlocEdges.resize(uvTopo.numEdges, false);
    KRUABIndexList fifo(n);
    // Overwrites whatever the UV held, so where two blocs share a UV the later bloc keeps it.
    // Skipped UVs never become seeds, but the growth below may still pass through them.
    const auto seedAt = [&](int a, int region) {
        if (a < 0 || a >= n || KRUVSystemServer::isSkippedUV(part, uvTopo, a)) {
            return;
        }
        pass.distance[a] = 0.0f;
        pass.region[a] = region;
        pass.seed[a] = a;
        pass.previousEdge[a] = -1;
        fifo.pushFIFO(a);
    };
    const int B = static_cast<int>(part.interpCurvEdgeBlocs.getNumBlocs());
    for (int i = 0; i < B; ++i) {
        const KRStaticArray<const int> bloc = part.interpCurvEdgeBlocs.getBloc(i);
        if (bloc.empty()) {
            continue;
        }
        const bool followsU = KRArrayServer::isTagged(part.edgeUseFollowsGradU, uvTopo.e2c.getBloc(bloc[0])[0]);
        // A bloc that follows U seeds only the pass of the y coordinate (p == 1), any other bloc
        // only the pass of x. The flag is read on the first cell of the bloc's first edge and
        // holds for the whole bloc.
        if (followsU != (p == 1)) {
            continue;
        }
        for (const int e : bloc) {
            pass.seededBlocEdges.setBit(e);
            seedAt(uvTopo.edges[2 * e], i);
            seedAt(uvTopo.edges[2 * e + 1], i);
        }
    }
    KRArray<int> vertexUVs;
    for (int s = 0; s < part.singularVertices.size(); ++s) {
        KRUVSystemServer::uvsOfVertex(vertexUVs, part, part.singularVertices[s]);
        for (const int a : vertexUVs) {
            // A singular vertex lying on a seeded curve gets no region of its own there, since the
            // curve already places it in this coordinate.
            if (pass.region[a] < 0) {
                seedAt(a, B + p + 2 * s);
            }
        }
    }
    for (int a = fifo.pop(); a >= 0; a = fifo.pop()) {
        for (const int e : uvTopo.v2e.getBloc(a)) {
            const int b = KRUVCutServer::otherEnd(uvTopo.edges, e, a);
            const float d = pass.distance[a] + uvDistance(uvs[a], uvs[b]);
            // The strict test makes the loop end: equal paths do not requeue a UV, and the first
            // one found stays.
            if (d < pass.distance[b]) {
                pass.distance[b] = d;
                pass.region[b] = pass.region[a];
                pass.seed[b] = pass.seed[a];
                pass.previousEdge[b] = e;
                fifo.pushFIFO(b);
            }
        }
    }
}

// Appends one pair for each two regions joined by a UV edge, keeping the edge with the shortest
// path from seed to seed. Both passes append to the same array, so the pairs of this pass start at
// firstNew, and entry k of regionPairs belongs to pairs[firstNew + k].
void collectPairs(const KRMeshTopoCache& uvTopo, const KRArray<KRVec2f>& uvs, int p, const RegionPass& pass,
                  KRArray<RegionPair>& pairs) {
    const long long firstNew = pairs.size();
    KRArray<int> regionPairs;
    for (int e = 0; e < uvTopo.numEdges; ++e) {
        const int a = uvTopo.edges[2 * e];
        const int b = uvTopo.edges[2 * e + 1];
        const int ra = pass.region[a];
        const int rb = pass.region[b];
        if (ra < 0 || rb < 0 || ra == rb) {
            continue;
        }
        float w = pass.distance[a] + pass.distance[b] + uvDistance(uvs[a], uvs[b]);
        int edge = e;
        // An edge of a curve whose two ends are seeds of different regions means that two features
        // already touch, as when a later bloc took over a shared end. There is no distance to cast
        // between them, so the pair is marked with edge -1.
        if (pass.seededBlocEdges.getBit(e) && pass.distance[a] == 0.0f && pass.distance[b] == 0.0f) {
            w = kSeededEdgeWeight;
            edge = -1;
        }
        const int k = ARA_findEdge(regionPairs, ra, rb);
        if (k < 0) {
            ARA_pushEdge(regionPairs, ra, rb);
            RegionPair& pair = pairs.push_new();
            pair.regionA = ra;
            pair.regionB = rb;
            pair.edge = edge;
            pair.weight = w;
            pair.pass = p;
        } else if (w < pairs[firstNew + k].weight) {
            pairs[firstNew + k].edge = edge;
            pairs[firstNew + k].weight = w;
        }
    }
    // Seeds and variables are filled in only now, because the winning edge may have changed during
    // the scan and may run the opposite way from the first one. The order A to B must match the
    // edge, since connectingPath walks from its first end to its second.
    for (long long k = firstNew; k < pairs.size(); ++k) {
        RegionPair& pair = pairs[k];
        if (pair.edge < 0) {
            continue;
        }
        const int a = uvTopo.edges[2 * pair.edge];
        const int b = uvTopo.edges[2 * pair.edge + 1];
        // The pair's regions in the order of the edge's ends.
        pair.regionA = pass.region[a];
        pair.regionB = pass.region[b];
        pair.seedA = pass.seed[a];
        pair.seedB = pass.seed[b];
        // Each UV owns two consecutive variables, x at 2 * a and y at 2 * a + 1.
        pair.varA = 2 * pair.seedA + p;
        pair.varB = 2 * pair.seedB + p;
        pair.delta = std::fabs(coordinate(uvs[pair.seedB], p) - coordinate(uvs[pair.seedA], p));
    }
}

// The vertex path from the pair's seed A through its connecting edge to its
// seed B.
void connectingPath(const KRMeshTopoCache& uvTopo, const RegionPass& pass, const RegionPair& pair, KRArray<int>& path) {
    path.clear();
    // Walks from v back to its seed, both included. The guard bounds the walk by the number of
    // UVs.
    const auto backToSeed = [&](int v, KRArray<int>& out) {
        out.push_back(v);
        for (int guard = 0; pass.previousEdge[v] >= 0 && guard < pass.previousEdge.size(); ++guard) {
            v = KRUVCutServer::otherEnd(uvTopo.edges, pass.previousEdge[v], v);
            out.push_back(v);
        }
    };
    KRArray<int> fromB;
    backToSeed(uvTopo.edges[2 * pair.edge], path);
    // The first walk runs from the edge to seed A, so it is turned round to start at the seed; the
    // second already runs from the edge to seed B.
    std::reverse(path.begin(), path.end());
    backToSeed(uvTopo.edges[2 * pair.edge + 1], fromB);
    path.insert(path.end(), fromB.begin(), fromB.end());
}

// True for a variable whose replacement equation is among the first fixedZeroEquCount, those that
// hold it at zero.
bool isAnchored(const ARA_SubMeshData& part, int var) {
    const int k = part.varToReplaceEquIndex[var];
    return k >= 0 && k < part.fixedZeroEquCount;
}

void addTerm(const ARA_SubMeshData& part, KRSparseVectorDyn<double>& row, int var, double value) {
    // A term held at zero adds nothing and is left out. Columns past the variables, such as pair
    // distances, have no entry in the index, so the size test has to come first.
    if (var < static_cast<int>(part.varToReplaceEquIndex.size()) && isAnchored(part, var)) {
        return;
    }
    row.cells.push_back(KRIndexAndValueCell<double>(var, value));
}

// Matrix line, target and weight are parallel arrays and must grow together. The row's cells are
// swapped into the matrix, so the caller's row is spent afterwards. A row whose terms were all
// dropped is still added and has no effect.
void addSoftRow(ARA_ParamState& uv, KRSparseVectorDyn<double>& row, double target, double weight) {
    row.reorderAndAddAfterSomePush();
    uv.uvStep2Matrix.lines.push_new().cells.swap(row.cells);
    uv.uvStep2Rhs.push_back(target);
    uv.uvStep2Weights.push_back(weight);
}

int bigStepOf(const KRConstrainedSolver<double>& solver, int q) {
    return solver.integerCastCoefs.empty() ? 1 : static_cast<int>(solver.integerCastCoefs[q]);
}

// Per curve bloc: its first edge lies on the part's border.
KRBoolArray borderBlocs(const ARA_SubMeshData& part) {
    const KRMeshUVs& uvSet = KRUVSystemServer::uvSet(part);
    // The border is looked up on the 3D mesh, where only a true border edge has a single face. In
    // the UV topology an edge along a cut would look the same.
    const KRMeshTopoCache& topo = *part.inputRefMesh->getTopoCache(true);
    const long long B = part.interpCurvEdgeBlocs.getNumBlocs();
    KRBoolArray border(static_cast<int>(B), false);
    for (long long b = 0; b < B; ++b) {
        const KRStaticArray<const int> bloc = part.interpCurvEdgeBlocs.getBloc(b);
        const int e = bloc.empty() ? -1 : uvSet.getFirstEdge3DFromEdgeUVInd(bloc[0]);
        if (e >= 0 && e < topo.numEdges && topo.e2c.getBlocSize(e) == 1) {
            border.setBit(b);
        }
    }
    return border;
}

}  // namespace

// Turns the current UV gaps between neighbouring features into rows of the local system, as hard
// constraints, soft rows or both. The UVs must already hold the current solution, since all
// distances are measured on them.
void KRAutoRetopoAlgo::calcUVs_step2_addPairRows(ARA_SubMeshData& part, const KRArray<KRVec2f>& uvs,
                                                 KRArray<KRSparseVectorDyn<double>>& constraints,
                                                 KRArray<double>& rhs) {
    const KRMeshTopoCache& uvTopo = KRUVSystemServer::uvTopo(part);
    const int B = static_cast<int>(part.interpCurvEdgeBlocs.getNumBlocs());
    RegionPass passes[2];
    KRArray<RegionPair> pairs;
    for (int p = 0; p < 2; ++p) {
        growRegions(part, uvTopo, uvs, p, passes[p]);
        collectPairs(uvTopo, uvs, p, passes[p], pairs);
    }
    const int V = static_cast<int>(part.varToReplaceEquIndex.size());
    part.uvStep2ConstantColumn = V;
    // Columns 0 to V - 1 are the variables of the big system, V is the constant and V + 1 + k the
    // distance of pair k. With V = 10 and 3 pairs, the distances are columns 11 to 13 and nCols is
    // 14. Every pair has its column, even if no row uses it.
    part.uvStep2FirstPairColumn = V + 1;
    part.uvStep2Matrix.nCols = V + 1 + static_cast<int>(pairs.size());
    KRArray<int> order(pairs.size());
    std::iota(order.begin(), order.end(), 0);
    // The closest pairs come first, so their constraints precede those of wider pairs. Columns
    // still follow the index k, not this order, and the stable sort keeps ties in the order they
    // were collected.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return pairs[a].delta < pairs[b].delta; });
    KRArray<int> path;
    const KRBoolArray border = borderBlocs(part);
    const auto onBorderOrSingular = [&](int region) { return region >= B || border.getBit(region); };
    for (const int k : order) {
        const RegionPair& pair = pairs[k];
        if (pair.varA < 0 || pair.varB < 0) {
            continue;
        }
        if (part.uvSymmetric && (KRUVSystemServer::isSkippedUV(part, uvTopo, pair.seedA) ||
                                 KRUVSystemServer::isSkippedUV(part, uvTopo, pair.seedB))) {
            continue;
        }
        const int p = pair.pass;
        const double d = coordinate(uvs[pair.seedB], p) - coordinate(uvs[pair.seedA], p);
        const double dA = std::fabs(d);
        const double dO = std::fabs(coordinate(uvs[pair.seedB], 1 - p) - coordinate(uvs[pair.seedA], 1 - p));
        const int curveEnds = (pair.regionA < B ? 1 : 0) + (pair.regionB < B ? 1 : 0);
        bool hard = false;
        bool hardIsUnitStep = false;
        bool soft = true;
        double target = d;
        double weight = 1.0;
        // The direction from A to B that the field predicts along the connecting path, or the
        // current one when the prediction is zero. With d = -0.4 and a prediction of 1.1 it
        // returns 1, so features that the relaxed solve put in the wrong order are pulled back
        // into the right one.
        const auto fieldSign = [&]() {
            connectingPath(uvTopo, passes[p], pair, path);
            float predicted = 0.0f;
            calcDeltaUVOnPathUVFromVFandTEL(part, predicted, path, p);
            double s = d < 0.0 ? -1.0 : 1.0;
            return predicted * s < 0.0 ? -s : s;
        };
        double s = 1.0;
        if (curveEnds == 2) {
            // Two close curves facing each other are set exactly one cell apart, with no distance
            // variable and no soft row.
            if (dA < kNearFeature && dO < 2.0 * dA) {
                s = fieldSign();
                hard = hardIsUnitStep = true;
                soft = false;
            } else if (dA < kCurveFar && dO < dA) {
                // Wider apart, the distance becomes an integer unknown, and the soft row pulls it
                // towards its present length in the field's direction.
                s = fieldSign();
                hard = true;
                target = s * dA;
            }
        } else if (curveEnds == 1) {
            if (dO < 2.0 * dA && dA < kSingularFar) {
                s = fieldSign();
                hard = true;
                // A vertex close to a curve is pulled towards one cell, but its distance remains
                // an unknown that the local solve can cast to a larger number.
                target = dA < kNearFeature ? s : s * dA;
            }
        } else {
            weight = singularPairWeight(dA, dO);
        }
        // Applies only when neither end is a curve inside the surface. The unit step turns into a
        // soft target of s; the other cases already have their target.
        if (hard && onBorderOrSingular(pair.regionA) && onBorderOrSingular(pair.regionB)) {
            hard = false;
            soft = true;
            target = hardIsUnitStep ? s : target;
            weight = kBorderPairWeight;
        }
        if (soft) {
            KRSparseVectorDyn<double> row;
            addTerm(part, row, pair.varB, 1.0);
            addTerm(part, row, pair.varA, -1.0);
            addSoftRow(part, row, target, weight);
        }
        if (hard) {
            KRSparseVectorDyn<double>& constraint = constraints.push_new();
            // With a distance variable n the constraint reads s * (xB - xA) - n = 0. As n is cast
            // to at least 1, the order given by s is kept: for s = -1 and xB - xA = -2.7, n is
            // 2.7, is cast to 3, and the features end up at xB - xA = -3.
            const double c = hardIsUnitStep ? 1.0 : s;
            addTerm(part, constraint, pair.varB, c);
            addTerm(part, constraint, pair.varA, -c);
            if (!hardIsUnitStep) {
                constraint.cells.push_back(KRIndexAndValueCell<double>(V + 1 + k, -1.0));
            }
            rhs.push_back(hardIsUnitStep ? s : 0.0);
        }
    }
}

// For long seams whose two sides differ by a pure translation, a small sideways drift would make
// grid lines spiral instead of closing. Where the drift is small against the seam, the two sides
// are constrained to share that coordinate.
void KRAutoRetopoAlgo::calcUVs_step2_AntiSpiral_addConstraintEquations(KRChooseVarsToRoundEvent<double>& event,
                                                                       KRArray<KRSparseVectorDyn<double>>& constraints,
                                                                       KRArray<double>& rhs) {
    ARA_SubMeshData& part = *static_cast<ARA_SubMeshData*>(event.userData);
    const KRArray<KRVec2f>& uvs = KRUVSystemServer::uvSet(part).getUVCoords();
    for (long long b = 0; b < part.edgeBlocs.getNumBlocs(); ++b) {
        const KRArray<int>& A = part.edgeBlocSideAUVs[b];
        const KRArray<int>& Bs = part.edgeBlocSideBUVs[b];
        const int r = static_cast<int>(part.edgeBlocRotations[b]);
        // The double modulo also handles negative rotations: -4 gives 0 and -1 gives 3. Only seams
        // without a net quarter turn pass, because otherwise the two sides do not measure the same
        // coordinate.
        if (((r % 4) + 4) % 4 != 0 || A.empty() || Bs.empty() || part.edgeBlocs.getBlocSize(b) == 0 ||
            KRArrayServer::isTagged(part.genusCutEdgeFlags, part.edgeBlocs.getBloc(b)[0])) {
            continue;
        }
        const KRVec2f a0 = uvs[A[0]];
        const KRVec2f aN = uvs[A[A.size() - 1]];
        const KRVec2f T = uvs[Bs[0]] - a0;
        const bool alongV = std::fabs(T.y) > std::fabs(T.x);
        // c is the coordinate across the translation, the one with the smaller shift and so the
        // one that can be tied.
        const int c = alongV ? 0 : 1;
        const double minor = alongV ? std::fabs(T.x) : std::fabs(T.y);
        const double major = alongV ? std::fabs(T.y) : std::fabs(T.x);
        const double len = alongV ? std::fabs(aN.x - a0.x) : std::fabs(aN.y - a0.y);
        // Drift relative to the size of the seam. With minor = 1.5, major = 24 and len = 12 it is
        // 1.5 / (18 + 3) = 0.071, below 0.08, so the seam is tied; with major = 20 it is 1.5 / 18
        // = 0.083 and the seam stays free.
        const double H = minor / (0.75 * major + 0.25 * len);
        const bool tie = minor < 1.0 ? ((major > 4.0 && len > 6.0) || (major > 6.0 && len > 4.0) ||
                                        (major > 2.0 && len > 2.0 && H < 0.02))
                                     : (minor < 2.0 && major > 14.0 && len > 10.0 && H < 0.08);
        if (!tie) {
            continue;
        }
        KRSparseVectorDyn<double>& constraint = constraints.push_new();
        addTerm(part, constraint, 2 * A[0] + c, 1.0);
        addTerm(part, constraint, 2 * Bs[0] + c, -1.0);
        rhs.push_back(0.0);
    }
}

// Eliminates the hard constraints from the local system: they become replacement equations that
// are substituted into the soft rows, so any local solution satisfies them. Returns false when the
// elimination fails, and the caller then gives up without choosing values.
bool KRAutoRetopoAlgo::calcUVs_step2_applyConstraintEquations(KRChooseVarsToRoundEvent<double>& event,
                                                              KRArray<KRSparseVectorDyn<double>>& constraints,
                                                              KRArray<double>& rhs, int nCols,
                                                              KRArray<ReplaceVarEquation>& localEqs,
                                                              KRArray<int>& varToLocalEqu, KRArray<int>& castCoefs) {
    ARA_SubMeshData& part = *static_cast<ARA_SubMeshData*>(event.userData);
    const KRConstrainedSolver<double>& big = *part.roundingContext.solver;
    const int V = static_cast<int>(part.varToReplaceEquIndex.size());
    const ApplyReplEquOptions options;
    // The constraints must first be written in the variables that the big solve still keeps, as
    // the caller has already done for the soft rows.
    __applyReplaceEquations(constraints, part.replaceEquations, part.varToReplaceEquIndex, options, *this);
    KRArray<KRSparseVectorDyn<double>> rows;
    bool constantUsed = false;
    for (long long i = 0; i < constraints.size(); ++i) {
        constraints[i].reorderAndAddAfterSomePush();
        // A constraint left without terms is dropped together with its right-hand side. Index i
        // still matches rhs because the kept rows go to a separate array.
        if (constraints[i].cells.empty()) {
            continue;
        }
        KRSparseVectorDyn<double>& row = rows.push_new();
        row.cells.swap(constraints[i].cells);
        if (rhs[i] != 0.0) {
            // The elimination works on rows equal to zero, so a right-hand side r becomes r times
            // a constant column worth -1: xB - xA = 1 is stored as xB - xA + C = 0.
            row.cells.push_back(KRIndexAndValueCell<double>(V, rhs[i]));
            constantUsed = true;
        }
    }
    CCS2REGaussOptions gauss;
    gauss.mode = 2;
    gauss.constantVar = V;
    for (int q = 0; q < big.integerVars.size() && !big.integerCastCoefs.empty(); ++q) {
        // Only variables cast in steps of 1 are listed as priority variables; those with a larger
        // step are left out.
        if (big.integerCastCoefs[q] == 1.0) {
            gauss.priorityVars.push_back(part.unknownToVar[big.integerVars[q]]);
        }
    }
    localEqs.clear();
    if (!rows.empty() && !convertConstraintSystemToReplaceEqu_Gauss(part, localEqs, rows, nCols, gauss)) {
        return false;
    }
    int raised = 0;
    setIntegerCastCoefs(castCoefs, raised, gauss.firstNonUnitPivotEqu, localEqs, false);
    varToLocalEqu.clear();
    varToLocalEqu.resize(nCols, -1);
    for (int k = 0; k < localEqs.size(); ++k) {
        if (localEqs[k].var >= 0 && localEqs[k].var < nCols) {
            varToLocalEqu[localEqs[k].var] = k;
        }
    }
    KRSparseMatrixDyn<double>& soft = part.uvStep2Matrix;
    __applyReplaceEquations(soft.lines, localEqs, varToLocalEqu, options, *this);
    // Without a nonzero right-hand side no equation can bring the constant column into the soft
    // rows, so there is nothing to move.
    if (!constantUsed) {
        return true;
    }
    // The constant column stands for -1: its cells move to the targets.
    for (long long r = 0; r < soft.lines.size(); ++r) {
        KRArray<KRIndexAndValueCell<double>>& cells = soft.lines[r].cells;
        // Runs backwards because erasing shifts the cells behind. Example: with xB = xA - C, the
        // row xB - xD = 0.8 becomes xA - xD - C = 0.8, and adding the cell's -1 to the target
        // gives xA - xD = -0.2. A leftover cell would make the constant an unknown in the caller.
        for (long long k = cells.size() - 1; k >= 0; --k) {
            if (cells[k].index == V) {
                part.uvStep2Rhs[r] += cells[k].value;
                cells.erase(cells.begin() + k);
            }
        }
    }
    return true;
}

// Hands the local result to the big solve as positions in its integerVars with their values.
// Variables that are local unknowns are copied; those eliminated by a constraint are computed from
// their equation. A variable found in neither is not chosen and stays open.
void KRAutoRetopoAlgo::calcUVs_step2_fillChoosenIntegerVarsFromLocalSoluce(
    ARA_SubMeshData& part, KRChooseVarsToRoundEvent<double>& event, const KRArray<double>& localSolution,
    const KRArray<int>& varToLocal, const KRArray<ReplaceVarEquation>& localEqs, const KRArray<int>& varToLocalEqu) {
    const KRConstrainedSolver<double>& big = *part.roundingContext.solver;
    const int V = static_cast<int>(part.varToReplaceEquIndex.size());
    event.chosenVars.reserve(big.integerVars.size());
    event.chosenValues.reserve(big.integerVars.size());
    KRArray<int> positionOfEquation(localEqs.size(), -1);
    for (int q = 0; q < big.integerVars.size(); ++q) {
        // A position the big solve has already fixed keeps its value.
        if (KRArrayServer::isTagged(big.roundedFlags, q)) {
            continue;
        }
        const int v = part.unknownToVar[big.integerVars[q]];
        if (varToLocal[v] >= 0) {
            event.chosenVars.push_back(q);
            event.chosenValues.push_back(localSolution[varToLocal[v]]);
        } else if (varToLocalEqu[v] >= 0) {
            positionOfEquation[varToLocalEqu[v]] = q;
        }
    }
    for (long long k = localEqs.size() - 1; k >= 0; --k) {
        const int q = positionOfEquation[k];
        if (q < 0) {
            continue;
        }
        double value = 0.0;
        for (const KRIndexAndValueCell<double>& t : localEqs[k].terms.cells) {
            if (t.index == V) {
                // The constant column is worth -1, so its coefficient is subtracted. A term
                // without a local unknown counts as zero.
                value -= t.value;
            } else if (t.index >= 0 && t.index < varToLocal.size() && varToLocal[t.index] >= 0) {
                value += t.value * localSolution[varToLocal[t.index]];
            }
        }
        const double m = bigStepOf(big, q);
        event.chosenVars.push_back(q);
        // Rounds to a multiple of the variable's own step: with m = 2 and a value of 5.2, 2.6
        // rounds to 3 and the result is 6.
        event.chosenValues.push_back(KRUVSystemServer::roundHalfAway(value / m) * m);
    }
}

// Builds the local system, solves it in integers and fills the event with the result. The event
// receives choices only after the local solve succeeds, so every false return leaves its choices
// as they were.
bool KRAutoRetopoAlgo::calcUVs_ChooseVarsToRound_Step2_CastMVtxAndCrvConstraintsWithSpeedUpSystem(
    KRChooseVarsToRoundEvent<double>& event) {
    ARA_SubMeshData& part = *static_cast<ARA_SubMeshData*>(event.userData);
    const KRConstrainedSolver<double>& big = *part.roundingContext.solver;
    const KRArray<double>& solution = *event.solution;
    // Must come first: the pair distances and the seam tests below read the part's UVs, not the
    // solution vector.
    calcUVs_writeSolutionToPartUVs(part, solution, false);
    const KRArray<KRVec2f>& uvs = KRUVSystemServer::uvSet(part).getUVCoords();
    KRSparseMatrixDyn<double>& soft = part.uvStep2Matrix;
    soft = KRSparseMatrixDyn<double>();
    part.uvStep2Weights.clear();
    part.uvStep2Rhs.clear();
    KRArray<KRSparseVectorDyn<double>> constraints;
    KRArray<double> constraintRhs;
    calcUVs_step2_addPairRows(part, uvs, constraints, constraintRhs);
    const int V = static_cast<int>(part.varToReplaceEquIndex.size());
    // Taken now because soft.nCols is later reduced to the local count, while the tables by
    // variable still need the full width.
    const int nCols = soft.nCols;
    for (const int b : part.offsetEdgeBlocs) {
        for (int p = 0; p < 2; ++p) {
            const int var = part.edgeBlocOffsetVar[b] + p;
            if (part.varToUnknown[var] >= 0) {
                KRSparseVectorDyn<double> row;
                row.cells.push_back(KRIndexAndValueCell<double>(var, 1.0));
                // Holds each seam offset that is still an unknown near its present value, so that
                // casting the features does not shift the seams freely.
                addSoftRow(part, row, solution[part.varToUnknown[var]], 1.0);
            }
        }
    }
    if (parametrizationOptions.uvAntiSpiral) {
        calcUVs_step2_AntiSpiral_addConstraintEquations(event, constraints, constraintRhs);
    }
    __applyReplaceEquations(soft.lines, part.replaceEquations, part.varToReplaceEquIndex, ApplyReplEquOptions(), *this);
    // A copy, since the elimination adjusts the steps for this local system only. The constant and
    // the pair distances get step 1.
    KRArray<int> castCoefs(part.integerCastCoefs);
    castCoefs.resize(nCols, 1);
    KRArray<ReplaceVarEquation> localEqs;
    KRArray<int> varToLocalEqu;
    if (!calcUVs_step2_applyConstraintEquations(event, constraints, constraintRhs, nCols, localEqs, varToLocalEqu,
                                                castCoefs)) {
        return false;
    }
    // Only columns that still occur in a soft row become local unknowns, numbered as first met.
    // From here on the cells of soft carry local indices, and localToVar leads back to the
    // variables.
    KRArray<int> varToLocal(nCols, -1);
    KRArray<int> localToVar;
    for (KRSparseVectorDyn<double>& row : soft.lines) {
        for (KRIndexAndValueCell<double>& c : row.cells) {
            if (varToLocal[c.index] < 0) {
                varToLocal[c.index] = static_cast<int>(localToVar.size());
                localToVar.push_back(c.index);
            }
            c.index = varToLocal[c.index];
        }
    }
    // One weak row per unknown pulls it to its present value, or to one cell for a pair distance.
    for (int u = 0; u < localToVar.size(); ++u) {
        const int var = localToVar[u];
        double target = 1.0;
        if (var < V) {
            target = part.varToUnknown[var] >= 0 ? solution[part.varToUnknown[var]] : 0.0;
        }
        KRSparseVectorDyn<double>& row = soft.lines.push_new();
        row.cells.push_back(KRIndexAndValueCell<double>(u, 1.0));
        part.uvStep2Rhs.push_back(target);
        part.uvStep2Weights.push_back(kRegularisationWeight);
    }
    soft.rowMajor = true;
    // Set only after the weak rows are in, so that the row count matches the targets and weights
    // used below.
    soft.nCols = static_cast<int>(localToVar.size());
    soft.nRows = static_cast<int>(soft.lines.size());
    if (localToVar.empty()) {
        return false;
    }

    KRConstrainedSolver<double> local;
    for (int q = 0; q < big.integerVars.size(); ++q) {
        const int var = part.unknownToVar[big.integerVars[q]];
        if (varToLocal[var] >= 0) {
            local.integerVars.push_back(varToLocal[var]);
            local.integerCastCoefs.push_back(castCoefs[var]);
        }
    }
    // The distances start at V + 1, past the constant. The driver recognises them by the same
    // bound.
    for (int col = V + 1; col < nCols; ++col) {
        if (varToLocal[col] >= 0) {
            local.integerVars.push_back(varToLocal[col]);
            local.integerCastCoefs.push_back(1.0);
        }
    }
    KRSparseMatrixDyn<double> byColumns;
    KRSparseMatrixAlgo<double>::getTranspose_InSameMajorMode(byColumns, soft);
    // The transposed lines are the columns of the soft rows.
    byColumns.nRows = soft.nRows;
    byColumns.nCols = soft.nCols;
    byColumns.rowMajor = false;
    KRSparseMatrixDyn<double> normal;
    KRSparseMatrixAlgo<double>::KRDoMtWMOptions options;
    options.dropThreshold = kNormalDropThreshold;
    // Forms the normal equations of the weighted least squares: the matrix is M^T W M and the
    // right-hand side below is M^T W b. In byColumns a cell's index is the soft row, which is why
    // it also selects the target and the weight.
    KRSparseMatrixAlgo<double>::doMtWM(normal, byColumns, part.uvStep2Weights, options);
    KRArray<double> normalRhs(byColumns.lines.size(), 0.0);
    for (long long j = 0; j < byColumns.lines.size(); ++j) {
        for (const KRIndexAndValueCell<double>& c : byColumns.lines[j].cells) {
            normalRhs[j] += part.uvStep2Rhs[c.index] * c.value * part.uvStep2Weights[c.index];
        }
    }
    // The driver and the solver keep references or pointers to localToVar, normal and normalRhs,
    // so these must stay alive and in place until solveSystem returns.
    __SpeedUpSystemSolverDriver driver(local, localToVar, V + 1, *progressBar);
    local.dynMatrix = &normal;
    local.rhs = &normalRhs;
    local.relaxedSolveMethod = 1;
    local.updateMode = KRConstrainedSolver<double>::kUpdateDirect;
    local.multiVarRounding = true;
    // A zero parameter leaves the solver's own limit on the rounding error in place.
    if (parametrizationOptions.uvStep2Param != 0.0f) {
        local.maxRoundingError = part.localRoundingBudget(parametrizationOptions.uvStep2Param);
    }
    local.userData = &part;
    local.driver = &driver;
    KRArray<double> localSolution;
    if (!local.solveSystem(localSolution)) {
        return false;
    }
    calcUVs_step2_fillChoosenIntegerVarsFromLocalSoluce(part, event, localSolution, varToLocal, localEqs,
                                                        varToLocalEqu);
    progressBar->startNextStep(5.0f);
    return true;
}
