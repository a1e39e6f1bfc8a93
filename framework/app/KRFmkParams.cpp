/*
 * Creates the framework's parameters and connects the undo switch to the undo manager.
 * createParams copies the current stack's recording state into the switch and registers this
 * object as its listener; later changes arrive in onValueChanged, which passes them to the undo
 * manager. That registration has to be withdrawn before this object dies or lets the switch go, so
 * the destructor, releaseParams and a repeated createParams each do it. The parameter ids pass
 * through one static string of the resource server, which every creation overwrites.
 */
#include "framework/app/KRFmkParams.h"

#include "framework/app/KRResourceServer.h"
#include "framework/app/KRUndoMgr.h"
#include "framework/app/KRUndoRedoStack.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"

KRFmkParams* KRFmkParams::s_fmkParams = nullptr;

namespace {

const char* const kUndoRedoEnabledId = "undo-redo-enabled";
const char* const kCurRoomId = "cur-room";
const char* const kToolsReturnsAtTapId = "tools-returns-at-tap";
const char* const kEnableInternalFeaturesId = "enable-internal-features";

// The room list is a drop-down (style 3), laid out horizontally.
constexpr int kCurRoomWidgetStyle = 3;
constexpr int kCurRoomWidgetOrientation = 0;

bool currentStackRecords() {
    const KRUndoMgr* undo = KRUndoMgr::getUndoMgr();
    // A missing manager and a missing stack both count as not recording.
    const KRUndoRedoStack* stack = undo != nullptr ? undo->getCurStack() : nullptr;
    return stack != nullptr && stack->isUndoRedoEnabled();
}

}  // namespace

void KRFmkParams::initFmkParams() {
    if (s_fmkParams == nullptr) {
        s_fmkParams = new KRFmkParams();
    }
}

void KRFmkParams::releaseFmkParams() {
    delete s_fmkParams;
    // Resetting the pointer lets initFmkParams create a new singleton later.
    s_fmkParams = nullptr;
}

KRFmkParams::~KRFmkParams() {
    // After releaseParams the pointer is null, so the listener is not removed twice.
    if (m_undoRedoEnabled) {
        m_undoRedoEnabled->removeListener(this);
    }
}

KRBoolParam* KRFmkParams::createBoolParam(KRParamPool& pool, KRParamListener* listener, const char* id, bool value) {
    KRResourceServer::s_lastTextRscId_PRIVATE = id;
    // A reference to the shared static, not a copy: it names this parameter only until the next id
    // is written there. Passing it twice makes the id and the label resource id equal.
    const KRStringC& rscId = KRResourceServer::s_lastTextRscId_PRIVATE;
    KRBoolParam* param = pool.createBoolParam(listener, rscId, rscId, false);
    param->setDefaultValue(value, true);
    return param;
}

void KRFmkParams::createParams() {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    if (pool == nullptr) {
        return;
    }
    KRBoolParam* undo = createBoolParam(*pool, this, kUndoRedoEnabledId, currentStackRecords());
    undo->addFlags(KRParam::kPreference);
    // A replaced switch must not keep this listener: it would outlive it.
    if (m_undoRedoEnabled && m_undoRedoEnabled.get() != undo) {
        // The comparison above matters when the pool hands back the same object: removing the
        // listener then would undo the registration just made.
        m_undoRedoEnabled->removeListener(this);
    }
    // Assigned only after the old switch was disconnected, since this drops the reference held on
    // it.
    m_undoRedoEnabled = undo;

    KRResourceServer::s_lastTextRscId_PRIVATE = kCurRoomId;
    KREnumParam* room = pool->createEnumParam(nullptr, KRArray<KRStringC>(), KRResourceServer::s_lastTextRscId_PRIVATE);
    room->setWidgetStyle(kCurRoomWidgetStyle);
    room->setWidgetOrientation(kCurRoomWidgetOrientation);
    room->removeFlags(KRParam::kPreference | KRParam::kAutoSavePreference);
    m_curRoom = room;

    KRBoolParam* tools = createBoolParam(*pool, nullptr, kToolsReturnsAtTapId, false);
    tools->addFlags(KRParam::kPreference | KRParam::kAutoSavePreference);
    m_toolsReturnsAtTap = tools;

    createPseudoInternalFeaturesParam();
}

void KRFmkParams::createPseudoInternalFeaturesParam() {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    // Because of the first test a second createParams keeps the existing parameter, while the
    // other three are taken anew.
    if (m_enableInternalFeatures || pool == nullptr) {
        return;
    }
    KRBoolParam* internal = createBoolParam(*pool, nullptr, kEnableInternalFeaturesId, false);
    internal->removeFlags(KRParam::kPreference);
    m_enableInternalFeatures = internal;
}

bool KRFmkParams::mustAddPseudoInternalFeatures() const {
    return m_enableInternalFeatures && m_enableInternalFeatures->getValue();
}

void KRFmkParams::releaseParams() {
    if (m_undoRedoEnabled) {
        m_undoRedoEnabled->removeListener(this);
    }
    m_undoRedoEnabled = nullptr;
}

void KRFmkParams::onValueChanged(KRParamValueChangedEvent& event) {
    const KRBoolParam* param = dynamic_cast<const KRBoolParam*>(event.getParam());
    // The cast gives null for a parameter that is not a bool. Testing that first also keeps a null
    // parameter from matching an undo switch that was already released.
    if (param == nullptr || param != m_undoRedoEnabled.get()) {
        return;
    }
    if (KRUndoMgr* undo = KRUndoMgr::getUndoMgr()) {
        undo->enableUndoRedo(param->getValue());
    }
}
