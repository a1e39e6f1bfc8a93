#pragma once

class KRScene;

// The start and the end of the 3D framework: what the 3D application object
// does for the scene layer. init_Fmk3D connects the mesh layer to the scene
// (the mesh's scene hooks, the shapes' UId getter, the map container's undo
// hooks) and creates the 3D parameters and the material manager;
// release_Fmk3D undoes it in reverse order. Both may be called again.
//
// The current scene is the application's document: it is not owned here,
// and making a scene current makes its undo stack the undo manager's current
// one.
class KRFmk3D {
public:
    static void init_Fmk3D();
    static void release_Fmk3D();
    static bool isInitialized();

    // Null when the application has set none.
    static KRScene* getCurScene() { return s_curScene; }
    static void setCurScene(KRScene* scene);

private:
    static KRScene* s_curScene;
};
