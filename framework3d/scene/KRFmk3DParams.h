#pragma once

#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"
#include "framework/params/KRParamListener.h"
#include "framework3d/scene/KRSceneListener.h"

class KRParam;

// The named settings of the 3D framework, as parameters of the parameter
// manager's pool: mirror symmetry of the selected mesh ("sym-*"), snapping
// ("snap-middle", "snapedg-*"), camera navigation ("cam-*",
// "camzoomwheelspeed"), picking, the gizmo, the scene file's save and read
// switches, autosave ("as-*"), the import clean-up switches and two switches
// of a mesh exchange with another application ("goz-*").
//
// One instance (s_obj) from the 3D framework's start to its release;
// createParams fills it when the application builds its parameters. The
// symmetry switches and "snapedg-*" are held as plain pointers (the pool
// owns them; a parameter destroyed meanwhile is forgotten); every other
// parameter is held by a counted reference as well.
//
// It can copy the symmetry settings of the selected mesh into the
// parameters (onSelectedObjectsListChanged, once registered with the current
// scene by appInitialized) and back (updateSceneObjectSymmetryOption).
class KRFmk3DParams : public virtual KRParamListener, public virtual KRSceneListener {
public:
    static const KRStringC s_selObjOnlyId;
    static const KRStringC s_symEnableId;
    static const KRStringC s_symXYZId;
    static const KRStringC s_symLocalId;
    static const KRStringC s_symTopoId;
    static const KRStringC s_snapEdgeHardEdgesId;
    static const KRStringC s_snapEdgePolygroupsId;
    static const KRStringC s_snapEdgeMeshBorderId;
    static const KRStringC s_snapEdgeSymmetryId;
    static const KRStringC s_camZoomSpeedId;
    static const KRStringC s_camZoomWheelSpeedId;

    static KRFmk3DParams* s_obj;
    static void initSingleton();
    static void releaseSingleton();

    KRFmk3DParams() = default;
    KRFmk3DParams(const KRFmk3DParams&) = delete;
    KRFmk3DParams& operator=(const KRFmk3DParams&) = delete;
    ~KRFmk3DParams() override;

    // Creates every parameter in the manager's pool (nothing without one).
    void createParams();
    // Stops listening to the symmetry switches and "sel-obj-only", and lets
    // go of the counted references of the switches that must not outlive
    // the application's parameters.
    void releaseParams();
    // Follows the selection of the application's current scene.
    void appInitialized();

    // The parameter created with that id; null before createParams or after
    // it was released.
    KRParam* getParam(const KRStringC& id) const;
    // The value of the bool (float) parameter of that id; the setting's
    // default when the singleton or the parameter is missing.
    static bool getBool(const KRStringC& id);
    static float getFloat(const KRStringC& id);

    void onSceneChanged(KRSceneChangedEvent&) override {}
    void onSelectedObjectsListChanged(KRSelectedObjectsListChangedEvent& event) override;
    void onValueChanged(KRParamValueChangedEvent&) override {}
    void onParamDelete(KREvent& event) override;

    // One entry of the settings table; its position is the slot of the
    // parameter.
    struct Spec;
    static constexpr int kNumParams = 36;

private:
    void store(int slot, KRParam* param);
    void stopListening();

    KRParam* m_params[kNumParams] = {};
    KRCountedPtr<KRParam> m_held[kNumParams];
    bool m_listening = false;
};

// The reverse of onSelectedObjectsListChanged for one parameter: the
// symmetry setting of the current scene's selected mesh that param stands
// for takes its value. Nothing without a selected mesh, or for a parameter
// that is not one of the four symmetry parameters.
void updateSceneObjectSymmetryOption(KRParam* param);
