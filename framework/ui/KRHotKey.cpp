/*
 * Binds a key and modifier word to one counted target and turns the combination into display text.
 * Both typed setters fill the same target slot, so setting a command replaces a bool param and the
 * other way round; the typed getters find the target's kind again by a dynamic cast.
 */
#include "framework/ui/KRHotKey.h"

#include "framework/app/KRCommand.h"
#include "framework/core/KRStringW_Qt.h"
#include "framework/native/Qt/KRQtKeyCodes.h"
#include "framework/params/KRBoolParam.h"
#include "framework/ui/KRKeyEvent.h"

#include <QKeySequence>

KRHotKey::KRHotKey(int keyCode, KRModifierFlags modifiers, KRExecutiveLayerObject* target)
    : m_keyCode(keyCode), m_modifiers(modifiers), m_target(target) {}

void KRHotKey::setCommand(KRCommand* command) { setTarget(command); }

void KRHotKey::setBoolParam(KRBoolParam* param) { setTarget(param); }

KRCommand* KRHotKey::getCommand() const { return dynamic_cast<KRCommand*>(m_target.get()); }

KRBoolParam* KRHotKey::getBoolParam() const { return dynamic_cast<KRBoolParam*>(m_target.get()); }

KRStringW KRHotKey::toString() const {
    if (m_keyCode == kKRKey_Delete) {
        // Built by hand: the platform's own text for Delete differs between
        // systems, and the hot-key texts must read the same everywhere.
        KRStringW text;
        if (m_modifiers & kKRModifierControl) {
            text += KRStringW("Ctrl+");
        }
        if (m_modifiers & kKRModifierShift) {
            text += KRStringW("Shift+");
        }
        if (m_modifiers & kKRModifierAlt) {
            text += KRStringW("Alt+");
        }
        return text + KRStringW("Del");
    }
    // QKeySequence takes key and modifiers as one integer, so the modifier bits are or-ed onto the
    // translated key: S with Control gives "Ctrl+S". The portable format keeps the text
    // independent of the user's language.
    int key = KRKeyCodeToQt(m_keyCode);
    if (m_modifiers & kKRModifierControl) {
        key |= Qt::CTRL;
    }
    if (m_modifiers & kKRModifierShift) {
        key |= Qt::SHIFT;
    }
    if (m_modifiers & kKRModifierAlt) {
        key |= Qt::ALT;
    }
    return krFromQString(QKeySequence(key).toString(QKeySequence::PortableText));
}
