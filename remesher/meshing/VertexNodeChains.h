#pragma once

#include "framework/core/KRArray.h"

struct VertexNode;

// The vertex nodes of one extraction run, chained per part triangle: every
// node belongs to exactly one chain (through VertexNode::next) and is freed
// only through the chains. nodeCount is the number of node ids handed out,
// the next id to give.
struct VertexNodeChains {
    VertexNodeChains() = default;
    // One empty chain per part triangle.
    explicit VertexNodeChains(int triangleCount);
    VertexNodeChains(const VertexNodeChains&) = delete;
    VertexNodeChains& operator=(const VertexNodeChains&) = delete;
    // Frees the nodes still chained, so that a run left by an exception
    // leaks nothing.
    ~VertexNodeChains();

    // Inserts node at the head of the chain of triangle.
    void insert(VertexNode* node, int triangle);
    // Frees every node of every chain and empties the chain array (its
    // storage released).
    void releaseAllNodes();
    // The next id; nodeCount grows by one.
    int takeNextId() { return nodeCount++; }

    int nodeCount = 0;
    KRArray<VertexNode*> chains;
};
