#pragma once

#include "framework/app/KRUIdGenerator2.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringW.h"
#include "framework/core/KRTyped.h"
#include "framework/math/KRBBox3f.h"
#include "framework/params/KRListenerArray.h"
#include "framework/params/KRParamListener.h"
#include "framework3d/scene/KRSceneAddObjectOptions.h"
#include "framework3d/scene/KRSceneListener.h"
#include "framework3d/scene/KRSelectionMgr.h"

class KR3DShape;
class KR3DShapeSO;
class KREvent;
class KRExecuteCommandEvent;
class KRGrid;
class KRLight;
class KRMesh;
class KRRootSO;
class KRSceneObject;
class KRUndoRedoEvent;
class KRUndoRedoStack;

using KRSceneObjectArray = KRArray<KRCountedPtr<KRSceneObject>>;

// The document of the 3D layer: a tree of scene objects under one root, the
// UId generator that names them, the undo history, the selection of objects,
// a grid, three default lights, a file name and the listeners that follow
// its changes. Every change of the tree reaches it through the signal
// operations, which send the specific event and, for most changes, one
// general scene-changed event (held back while merges run).
//
// A scene is used by one thread at a time.
class KRScene : public virtual KRTyped, public KRParamListener {
    KR_TYPED_DECLARE();

public:
    struct MergeSceneOptions {
        KRSceneObject* parent = nullptr;
        int index = -1;
    };

    KRScene();
    KRScene(const KRScene&) = delete;
    KRScene& operator=(const KRScene&) = delete;
    ~KRScene() override;

    void onValueChanged(KRParamValueChangedEvent& event) override;
    virtual void startListeningSceneRelatedParams();
    virtual void stopListeningSceneRelatedParams();
    virtual void updateParamsFromSceneValues();
    virtual void updateSceneValuesFromParams();

    // ---- Objects and lookups ----
    KRRootSO* getRoot() const { return m_root; }
    // The scene file's reader: a root read from a file becomes the scene's
    // root, and the former tree goes with the former root (without scene
    // events; UIds are left to the reader). Null is ignored.
    void setRoot_internal(KRRootSO* root);
    int getNumObjects(bool topLevelOnly) const;
    KRSceneObject* getObject(int i) const;
    void getAllObjects(KRSceneObjectArray& out, bool topLevelOnly) const;
    KRSceneObject* findSOFromUId(unsigned int uid) const;
    // An object of the tree other than object carries uid.
    bool isUIdHeldByOther(unsigned int uid, const KRSceneObject* object) const;
    unsigned int getNewUId() { return m_uids.getNewUId(); }
    bool getThisUId(unsigned int uid) { return m_uids.getThisUId(uid); }
    void releaseUId(unsigned int uid) { m_uids.releaseUId(uid); }
    const KRUIdGenerator2& getUIdGenerator() const { return m_uids; }

    void addObject(KRSceneObject* object);
    void removeObject(KRSceneObject* object, int mode);
    void addObject_URI(KRSceneObject* object, const KRSceneAddObjectOptions* options);
    void removeObject_URI(KRSceneObject* object);
    // A new shape object takes the shape's content (by exchange) and is added
    // at top level.
    KR3DShapeSO* add3DShape(KR3DShape& shape);
    KR3DShapeSO* addMesh(KRMesh& mesh);
    KR3DShapeSO* add3DShape_URI(KR3DShape& shape, const KRSceneAddObjectOptions* options);
    KR3DShapeSO* addMesh_URI(KRMesh& mesh, const KRSceneAddObjectOptions* options);
    void swap3DShapeOrChangeSO(KR3DShape* shape, KRSceneObject* object, bool removeOld);

    // ---- Shapes of objects (level -1: current) ----
    KR3DShape* get3DShapeFromSO(const KRSceneObject* object, int level) const;
    KRMesh* getMeshFromSO(const KRSceneObject* object, int unused, int level) const;
    KRMesh* getRefMeshFromSO(const KRSceneObject* object) const;
    KR3DShape* getSelected3DShape() const;
    KRMesh* getSelectedShapeAsMesh(int unused) const;
    KRMesh* getSelectedShapeAsRefMesh() const;

    // ---- Boxes ----
    KRBBox3f getSceneBBox(bool visibleOnly) const;
    KRBBox3f getSelectedObjectsBBox(bool visibleOnly) const;

    // ---- File name, undo, selection ----
    const KRStringW& getFileName() const { return m_fileName; }
    void setFileName(const KRStringW& name) { m_fileName = name; }
    void swapFileName(KRStringW& name) { m_fileName.swap(name); }
    bool hasFileName() const { return !m_fileName.empty(); }
    KRUndoRedoStack* getUndoRedoStack() const { return m_undoStack; }
    void setUndoRedoEnabled(bool on);
    KRSelectionMgr& getSelectionMgr() { return m_selection; }
    const KRSelectionMgr& getSelectionMgr() const { return m_selection; }

    // ---- Listeners and signals ----
    void addSceneListener(KRSceneListener* listener);
    void removeSceneListener(KRSceneListener* listener);
    const KRListenerArray<KRSceneListener>& getSceneListeners() const { return m_listeners; }
    void fireGeneralSceneChanged(KREvent* cause, bool respectLock);
    void unlockSceneChangedEvent();
    void signalAfterAddChild(KRSceneObject* parent, KRSceneObject* child);
    void signalBeforeRmvChild(KRSceneObject* parent, KRSceneObject* child);
    // The child and its whole subtree leave the selection list.
    void signalAfterRmvChild(KRSceneObject* parent, KRSceneObject* child);
    void signalSceneObjectDeleted(KRSceneObject* object);
    void signalSceneObjectVisibilityChanged(KRSceneObject* object);
    void signalSelectedObjectsListChanged();
    void signalSOContentChanged(KRSOContentChangedEvent& event);
    void signalBeforeMoveChild(KRSceneObject* parent, KRSceneObject* child);
    void signalAfterMoveChild(KRSceneObject* newParent, KRSceneObject* child);
    void signalBeforeMoveSceneObjects(KRArray<KRSceneObject*>& objects);
    void signalAfterMoveSceneObjects(KRArray<KRSceneObject*>& objects);

    // ---- Whole scene ----
    // Nothing when there is no object (file name and history stay).
    void clear();
    bool clearScene_URI();
    void swap(KRScene& other);
    void mergeScene(KRScene& other, MergeSceneOptions& options);

    // ---- Commands and undo events ----
    void addSceneRefParam(KRExecuteCommandEvent& event);
    static void addSceneRefParam(KRScene* scene, KRExecuteCommandEvent& event);
    static KRScene* getScenePointer(KRExecuteCommandEvent& event);
    static KRScene* getScenePointer(KRUndoRedoEvent& event);

    // ---- Autosave bookkeeping ----
    void autoSave_declareImportantChange();
    void autoSave_declareSavedState();
    int getImportantChangeCount() const { return m_importantChangeCount; }
    long long getLastImportantChange() const { return m_lastImportantChange; }
    long long getLastSavedState() const { return m_lastSavedState; }

    // ---- Defaults ----
    void setupDefaultGrid();
    void releaseDefaultGrid();
    void setupDefaultLights();
    void releaseDefaultLights();
    KRGrid* getGrid() const { return m_grid; }
    const KRArray<KRLight*>& getDefaultLights() const { return m_defaultLights; }

    // ---- Selection text ----
    void addSelInfoTextLine_SelectedObject(KRStringW& text) const;
    void invalidateSelInfoText() {}
    void updateSelInfoText() {}
    void updateSelInfoUVText() {}
    void signalHighlightModified() {}
    void onShObjRCRemoved(int) {}

    long long getDynMemoryUsed() const;
    long long getMemoryUsed() const;

private:
    KRSceneObject* findSOFromUId_Rec(KRSceneObject* object, unsigned int uid) const;
    void insertByOptions(KRSceneObject* object, const KRSceneAddObjectOptions* options);
    KRMesh* firstSelectedMesh() const;
    template <typename Event, typename Handler>
    void fireToListeners(Event& event, Handler handler);

    KRSelectionMgr m_selection;
    KRArray<KRLight*> m_defaultLights;
    KRGrid* m_grid = nullptr;
    KRCountedPtr<KRRootSO> m_root;
    KRStringW m_fileName;
    KRListenerArray<KRSceneListener> m_listeners;
    int m_sceneChangedLock = 0;
    KRUndoRedoStack* m_undoStack = nullptr;
    KRUIdGenerator2 m_uids;
    long long m_lastImportantChange = 0;
    int m_importantChangeCount = 0;
    long long m_lastSavedState = 0;
};
