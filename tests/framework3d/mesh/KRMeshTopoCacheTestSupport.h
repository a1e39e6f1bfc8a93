/*
 * Turns the cache's offset-and-item tables into plain nested vectors, which a test can compare
 * with literal lists, and checks that a cache holds nothing. blocsOf collects one vector per bloc
 * through blocOf, so an empty bloc stays visible as an empty vector. expectEmptyForm relies on
 * isEmptyTable for the tables with offsets, and its non-fatal expectations let one call report
 * several differing fields.
 */
#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <vector>

// Readable views of the topology cache's tables for the cache's tests.
namespace KRMeshTopoCacheTestSupport {

inline std::vector<int> toVector(const KRArray<int>& a) { return std::vector<int>(a.begin(), a.end()); }

inline std::vector<int> blocOf(const KRArrayByBlocs<int>& table, long long b) {
    const KRStaticArray<const int> bloc = table.getBloc(b);
    return std::vector<int>(bloc.begin(), bloc.end());
}

inline std::vector<std::vector<int>> blocsOf(const KRArrayByBlocs<int>& table) {
    std::vector<std::vector<int>> blocs;
    for (long long b = 0; b < table.getNumBlocs(); ++b) {
        blocs.push_back(blocOf(table, b));
    }
    return blocs;
}

// An empty table still holds a single offset, 0. A table without even that offset does not pass.
inline bool isEmptyTable(const KRArrayByBlocs<int>& table) {
    return table.offsets.size() == 1 && table.offsets[0] == 0 && table.items.empty();
}

// Every table and list empty, every count at its initial value, no flag.
inline void expectEmptyForm(const KRMeshTopoCache& cache) {
    EXPECT_EQ(0, cache.flags);
    EXPECT_TRUE(cache.c2f.empty());
    EXPECT_TRUE(cache.edges.empty());
    EXPECT_EQ(0, cache.numEdges);
    EXPECT_TRUE(cache.fae.empty());
    EXPECT_TRUE(isEmptyTable(cache.e2c));
    EXPECT_TRUE(isEmptyTable(cache.v2c));
    EXPECT_TRUE(isEmptyTable(cache.v2e));
    EXPECT_TRUE(cache.v2v.empty());
    EXPECT_TRUE(cache.borderEdges.empty());
    EXPECT_TRUE(cache.nmfEdges.empty());
    EXPECT_TRUE(cache.borderVertices.empty());
    EXPECT_TRUE(cache.freeVertices.empty());
    EXPECT_TRUE(cache.visibleEdgeFlags.empty());
    EXPECT_EQ(0, cache.numVisibleEdges);
    // The counts per face kind start at -1, unlike numEdges, so a count of zero fails here.
    EXPECT_EQ(-1, cache.numTriangles);
    EXPECT_EQ(-1, cache.numQuads);
    EXPECT_EQ(-1, cache.numNGons);
}

}  // namespace KRMeshTopoCacheTestSupport
