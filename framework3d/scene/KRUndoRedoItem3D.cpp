/*
 * Finds what an undo item acts on only when the item runs, going from event to scene to object to
 * mesh, and runs new items through the given stack, else the undo manager, else directly with an
 * event made on the spot.
 */
#include "framework3d/scene/KRUndoRedoItem3D.h"

#include "framework/app/KRUndoMgr.h"
#include "framework/app/KRUndoRedoEvent.h"
#include "framework/app/KRUndoRedoStack.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/scene/KR3DShapeSOBase.h"
#include "framework3d/scene/KRApplication3D.h"
#include "framework3d/scene/KRScene.h"

KR_TYPED_DEFINE_ABSTRACT(KRUndoRedoItem3D, KRUndoRedoItem);

KRScene* KRUndoRedoItem3D::getScene(KRUndoRedoEvent& event) {
    auto* scene = dynamic_cast<KRScene*>(event.getDocument());
    return scene != nullptr ? scene : KRApplication3D::getAppCurScene();
}

KRMesh* KRUndoRedoItem3D::findCurrentMesh(KRUndoRedoEvent& event, int objectUId) {
    KRScene* scene = getScene(event);
    const auto* object =
        scene != nullptr ? dynamic_cast<KR3DShapeSOBase*>(scene->findSOFromUId(static_cast<unsigned int>(objectUId)))
                         : nullptr;
    return object != nullptr ? dynamic_cast<KRMesh*>(object->get3DShape(-1)) : nullptr;
}

void KRUndoRedoItem3D::pushAndDo(KRUndoRedoStack* stack, KRUndoRedoItem* item) {
    // Holds a reference for the whole call, so the item is still there for applyDo when no stack
    // or manager keeps it.
    KRCountedPtr<KRUndoRedoItem> held(item);
    if (stack != nullptr) {
        stack->PUSH_AND_DO(item, nullptr);
        return;
    }
    KRUndoMgr* mgr = KRUndoMgr::getUndoMgr();
    if (mgr != nullptr) {
        mgr->PUSH_AND_DO(item, nullptr);
        return;
    }
    KRUndoRedoEvent event(item);
    item->applyDo(event);
}
