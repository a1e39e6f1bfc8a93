#include "framework/ui/widgets/KRButton.h"

#include "framework/app/KRAutoProtectFromDelete.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRUndoMgr.h"
#include "framework/params/KRIntParam.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRPaintDriver.h"
#include "framework/ui/KRSafeUICompPtr.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/layouts/KRFrame.h"
#include "framework/ui/widgets/KRButtonBase.h"

KR_TYPED_DEFINE(KRButton, KRWidget);

KRButton::KRButton() = default;

KRButton::KRButton(KRCommand* command) : m_command(command) {}

KRButton::KRButton(const KRButton& other)
    : KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      KRUIComponent(other),
      KRWidget(other),
      m_command(other.m_command) {}

KRButton::~KRButton() = default;

void KRButton::setCommand(KRCommand* command) {
    m_command = command;
    invalidateKeySize(kKRKeySize_Preferred);
}

KRExecutiveLayerObject* KRButton::getExecutiveLayerObject() const { return m_command.get(); }

KRColor4ub KRButton::getTextColor(int state) const {
    const KRGUIStyleMgr* style = KRGUIStyleMgr::s_mgr;
    KRColor4ub color;
    if (style && state >= 0 && state < KRGUIStyleMgr::kNumStates && style->textColors[state]) {
        color.setRGBA(style->textColors[state]->getColor3ub(), 255);
    }
    return color;
}

bool KRButton::computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) {
    if (m_command && KRButtonBase::computeKeySize(out, kind, m_command->getTextRscEloI())) {
        return true;
    }
    return KRWidget::computeKeySize(out, kind, dimensions);
}

void KRButton::onPaint(KRPaintDriver& driver, KRPaintEvent&) {
    if (!m_command) {
        return;
    }
    const bool highlighted = (m_widgetFlags & kFlagMouseOver) != 0;
    const bool disabled = !isEnabled() || !m_command->isEnabled();
    const KRColor4ub textColor = getTextColor(disabled ? 3 : (highlighted ? 1 : 0));
    KRButtonBase::paintButton(driver, KRVec2i(0, 0), getSize(), m_command->getTextRscEloI(), highlighted, false,
                              disabled, (m_widgetFlags & kFlagCenteredText) != 0, nullptr, &textColor);
    if (KRUIComponentsInternal::s_focusComp.get() == this) {
        paintFocusMark(driver);
    }
}

// A light outline just inside the caps: the keys go to this button.
void KRButton::paintFocusMark(KRPaintDriver& driver) const {
    const KRPixSize& size = getSize();
    if (size.width <= 4 || size.height <= 4) {
        return;
    }
    driver.setColor(kFocusMarkColor);
    driver.drawRectangle(KRVec2i(2, 2), KRPixSize(size.width - 4, size.height - 4));
}

void KRButton::onMouseEvent(KRMouseEvent& event) {
    KRWidget::onMouseEvent(event);
    if (event.getType() == kKRMouseEvent_Enter) {
        KRUIServer::changeMouseCursor(KRUIServer::s_mouseCursorId_ARROW, true);
    }
}

bool KRButton::acceptsRelease(const KRMouseEvent& event) const {
    if (!m_command || event.getType() != kKRMouseEvent_Released) {
        return false;
    }
    if (event.getButton() == kKRMouseButton_Right && !m_command->hasFlags(KRCommand::kRunsOnRightButton)) {
        return false;
    }
    if (!m_command->isEnabled()) {
        return false;
    }
    return !(m_command->hasFlags(KRCommand::kDocumentLockSensitive) && documentIsLocked());
}

void KRButton::onMouseButtonEvent(KRMouseEvent& event) {
    if (!acceptsRelease(event)) {
        return;
    }
    // The command may take the button out of its window: it is deleted, if
    // at all, only once the run is over.
    KRAutoProtectFromDelete keepAlive(this);
    runCommand(event, event.getButton());
}

void KRButton::onKeyEvent(KRKeyEvent& event) {
    const int key = event.getKeyCode();
    const bool presses = key == kKRKey_Space || key == kKRKey_Return || key == kKRKey_NumpadEnter;
    if (!presses || event.getKeyEventType() != kKRKeyEvent_Down || !m_command || !m_command->isEnabled() ||
        !isEnabled()) {
        return;
    }
    event.consume();
    KRAutoProtectFromDelete keepAlive(this);
    runCommand(event, kKRMouseButton_Left);
}

bool KRButton::takesKeyboardFocus() const { return m_command && isEnabled(); }

void KRButton::runCommand(const KRUIEvent& trigger, _KRMouseButtonType button) {
    const KRCountedPtr<KRCommand> command(m_command);
    // The pop-up the button was pressed in closes after the run; one the
    // command opened (a window's switch command run from a script console)
    // is what the user asked for and stays.
    const KRSafeUICompPtr popUpBefore(KRUIComponentsInternal::s_curPopUpWindow);
    {
        KRExecuteCommandEvent event;
        event.setSource(this);
        event.setTimeStamp(trigger.getTimeStamp());
        event.setSourceType(KRExecuteCommandEvent::kSourceWidget);
        event.addModifiersArg(trigger.getModifiers());
        if (button != kKRMouseButton_Left) {
            event.addArgument(new KRIntParam(KRStringC("mouse-button"), static_cast<int>(button)));
        }
        event.setWriteReplayLine(true);
        event.setRememberAsRepeatLast(true);
        command->execute(event);
    }
    if (KRUndoMgr* undo = KRUndoMgr::getUndoMgr()) {
        undo->defineNewUndoStep();
    }
    const KRUIComponent* popUpNow = KRUIComponentsInternal::s_curPopUpWindow;
    if (popUpNow == nullptr || popUpNow == popUpBefore.get()) {
        KRUIComponentsInternal::closeCurPopUpWindow();
    }
    if ((getFlags() & kFlagAttachedToRoot) != 0) {
        askRepaint();
    }
}
