/*
 * Turns map changes into undo items and runs them through the undo stack of the scene that holds
 * the maps' owner. An install moves the payload's values into an item of matching type, a removal
 * needs only the map's identity, and both are pushed and done in one call. Without a stack, an
 * install does nothing and a removal deletes the map directly.
 */
#include "framework3d/maps/KRMeshMapsSceneUndoHooks.h"

#include "framework/app/KRUndoRedoStack.h"
#include "framework3d/maps/KRMeshBoolMap.h"
#include "framework3d/maps/KRMeshBoolMapURI.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMapDeleteURI.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshTMapURI.h"
#include "framework3d/mesh/KR3DShape.h"
#include "framework3d/scene/KRScene.h"
#include "framework3d/scene/KRSceneMeshHooks.h"

namespace {

// Reads the owner without a null test, so callers must first get a stack from stackOf, which
// returns null when there is no owner.
void fillIdentity(KRMeshMapBaseURI& item, const KRMeshMaps& maps, const KRStringC& id, int target) {
    const KR3DShape* shape = maps.getOwner();
    item.mapId = id;
    item.target = static_cast<short>(target);
    item.meshChannel = static_cast<short>(shape->getMeshChannel());
    item.objectUId = static_cast<unsigned int>(shape->getUId());
}

template <typename T>
KRMeshMapBaseURI* makeTypedItem(KRMeshMapBase& payload) {
    auto* map = dynamic_cast<KRMeshMap<T>*>(&payload);
    if (map == nullptr) {
        return nullptr;
    }
    // The swap leaves the payload with the new item's initial values, so its data must not be read
    // from it afterwards.
    auto* item = new KRMeshTMapURI<T>();
    item->values.swap(map->values);
    return item;
}

KRMeshMapBaseURI* makeItem(KRMeshMapBase& payload) {
    if (auto* flags = dynamic_cast<KRMeshBoolMap*>(&payload)) {
        auto* item = new KRMeshBoolMapURI();
        item->values.swap(flags->values);
        return item;
    }
    // A maker whose type does not match returns null before moving anything, so the payload stays
    // intact for the next one.
    for (KRMeshMapBaseURI* (*make)(KRMeshMapBase&) :
         {&makeTypedItem<unsigned char>, &makeTypedItem<unsigned short>, &makeTypedItem<int>,
          &makeTypedItem<unsigned int>, &makeTypedItem<float>, &makeTypedItem<KRColor3ub>,
          &makeTypedItem<KRColor4ub>}) {
        KRMeshMapBaseURI* item = make(payload);
        if (item != nullptr) {
            return item;
        }
    }
    return nullptr;
}

}  // namespace

KRUndoRedoStack* KRMeshMapsSceneUndoHooks::stackOf(const KRMeshMaps& maps) {
    const KRScene* scene = maps.getOwner() != nullptr ? KRSceneMeshHooks::sceneOf(*maps.getOwner()) : nullptr;
    return scene != nullptr ? scene->getUndoRedoStack() : nullptr;
}

bool KRMeshMapsSceneUndoHooks::shapeHasScene(const KR3DShape& shape) const {
    return KRSceneMeshHooks::sceneOf(shape) != nullptr;
}

bool KRMeshMapsSceneUndoHooks::shapeSceneRecordsUndo(const KR3DShape& shape) const {
    const KRScene* scene = KRSceneMeshHooks::sceneOf(shape);
    return scene != nullptr && scene->getUndoRedoStack()->isUndoRedoEnabled();
}

void KRMeshMapsSceneUndoHooks::pushInstallValues(KRMeshMaps& maps, KRMeshMapBase& payload) {
    KRUndoRedoStack* stack = stackOf(maps);
    KRMeshMapBaseURI* item = stack != nullptr ? makeItem(payload) : nullptr;
    if (item == nullptr) {
        return;
    }
    // Identity and category must be filled in before the push, because pushAndDo also carries the
    // item out.
    fillIdentity(*item, maps, payload.id, payload.target);
    item->category = payload.category;
    KRUndoRedoItem3D::pushAndDo(stack, item);
}

void KRMeshMapsSceneUndoHooks::removeMapInSameStep(KRMeshMaps& maps, const KRStringC& id, int target) {
    KRUndoRedoStack* stack = stackOf(maps);
    if (stack == nullptr) {
        delete maps.extractMap(id, target);
        return;
    }
    auto* item = new KRMeshMapDeleteURI();
    fillIdentity(*item, maps, id, target);
    KRUndoRedoItem3D::pushAndDo(stack, item);
}
