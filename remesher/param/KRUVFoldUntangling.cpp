#include "remesher/param/KRUVFoldUntangling.h"

#include "framework/core/KRArrayServer.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/param/KRUVSystemServer.h"
#include "remesher/param/KRUVUntangler.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// The part's UV system as the untangling reads it: the value of every
// variable, which unknowns are held, the variables each unknown reaches and
// each triangle's target shape.
class PartSystem {
public:
    PartSystem(ARA_SubMeshData& part, const KRArray<int>& integerUnknowns, const KRArray<double>& solution)
        : m_part(part),
          m_mesh(*part.inputRefMesh),
          m_uvTopo(KRUVSystemServer::uvTopo(part)),
          m_cornerUV(KRUVSystemServer::uvSet(part).getCornerIndices()) {
        const long long V = part.varToUnknown.size();
        const int U = static_cast<int>(part.unknownToVar.size());
        KRUVSystemServer::variableValues(part, solution, m_values);
        m_held.resize(U, false);
        for (const int u : integerUnknowns) {
            if (u >= 0 && u < U) {
                m_held.setBit(u);
            }
        }
        for (long long var = 0; var < V; ++var) {
            const int k = part.varToReplaceEquIndex[var];
            if (part.m_calcUVs_integerVarFlags[var] == 0 || k < 0) {
                continue;
            }
            for (const KRIndexAndValueCell<double>& t : part.replaceEquations[k].terms.cells) {
                const int u = unknownOf(t.index);
                if (u >= 0) {
                    m_held.setBit(u);
                }
            }
        }
        holdConstrainedVertices();
        // Only the UV coordinates: the offset variables after them are no
        // point's.
        buildReach(std::min<long long>(V, 2LL * KRUVSystemServer::uvSet(part).getNumUVCoords()), U);
        buildTargets();
    }

    bool held(int u) const { return m_held.getBit(u); }
    // The unknown is a coordinate of a constrained vertex.
    bool constrained(int u) const { return m_constrained.getBit(u); }
    bool active(int t) const { return m_active.getBit(t); }
    int triangleCount() const { return static_cast<int>(m_cornerUV.size() / 3); }
    int uvOfCorner(int c) const { return m_cornerUV[c]; }
    const double* target(int t) const { return &m_targets[4 * t]; }
    // The corner of triangle t that its target starts from.
    int firstCorner(int t) const {
        const int ref = t < m_part.triRefEdge.size() && m_part.triRefEdge[t] <= 2 ? m_part.triRefEdge[t] : 0;
        return 3 * t + ref;
    }
    KRStaticArray<const int> varsReachedBy(int u) const { return m_reach.getBloc(u); }
    const KRMeshTopoCache& uvTopo() const { return m_uvTopo; }

    int unknownOf(int var) const {
        return var >= 0 && var < m_part.varToUnknown.size() ? m_part.varToUnknown[var] : -1;
    }

    // Calls term(unknown, coefficient) for each unknown of var's form and
    // answers the constant the rest adds up to.
    template <typename F>
    double form(int var, F&& term) const {
        const int u = unknownOf(var);
        if (u >= 0) {
            term(u, 1.0);
            return 0.0;
        }
        const int k = var >= 0 && var < m_part.varToReplaceEquIndex.size() ? m_part.varToReplaceEquIndex[var] : -1;
        if (k < 0) {
            return var >= 0 && var < m_values.size() ? m_values[var] : 0.0;
        }
        double constant = 0.0;
        for (const KRIndexAndValueCell<double>& t : m_part.replaceEquations[k].terms.cells) {
            const int w = unknownOf(t.index);
            if (w >= 0) {
                term(w, t.value);
            } else if (t.index >= 0 && t.index < m_values.size()) {
                constant += t.value * m_values[t.index];
            }
        }
        return constant;
    }

    // The orientation of the majority of the active triangles in the UVs
    // as written: +1 or -1; folded lists the others and the flat ones.
    int orientation(const KRArray<KRVec2f>& uvs, KRArray<int>& folded) const {
        int positive = 0;
        int negative = 0;
        KRArray<signed char> sign(triangleCount(), 0);
        for (int t = 0; t < triangleCount(); ++t) {
            if (!active(t)) {
                continue;
            }
            const KRVec2f& a = uvs[m_cornerUV[3 * t]];
            const KRVec2f& b = uvs[m_cornerUV[3 * t + 1]];
            const KRVec2f& c = uvs[m_cornerUV[3 * t + 2]];
            const double area = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
            sign[t] = area > 0.0 ? 1 : (area < 0.0 ? -1 : 0);
            positive += area > 0.0 ? 1 : 0;
            negative += area < 0.0 ? 1 : 0;
        }
        const int majority = positive >= negative ? 1 : -1;
        folded.clear();
        for (int t = 0; t < triangleCount(); ++t) {
            if (active(t) && sign[t] != majority) {
                folded.push_back(t);
            }
        }
        return majority;
    }

private:
    // The vertices of guide curves, hard edges, followed borders and the
    // symmetry plane stay: some of their ties are rows of the solve rather
    // than replace equations, and a move would take a curve off its edge
    // chain.
    void holdConstrainedVertices() {
        const KRMeshTopoCache& topo = *m_mesh.getTopoCache(true);
        m_constrained.resize(m_held.size(), false);
        KRArray<int> uvs;
        for (const int e : m_part.constrainedEdges) {
            if (e < 0 || e >= topo.numEdges) {
                continue;
            }
            for (int end = 0; end < 2; ++end) {
                KRUVSystemServer::uvsOfVertex(uvs, m_part, topo.edges[2 * e + end]);
                for (const int uv : uvs) {
                    for (int c = 0; c < 2; ++c) {
                        form(2 * uv + c, [&](int u, double) {
                            m_held.setBit(u);
                            m_constrained.setBit(u);
                        });
                    }
                }
            }
        }
    }

    // The UV coordinates (variables below coordinates) each unknown reaches.
    void buildReach(long long coordinates, int U) {
        KRArray<int> counts(U + 1, 0);
        const auto visit = [&](auto&& take) {
            for (long long var = 0; var < coordinates; ++var) {
                form(static_cast<int>(var), [&](int u, double) { take(u, static_cast<int>(var)); });
            }
        };
        visit([&](int u, int) { ++counts[u + 1]; });
        for (int u = 0; u < U; ++u) {
            counts[u + 1] += counts[u];
        }
        m_reach.offsets = counts;
        m_reach.items.resize(counts[U]);
        visit([&](int u, int var) { m_reach.items[counts[u]++] = var; });
    }

    // The target of triangle t: its corners in the frame of its reference
    // edge, taken through the gradients the solve asks for (one unit per
    // target edge length along the grad-U and grad-V directions). A
    // triangle without area gets an equilateral target of the mean area.
    void buildTargets() {
        const int T = triangleCount();
        const KRArray<int>& corners = m_mesh.getCornerIndices();
        const KRStaticArray<KRVec3f>& p = m_mesh.getPositions();
        const bool perTriangleTEL = m_part.hasTELPerTriangle(T);
        m_targets.resize(4 * T, 0.0);
        m_active.resize(T, false);
        double areaSum = 0.0;
        int areaCount = 0;
        KRBoolArray degenerate(T, false);
        for (int t = 0; t < T; ++t) {
            if (KRArrayServer::isTagged(m_part.symmetrySkipTris, t) || t >= m_part.triGradUDir.size() ||
                t >= m_part.triRefDirs.size()) {
                continue;
            }
            m_active.setBit(t);
            const int c0 = firstCorner(t);
            const KRVec3f& P0 = p[corners[c0]];
            const KRVec3f e1 = p[corners[KRUVSystemServer::nextCorner(c0)]] - P0;
            const KRVec3f e2 = p[corners[KRUVSystemServer::prevCorner(c0)]] - P0;
            const double L = m_part.triRefEdgeLength[t];
            const double x2 = m_part.triRefDirs[t].dot(e2);
            const double y2 = m_part.triRefDirsOrtho[t].dot(e2);
            const double telU = perTriangleTEL ? m_part.triangleTEL(0, t) : m_part.baseTEL;
            const double telV = perTriangleTEL ? m_part.triangleTEL(1, t) : m_part.baseTEL;
            const KRVec2f& gU = m_part.triGradUDir[t];
            const KRVec2f& gV = m_part.triGradVDir[t];
            double* e = &m_targets[4 * t];
            e[0] = gU.x * L / telU;
            e[1] = gV.x * L / telV;
            e[2] = (gU.x * x2 + gU.y * y2) / telU;
            e[3] = (gV.x * x2 + gV.y * y2) / telV;
            const double area = 0.5 * (e[0] * e[3] - e[2] * e[1]);
            if (!std::isfinite(area) || area == 0.0 || e1.cross(e2).length() == 0.0f) {
                degenerate.setBit(t);
                continue;
            }
            areaSum += std::fabs(area);
            ++areaCount;
        }
        const double mean = areaCount > 0 ? areaSum / areaCount : 1.0;
        const double side = std::sqrt(4.0 * mean / std::sqrt(3.0));
        for (int t = 0; t < T; ++t) {
            if (degenerate.getBit(t)) {
                double* e = &m_targets[4 * t];
                e[0] = side;
                e[1] = 0.0;
                e[2] = 0.5 * side;
                e[3] = 0.5 * std::sqrt(3.0) * side;
            }
        }
    }

    ARA_SubMeshData& m_part;
    const KRMesh& m_mesh;
    const KRMeshTopoCache& m_uvTopo;
    const KRArray<int>& m_cornerUV;
    KRArray<double> m_values;
    KRBoolArray m_held;
    KRBoolArray m_constrained;
    KRBoolArray m_active;
    KRArrayByBlocs<int> m_reach;
    KRArray<double> m_targets;
};

// The vertices within rings of the seed triangles.
void verticesWithinRings(const KRMesh& mesh, const KRArray<int>& seeds, int rings, KRArray<int>& vertices) {
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const KRArray<int>& corners = mesh.getCornerIndices();
    KRBoolArray reached(mesh.getNumVertices(), false);
    vertices.clear();
    for (const int t : seeds) {
        for (int k = 0; k < 3; ++k) {
            const int v = corners[3 * t + k];
            if (!reached.getBit(v)) {
                reached.setBit(v);
                vertices.push_back(v);
            }
        }
    }
    long long ringStart = 0;
    for (int ring = 0; ring < rings; ++ring) {
        const long long ringEnd = vertices.size();
        for (long long i = ringStart; i < ringEnd; ++i) {
            for (const int c : topo.v2c.getBloc(vertices[i])) {
                for (int k = 0; k < 3; ++k) {
                    const int w = corners[3 * (c / 3) + k];
                    if (!reached.getBit(w)) {
                        reached.setBit(w);
                        vertices.push_back(w);
                    }
                }
            }
        }
        ringStart = ringEnd;
    }
}

// One region's untangling problem: the free unknowns are those of the
// region's vertices that nothing holds; the energy covers every triangle
// one of them moves, the other unknowns taken at their solved values.
class Region {
public:
    Region(const PartSystem& system, const KRMesh& mesh, const KRArray<int>& vertices, const KRArray<double>& solution,
           int maxTriangles, const KRBoolArray* released = nullptr)
        : m_system(system), m_released(released) {
        const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
        for (const int v : vertices) {
            for (const int c : topo.v2c.getBloc(v)) {
                addFreeUnknownsOf(system.uvOfCorner(c));
            }
        }
        KRBoolArray taken(system.triangleCount(), false);
        for (const int u : m_unknowns) {
            for (const int var : system.varsReachedBy(u)) {
                for (const int c : system.uvTopo().v2c.getBloc(var / 2)) {
                    const int t = c / 3;
                    if (system.active(t) && !taken.getBit(t)) {
                        taken.setBit(t);
                        m_triangles.push_back(t);
                    }
                }
            }
            if (m_triangles.size() > maxTriangles) {
                m_triangles.clear();
                return;
            }
        }
        std::sort(m_triangles.begin(), m_triangles.end());
        buildMap(solution);
    }

    bool empty() const { return m_triangles.empty() || m_unknowns.empty(); }
    const KRArray<int>& unknowns() const { return m_unknowns; }
    // The part triangle of the map's triangle i.
    int triangle(long long i) const { return m_triangles[i]; }
    const KRUVUntangler::Map& map() const { return m_map; }

    void variables(const KRArray<double>& solution, KRArray<double>& x) const {
        x.resize(m_unknowns.size());
        for (long long i = 0; i < m_unknowns.size(); ++i) {
            x[i] = solution[m_unknowns[i]];
        }
    }
    void putBack(const KRArray<double>& x, KRArray<double>& solution) const {
        for (long long i = 0; i < m_unknowns.size(); ++i) {
            solution[m_unknowns[i]] = x[i];
        }
    }

    // The targets are mirrored when the map's majority is clockwise.
    void orient(int majority) {
        if (majority > 0) {
            return;
        }
        for (long long t = 0; t < m_triangles.size(); ++t) {
            m_map.targets[4 * t + 1] = -m_map.targets[4 * t + 1];
            m_map.targets[4 * t + 3] = -m_map.targets[4 * t + 3];
        }
    }

private:
    void addFreeUnknownsOf(int uv) {
        for (int k = 0; k < 2; ++k) {
            m_system.form(2 * uv + k, [&](int u, double) {
                const bool free = !m_system.held(u) || (m_released != nullptr && m_released->getBit(u));
                if (free && m_localOf.find(u) == m_localOf.end()) {
                    m_localOf.emplace(u, static_cast<int>(m_unknowns.size()));
                    m_unknowns.push_back(u);
                }
            });
        }
    }

    void buildMap(const KRArray<double>& solution) {
        std::unordered_map<int, int> pointOf;
        KRArray<int> pointUVs;
        for (const int t : m_triangles) {
            const int c0 = m_system.firstCorner(t);
            const int corners[3] = {c0, KRUVSystemServer::nextCorner(c0), KRUVSystemServer::prevCorner(c0)};
            for (const int c : corners) {
                const int uv = m_system.uvOfCorner(c);
                auto found = pointOf.find(uv);
                if (found == pointOf.end()) {
                    found = pointOf.emplace(uv, static_cast<int>(pointUVs.size())).first;
                    pointUVs.push_back(uv);
                }
                m_map.triangles.push_back(found->second);
            }
            const double* e = m_system.target(t);
            m_map.targets.insert(m_map.targets.end(), e, e + 4);
        }
        KRArray<KRIndexAndValueCell<double>> cells;
        for (const int uv : pointUVs) {
            for (int k = 0; k < 2; ++k) {
                cells.clear();
                double held = 0.0;
                const double constant = m_system.form(2 * uv + k, [&](int u, double value) {
                    const auto local = m_localOf.find(u);
                    if (local != m_localOf.end()) {
                        cells.push_back(KRIndexAndValueCell<double>(local->second, value));
                    } else {
                        held += value * solution[u];
                    }
                });
                m_map.constants.push_back(constant + held);
                m_map.terms.addBloc(
                    KRStaticArray<const KRIndexAndValueCell<double>>(cells.data(), cells.data() + cells.size()));
            }
        }
    }

    const PartSystem& m_system;
    const KRBoolArray* m_released;
    std::unordered_map<int, int> m_localOf;
    KRArray<int> m_unknowns;
    KRArray<int> m_triangles;
    KRUVUntangler::Map m_map;
};

// The untangling of one part: regions grown around each fold in turn. The
// folds are followed per triangle from the regions' own determinants; the
// UVs of the whole part are made again only at the start and the end (with
// the seam equations of a part of high genus that transfer is long).
class PartUntangling {
public:
    PartUntangling(ARA_SubMeshData& part, const KRArray<int>& integerUnknowns, const KRArray<double>& integerSteps,
                   KRArray<double>& solution, const KRUVFoldUntangling::Settings& settings)
        : m_part(part),
          m_mesh(*part.inputRefMesh),
          m_solution(solution),
          m_settings(settings),
          m_system(part, integerUnknowns, solution),
          m_steps(static_cast<int>(part.unknownToVar.size()), 1.0),
          m_foldedFlags(m_system.triangleCount(), false) {
        for (long long q = 0; q < integerUnknowns.size() && q < integerSteps.size(); ++q) {
            const int u = integerUnknowns[q];
            if (u >= 0 && u < m_steps.size() && integerSteps[q] > 0.0) {
                m_steps[u] = integerSteps[q];
            }
        }
        m_integer.resize(part.unknownToVar.size(), false);
        for (const int u : integerUnknowns) {
            if (u >= 0 && u < m_integer.size()) {
                m_integer.setBit(u);
            }
        }
        KRArray<int> folded;
        m_majority = foldedAsWritten(folded);
        for (const int t : folded) {
            m_foldedFlags.setBit(t);
        }
        m_foldedCount = folded.size();
        m_budget = static_cast<double>(settings.workPerTriangle) * m_system.triangleCount();
    }

    // The folded triangles of the UVs as they would be written.
    int foldedAsWritten(KRArray<int>& folded) {
        m_part.algo->transferSolutionToUVs(m_part, m_uvs, m_solution, false, 0);
        return m_system.orientation(m_uvs, folded);
    }

    bool folded(int t) const { return m_foldedFlags.getBit(t); }
    long long foldedCount() const { return m_foldedCount; }
    bool withinBudget() const { return m_work <= m_budget; }
    const KRMesh& mesh() const { return m_mesh; }

    // The rings around seed, wider while folds stay. Answers the rings the
    // last region reached.
    int untangleAround(int seed) {
        int reached = 0;
        for (int rings = m_settings.firstRings; rings <= m_settings.maxRings && withinBudget(); rings *= 2) {
            reached = rings;
            verticesWithinRings(m_mesh, KRArray<int>{seed}, rings, m_vertices);
            if (untangleRegion(nullptr) <= 0) {
                break;
            }
        }
        return reached;
    }

    // The rings of a recast around a seed.
    int recastRings() const { return 2 * m_settings.firstRings; }

    // A fold that no move of the free unknowns undoes comes from where the
    // rounding put the integer unknowns next to it (a singular vertex or a
    // seam junction on the wrong grid point, say). Those of the folded
    // triangles near the seed are freed, the region untangled with them,
    // and they are cast again to a grid point next to where the untangled
    // map has them; the region, with every triangle they reach, is untangled
    // once more with them held. The part keeps the first cast that leaves no
    // fold in the region and fewer folds in the part.
    void recastIntegersAround(int seed) {
        verticesWithinRings(m_mesh, KRArray<int>{seed}, recastRings(), m_vertices);
        KRBoolArray released(static_cast<int>(m_part.unknownToVar.size()), false);
        KRArray<int> freed;
        const KRMeshTopoCache& topo = *m_mesh.getTopoCache(true);
        for (const int v : m_vertices) {
            for (const int corner : topo.v2c.getBloc(v)) {
                const int t = corner / 3;
                if (!folded(t)) {
                    continue;
                }
                for (int k = 0; k < 3; ++k) {
                    const int uv = m_system.uvOfCorner(3 * t + k);
                    for (int c = 0; c < 2; ++c) {
                        m_system.form(2 * uv + c, [&](int u, double) {
                            if (recastable(u) && !released.getBit(u)) {
                                released.setBit(u);
                                freed.push_back(u);
                            }
                        });
                    }
                }
            }
        }
        if (freed.empty()) {
            return;
        }
        const long long foldedBefore = m_foldedCount;
        m_journal.clear();
        m_flagJournal.clear();
        m_journaling = true;
        const int relaxedLeft = untangleRegion(&released);
        const long long relaxedEnd = m_journal.size();
        if (relaxedLeft != 0) {
            undoTo(0, foldedBefore);
            return;
        }
        addVerticesReachedBy(freed);
        // The nearest grid values first, then each with one unknown cast to
        // its other neighbour.
        for (long long flipped = -1; flipped < freed.size() && withinBudget(); ++flipped) {
            undoTo(relaxedEnd, -1);
            for (long long i = 0; i < freed.size(); ++i) {
                const int u = freed[i];
                const double q = m_solution[u] / m_steps[u];
                double cell = KRUVSystemServer::roundHalfAway(q);
                if (i == flipped) {
                    cell += q < cell ? -1.0 : 1.0;
                }
                record(u);
                m_solution[u] = cell * m_steps[u];
            }
            if (untangleRegion(nullptr) == 0 && m_foldedCount < foldedBefore) {
                m_journaling = false;
                return;
            }
        }
        undoTo(0, foldedBefore);
        m_journaling = false;
    }

private:
    // An integer unknown the rounding put on its grid; a constrained
    // vertex's coordinates stay, a frozen border's where the border's
    // vertices put them, and so does a
    // value the rounding chose off the grid (a frozen border vertex that
    // keeps its exact coordinate beside a neighbour on the same line).
    bool recastable(int u) const {
        if (!m_integer.getBit(u) || m_system.constrained(u) ||
            m_part.m_calcUVs_integerVarFlags[m_part.unknownToVar[u]] ==
                KRAutoRetopoAlgo::INTVARFLAG_FOR_FREEZE_BORDER) {
            return false;
        }
        const double q = m_solution[u] / m_steps[u];
        return q == KRUVSystemServer::roundHalfAway(q);
    }

    // A recast keeps the old value of every unknown and fold flag it
    // changes, so that a cast that fails is undone without copying the
    // whole solution.
    void record(int u) {
        if (m_journaling) {
            m_journal.push_back(KRIndexAndValueCell<double>(u, m_solution[u]));
        }
    }
    void setFolded(int t, bool now) {
        if (now == folded(t)) {
            return;
        }
        if (m_journaling) {
            m_flagJournal.push_back(t);
        }
        m_foldedCount += now ? 1 : -1;
        now ? m_foldedFlags.setBit(t) : m_foldedFlags.clearBit(t);
    }
    // Undoes the values recorded after the first end entries; with a count
    // of 0 or more, every flag change too, and sets the fold count.
    void undoTo(long long end, long long count) {
        for (long long i = m_journal.size() - 1; i >= end; --i) {
            m_solution[m_journal[i].index] = m_journal[i].value;
        }
        m_journal.resize(end);
        if (count < 0) {
            return;
        }
        for (long long i = m_flagJournal.size() - 1; i >= 0; --i) {
            const int t = m_flagJournal[i];
            folded(t) ? m_foldedFlags.clearBit(t) : m_foldedFlags.setBit(t);
        }
        m_flagJournal.clear();
        m_foldedCount = count;
    }

    // The turned triangles left in the region of m_vertices, -1 for a
    // region with nothing to move; the region's triangles update their fold
    // flags.
    int untangleRegion(const KRBoolArray* released) {
        Region region(m_system, m_mesh, m_vertices, m_solution, m_settings.maxTriangles, released);
        if (region.empty()) {
            return -1;
        }
        region.orient(m_majority);
        region.variables(m_solution, m_x);
        const KRUVUntangler::Result result = KRUVUntangler::untangle(region.map(), m_x, m_settings.untangler);
        for (const int u : region.unknowns()) {
            record(u);
        }
        region.putBack(m_x, m_solution);
        KRUVUntangler::determinants(region.map(), m_x, m_dets);
        for (long long i = 0; i < m_dets.size(); ++i) {
            setFolded(region.triangle(i), !(m_dets[i] > 0.0));
        }
        m_work += static_cast<double>(result.iterations + 1) * static_cast<double>(m_dets.size());
        return result.turnedAfter;
    }

    // Adds to the region the vertices of every triangle the unknowns reach.
    void addVerticesReachedBy(const KRArray<int>& unknowns) {
        KRBoolArray inside(m_mesh.getNumVertices(), false);
        for (const int v : m_vertices) {
            inside.setBit(v);
        }
        const KRArray<int>& corners = m_mesh.getCornerIndices();
        for (const int u : unknowns) {
            for (const int var : m_system.varsReachedBy(u)) {
                for (const int c : m_system.uvTopo().v2c.getBloc(var / 2)) {
                    for (int k = 0; k < 3; ++k) {
                        const int v = corners[3 * (c / 3) + k];
                        if (!inside.getBit(v)) {
                            inside.setBit(v);
                            m_vertices.push_back(v);
                        }
                    }
                }
            }
        }
    }

    ARA_SubMeshData& m_part;
    const KRMesh& m_mesh;
    KRArray<double>& m_solution;
    const KRUVFoldUntangling::Settings& m_settings;
    const PartSystem m_system;
    KRArray<double> m_steps;
    KRBoolArray m_integer;
    KRBoolArray m_foldedFlags;
    long long m_foldedCount = 0;
    int m_majority = 1;
    double m_work = 0.0;
    double m_budget = 0.0;
    KRArray<KRVec2f> m_uvs;
    KRArray<int> m_vertices;
    KRArray<double> m_x;
    KRArray<double> m_dets;
    bool m_journaling = false;
    KRArray<KRIndexAndValueCell<double>> m_journal;
    KRArray<int> m_flagJournal;
};

// The elimination sometimes expresses a junction's coordinate (a flagged
// variable) through a plain seam coordinate that the rounding leaves
// continuous; the junction then keeps the seam's fraction, off the grid
// (dino at 1,000 quads: nine singular vertices off the grid and 53 seam
// edges whose charts did not match). Such unknowns are cast to their
// nearest integer here and held with the others. Casting them in the
// rounding instead sent it along another path (ChineseDragon at 20,000
// quads: one more integer unknown, a solve of minutes).
void castNamedUnknowns(const ARA_SubMeshData& part, KRArray<int>& integers, KRArray<double>& steps,
                       KRArray<double>& solution) {
    const int U = static_cast<int>(part.unknownToVar.size());
    KRBoolArray integer(U, false);
    for (const int u : integers) {
        if (u >= 0 && u < U) {
            integer.setBit(u);
        }
    }
    for (long long var = 0; var < part.varToReplaceEquIndex.size(); ++var) {
        const int k = part.varToReplaceEquIndex[var];
        if (k < 0 || part.m_calcUVs_integerVarFlags[var] == 0) {
            continue;
        }
        for (const KRIndexAndValueCell<double>& t : part.replaceEquations[k].terms.cells) {
            const int u = t.index >= 0 && t.index < part.varToUnknown.size() ? part.varToUnknown[t.index] : -1;
            if (u < 0 || integer.getBit(u)) {
                continue;
            }
            integer.setBit(u);
            integers.push_back(u);
            if (!steps.empty()) {
                steps.push_back(1.0);
            }
            solution[u] = KRUVSystemServer::roundHalfAway(solution[u]);
        }
    }
}

}  // namespace

KRUVFoldUntangling::Report KRUVFoldUntangling::untangle(ARA_SubMeshData& part, const KRArray<int>& integerUnknowns,
                                                        const KRArray<double>& integerSteps, KRArray<double>& solution,
                                                        const Settings& settings) {
    Report report;
    if (part.algo == nullptr || part.inputRefMesh == nullptr || part.unknownToVar.size() != solution.size()) {
        return report;
    }
    const KRArray<double> solved = solution;
    KRArray<int> integers = integerUnknowns;
    KRArray<double> steps = integerSteps;
    castNamedUnknowns(part, integers, steps, solution);
    PartUntangling untangling(part, integers, steps, solution, settings);
    report.foldedBefore = static_cast<int>(untangling.foldedCount());
    if (report.foldedBefore == 0) {
        return report;
    }
    // Folded triangles in index order seed the regions; what is still folded
    // near a seed afterwards was in its regions and seeds none. The folds
    // left then seed the recasts of their integer unknowns, in the same way.
    const KRMeshTopoCache& topo = *part.inputRefMesh->getTopoCache(true);
    const int T = part.inputRefMesh->getNumCorners() / 3;
    KRArray<int> vertices;
    for (const bool recast : {false, true}) {
        KRBoolArray seeded(T, false);
        for (int seed = 0; seed < T && untangling.withinBudget(); ++seed) {
            if (!untangling.folded(seed) || seeded.getBit(seed)) {
                continue;
            }
            if (settings.keepGoing && !settings.keepGoing()) {
                break;
            }
            ++report.regions;
            int rings = untangling.recastRings();
            if (recast) {
                untangling.recastIntegersAround(seed);
            } else {
                rings = untangling.untangleAround(seed);
            }
            verticesWithinRings(untangling.mesh(), KRArray<int>{seed}, rings, vertices);
            for (const int v : vertices) {
                for (const int c : topo.v2c.getBloc(v)) {
                    seeded.setBit(c / 3);
                }
            }
        }
    }
    // The regions follow their folds in double precision; the UVs are
    // written in single precision, and the part keeps the solve's own map
    // should those hold more folds.
    KRArray<int> folded;
    untangling.foldedAsWritten(folded);
    report.foldedAfter = static_cast<int>(folded.size());
    if (report.foldedAfter > report.foldedBefore) {
        solution = solved;
        report.foldedAfter = report.foldedBefore;
    }
    return report;
}
