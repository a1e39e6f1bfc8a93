/*
 * Builds, applies and describes the undo item behind a parameter change. setParamValue_URI puts
 * the parameter's id and the caller's value object into an item and passes it on to be applied;
 * onUndoRedo then looks the live parameter up again and swaps the two values. A swap undoes itself
 * when repeated, so do, undo and redo share one path and differ only in merging. onGetDesc uses
 * the same lookup to choose the text format.
 */
#include "framework/app/KRSetParamValueURI.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRUndoMgr.h"
#include "framework/app/KRUndoRedoEvent.h"
#include "framework/math/KRColor3ub.h"
#include "framework/math/KRColor4ub.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRColorParam.h"
#include "framework/params/KRColorParamBase.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/params/KRVec3fParam.h"

KR_TYPED_DEFINE(KRSetParamValueURI, KRUndoRedoItem, KRUndoRedoHandler);

namespace {

// The value part of a description, or false when the value parameter is not
// of the type the live parameter's description needs.
bool appendValueText(KRStringC& out, const KRParam& live, const KRParam* value) {
    if (value == nullptr) {
        return false;
    }
    if (dynamic_cast<const KRBoolParam*>(&live) != nullptr) {
        const auto* typed = dynamic_cast<const KRBoolParam*>(value);
        if (typed == nullptr) {
            return false;
        }
        out.appendPrintf("=%d", typed->getValue() ? 1 : 0);
        return true;
    }
    if (dynamic_cast<const KRIntParam*>(&live) != nullptr) {
        const auto* typed = dynamic_cast<const KRIntParam*>(value);
        if (typed == nullptr) {
            return false;
        }
        out.appendPrintf("=%d", typed->getValue());
        return true;
    }
    if (dynamic_cast<const KRFloatParam*>(&live) != nullptr) {
        const auto* typed = dynamic_cast<const KRFloatParam*>(value);
        if (typed == nullptr) {
            return false;
        }
        // With "%f" a value of 0.5 reads "=0.500000".
        out.appendPrintf("=%f", static_cast<double>(typed->getValue()));
        return true;
    }
    if (dynamic_cast<const KRVec3fParam*>(&live) != nullptr) {
        const auto* typed = dynamic_cast<const KRVec3fParam*>(value);
        if (typed == nullptr) {
            return false;
        }
        // Three decimals are kept, so a component of 0.0004 shows as 0.000.
        const KRVec3f& v = typed->getValue();
        out.appendPrintf("=(%.3f, %.3f, %.3f)", static_cast<double>(v.x), static_cast<double>(v.y),
                         static_cast<double>(v.z));
        return true;
    }
    if (dynamic_cast<const KRColorParam*>(&live) != nullptr) {
        // Any KRColorParamBase will do as the value; the live parameter's type alone decides
        // whether three or four components are printed.
        const auto* typed = dynamic_cast<const KRColorParamBase*>(value);
        if (typed == nullptr) {
            return false;
        }
        const KRColor3ub c = typed->getColor3ub();
        out.appendPrintf("=(%d,%d,%d)", c.r, c.g, c.b);
        return true;
    }
    if (dynamic_cast<const KRColor4Param*>(&live) != nullptr) {
        const auto* typed = dynamic_cast<const KRColorParamBase*>(value);
        if (typed == nullptr) {
            return false;
        }
        const KRColor4ub c = typed->getColor4ub();
        out.appendPrintf("=(%d,%d,%d,%d)", c.r, c.g, c.b, c.a);
        return true;
    }
    if (dynamic_cast<const KREnumParam*>(&live) != nullptr) {
        const auto* typed = dynamic_cast<const KRIntParam*>(value);
        if (typed == nullptr) {
            return false;
        }
        out.appendPrintf("=[%d]", typed->getValue());
        return true;
    }
    // Every false return comes before anything is appended, so the caller's text is still the bare
    // id.
    return false;
}

}  // namespace

KRSetParamValueURI::KRSetParamValueURI() = default;

// The bases named here are virtual and are built by the most derived class; one left out would be
// default-constructed instead of copied from other.
KRSetParamValueURI::KRSetParamValueURI(const KRSetParamValueURI& other)
    : KRTyped(other),
      KRCounted(other),
      KRSerializable(other),
      KRUndoRedoItem(other),
      KRUndoRedoHandler(other),
      m_objectUId(other.m_objectUId),
      m_paramId(other.m_paramId),
      m_value(other.m_value) {}

KRSetParamValueURI::~KRSetParamValueURI() = default;

void KRSetParamValueURI::setModifiedParam(const KRStringC& id, unsigned int objectUId) {
    m_paramId = id;
    m_objectUId = objectUId;
}

void KRSetParamValueURI::setValueParam(KRParam* value) { m_value = value; }

// Looked up on every call because the item keeps no pointer to the live parameter: one that has
// since gone gives null, not a dangling pointer.
KRParam* KRSetParamValueURI::getModifiedParam() const {
    if (m_objectUId == kNoObject) {
        const KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
        return pool != nullptr ? pool->findParam(m_paramId) : nullptr;
    }
    KRApplication* app = KRApplication::s_app;
    return app != nullptr ? app->getObjectParam(m_objectUId, m_paramId) : nullptr;
}

void KRSetParamValueURI::onUndoRedo(KRUndoRedoEvent& event) {
    KRParam* live = getModifiedParam();
    if (live == nullptr || !m_value) {
        return;
    }
    // Held for the exchange: a listener of the live parameter may let go of
    // this item (a stack cleared from a handler) and with it of the value.
    KRCountedPtr<KRParam> value = m_value;
    // With live 5 and held 8, a do leaves live 8 and held 5, the undo restores 5 and 8, and a redo
    // swaps them once more.
    if (live->swapValue(value.get(), event.getSource())) {
        event.consume();
    }
    if (!event.isDo()) {
        return;
    }
    // Changing 1 to 2 and then to 3 leaves 1 in the first item and 2 in the second. Merging keeps
    // the first, so one undo swaps 3 for 1 and a redo brings 3 back. The test against this stops
    // an item from merging into itself.
    const auto* previous = dynamic_cast<const KRSetParamValueURI*>(event.getPrevURIForMerging());
    if (previous != nullptr && previous != this && previous->m_paramId == m_paramId &&
        previous->m_objectUId == m_objectUId) {
        event.declareMerged(true);
    }
}

bool KRSetParamValueURI::onGetDesc(const KRUndoRedoItem* item, KRStringW& text) const {
    const auto* described = dynamic_cast<const KRSetParamValueURI*>(item);
    if (described == nullptr) {
        described = this;
    }
    // The live parameter supplies only the id and the type. The number comes from the held value,
    // so after a do from 5 to 8 the text shows 5.
    const KRParam* live = described->getModifiedParam();
    KRStringC out;
    if (live == nullptr) {
        out = "ParamCmd: param=NULL";
    } else if (live->getId().empty()) {
        out = "noid-param";
    } else {
        out = live->getId();
        appendValueText(out, *live, described->m_value.get());
    }
    KRStringW::fromUtf8(text, out);
    return true;
}

bool setParamValue_URI(KRParam* param, unsigned int objectUId, KRParam* value, KRTyped* source) {
    if (param == nullptr) {
        return false;
    }
    KRCountedPtr<KRSetParamValueURI> item(new KRSetParamValueURI());
    // Only the id and the object uid are stored, so the change reaches whichever parameter that
    // pair finds; the caller must pass the uid under which param itself is found.
    item->setModifiedParam(param->getId(), objectUId);
    item->setValueParam(value);
    KRUndoRedoEvent event(item.get());
    // Set before the event is used, since onUndoRedo passes this source on to swapValue.
    event.setSource(source);
    KRUndoMgr* undoMgr = KRUndoMgr::getUndoMgr();
    if (undoMgr == nullptr) {
        // No undo manager at all: the change asked for is still made.
        item->applyDo(event);
        return true;
    }
    if (param->hasFlags(KRParam::kUndoSensitive)) {
        undoMgr->PUSH_AND_DO(item.get(), &event);
    } else {
        undoMgr->JUST_DO(item.get(), &event);
    }
    return true;
}
