#pragma once

class KRBoolParam;
class KREnumParam;

// The debug and tuning switches of the UI framework: log switches for the
// UI diagnostics channels (24 component creation, 25 mouse capture, 26
// docking), "dbg-" switches, the image transfer mode of the OpenGL paint
// drivers, the font drawing mode and the drawing mode of the top-window
// containers. Each is an ordinary parameter of the parameter manager's main
// pool, found by its id; none is a preference, so none is saved. The pool
// owns them; the holder only points at them, from createPreferences to
// releasePreferences. Main thread only.
class KRUIPrefs {
public:
    static KRUIPrefs* s_prefs;
    // Creates the holder, its pointers null, when there is none.
    static void initPrefs();
    // Deletes the holder (nothing without one).
    static void releasePrefs();

    // Items of "driverGL-blit-img-mode": images as textured quads or pixel
    // transfers; the "-noCache" items behave as the others.
    enum BlitImageMode { kBlitQuadTex = 0, kBlitQuadTexNoCache = 1, kBlitDrawPixels = 2, kBlitDrawPixelsNoCache = 3 };
    // Items of "topwin-draw3d-mode".
    enum TopWinDrawMode { kTopWinRectLine = 0, kTopWinRectTranspa = 1, kTopWinCapsule = 2, kTopWinBlurCaps = 3 };

    KRUIPrefs() = default;
    KRUIPrefs(const KRUIPrefs&) = delete;
    KRUIPrefs& operator=(const KRUIPrefs&) = delete;

    // Creates the twelve switches in the main pool (a reused one when the
    // pool reuses parameters of the same id and kind); nothing without a
    // parameter manager.
    void createPreferences();
    // Forgets the switches; the pool releases them.
    void releasePreferences();
    // Makes the preference window (when there is a preference manager) and
    // registers the texts of its debug groups.
    void buildPrefWindowPanels();

    // Whether the OpenGL paint drivers write images as pixels: false while
    // the switches do not exist.
    static bool blitImagesWithDrawPixels();
    // The selected item of "topwin-draw3d-mode"; the capsule while the
    // switches do not exist.
    static int topWindowDrawMode();

    KRBoolParam* logUICompCreation = nullptr;
    KRBoolParam* logMouseCapture = nullptr;
    KRBoolParam* disablePopupCloseOnCapLost = nullptr;
    KRBoolParam* dbgShowMouseCaptureComp = nullptr;
    KRBoolParam* logDocking = nullptr;
    KREnumParam* driverGLBlitImgMode = nullptr;
    KREnumParam* ftglMode = nullptr;
    KRBoolParam* dbgDisableTextIn3D = nullptr;
    KRBoolParam* dbgDisableBlitImgIn3D = nullptr;
    KRBoolParam* dbgDisableTextInButton3D = nullptr;
    KRBoolParam* dbgDisableBlitImgInButton3D = nullptr;
    KREnumParam* topWinDraw3DMode = nullptr;
};
