// The T-mesh quantizer on generated T-meshes of about 5,000, 20,000 and
// 45,000 arcs: a grid of faces round a tube, some pairs of neighbouring
// faces merged into one (a T-junction at each end of the side between them),
// ideal lengths near a width per column and a height per row. Ends of the
// tube either open (border arcs: an ordinary flow) or each folded onto
// itself by a half turn (the top of column i is the top of column
// n - 1 - i), which makes the merges across the middle odd cycles: a
// bi-directed flow.
#include "remesher/param/KRTMeshQuantizer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <utility>

namespace {

enum Ends { kOpen, kFolded, kFoldedUneven };

class GridProblem {
public:
    GridProblem(int size, Ends ends) : m_size(size), m_random(size) {
        std::uniform_real_distribution<double> extent(1.0, 4.0);
        for (int i = 0; i < size; ++i) {
            m_widths.push_back(extent(m_random));
            m_heights.push_back(extent(m_random));
        }
        // A folded end lays column i on column n - 1 - i: their widths agree,
        // or differ by half a unit, as they do where the relaxed map is
        // strained.
        for (int i = 0; i < size / 2; ++i) {
            m_widths[size - 1 - i] = m_widths[i] + (ends == kFoldedUneven ? 0.5 : 0.0);
        }
        build(ends);
    }

    KRTMeshQuantizationProblem problem;

private:
    // Arc of a horizontal (bottom of row j) or vertical (left of column i)
    // grid edge, made on first use.
    int arc(bool horizontal, int i, int j) {
        const std::pair<int, int> key = {horizontal ? 0 : 1, i * (m_size + 1) + j};
        const auto found = m_arcs.find(key);
        if (found != m_arcs.end()) {
            return found->second;
        }
        std::normal_distribution<double> noise(0.0, 0.3);
        const double ideal = std::max(0.0, (horizontal ? m_widths[i] : m_heights[j]) + noise(m_random));
        const int minLength = m_random() % 20 == 0 ? 1 : 0;
        problem.arcs.push_back({ideal, 1.0 / (0.5 + ideal), minLength});
        const int index = static_cast<int>(problem.arcs.size() - 1);
        m_arcs[key] = index;
        return index;
    }

    int horizontal(int i, int j, Ends ends) {
        // Folded ends: the bottom and top of column i are those of its mirror.
        const bool end = j == 0 || j == m_size;
        const int column = ends != kOpen && end && i >= m_size / 2 ? m_size - 1 - i : i;
        return arc(true, column, j);
    }

    void build(Ends ends) {
        for (int j = 0; j < m_size; ++j) {
            for (int i = 0; i < m_size;) {
                // One face in eight merged with its right neighbour (not
                // across the tube's seam).
                const int span = i + 1 < m_size && m_random() % 8 == 0 ? 2 : 1;
                KRTMeshQuantizationFace& face = problem.faces.push_new();
                for (int k = 0; k < span; ++k) {
                    face.sides[0].push_back(horizontal(i + k, j, ends));
                    face.sides[2].push_back(horizontal(i + k, j + 1, ends));
                }
                face.sides[1].push_back(arc(false, (i + span) % m_size, j));
                face.sides[3].push_back(arc(false, i, j));
                i += span;
            }
        }
    }

    int m_size;
    std::mt19937 m_random;
    KRArray<double> m_widths;
    KRArray<double> m_heights;
    std::map<std::pair<int, int>, int> m_arcs;
};

template <Ends kEnds>
void BM_TMeshQuantization(benchmark::State& state) {
    const GridProblem grid(static_cast<int>(state.range(0)), kEnds);
    KRArray<int> lengths;
    for (auto _ : state) {
        KRStringC whyNot;
        if (!KRTMeshQuantizer().solve(grid.problem, lengths, whyNot)) {
            state.SkipWithError(whyNot.c_str());
            break;
        }
    }
    double cost = 0.0;
    for (long long a = 0; a < lengths.size(); ++a) {
        const KRTMeshQuantizationArc& arc = grid.problem.arcs[a];
        cost += arc.weight * std::abs(lengths[a] - arc.idealLength);
    }
    state.counters["arcs"] = static_cast<double>(grid.problem.arcs.size());
    state.counters["cost"] = cost;
}

}  // namespace

BENCHMARK_TEMPLATE(BM_TMeshQuantization, kOpen)->Arg(50)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TMeshQuantization, kFolded)->Arg(50)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TMeshQuantization, kFoldedUneven)->Arg(50)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);
