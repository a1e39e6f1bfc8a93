#pragma once

#include "KRFakeSceneHooks.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRSetUVCoordsData.h"

// A scene layer that records the UV undo items as the scene's do: a UV-move
// item keeps its coordinate list and previous coordinates and is applied with
// fromUndoRedo, so that item and set exchange states; a UV-set item keeps a
// detached copy of the set and is applied by exchanging it with the mesh's
// set. Items belong to undo steps; only the items of the open step are
// offered for merging.
class KRFakeUVUndoHooks : public KRFakeSceneHooks {
public:
    enum Kind { kUVMove, kUVSet };

    struct Item {
        Kind kind = kUVMove;
        KRMesh* mesh = nullptr;
        int channel = -1;
        int setIndex = -1;
        int step = 0;
        KRArray<int> uvIndices;
        KRArray<KRVec2f> coords;
        KRMeshUVs* previous = nullptr;
    };

    ~KRFakeUVUndoHooks() override {
        for (Item& item : items) {
            delete item.previous;
        }
    }

    LastUVMoveItem getLastUVMoveItem(const KRMeshUVs& uvs) const override {
        LastUVMoveItem last;
        const Item* item = lastItemOfOpenStep();
        if (item == nullptr || item->kind != kUVMove) {
            return last;
        }
        const KRMesh* mesh = uvs.getMesh3D();
        last.isUVMove = true;
        last.sameUVSet =
            item->mesh == mesh && item->channel == mesh->getMeshChannel() && item->setIndex == uvs.getUVSetIndex();
        last.uvIndices = &item->uvIndices;
        last.numCoords = item->coords.size();
        return last;
    }

    void pushUVMoveUndo(KRMeshUVs& uvs, KRArray<int>& uvIndices, KRArray<KRVec2f>& previousCoords) override {
        Item& item = pushItem(kUVMove, uvs);
        item.uvIndices.swap(uvIndices);
        item.coords.swap(previousCoords);
    }

    void pushUVSetUndo(KRMeshUVs& uvs, KRMeshUVs& previous) override {
        KRMeshUVs* kept = new KRMeshUVs();
        kept->swap(previous);
        const Item* last = lastItemOfOpenStep();
        if (last != nullptr && last->kind == kUVSet && last->mesh == uvs.getMesh3D() &&
            last->setIndex == uvs.getUVSetIndex()) {
            kept->swap(*last->previous);
            delete last->previous;
            items.pop_back();
        }
        pushItem(kUVSet, uvs).previous = kept;
    }

    void openNewStep() { ++openStep; }

    // Applies item i the way the scene's item does for an undo or a redo.
    void apply(long long i) {
        Item& item = items[i];
        KRMeshUVs* uvs = item.mesh->getUVsForModif(item.setIndex, false);
        if (item.kind == kUVSet) {
            uvs->swap(*item.previous);
            return;
        }
        KRSetUVCoordsData data;
        data.newCoords = &item.coords;
        data.uvIndices = &item.uvIndices;
        data.fromUndoRedo = true;
        uvs->setUVCoords(data);
    }

    long long count(Kind kind) const {
        long long n = 0;
        for (const Item& item : items) {
            n += item.kind == kind ? 1 : 0;
        }
        return n;
    }

    KRArray<Item> items;
    int openStep = 0;

private:
    const Item* lastItemOfOpenStep() const {
        return items.empty() || items.back().step != openStep ? nullptr : &items.back();
    }

    Item& pushItem(Kind kind, const KRMeshUVs& uvs) {
        Item& item = items.push_new();
        item.kind = kind;
        item.mesh = const_cast<KRMesh*>(uvs.getMesh3D());
        item.channel = item.mesh->getMeshChannel();
        item.setIndex = uvs.getUVSetIndex();
        item.step = openStep;
        return item;
    }
};
