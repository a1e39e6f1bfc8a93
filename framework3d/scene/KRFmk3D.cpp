/*
 * Connects the mesh, shape and map layers to the scene through installed hook pointers and keeps
 * track of the current scene. The hook objects are function-local statics, so release only
 * uninstalls pointers and a second start installs the same objects again. Release lets go of the
 * current scene first, while the managers and hooks are still in place.
 */
#include "KRFmk3D.h"

#include "KR3DShape.h"
#include "KRFmk3DParams.h"
#include "KRMaterialMgr.h"
#include "KRMeshMapsSceneUndoHooks.h"
#include "KRMeshMapsUndoHooks.h"
#include "KRMeshSceneHooks.h"
#include "KR3DShapeSOBase.h"
#include "KRScene.h"
#include "KRSceneMeshHooks.h"
#include "KRSceneObject.h"
#include "KRUndoMgr.h"

KRScene* KRFmk3D::s_curScene = nullptr;

namespace {

// One of each for the life of the process, built on first use.
KRSceneMeshHooks& meshHooks() {
    static KRSceneMeshHooks hooks;
    return hooks;
}

KRMeshMapsSceneUndoHooks& mapsUndoHooks() {
    static KRMeshMapsSceneUndoHooks hooks;
    return hooks;
}

int sceneObjectUId(const KR3DShapeSOBase* object) {
    const auto* sceneObject = dynamic_cast<const KRSceneObject*>(object);
    return sceneObject != nullptr ? static_cast<int>(sceneObject->getUId()) : -1;
}

}  // namespace

void KRFmk3D::init_Fmk3D() {
    KRMeshSceneHooks::install(&meshHooks());
    KR3DShape::s_sceneObjectUIdGetter = &sceneObjectUId;
    KRMeshMapsUndoHooks::install(&mapsUndoHooks());
    KRMaterialMgr::initSingleton();
    KRFmk3DParams::initSingleton();
}

void KRFmk3D::release_Fmk3D() {
    setCurScene(nullptr);
    KRFmk3DParams::releaseSingleton();
    KRMaterialMgr::releaseSingleton();
    KRMeshMapsUndoHooks::install(nullptr);
    KR3DShape::s_sceneObjectUIdGetter = nullptr;
    KRMeshSceneHooks::install(nullptr);
}

bool KRFmk3D::isInitialized() { return KRMeshSceneHooks::get() == &meshHooks(); }

void KRFmk3D::setCurScene(KRScene* scene) {
    KRUndoMgr* mgr = KRUndoMgr::getUndoMgr();
    // Clearing the scene resets the undo manager only if it still has that scene's stack; another
    // stack stays current. This reads the old scene, which must therefore still exist here.
    if (mgr != nullptr && (scene != nullptr || (s_curScene != nullptr &&
                                                mgr->getCurStack() == s_curScene->getUndoRedoStack()))) {
        mgr->setCurStack(scene != nullptr ? scene->getUndoRedoStack() : nullptr);
    }
    s_curScene = scene;
}
