#pragma once

class KR3DShape;
class KR3DShapeSOBase;
class KRMesh;
class KRTyped;

// What the mesh layer needs of the scene layer, which lies above it: whether a
// shape's scene records undo, the recording of a full-mesh undo step, and the
// delivery of content-changed events to a shape's scene object. The scene
// layer installs its implementation at start-up; until then (and in a run
// without scene) no mesh is in a scene, so nothing is signalled or recorded.
class KRMeshSceneHooks {
public:
    virtual ~KRMeshSceneHooks();

    // The shape's scene object lies in a scene whose undo stack is enabled
    // and no native scene file is loading.
    virtual bool mustRecordUndo(const KR3DShape& shape) const = 0;
    // Pushes previous (taken by exchange; its caches already cleared) as the
    // full-mesh undo step of mesh, merged with the last item of the open step
    // when that item restores the same shape. With declareImportantChange the
    // scene counts the change for its auto-save.
    virtual void pushFullMeshUndo(KRMesh& mesh, KRMesh& previous, bool declareImportantChange) = 0;
    // Delivers a content-changed event (four-character code, changed object,
    // number, two extra words) to the scene object.
    virtual void signalContentChanged(KR3DShapeSOBase& object, unsigned int code, KRTyped* changed, int number,
                                      long long word1, long long word2) = 0;

    // The installed hooks; null when there is no scene layer.
    static KRMeshSceneHooks* get() { return s_hooks; }
    static void install(KRMeshSceneHooks* hooks) { s_hooks = hooks; }

    // Conveniences that do nothing without hooks or outside a scene.
    static bool shapeMustRecordUndo(const KR3DShape& shape);
    static void signalShapeContentChanged(const KR3DShape& shape, unsigned int code, KRTyped* changed, int number,
                                          long long word1 = 0, long long word2 = 0);

private:
    static KRMeshSceneHooks* s_hooks;
};
