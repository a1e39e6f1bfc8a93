#pragma once

#include "framework/app/KRUndoRedoHandler.h"
#include "framework/app/KRUndoRedoItem.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

class KRParam;
class KRUndoRedoEvent;

// The undo item of one parameter change. It names the live parameter (by id,
// in the main parameter pool or in the object with a unique id) and holds a
// second parameter whose value it exchanges with the live one's on every do,
// undo and redo: after a do or a redo it holds the value from before the
// change, after an undo the value after it. The value parameter is the
// caller's own object, shared, not a copy.
//
// The item is its own handler. It saves nothing of its own in a file: read
// back it is empty, and an empty item changes nothing.
class KRSetParamValueURI : public virtual KRUndoRedoItem, public virtual KRUndoRedoHandler {
    KR_TYPED_DECLARE();

public:
    // The object uid meaning "the parameter manager's main pool".
    static constexpr unsigned int kNoObject = 0xFFFFFFFFu;

    // kNoObject, empty param id, no value parameter.
    KRSetParamValueURI();
    // The same object uid and param id, sharing the same value parameter.
    KRSetParamValueURI(const KRSetParamValueURI& other);
    KRSetParamValueURI& operator=(const KRSetParamValueURI&) = delete;
    ~KRSetParamValueURI() override;

    void setModifiedParam(const KRStringC& id, unsigned int objectUId);
    const KRStringC& getModifiedParamId() const { return m_paramId; }
    unsigned int getObjectUId() const { return m_objectUId; }
    // Takes a reference on value (null allowed) before letting go of the
    // previous one.
    void setValueParam(KRParam* value);
    KRParam* getValueParam() const { return m_value.get(); }

    // The live parameter: with kNoObject the main pool's first parameter of
    // the id, otherwise the current application's getObjectParam(uid, id).
    // Null when there is no such parameter (or no manager, no application).
    KRParam* getModifiedParam() const;

    KRUndoRedoHandler* getUndoRedoHandler() override { return this; }
    // Do, undo and redo alike: exchanges the values of the live and the value
    // parameter with the event's source, consuming the event when the live
    // parameter reports the exchange. Nothing without a live or a value
    // parameter. On a do, a previous item of the same parameter (same id
    // bytes, same object uid) is kept in place of this one: one undo then
    // brings back the value from before the first change of the open step.
    void onUndoRedo(KRUndoRedoEvent& event) override;
    // "<id>=<value>" by the live parameter's type, the value read from the
    // value parameter: booleans and integers "%d", floats "%f", vectors
    // "(%.3f, %.3f, %.3f)", colours "(r,g,b)" or "(r,g,b,a)", enumerations
    // "[index]" (the value parameter holding the index as an integer). A
    // parameter of another type, or whose value parameter is missing or of
    // another type, is described by its id alone; one with an empty id as
    // "noid-param"; a missing parameter as "ParamCmd: param=NULL". Describes
    // item when it is a set-parameter item, this one otherwise. Always true.
    bool onGetDesc(const KRUndoRedoItem* item, KRStringW& text) const override;

private:
    unsigned int m_objectUId = kNoObject;
    KRStringC m_paramId;
    KRCountedPtr<KRParam> m_value;
};

// Changes param to the value of value through a new KRSetParamValueURI,
// applied by the undo manager: recorded as an undo step when param is
// undo-sensitive (KRParam::kUndoSensitive), applied without recording
// otherwise. The change is applied also when no undo stack is current, or
// when there is no undo manager at all. objectUId names the object that owns
// param (KRSetParamValueURI::kNoObject for the main pool); source becomes the
// source of the value-changed events.
//
// The values are exchanged, not copied: afterwards value holds param's former
// value. A null value changes nothing. False only for a null param.
bool setParamValue_URI(KRParam* param, unsigned int objectUId, KRParam* value, KRTyped* source);
