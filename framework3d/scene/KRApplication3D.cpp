/*
 * Starts and releases the 3D framework around the application framework and holds the current
 * scene. init_Fmk3D brings up the base framework first, then the mesh hooks and the singletons;
 * release_Fmk3D empties the scene before the singletons go and ends with the base framework. Two
 * file-level variables record the start state and the object that made the start, and the
 * destructor reads both to decide whether a release is still due.
 */
#include "framework3d/scene/KRApplication3D.h"

#include "framework/app/KRUndoMgr.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/params/KRStringParam.h"
#include "framework3d/io/KRIOFormatMgr.h"
#include "framework3d/maps/KRMeshMapsSceneUndoHooks.h"
#include "framework3d/maps/KRMeshMapsUndoHooks.h"
#include "framework3d/mesh/KR3DShape.h"
#include "framework3d/mesh/KRMeshSceneHooks.h"
#include "framework3d/scene/KR3DShapeSOBase.h"
#include "framework3d/scene/KRFmk3DParams.h"
#include "framework3d/scene/KRMaterialMgr.h"
#include "framework3d/scene/KRScene.h"
#include "framework3d/scene/KRSceneMeshHooks.h"
#include "framework3d/scene/KRSceneObject.h"

KR_TYPED_DEFINE(KRApplication3D, KRApplication);

namespace {

int g_fmk3DInitState = 0;
// The application whose init_Fmk3D started the 3D framework.
const KRApplication3D* g_fmk3DStartedBy = nullptr;

// One of each for the life of the process, built on first use.
KRSceneMeshHooks& meshHooks() {
    static KRSceneMeshHooks hooks;
    return hooks;
}

KRMeshMapsSceneUndoHooks& mapsUndoHooks() {
    static KRMeshMapsSceneUndoHooks hooks;
    return hooks;
}

// Gives -1 for a null object, since a dynamic_cast of null yields null.
int objectUId(const KR3DShapeSOBase* object) {
    const auto* sceneObject = dynamic_cast<const KRSceneObject*>(object);
    return sceneObject != nullptr ? static_cast<int>(sceneObject->getUId()) : -1;
}

// Passing false installs null everywhere and does not build the hook objects, because the
// conditionals call meshHooks and mapsUndoHooks only when on is true.
void connectMeshLayer(bool on) {
    KRMeshSceneHooks::install(on ? &meshHooks() : nullptr);
    KR3DShape::s_sceneObjectUIdGetter = on ? &objectUId : nullptr;
    KRMeshMapsUndoHooks::install(on ? &mapsUndoHooks() : nullptr);
}

KRStringParam* createDisplayParam(KRParamPool& pool, const char* id) {
    KRStringParam* param = pool.createStringParam(nullptr, KRStringC(id));
    param->addFlags(KRParam::kDisplayHint);
    return param;
}

}  // namespace

KRApplication3D::KRApplication3D() = default;

// Leaves m_ownsCurScene at its default of false, so the copy shares the scene without ever
// deleting it on destruction.
KRApplication3D::KRApplication3D(const KRApplication3D& other)
    : KRTyped(other),
      KRNativeObjectContainer(other),
      KRApplication(other),
      m_fpsParam(other.m_fpsParam),
      m_selInfoParam(other.m_selInfoParam),
      m_selInfoUVParam(other.m_selInfoUVParam),
      m_curScene(other.m_curScene) {}

KRApplication3D::~KRApplication3D() {
    if (g_fmk3DInitState == 1 && g_fmk3DStartedBy == this) {
        release_Fmk3D();
    }
    // After release_Fmk3D the ownership flag is false, so this delete acts only when no release
    // ran, as for an application that created a scene without starting the framework.
    if (m_ownsCurScene) {
        delete m_curScene;
    }
}

KRApplication3D* KRApplication3D::get3DApp() { return dynamic_cast<KRApplication3D*>(s_app); }

KRScene* KRApplication3D::getAppCurScene() {
    KRApplication3D* app = get3DApp();
    return app != nullptr ? app->getCurScene() : nullptr;
}

KRScene* KRApplication3D::peekAppCurScene() {
    const KRApplication3D* app = get3DApp();
    return app != nullptr ? app->peekCurScene() : nullptr;
}

int KRApplication3D::getFmk3DInitState() { return g_fmk3DInitState; }

void KRApplication3D::init_Fmk3D() {
    g_fmk3DInitState = 1;
    g_fmk3DStartedBy = this;
    init_Fmk();
    connectMeshLayer(true);
    KRMaterialMgr::initSingleton();
    KRFmk3DParams::initSingleton();
    KRIOFormatMgr::initSingleton();
}

void KRApplication3D::release_Fmk3D() {
    // Both variables change before the teardown, so the destructor does not release a second time.
    g_fmk3DInitState = 2;
    g_fmk3DStartedBy = nullptr;
    if (m_curScene != nullptr) {
        m_curScene->clear();
    }
    KRFmk3DParams::releaseSingleton();
    KRIOFormatMgr::releaseSingleton();
    // The scene goes while the material manager and the mesh hooks still exist. A scene that is
    // not owned has been cleared above but is not deleted.
    if (m_ownsCurScene) {
        delete m_curScene;
    }
    m_curScene = nullptr;
    m_ownsCurScene = false;
    KRMaterialMgr::releaseSingleton();
    connectMeshLayer(false);
    release_Fmk();
}

KRScene* KRApplication3D::getCurScene() {
    if (m_curScene != nullptr) {
        return m_curScene;
    }
    m_curScene = new KRScene();
    m_ownsCurScene = true;
    // The stack is connected only at creation: if there is no undo manager yet, later calls return
    // early above and do not connect it.
    KRUndoMgr* undo = KRUndoMgr::getUndoMgr();
    if (undo != nullptr) {
        undo->setCurStack(m_curScene->getUndoRedoStack());
    }
    return m_curScene;
}

void KRApplication3D::buildParamsAndCommands_Fmk3D() {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    if (pool != nullptr) {
        m_fpsParam = createDisplayParam(*pool, "fps-param");
        m_selInfoParam = createDisplayParam(*pool, "sel-info-param");
        m_selInfoUVParam = createDisplayParam(*pool, "sel-info-uv-param");
    }
    if (KRFmk3DParams::s_obj != nullptr) {
        KRFmk3DParams::s_obj->createParams();
    }
}

void KRApplication3D::releaseParamsAndCommands_Fmk3D() {
    m_fpsParam = nullptr;
    m_selInfoParam = nullptr;
    m_selInfoUVParam = nullptr;
    if (KRFmk3DParams::s_obj != nullptr) {
        KRFmk3DParams::s_obj->releaseParams();
    }
}

void KRApplication3D::onAppInitStep(KROnAppInitStepEvent&) { _redrawViews(); }

KRParam* KRApplication3D::getObjectParam(unsigned int objectUId, const KRStringC& paramId) {
    // getCurScene may create an empty scene here, which also switches the undo manager's current
    // stack.
    const KRSceneObject* object = getCurScene()->findSOFromUId(objectUId);
    if (object == nullptr) {
        return KRApplication::getObjectParam(objectUId, paramId);
    }
    return object->getParams().findParam(paramId);
}
