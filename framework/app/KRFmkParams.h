#pragma once

#include "framework/core/KRCountedPtr.h"
#include "framework/params/KRParamListener.h"

class KRBoolParam;
class KREnumParam;
class KRParamPool;

// The framework's own parameters, made in the parameter manager's main pool:
//   "undo-redo-enabled"         bool, preference; switches undo recording
//                               of the current undo stack (this listener)
//   "cur-room"                  enumeration without items, in no file
//   "tools-returns-at-tap"      bool, auto-save preference
//   "enable-internal-features"  bool, in no file; asks the 3D layer for
//                               internal details in its mesh descriptions
// Each id is also the parameter's label text resource id. The singleton
// s_fmkParams lives from the framework's initialisation to its release.
class KRFmkParams : public virtual KRParamListener {
public:
    static KRFmkParams* s_fmkParams;
    // Creates the singleton when there is none.
    static void initFmkParams();
    // Deletes the singleton when there is one.
    static void releaseFmkParams();

    KRFmkParams() = default;
    KRFmkParams(const KRFmkParams&) = delete;
    KRFmkParams& operator=(const KRFmkParams&) = delete;
    // Stops listening to the undo switch, if still held.
    ~KRFmkParams() override;

    // Creates the four parameters in the order above; nothing without a
    // parameter manager. The undo switch's default and value are the
    // current undo stack's recording switch (false without one). A second
    // call takes the new parameters in place of the old ones and stops
    // listening to the replaced undo switch.
    void createParams();
    // Creates "enable-internal-features" once: nothing when it exists or
    // there is no parameter manager.
    void createPseudoInternalFeaturesParam();
    // The value of "enable-internal-features"; false before it exists.
    bool mustAddPseudoInternalFeatures() const;
    // Whether the preference manager writes the internal-features switch to
    // a file of its own: never in this build.
    static bool mustShowPref_enablePseudoInternalFeatures() { return false; }
    // Stops listening to the undo switch and lets it go; the other
    // parameters stay held.
    void releaseParams();

    // The undo switch's change switches recording through the undo manager;
    // other parameters are ignored.
    void onValueChanged(KRParamValueChangedEvent& event) override;

    KRBoolParam* getUndoRedoEnabledParam() const { return m_undoRedoEnabled.get(); }
    KREnumParam* getCurRoomParam() const { return m_curRoom.get(); }
    KRBoolParam* getToolsReturnsAtTapParam() const { return m_toolsReturnsAtTap.get(); }
    KRBoolParam* getEnableInternalFeaturesParam() const { return m_enableInternalFeatures.get(); }

private:
    // A framework bool parameter of the main pool, id = label resource id,
    // default and value given.
    KRBoolParam* createBoolParam(KRParamPool& pool, KRParamListener* listener, const char* id, bool value);

    KRCountedPtr<KRBoolParam> m_undoRedoEnabled;
    KRCountedPtr<KREnumParam> m_curRoom;
    // Held too, so that a parameter the pool lets go never leaves a dangling
    // pointer here.
    KRCountedPtr<KRBoolParam> m_toolsReturnsAtTap;
    KRCountedPtr<KRBoolParam> m_enableInternalFeatures;
};
