/*
 * Advances from one grid node to the next by running a KRGridWalk, and hands its arrival to the
 * caller only when the walk reports kArrived.
 */
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "remesher/meshing/KRGridWalk.h"

int KRAutoRetopoAlgo::goToNextInteger(ARA_SubMeshData& part, VertexNode*& outNode, int& outDir, VertexNode* node,
                                      int dir, int& triangle, KRVec2f& uv, bool firstStepFromSeed, bool& sameValue) {
    outNode = nullptr;
    outDir = dir;
    KRGridWalk walk(*this, part, node, dir, triangle, uv, firstStepFromSeed);
    KRGridWalk::Arrival arrival;
    const int code = walk.run(arrival);
    if (code != KRGridWalk::kArrived) {
        return code;
    }
    // sameValue is assigned here only on arrival, so callers must test the returned code first.
    outNode = arrival.node;
    outDir = arrival.dir;
    triangle = arrival.triangle;
    uv = arrival.uv;
    sameValue = arrival.sameValue;
    return code;
}
