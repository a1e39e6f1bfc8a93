/*
 * Turns a trigger into one callback call: both forms of execute lead to onExecute, which reads
 * kHandlerCallback to choose between the stored handler and the stored function. setHandler and
 * setFunction keep that flag and the two pointers in step, so at most one callback is set at a
 * time. Label and icon are held through counted pointers, and the label's id also serves the
 * search for a help text.
 */
#include "framework/app/KRCommand.h"

#include "framework/app/KRCommandHandler.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRImageResource.h"
#include "framework/app/KRTextResource.h"

KR_TYPED_DEFINE(KRCommand, KRExecutiveLayerObject);

KRCommand::KRCommand() = default;

KRCommand::KRCommand(const KRStringC& id) { setId_internal(id); }

KRCommand::KRCommand(const KRCommand& other) = default;

KRCommand::~KRCommand() {
    m_imgRsc = nullptr;
    m_textRsc = nullptr;
}

void KRCommand::execute() const {
    KRExecuteCommandEvent event;
    onExecute(event);
}

#if !LOFTAN_DESKTOP
void KRCommand::execute(KRExecuteCommandEvent& event) const { onExecute(event); }
#endif

bool KRCommand::onExecute(KRExecuteCommandEvent& event) const {
    // The flag alone decides: with it set and no handler the answer is false, and m_function is
    // not tried.
    if (hasFlags(kHandlerCallback)) {
        return m_handler != nullptr && m_handler->onExecuteCommand(this, event);
    }
    return m_function != nullptr && m_function(this, event);
}

#if !LOFTAN_DESKTOP
void KRCommand::autoWriteReplayScript(KRExecuteCommandEvent&, bool) const {}
#endif

void KRCommand::setHandler(KRCommandHandler* handler) {
    m_handler = handler;
    m_function = nullptr;
    if (handler != nullptr) {
        addFlags(kHandlerCallback);
    } else {
        removeFlags(kHandlerCallback);
    }
}

void KRCommand::setFunction(Function function) {
    m_function = function;
    m_handler = nullptr;
    removeFlags(kHandlerCallback);
}

void KRCommand::setTextRsc(const KRTextResource* rsc) { m_textRsc = rsc; }

void KRCommand::setImgRsc(const KRImageResource* rsc) { m_imgRsc = rsc; }

const KRTextResource* KRCommand::getTextRscEloI() const { return m_textRsc.get(); }

const KRImageResource* KRCommand::getImgRscEloI() const { return m_imgRsc.get(); }

void KRCommand::autoSetHelpRscFromId() {
    // The label test also guards the dereference of m_textRsc below.
    if (getHelpTextRsc() != nullptr || !m_textRsc) {
        return;
    }
    if (!tryAutoSetHelpRscWithThisId(m_textRsc->getId())) {
        tryAutoSetHelpRscWithThisId(getId());
    }
}

void KRCommand::setEnabled(bool enabled) {
    if (enabled) {
        addFlags(kEnabled);
    } else {
        removeFlags(kEnabled);
    }
}
