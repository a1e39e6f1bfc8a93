#pragma once

#include "framework/core/KRArray.h"
#include "framework3d/mesh/KRMesh.h"

#include <memory>
#include <vector>

// The parts' results gathered in part order for the run's output. A part
// hands its result over as it ends and its record is freed; the results are
// appended together a batch at a time, so that a soup of 2,000,000 pieces
// keeps no mesh per part until the merge, and the merge appends the batches
// in one pass. Appending batches of results gives the mesh appending all the
// results would.
class KRPartResultMerge {
public:
    // The results appended together into one mesh.
    static constexpr long long kBatchParts = 1024;

    // The next part's result.
    void add(std::unique_ptr<KRMesh> result);
    // Every result given, in order, as output (which must be empty);
    // nothing is kept.
    void mergeInto(KRMesh& output);
    void clear();
    long long getDynMemoryUsed() const;

private:
    std::vector<std::unique_ptr<KRMesh>> m_batches;
    std::vector<std::unique_ptr<KRMesh>> m_pending;
    long long m_count = 0;

    static void append(KRMesh& mesh, std::vector<std::unique_ptr<KRMesh>>& parts);
};
