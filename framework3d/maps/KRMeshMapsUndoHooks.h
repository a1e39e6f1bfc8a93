#pragma once

class KR3DShape;
class KRMeshMapBase;
class KRMeshMaps;
class KRStringC;

// What the map container needs of the scene layer, which lies above it, to
// record its changes for undo: whether a mesh's scene takes undo items, and
// the making and pushing of those items. The scene layer installs its
// implementation at start-up; until then (and in a run without scene) every
// install goes the direct way.
//
// The container calls these only for a mesh that has a scene object, and only
// after it has checked the target and the value count: a refused install
// never reaches an undo item.
class KRMeshMapsUndoHooks {
public:
    virtual ~KRMeshMapsUndoHooks();

    // The shape's scene object lies in a scene (boolean maps record through
    // an item whenever it does).
    virtual bool shapeHasScene(const KR3DShape& shape) const = 0;
    // ... and that scene has an undo stack whose undo/redo is enabled (typed
    // maps record only then).
    virtual bool shapeSceneRecordsUndo(const KR3DShape& shape) const = 0;
    // Makes the undo item that installs payload's values into maps, pushes it
    // on the shape's undo stack and does it before returning. payload is a map
    // of the kind to install (a KRMeshMap<T> or a KRMeshBoolMap) naming the
    // map by its id and target, with the category the item carries; the item
    // takes its values by exchange.
    virtual void pushInstallValues(KRMeshMaps& maps, KRMeshMapBase& payload) = 0;
    // Removes the map of that id and target from maps as part of the undo
    // step the last push opened, so that one undo restores both.
    virtual void removeMapInSameStep(KRMeshMaps& maps, const KRStringC& id, int target) = 0;

    // The installed hooks; null when there is no scene layer.
    static KRMeshMapsUndoHooks* get() { return s_hooks; }
    static void install(KRMeshMapsUndoHooks* hooks) { s_hooks = hooks; }

private:
    static KRMeshMapsUndoHooks* s_hooks;
};
