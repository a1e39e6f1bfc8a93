/*
 * Moves a mesh built with recorded operations to another number of active vertices, by replaying
 * collapses or undoing them. levelIndex counts the operations now applied: a replay walks up
 * through operations and an undo walks back down in reverse, since a record fits only the state
 * just before or just after its own collapse. Positions are swapped between mesh and record, so
 * one slot per value serves both directions.
 */
#include "algo/refmesh/__Algo_Main_Base__.h"

#include <utility>

int __Algo_Main_Base__::updateMeshAtLevel(int wanted) {
    if (wanted == activeVertexCount) {
        return 0;
    }
    if (wanted < activeVertexCount) {
        while (levelIndex < operations.size()) {
            const int i = levelIndex;
            // Advanced before the call, because doOneEdgeCollapse_PM reads its record at
            // levelIndex - 1.
            levelIndex = i + 1;
            const int v = operations[i].vertex;
            doOneEdgeCollapse_PM(v, collapseData[v].target);
            if (activeVertexCount <= wanted) {
                break;
            }
        }
        return 0;
    }
    // With 5 operations applied, operations[4] is undone first; at 0 nothing is left to undo, even
    // if wanted is higher still.
    while (levelIndex > 0) {
        levelIndex -= 1;
        undoOperation(operations[levelIndex]);
        if (activeVertexCount >= wanted) {
            break;
        }
    }
    return 0;
}

void __Algo_Main_Base__::undoOperation(KRECVSOpDesc& desc) {
    const int v = desc.vertex;
    const int t = collapseData[v].target;
    vertexFlags[v] |= VTX_ACTIVE;
    activeVertexCount += 1;
    // The triangles to bring back are found through the moved corners: those whose triangle is
    // still inactive.
    for (int c : desc.movedCorners) {
        cornerVertices[c] = v;
        const int triangle = c / 3;
        if (triangleFlags[triangle] & TRI_ACTIVE) {
            continue;
        }
        triangleFlags[triangle] |= TRI_ACTIVE;
        for (int k = 0; k < 3; ++k) {
            unsigned char& flags = vertexFlags[cornerVertices[3 * triangle + k]];
            if (!(flags & VTX_ACTIVE)) {
                flags |= VTX_ACTIVE;
                activeVertexCount += 1;
            }
        }
    }
    std::swap(vertexPositions[t], desc.keptPosition);
    if (!uvsActive) {
        return;
    }
    // Each corner's old UV is recorded because a merge cannot be read backwards: once h has become
    // u, a corner that had u all along looks the same.
    for (long long i = 0; i < desc.movedCorners.size(); ++i) {
        cornerUVs[desc.movedCorners[i]] = desc.movedCornerUVs[i];
    }
    for (long long j = 0; j < desc.uvValues.size(); ++j) {
        std::swap(uvPositions[desc.uvMerges[2 * j + 1]], desc.uvValues[j]);
    }
}

void __Algo_Main_Base__::doOneEdgeCollapse_PM(int v, int t) {
    KRECVSOpDesc& desc = operations[levelIndex - 1];
    vertexFlags[v] &= static_cast<unsigned char>(~VTX_ACTIVE);
    activeVertexCount -= 1;
    for (int c : desc.movedCorners) {
        cornerVertices[c] = t;
    }
    for (int triangle : desc.removedTriangles) {
        triangleFlags[triangle] &= static_cast<unsigned char>(~TRI_ACTIVE);
    }
    std::swap(vertexPositions[t], desc.keptPosition);
    if (!uvsActive) {
        return;
    }
    for (long long j = 0; j < desc.uvValues.size(); ++j) {
        const int h = desc.uvMerges[2 * j];
        const int u = desc.uvMerges[2 * j + 1];
        for (int c : desc.movedCorners) {
            if (cornerUVs[c] == h) {
                cornerUVs[c] = u;
            }
        }
        std::swap(uvPositions[u], desc.uvValues[j]);
    }
}
