#pragma once

#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRTopoItem.h"

struct VertexNode;

// The cached results of the walk steps from one node, one per direction of
// the node's own chart, kept as parallel arrays.
struct VertexNodeLinks {
    VertexNode* target[4] = {nullptr, nullptr, nullptr, nullptr};
    char arrivalDir[4] = {0, 0, 0, 0};
    int arrivalTriangle[4] = {-1, -1, -1, -1};
    KRVec2f arrivalUV[4];
    char sameValue[4] = {0, 0, 0, 0};
};

// An integer grid point reached by the quad extraction on the part surface:
// a point of a part triangle with an integer UV in that triangle's chart.
// Nodes become the output vertices once numbered. Plain record: nodes are
// owned by the per-triangle chains of their run (VertexNodeChains).
struct VertexNode {
    // Bits of flags. The low four bits say which directions of the node's
    // chart were already traced.
    static constexpr unsigned char kTracedDirsMask = 0x0F;
    static constexpr unsigned char kSeedOnPartVertex = 0x10;
    static constexpr unsigned char kOnPartBorder = 0x20;
    static constexpr unsigned char kFrozenBorder = 0x40;
    static constexpr unsigned char kWalkBlocked = 0x80;

    VertexNode* next = nullptr;
    KRVec3f position;
    // -1 for seed nodes, which belong to no chart.
    int triangle = -1;
    // The reference element the node lies on: none (inside its triangle),
    // a vertex or an edge.
    KRTopoItem refItem;
    KRVec2f uv;
    int id = -1;
    int mergedId = -1;
    unsigned char flags = 0;
    VertexNodeLinks links;

    bool isSeed() const { return (flags & kSeedOnPartVertex) != 0; }
    bool hasFlag(unsigned char flag) const { return (flags & flag) != 0; }
    bool hasTraced(int dir) const { return (flags & (1u << dir)) != 0; }
    void markTraced(int dir) { flags = static_cast<unsigned char>(flags | (1u << dir)); }
    // The id a polygon names this node by.
    int polygonId() const { return mergedId != -1 ? mergedId : id; }
};
