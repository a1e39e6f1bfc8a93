/*
 * Keeps one singly linked list of owned nodes per triangle, adding at the head and deleting every
 * node on release or destruction.
 */
#include "remesher/meshing/VertexNodeChains.h"

#include "remesher/meshing/VertexNode.h"

VertexNodeChains::VertexNodeChains(int triangleCount) : chains(triangleCount > 0 ? triangleCount : 0, nullptr) {}

VertexNodeChains::~VertexNodeChains() { releaseAllNodes(); }

void VertexNodeChains::insert(VertexNode* node, int triangle) {
    node->next = chains[triangle];
    chains[triangle] = node;
}

void VertexNodeChains::releaseAllNodes() {
    for (VertexNode*& head : chains) {
        while (head != nullptr) {
            VertexNode* next = head->next;
            delete head;
            head = next;
        }
    }
    // Leaves no chains at all, so releasing again, as the destructor does, finds nothing to free.
    KRArray<VertexNode*>().swap(chains);
}
