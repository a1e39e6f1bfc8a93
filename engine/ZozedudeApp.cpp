#include "engine/ZozedudeApp.h"

#include "algo/curves/KRCurvOnMeshCacheAlgorithms.h"
#include "algo/topology/KRMeshImportRepair.h"
#include "framework/app/KRFourCharCode.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRUndoMgr.h"
#include "framework/core/KRDiskServer.h"
#include "framework3d/io/KRIOFormatMgr.h"
#include "framework3d/scene/KRScene.h"

KR_TYPED_DEFINE(ZozedudeApp, KRApplication3D);

ZozedudeApp::ZozedudeApp() { setAppInternalId(krFourCharCode("lftn")); }

ZozedudeApp::~ZozedudeApp() = default;

void ZozedudeApp::initApp() {
    init_Fmk3D();
    KRCurvOnMeshCacheAlgorithms::install(true);
    KRMeshImportRepair::install(true);
    setStartupFolder(KRDiskServer::getCurrentPathW());
    if (KRUndoMgr* undo = KRUndoMgr::getUndoMgr()) {
        undo->enableUndoRedo(false);
    }
    KRApplication::buildParamsAndCommands_Fmk();
    buildParamsAndCommands_Fmk3D();
    KRIOFormatMgr::initSingleton();
    KRIOFormatMgr::getMgr()->buildBuiltInFormats();
}

void ZozedudeApp::releaseApp() {
    if (KRScene* scene = peekCurScene()) {
        scene->clear();
    }
    KRIOFormatMgr::releaseSingleton();
    releaseParamsAndCommands_Fmk3D();
    releaseParamsAndCommands_Fmk();
    KRResourceServer::releaseAllImgRsc();
    KRResourceServer::releaseAllTextRsc();
    KRResourceServer::releaseFoldersMemory();
    release_Fmk3D();
    KRCurvOnMeshCacheAlgorithms::install(false);
    KRMeshImportRepair::install(false);
}
