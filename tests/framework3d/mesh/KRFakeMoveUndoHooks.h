#pragma once

#include "KRFakeSceneHooks.h"
#include "framework3d/mesh/KRSetVerticesData.h"

// A scene layer that also records vertex-move undo items, as the scene's
// move item does: each item keeps its vertex list and previous positions, and
// undoing or redoing it applies them with the event's kind, so that the item
// and the mesh exchange states. Items belong to undo steps; only the items of
// the open step are offered for merging.
class KRFakeMoveUndoHooks : public KRFakeSceneHooks {
public:
    struct MoveItem {
        KRMesh* mesh = nullptr;
        int channel = -1;
        int step = 0;
        KRArray<int> vertexIndices;
        KRArray<KRVec3f> positions;
    };

    LastVertexMoveItem getLastVertexMoveItem(const KRMesh& mesh) const override {
        LastVertexMoveItem last;
        if (moveItems.empty() || moveItems.back().step != openStep || lastItemIsOtherKind) {
            return last;
        }
        const MoveItem& item = moveItems.back();
        last.isVertexMove = true;
        last.sameShape = item.mesh == &mesh && item.channel == mesh.getMeshChannel();
        last.vertexIndices = &item.vertexIndices;
        last.numPositions = item.positions.size();
        return last;
    }

    void pushVertexMoveUndo(KRMesh& mesh, KRArray<int>& vertexIndices, KRArray<KRVec3f>& previousPositions,
                            bool declareImportantChange) override {
        MoveItem& item = moveItems.push_new();
        item.mesh = &mesh;
        item.channel = mesh.getMeshChannel();
        item.step = openStep;
        item.vertexIndices.swap(vertexIndices);
        item.positions.swap(previousPositions);
        importantChanges += declareImportantChange ? 1 : 0;
        lastItemIsOtherKind = false;
    }

    void openNewStep() {
        ++openStep;
        lastItemIsOtherKind = false;
    }

    // Applies item i the way the scene's item does for an undo (kind 1) or a
    // redo (kind 2).
    void apply(long long i, unsigned char kind) {
        MoveItem& item = moveItems[i];
        KRSetVerticesData move;
        move.vertexIndices = &item.vertexIndices;
        move.newPositions = &item.positions;
        move.undoRedoKind = kind;
        item.mesh->setVertices(move);
    }

    KRArray<MoveItem> moveItems;
    int openStep = 0;
    bool lastItemIsOtherKind = false;
};
