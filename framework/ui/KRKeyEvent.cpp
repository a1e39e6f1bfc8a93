#include "framework/ui/KRKeyEvent.h"

#include "framework/ui/KRKeyboardServer.h"

KR_TYPED_DEFINE(KRKeyEvent, KRUIEvent);

namespace {

// The modifier bit a key press or release changes; 0 for other keys.
std::int32_t modifierOfKey(int keyCode) {
    switch (keyCode) {
        case kKRKey_Shift:
            return kKRModifierShift;
        case kKRKey_Alt:
            return kKRModifierAlt;
        case kKRKey_Ctrl:
            return kKRModifierControl;
        case kKRKey_CapsLock:
            return kKRModifierCapsLock;
        case kKRKey_Tab:
            return kKRModifierTab;
        default:
            return 0;
    }
}

const char* typePrefix(int type) {
    static const char* const prefixes[] = {
        "", "DOWN : ", "UP : ", "TYPEd : ", "DBL_KEY : ", "START_LKEY : ", "END_LKEY : "};
    if (type < 0 || type >= static_cast<int>(sizeof(prefixes) / sizeof(prefixes[0]))) {
        return "";
    }
    return prefixes[type];
}

const char* modifierKeyText(int keyCode) {
    switch (keyCode) {
        case kKRKey_Shift:
            return "(SHIFT) ";
        case kKRKey_Ctrl:
            return "(CTRL) ";
        case kKRKey_Alt:
            return "(ALT) ";
        case kKRKey_Meta:
            return "(META) ";
        default:
            return "";
    }
}

}  // namespace

bool KRKeyEvent::isModifierKey(bool withExtraKeys) const {
    if (m_keyCode >= kKRKey_Shift && m_keyCode <= kKRKey_Meta) {
        return true;
    }
    return withExtraKeys && (m_keyCode == kKRKey_Tab || m_keyCode == kKRKey_CapsLock);
}

KRModifierFlags KRKeyEvent::getKeyModifierFlags_AfterKeyEvent() const {
    KRModifierFlags flags = getKeyModifierFlags();
    const std::int32_t bit = modifierOfKey(m_keyCode);
    if (bit == 0) {
        return flags;
    }
    const bool held = m_type == kKRKeyEvent_Down || m_type == kKRKeyEvent_Typed || m_type == kKRKeyEvent_LongKeyStart;
    if (held) {
        flags |= bit;
    } else {
        flags &= ~bit;
    }
    return flags;
}

KRStringC KRKeyEvent::getKeyEventDesc() const {
    KRStringC text(typePrefix(m_type));
    text.appendPrintf("kc=%d ", m_keyCode);
    text += modifierKeyText(m_keyCode);
    const KRModifierFlags current = KRKeyboardServer::getCurrentKeyModifiers(false);
    text += "(modifiers = ";
    if ((current & kKRModifierControl) != 0) {
        text += "CTRL ";
    }
    if ((current & kKRModifierShift) != 0) {
        text += "SHIFT ";
    }
    if ((current & kKRModifierAlt) != 0) {
        text += "ALT ";
    }
    text += ")";
    return text;
}
