#pragma once

#include "framework3d/mesh/KRMesh.h"

#include <memory>
#include <mutex>
#include <vector>

// The parts' results gathered in part order for the run's output. A part
// hands its result over as it ends and its record is freed; the results are
// appended together a batch at a time, so that a soup of 2,000,000 pieces
// keeps no mesh per part until the merge, and the merge appends the batches
// in one pass. Appending batches of results gives the mesh appending all the
// results would.
//
// The run's thread gives the results and merges; a full batch waits to be
// appended by any thread that calls appendWaitingBatch (the parts' threads,
// between their parts), or by the run's thread when several wait.
class KRPartResultMerge {
public:
    // The results appended together into one mesh.
    static constexpr long long kBatchParts = 1024;
    // The full batches that may wait before the run's thread appends one.
    static constexpr long long kMostWaitingBatches = 2;

    // The next part's result.
    void add(std::unique_ptr<KRMesh> result);
    // Appends one full batch that waits, if any.
    void appendWaitingBatch();
    // Every result given, in order, as output (which must be empty), once
    // no other thread appends; nothing is kept.
    void mergeInto(KRMesh& output);
    void clear();
    long long getDynMemoryUsed() const;

private:
    struct Batch {
        std::vector<std::unique_ptr<KRMesh>> results;
        // The results appended, once done.
        std::unique_ptr<KRMesh> mesh;
    };

    mutable std::mutex m_mutex;
    // In part order; the batches not appended yet are also in m_waiting.
    std::vector<std::unique_ptr<Batch>> m_batches;
    std::vector<Batch*> m_waiting;
    // The results of the batch being filled (the run's thread's only).
    std::vector<std::unique_ptr<KRMesh>> m_pending;
    long long m_count = 0;

    static void append(KRMesh& mesh, std::vector<std::unique_ptr<KRMesh>>& parts);
};
