#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringW.h"
#include "framework3d/io/fbx/KRFbxManager.h"

class KRBasicMaterial;
class KRFbxNode;
class KRFbxScene;
class KRFbxSurfaceMaterial;
class KRIOFormat_Fbx;
class KRSceneObject;

// What an FBX format object keeps between an import and an export: the
// manager that owns every FBX object, its IO settings, the scene kept from
// the last import (or export), and the lists that tie the engine objects an
// import made to the FBX objects they came from. The lists point at objects
// owned elsewhere (the scene tree, the material manager, the FBX manager)
// and are emptied whenever the FBX scene they refer to goes, so that no
// entry of a destroyed scene is ever matched against a new one.
class KRFbxIO_InternalData {
public:
    explicit KRFbxIO_InternalData(KRIOFormat_Fbx* format) : owner(format) {}
    ~KRFbxIO_InternalData();
    KRFbxIO_InternalData(const KRFbxIO_InternalData&) = delete;
    KRFbxIO_InternalData& operator=(const KRFbxIO_InternalData&) = delete;

    // Destroys the manager (and with it everything it made) and clears the
    // pointers and the lists.
    void releaseFBXSDKObjects();
    // Empties the four lists.
    void clearLists();
    // Destroys the kept scene only (the manager stays) and clears the lists.
    void releaseKeptScene();

    KRArray<KRSceneObject*> createdObjects;
    KRArray<KRFbxNode*> createdNodes;
    KRArray<KRBasicMaterial*> materials;
    KRArray<KRFbxSurfaceMaterial*> fbxMaterials;
    KRFbxManager* sdkManager = nullptr;
    KRFbxManager::IOSettings* ioSettings = nullptr;
    KRFbxScene* keptScene = nullptr;
    KRIOFormat_Fbx* owner = nullptr;
    KRStringW fileFolder;
};
