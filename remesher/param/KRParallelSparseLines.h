#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRParallelServer.h"
#include "remesher/param/KRSparseMatrix.h"
#include "remesher/param/KRSparseMatrixAlgo.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

// The lines of a compressed product computed on a thread team: the lines
// are cut into runs of consecutive lines, each run is computed by one thread
// into arrays of its own, and the runs are joined in line order. Every line
// is computed exactly as on one thread, so the product holds the same bytes
// on any number of threads. A high-genus part's normal matrix (seams coupled
// to thousands of unknowns) takes a product of seconds per line block.
class KRParallelSparseLines {
public:
    // Lines per run (the products' progress period), and the work a thread
    // must be worth.
    static constexpr int kLinesPerRun = KRSparseMatrixAlgo<double>::kProgressLines;
    static constexpr long long kMinWorkPerThread = 1LL << 20;

    // Appends the entries of line `line` (ascending indices) to indices and
    // values, worker naming the team thread and so its scratch.
    template <typename T>
    using LineBody = std::function<void(int line, int worker, KRArray<int>& indices, KRArray<T>& values)>;

    // Fills out's lines [0, count) (lineStarts, indices, values; the other
    // fields are the caller's) with a team of `threads`. progress gets the
    // share of lines before each run the calling thread takes (on one
    // thread: every kLinesPerRun lines, from 0); answering false stops the
    // product: false, and out's lines are left without entries.
    template <typename T>
    static bool build(KRSparseMatrix<T>& out, int count, int threads, const LineBody<T>& body,
                      const std::function<bool(float)>& progress) {
        const long long runs = (static_cast<long long>(std::max(0, count)) + kLinesPerRun - 1) / kLinesPerRun;
        std::vector<Run<T>> results(static_cast<size_t>(runs));
        std::atomic<bool> stopped{false};
        KRParallelServer::forEach(runs, std::max(1, threads), [&](long long r, int worker) {
            const int first = static_cast<int>(r * kLinesPerRun);
            if (worker == 0 && progress && !progress(static_cast<float>(first) / static_cast<float>(count))) {
                stopped.store(true);
            }
            if (stopped.load()) {
                return;
            }
            Run<T>& run = results[static_cast<size_t>(r)];
            const int end = std::min(count, first + kLinesPerRun);
            for (int line = first; line < end; ++line) {
                body(line, worker, run.indices, run.values);
                run.ends.push_back(static_cast<int>(run.indices.size()));
            }
        });
        out.lineStarts.clear();
        out.lineStarts.resize(std::max(0, count) + 1, 0);
        out.indices.clear();
        out.values.clear();
        if (stopped.load()) {
            return false;
        }
        long long total = 0;
        for (const Run<T>& run : results) {
            total += run.indices.size();
        }
        out.indices.reserve(total);
        out.values.reserve(total);
        int line = 0;
        for (const Run<T>& run : results) {
            const int base = static_cast<int>(out.indices.size());
            out.indices.push_back(run.indices);
            out.values.push_back(run.values);
            for (const int e : run.ends) {
                out.lineStarts[++line] = base + e;
            }
        }
        return true;
    }

private:
    template <typename T>
    struct Run {
        KRArray<int> indices;
        KRArray<T> values;
        KRArray<int> ends;
    };
};
