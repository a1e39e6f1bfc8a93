/*
 * Builds the framework's parameters from one constant table and answers lookups by id. A row's
 * position in kSpecs is also its index in m_params and m_held, so every access turns an id into a
 * slot first. The table outlives the parameters: its defaults answer the static getters while no
 * parameter exists. Symmetry values travel between the parameters and the selected mesh's symmetry
 * cache, through one function for each direction.
 */
#include "framework3d/scene/KRFmk3DParams.h"

#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTextResource.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/scene/KRApplication3D.h"
#include "framework3d/scene/KRScene.h"

// These ids must be spelled as in kSpecs, because lookups compare the text; createParams also
// indexes m_params with the slot of "sym-local" without checking that it was found.
const KRStringC KRFmk3DParams::s_selObjOnlyId("sel-obj-only");
const KRStringC KRFmk3DParams::s_symEnableId("sym-enable");
const KRStringC KRFmk3DParams::s_symXYZId("sym-xyz");
const KRStringC KRFmk3DParams::s_symLocalId("sym-local");
const KRStringC KRFmk3DParams::s_symTopoId("sym-topo");
const KRStringC KRFmk3DParams::s_snapEdgeHardEdgesId("snapedg-ec");
const KRStringC KRFmk3DParams::s_snapEdgePolygroupsId("snapedg-pg");
const KRStringC KRFmk3DParams::s_snapEdgeMeshBorderId("snapedg-meshborder");
const KRStringC KRFmk3DParams::s_snapEdgeSymmetryId("snapedg-sym");
const KRStringC KRFmk3DParams::s_camZoomSpeedId("cam-zoomspeed");
const KRStringC KRFmk3DParams::s_camZoomWheelSpeedId("camzoomwheelspeed");

KRFmk3DParams* KRFmk3DParams::s_obj = nullptr;

// Chooses the branch of createFromSpec. For kCamNav and kXYZ that branch does not read the row's
// default, range or unit.
enum class KRFmk3DParamKind { kBool, kFloat, kInt, kCamNav, kXYZ };

// The range is read for float and int rows only, and a unit of 0 means that no display unit is
// set. The default is kept as a float for all kinds: a bool row counts any non-zero value as true,
// an int row casts it.
struct KRFmk3DParams::Spec {
    const char* id;
    KRFmk3DParamKind kind;
    float defaultValue;
    float min;
    float max;
    char unit;
    int addedFlags;
    int removedFlags;
    // This object listens to the parameter.
    bool listened;
    // Held by a plain pointer only (the pool owns it).
    bool plain;
    // Let go by releaseParams rather than by the destructor.
    bool releasedEarly;
    const char* help;
};

namespace {

using Kind = KRFmk3DParamKind;

constexpr int kPref = KRParam::kPreference;
constexpr int kPrefAuto = KRParam::kPreference | KRParam::kAutoSavePreference;
constexpr int kPrefAutoRedraw = kPrefAuto | KRParam::kRedrawViews;
constexpr int kPrefDisplay = KRParam::kPreference | KRParam::kDisplayHint;

// One step of float precision below 0.6 and 5.4.
constexpr float kDollyMin = 0.59999996f;
constexpr float kDollyMax = 5.3999996f;

// The array size is fixed by kNumParams, so adding or removing a row means changing that constant
// too: a surplus row does not compile, and a missing one leaves a zeroed entry whose null id
// slotOf would still compare. Rows may be reordered, since no code relies on a fixed slot number.
const KRFmk3DParams::Spec kSpecs[KRFmk3DParams::kNumParams] = {
    {"sel-obj-only", Kind::kBool, 0, 0, 0, 0, kPrefAutoRedraw, 0, true, false, true, nullptr},
    {"sym-enable", Kind::kBool, 0, 0, 0, 0, kPrefAutoRedraw, 0, true, true, false, nullptr},
    {"sym-xyz", Kind::kXYZ, 0, 0, 0, 0, 0, 0, true, true, false, nullptr},
    {"sym-local", Kind::kBool, 0, 0, 0, 0, 0, 0, true, true, false, nullptr},
    {"sym-topo", Kind::kBool, 1, 0, 0, 0, kPref, 0, true, true, false, nullptr},
    {"snap-middle", Kind::kBool, 0, 0, 0, 0, kPrefAuto, 0, false, true, false, nullptr},
    {"snapedg-ec", Kind::kBool, 1, 0, 0, 0, kPrefAuto, 0, false, true, false, nullptr},
    {"snapedg-pg", Kind::kBool, 1, 0, 0, 0, kPrefAuto, 0, false, true, false, nullptr},
    {"snapedg-meshborder", Kind::kBool, 1, 0, 0, 0, kPrefAuto, 0, false, true, false, nullptr},
    {"snapedg-sym", Kind::kBool, 1, 0, 0, 0, kPrefAuto, 0, false, true, false, nullptr},
    {"cam-nav", Kind::kCamNav, 3, 0, 0, 0, kPref, 0, false, false, false, nullptr},
    {"cam-vsubj", Kind::kBool, 0, 0, 0, 0, kPref, 0, false, false, false, nullptr},
    {"cam-headup", Kind::kBool, 1, 0, 0, 0, kPref, 0, false, false, false, nullptr},
    {"cam-H-dollyspeed", Kind::kFloat, 3.0f, 0.6f, 15.0f, 0, kPrefDisplay, 0, false, false, false, nullptr},
    {"cam-V-dollyspeed", Kind::kFloat, 1.8f, kDollyMin, kDollyMax, 0, kPrefDisplay, 0, false, false, false, nullptr},
    {"cam-zoomspeed", Kind::kFloat, 1.8f, kDollyMin, kDollyMax, 0, kPrefDisplay, 0, false, false, false, nullptr},
    {"cam-keydollyangle", Kind::kFloat, 0.08726646f, 0.0043633231f, 0.34906584f, 7, kPref, 0, false, false, false,
     nullptr},
    {"camzoomwheelspeed", Kind::kFloat, 0.5f, 0.1f, 1.0f, 5, kPref, 0, false, false, false, nullptr},
    {"pick-hidden", Kind::kBool, 0, 0, 0, 0, kPref, 0, false, false, false, nullptr},
    {"gizmo-enabled", Kind::kBool, 0, 0, 0, 0, kPref, 0, false, false, false, nullptr},
    {"clean-make-manifold-mesh-param", Kind::kBool, 0, 0, 0, 0, kPref, 0, false, false, true, nullptr},
    {"read-camera-param", Kind::kBool, 1, 0, 0, 0, kPref, 0, false, false, true, nullptr},
    {"save-camera-param", Kind::kBool, 1, 0, 0, 0, kPrefAuto, 0, false, false, false, nullptr},
    {"save-datetime-param", Kind::kBool, 1, 0, 0, 0, kPrefAuto, 0, false, false, false, nullptr},
    {"save-chronos-param", Kind::kBool, 1, 0, 0, 0, kPrefAuto, 0, false, false, false, nullptr},
    {"save-undo-redo-param", Kind::kBool, 0, 0, 0, 0, kPref, 0, false, false, true, nullptr},
    {"load-undo-redo-param", Kind::kBool, 1, 0, 0, 0, kPref, 0, false, false, true, nullptr},
    {"as-max-interval", Kind::kFloat, 20, 0, 60, 9, kPrefAuto, 0, false, false, false,
     "After this period (measured from the last 'Save'), AutoSave is automatically performed!\n (value in "
     "minutes)"},
    {"as-min-interval", Kind::kFloat, 15, 0, 180, 8, kPrefAuto, 0, false, false, false,
     "Before this period (measured from the last 'Save'), AutoSave is NEVER performed!\n (value in seconds)"},
    {"as-density", Kind::kFloat, 0.5f, 0, 1, 0, kPrefAuto, 0, false, false, false,
     "The bigger this values is, the more often the AutoSave will be triggered...!\n (value in [0,1])"},
    {"as-num-files", Kind::kInt, 5, 0, 40, 0, kPrefAuto, 0, false, false, false, nullptr},
    {"as-undoredo", Kind::kBool, 0, 0, 0, 0, kPrefAuto, 0, false, false, false, nullptr},
    {"import-mesh-rmv-unused-points-param", Kind::kBool, 1, 0, 0, 0, kPref, 0, false, false, true, nullptr},
    {"import-mesh-clean-bad-faces-param", Kind::kBool, 1, 0, 0, 0, kPref, 0, false, false, true, nullptr},
    {"goz-points-only-param", Kind::kBool, 0, 0, 0, 0, 0, kPref, false, false, true, nullptr},
    {"goz-colors-only-param", Kind::kBool, 0, 0, 0, 0, 0, kPref, false, false, true, nullptr},
};

// Linear search by text, giving the row index: "snapedg-ec" yields 6, an unknown id yields -1.
// Callers must test for -1 before they index with the result.
int slotOf(const KRStringC& id) {
    for (int i = 0; i < KRFmk3DParams::kNumParams; ++i) {
        if (id == kSpecs[i].id) {
            return i;
        }
    }
    return -1;
}

KREnumParam* createCamNavParam(KRParamPool& pool, KRParamListener* listener, const KRStringC& id) {
    const KRArray<KRStringC> items = {KRStringC("cam-maya"), KRStringC("cam-ZBrush"), KRStringC("cam-3dsMax"),
                                      KRStringC("cam-ZB-3dsMax"), KRStringC("cam-modo")};
    // User ids run parallel to items, so the default of 3 set below selects the fourth entry. That
    // default is fixed here and not taken from the "cam-nav" row.
    const KRArray<int> userIds = {0, 1, 2, 3, 4};
    KREnumParam* param = pool.createEnumParam(listener, items, userIds, id);
    param->setDefaultSelectedItemFromUserID(3, true);
    return param;
}

KRParam* createFromSpec(KRParamPool& pool, KRParamListener* listener, const KRFmk3DParams::Spec& spec) {
    // A copy: creating an enumeration's items moves the resource server's
    // current id on.
    const KRStringC id(spec.id);
    // Set again for each parameter, since creating the previous one may have moved it on.
    KRResourceServer::s_lastTextRscId_PRIVATE = id;
    switch (spec.kind) {
        case Kind::kBool: {
            KRBoolParam* param = pool.createBoolParam(listener, id, id, false);
            param->setDefaultValue(spec.defaultValue != 0.0f, true);
            return param;
        }
        case Kind::kFloat: {
            KRFloatParam* param = pool.createFloatParam(listener, id, id);
            // The range goes in first, so the default is set on a parameter that already has its
            // limits.
            param->setMinMaxValue(spec.min, spec.max);
            param->setDefaultValue(spec.defaultValue, true);
            if (spec.unit != 0) {
                param->setDisplayedUnit(spec.unit, true);
            }
            return param;
        }
        case Kind::kInt: {
            KRIntParam* param = pool.createIntParam(listener, id, id);
            // The casts drop any fraction, so int rows need whole numbers in the table;
            // "as-num-files" gives 0 to 40 with default 5.
            param->setMinMaxValue(static_cast<int>(spec.min), static_cast<int>(spec.max));
            param->setDefaultValue(static_cast<int>(spec.defaultValue), true);
            return param;
        }
        case Kind::kCamNav:
            return createCamNavParam(pool, listener, id);
        case Kind::kXYZ:
            return pool.createXYZEnumParam(listener, id);
    }
    // Reached only by a kind without a case above. createParams dereferences the result unchecked,
    // so a new kind needs its own case.
    return nullptr;
}

void attachHelp(KRParam& param, const char* help) {
    if (help != nullptr) {
        param.setHelpTextRsc(new KRTextResource(KRStringC(), KRStringW(help)));
    }
}

// Null without a current scene as well as without a selected mesh; both symmetry functions take
// that as nothing to do.
KRMesh* selectedMesh() {
    const KRScene* scene = KRApplication3D::getAppCurScene();
    return scene != nullptr ? scene->getSelectedShapeAsMesh(true) : nullptr;
}

}  // namespace

// A repeated call keeps the existing instance. The new object has empty slots until createParams
// runs, and the getters answer from the table meanwhile.
void KRFmk3DParams::initSingleton() {
    if (s_obj == nullptr) {
        s_obj = new KRFmk3DParams();
    }
}

void KRFmk3DParams::releaseSingleton() {
    delete s_obj;
    s_obj = nullptr;
}

// The listener must be removed before this object goes, or parameters living on in the pool would
// keep a pointer to it. The counted references still held are dropped afterwards with m_held.
KRFmk3DParams::~KRFmk3DParams() { releaseParams(); }

// For a plain row the counted pointer stays null, so the pool alone decides how long the parameter
// lives and onParamDelete has to clear the slot. Storing into a used slot drops the reference to
// the earlier parameter.
void KRFmk3DParams::store(int slot, KRParam* param) {
    m_params[slot] = param;
    m_held[slot] = kSpecs[slot].plain ? nullptr : param;
}

void KRFmk3DParams::createParams() {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    if (pool == nullptr) {
        return;
    }
    // On a second run this detaches from the earlier parameters while their slots still point to
    // them; the loop below overwrites those slots.
    stopListening();
    for (int slot = 0; slot < kNumParams; ++slot) {
        const Spec& spec = kSpecs[slot];
        KRParam* param = createFromSpec(*pool, spec.listened ? this : nullptr, spec);
        param->addFlags(spec.addedFlags);
        // Removal comes after adding, so it can also take off a flag that the parameter got at its
        // creation, as the "goz-*" rows do with kPreference.
        param->removeFlags(spec.removedFlags);
        attachHelp(*param, spec.help);
        store(slot, param);
    }
    m_listening = true;
    // "sym-local" is turned off as a change, with its events.
    dynamic_cast<KRBoolParam&>(*m_params[slotOf(s_symLocalId)]).setValue(false, nullptr);
}

// The flag makes repeated calls harmless: an explicit releaseParams followed by the destructor
// comes through here twice. Slots emptied by onParamDelete are skipped.
void KRFmk3DParams::stopListening() {
    if (!m_listening) {
        return;
    }
    m_listening = false;
    for (int slot = 0; slot < kNumParams; ++slot) {
        if (kSpecs[slot].listened && m_params[slot] != nullptr) {
            m_params[slot]->removeListener(this);
        }
    }
}

void KRFmk3DParams::releaseParams() {
    stopListening();
    for (int slot = 0; slot < kNumParams; ++slot) {
        // Both pointers are cleared together, because the counted one may be the last thing
        // keeping the parameter alive. From then on getBool gives the table default for these
        // rows, for example true for "read-camera-param".
        if (kSpecs[slot].releasedEarly) {
            m_params[slot] = nullptr;
            m_held[slot] = nullptr;
        }
    }
}

// Registers with the scene that is current at the time of the call only; a scene made current
// later is not followed unless this is called again.
void KRFmk3DParams::appInitialized() {
    KRScene* scene = KRApplication3D::getAppCurScene();
    if (scene != nullptr) {
        scene->addSceneListener(this);
    }
}

KRParam* KRFmk3DParams::getParam(const KRStringC& id) const {
    const int slot = slotOf(id);
    return slot >= 0 ? m_params[slot] : nullptr;
}

// The cast gives null for a parameter of another type too, and the table then answers. Before
// createParams "snapedg-pg" gives true from its default of 1; an unknown id gives false.
bool KRFmk3DParams::getBool(const KRStringC& id) {
    const int slot = slotOf(id);
    const auto* param =
        s_obj != nullptr && slot >= 0 ? dynamic_cast<const KRBoolParam*>(s_obj->m_params[slot]) : nullptr;
    if (param != nullptr) {
        return param->getValue();
    }
    return slot >= 0 && kSpecs[slot].defaultValue != 0.0f;
}

// Falls back in the same way as getBool: without a parameter "camzoomwheelspeed" gives 0.5, and an
// unknown id gives 0.
float KRFmk3DParams::getFloat(const KRStringC& id) {
    const int slot = slotOf(id);
    const auto* param =
        s_obj != nullptr && slot >= 0 ? dynamic_cast<const KRFloatParam*>(s_obj->m_params[slot]) : nullptr;
    if (param != nullptr) {
        return param->getValue();
    }
    return slot >= 0 ? kSpecs[slot].defaultValue : 0.0f;
}

void KRFmk3DParams::onParamDelete(KREvent& event) {
    for (int slot = 0; slot < kNumParams; ++slot) {
        // Both sides are compared as KRTyped pointers, since one object can have different
        // addresses through different bases.
        if (m_params[slot] != nullptr && static_cast<KRTyped*>(m_params[slot]) == event.getSource()) {
            m_params[slot] = nullptr;
        }
    }
}

// Without a selected mesh the parameters keep the values they had. Missing parameters are skipped,
// because casting the null from getParam gives null again. This class's onValueChanged is empty,
// so the changes made here are not written back to the mesh through this object.
void KRFmk3DParams::onSelectedObjectsListChanged(KRSelectedObjectsListChangedEvent&) {
    const KRMesh* mesh = selectedMesh();
    if (mesh == nullptr) {
        return;
    }
    const KRMeshSymmetryCache& symmetry = *mesh->getSymmetryCache(false);
    if (auto* enable = dynamic_cast<KRBoolParam*>(getParam(s_symEnableId))) {
        enable->setValue(symmetry.isSymmetryEnabled(), nullptr);
    }
    if (auto* axis = dynamic_cast<KREnumParam*>(getParam(s_symXYZId))) {
        axis->setSelectedItem(symmetry.getInputSymmetryPlaneAxis(), nullptr);
    }
    if (auto* local = dynamic_cast<KRBoolParam*>(getParam(s_symLocalId))) {
        local->setValue(symmetry.getInputSymmetryPlane_CenterToBBox(), nullptr);
    }
    if (auto* topo = dynamic_cast<KRBoolParam*>(getParam(s_symTopoId))) {
        topo->setValue(symmetry.getInputTopologicalFlag(), nullptr);
    }
}

void updateSceneObjectSymmetryOption(KRParam* param) {
    KRMesh* mesh = selectedMesh();
    if (mesh == nullptr || param == nullptr) {
        return;
    }
    KRMeshSymmetryCache& symmetry = *mesh->getSymmetryCache(false);
    const KRStringC& id = param->getId();
    // The axis is handled first because it is read as an int, while the other three settings are
    // read as bools. The id decides, not the pointer, so the parameter need not be one held by the
    // singleton.
    if (id == KRFmk3DParams::s_symXYZId) {
        int axis = 0;
        if (param->getValueAsInt(axis)) {
            symmetry.setInputSymmetryPlaneAxis(axis);
        }
        return;
    }
    bool value = false;
    // A value that cannot be read as a bool leaves the mesh untouched. Another bool parameter,
    // such as "pick-hidden", gets past this point but matches no branch below.
    if (!param->getValueAsBool(value)) {
        return;
    }
    if (id == KRFmk3DParams::s_symEnableId) {
        symmetry.setSymmetryEnabled(value);
    } else if (id == KRFmk3DParams::s_symLocalId) {
        symmetry.setInputSymmetryPlane_CenterToBBox(value);
    } else if (id == KRFmk3DParams::s_symTopoId) {
        symmetry.setInputTopologicalFlag(value);
    }
}
