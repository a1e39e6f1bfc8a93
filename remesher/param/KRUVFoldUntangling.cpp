#include "KRUVFoldUntangling.h"

#include "ARA_SubMeshData.h"
#include "KRAutoRetopoAlgo.h"
#include "KRMesh.h"
#include "KRMeshTopoCache.h"
#include "KRMeshUVs.h"
#include "KRUVCutServer.h"
#include "KRUVSystemServer.h"
#include "KRUVUntangler.h"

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
        m_values.resize(V, 0.0);
        for (long long var = 0; var < V; ++var) {
            const int u = part.varToUnknown[var];
            m_values[var] = u >= 0 && u < solution.size() ? solution[u] : 0.0;
        }
        for (long long k = part.replaceEquations.size() - 1; k >= 0; --k) {
            const ReplaceVarEquation& equation = part.replaceEquations[k];
            if (equation.var >= 0 && equation.var < V) {
                double sum = 0.0;
                for (const KRIndexAndValueCell<double>& t : equation.terms.cells) {
                    sum += t.index >= 0 && t.index < V ? t.value * m_values[t.index] : 0.0;
                }
                m_values[equation.var] = sum;
            }
        }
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
        buildReach(V, U);
        buildTargets();
    }

    bool held(int u) const { return m_held.getBit(u); }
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
    void buildReach(long long V, int U) {
        KRArray<int> counts(U + 1, 0);
        const auto visit = [&](auto&& take) {
            for (long long var = 0; var < V; ++var) {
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
        const bool perTriangleTEL = m_part.triTEL[0].size() == T && m_part.triTEL[1].size() == T;
        m_targets.resize(4 * T, 0.0);
        m_active.resize(T, false);
        double areaSum = 0.0;
        int areaCount = 0;
        KRBoolArray degenerate(T, false);
        for (int t = 0; t < T; ++t) {
            if (KRUVCutServer::isSet(m_part.symmetrySkipTris, t) || t >= m_part.triGradUDir.size() ||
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
            const double telU = perTriangleTEL ? m_part.triTEL[0][t] : m_part.baseTEL;
            const double telV = perTriangleTEL ? m_part.triTEL[1][t] : m_part.baseTEL;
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

// Marks the listed triangles that have a vertex among vertices.
void markTrianglesOf(const KRMesh& mesh, const KRArray<int>& vertices, const KRArray<int>& triangles,
                     KRBoolArray& marks) {
    KRBoolArray inside(mesh.getNumVertices(), false);
    for (const int v : vertices) {
        inside.setBit(v);
    }
    const KRArray<int>& corners = mesh.getCornerIndices();
    for (const int t : triangles) {
        for (int k = 0; k < 3; ++k) {
            if (inside.getBit(corners[3 * t + k])) {
                marks.setBit(t);
            }
        }
    }
}

// One region's untangling problem: the free unknowns are those of the
// region's vertices that nothing holds; the energy covers every triangle
// one of them moves, the other unknowns taken at their solved values.
class Region {
public:
    Region(const PartSystem& system, const KRMesh& mesh, const KRArray<int>& vertices,
           const KRArray<double>& solution, int maxTriangles)
        : m_system(system) {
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
                if (!m_system.held(u) && m_localOf.find(u) == m_localOf.end()) {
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
    std::unordered_map<int, int> m_localOf;
    KRArray<int> m_unknowns;
    KRArray<int> m_triangles;
    KRUVUntangler::Map m_map;
};

}  // namespace

KRUVFoldUntangling::Report KRUVFoldUntangling::untangle(ARA_SubMeshData& part, const KRArray<int>& integerUnknowns,
                                                        KRArray<double>& solution, const Settings& settings) {
    Report report;
    if (part.algo == nullptr || part.inputRefMesh == nullptr || part.unknownToVar.size() != solution.size()) {
        return report;
    }
    KRAutoRetopoAlgo& algo = *part.algo;
    KRArray<KRVec2f> uvs;
    algo.transferSolutionToUVs(part, uvs, solution, false, 0);
    const PartSystem system(part, integerUnknowns, solution);
    KRArray<int> folded;
    const int majority = system.orientation(uvs, folded);
    report.foldedBefore = static_cast<int>(folded.size());
    report.foldedAfter = report.foldedBefore;
    if (folded.empty()) {
        return report;
    }
    const KRMesh& mesh = *part.inputRefMesh;
    // Each round takes the first folded triangle not yet a seed and
    // untangles the rings around it, wider while folds stay.
    KRBoolArray seeded(system.triangleCount(), false);
    KRArray<int> vertices;
    KRArray<double> x;
    for (;;) {
        int seed = -1;
        for (const int t : folded) {
            if (!seeded.getBit(t)) {
                seed = t;
                break;
            }
        }
        if (seed < 0) {
            break;
        }
        seeded.setBit(seed);
        int reachedRings = 0;
        for (int rings = settings.firstRings; rings <= settings.maxRings; rings *= 2) {
            reachedRings = rings;
            verticesWithinRings(mesh, KRArray<int>{seed}, rings, vertices);
            Region region(system, mesh, vertices, solution, settings.maxTriangles);
            if (region.empty()) {
                break;
            }
            region.orient(majority);
            region.variables(solution, x);
            ++report.regions;
            const KRUVUntangler::Result result = KRUVUntangler::untangle(region.map(), x, KRUVUntangler::Settings());
            region.putBack(x, solution);
            if (result.turnedAfter == 0) {
                break;
            }
        }
        // What is still folded near this seed was in the region: it does
        // not seed a region of its own.
        algo.transferSolutionToUVs(part, uvs, solution, false, 0);
        system.orientation(uvs, folded);
        verticesWithinRings(mesh, KRArray<int>{seed}, reachedRings, vertices);
        markTrianglesOf(mesh, vertices, folded, seeded);
    }
    report.foldedAfter = static_cast<int>(folded.size());
    return report;
}
