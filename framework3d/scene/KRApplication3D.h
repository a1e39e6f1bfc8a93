#pragma once

#include "framework/app/KRApplication.h"

class KRParam;
class KRScene;
class KRStringParam;

// The application object of a program that works on 3D scenes: it starts and
// releases the 3D framework around the application framework, owns the
// current scene (the application's document) and ties that scene's undo
// stack to the undo manager.
//
// init_Fmk3D also connects the mesh layer to the scene (the mesh's scene
// hooks, the shapes' UId getter, the map container's undo hooks), so that
// meshes held by scene objects signal their changes and record undo. The
// curve algorithms that fill the cut-mesh curves caches lie above this
// layer: the program that links them installs them at its start-up.
//
// Only the application that started the 3D framework releases it, and only
// the application that created the current scene deletes it: a copy (which
// shares both pointers) can go away without pulling them from under the
// original.
class KRApplication3D : public virtual KRApplication {
    KR_TYPED_DECLARE();

public:
    KRApplication3D();
    KRApplication3D(const KRApplication3D& other);
    KRApplication3D& operator=(const KRApplication3D&) = delete;
    // Releases the 3D framework when this application started it and it is
    // still running.
    ~KRApplication3D() override;

    // The running application as a 3D application; null when there is none
    // or it is of another kind.
    static KRApplication3D* get3DApp();
    // The current scene of the running 3D application (created on demand);
    // null without one.
    static KRScene* getAppCurScene();
    // The same without creating a scene.
    static KRScene* peekAppCurScene();
    // 0 before any start of the 3D framework, 1 while it runs, 2 after its
    // release.
    static int getFmk3DInitState();

    // Starts the application framework, then the material manager and the
    // 3D parameters.
    void init_Fmk3D();
    // Clears and deletes the current scene, releases the 3D parameters and
    // the material manager, disconnects the mesh layer, then releases the
    // application framework.
    void release_Fmk3D();

    // The current scene; an empty one is created on first request, and its
    // undo stack becomes the undo manager's current stack.
    KRScene* getCurScene();
    KRScene* peekCurScene() const { return m_curScene; }

    // The string parameters "fps-param", "sel-info-param" and
    // "sel-info-uv-param" in the parameter manager's pool (which owns them),
    // then the 3D parameters.
    void buildParamsAndCommands_Fmk3D();
    void releaseParamsAndCommands_Fmk3D();
    // No windows and no hot keys in this layer.
    void buildWindows_Fmk3D() {}
    void releaseWindows_Fmk3D() {}
    void releaseTopWindowClasses_Fmk3D() {}
    void buildHotKeys_Fmk3D() {}

    KRStringParam* getFpsParam() const { return m_fpsParam; }
    KRStringParam* getSelInfoParam() const { return m_selInfoParam; }
    KRStringParam* getSelInfoUVParam() const { return m_selInfoUVParam; }

    void onAppInitStep(KROnAppInitStepEvent& event) override;
    void onQuit() override {}
    // The parameter of the scene object with that UId in the current scene
    // (null when it has none of that id); when no object has the UId, the
    // framework's answer.
    KRParam* getObjectParam(unsigned int objectUId, const KRStringC& paramId) override;
    void signalBeforeUndo() override {}
    void signalUndo() override {}
    void signalBeforeRedo() override {}
    void signalRedo() override {}

private:
    KRStringParam* m_fpsParam = nullptr;
    KRStringParam* m_selInfoParam = nullptr;
    KRStringParam* m_selInfoUVParam = nullptr;
    KRScene* m_curScene = nullptr;
    bool m_ownsCurScene = false;
};
