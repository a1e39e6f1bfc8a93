/*
 * Ends the life of the FBX objects kept between calls, either with their manager or for the kept
 * scene alone.
 */
#include "framework3d/io/fbx/KRFbxIO_InternalData.h"

KRFbxIO_InternalData::~KRFbxIO_InternalData() { releaseFBXSDKObjects(); }

void KRFbxIO_InternalData::clearLists() {
    createdObjects.clear();
    createdNodes.clear();
    materials.clear();
    fbxMaterials.clear();
}

void KRFbxIO_InternalData::releaseFBXSDKObjects() {
    if (sdkManager) {
        sdkManager->destroy();
    }
    // Cleared pointers make a repeated release, such as the destructor's, harmless.
    sdkManager = nullptr;
    ioSettings = nullptr;
    keptScene = nullptr;
    clearLists();
}

void KRFbxIO_InternalData::releaseKeptScene() {
    if (sdkManager && keptScene) {
        sdkManager->destroyScene(keptScene);
    }
    keptScene = nullptr;
    clearLists();
}
