#include "framework/native/Qt/KRQtKeyCodes.h"

#include "framework/ui/KRKeyEvent.h"

#include <QKeyEvent>

#include <iterator>

namespace {

struct KeyRow {
    int qt;
    int kr;
};

// Named keys both ways. Where two Qt keys give one code, the first row of
// that code is the one KRKeyCodeToQt answers.
const KeyRow kNamedKeys[] = {
    {Qt::Key_Asterisk, kKRKey_Multiply}, {Qt::Key_Plus, kKRKey_Plus},
    {Qt::Key_Minus, kKRKey_Minus},       {Qt::Key_Escape, kKRKey_Escape},
    {Qt::Key_Tab, kKRKey_Tab},           {Qt::Key_Backspace, kKRKey_Backspace},
    {Qt::Key_Return, kKRKey_Return},     {Qt::Key_Enter, kKRKey_NumpadEnter},
    {Qt::Key_Insert, kKRKey_Insert},     {Qt::Key_Delete, kKRKey_Delete},
    {Qt::Key_Pause, kKRKey_Pause},       {Qt::Key_Print, kKRKey_Print},
    {Qt::Key_Home, kKRKey_Home},         {Qt::Key_End, kKRKey_End},
    {Qt::Key_Left, kKRKey_Left},         {Qt::Key_Up, kKRKey_Up},
    {Qt::Key_Right, kKRKey_Right},       {Qt::Key_Down, kKRKey_Down},
    {Qt::Key_PageUp, kKRKey_PageUp},     {Qt::Key_PageDown, kKRKey_PageDown},
    {Qt::Key_Shift, kKRKey_Shift},       {Qt::Key_Control, kKRKey_Ctrl},
    {Qt::Key_Meta, kKRKey_Meta},         {Qt::Key_Menu, kKRKey_Alt},
    {Qt::Key_Alt, kKRKey_Alt},           {Qt::Key_CapsLock, kKRKey_CapsLock},
    {Qt::Key_NumLock, kKRKey_NumLock},   {Qt::Key_ScrollLock, kKRKey_ScrollLock},
    {Qt::Key_Cancel, kKRKey_Cancel},     {Qt::Key_Space, kKRKey_Space},
};

}  // namespace

int QtKeyCodeToKR(int qtKey, bool keypad) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        return qtKey;
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return keypad ? kKRKey_Numpad0 + (qtKey - Qt::Key_0) : qtKey;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        return kKRKey_F1 + (qtKey - Qt::Key_F1);
    }
    if (qtKey == Qt::Key_unknown) {
        return kKRKey_Unknown;
    }
    for (const KeyRow& row : kNamedKeys) {
        if (row.qt == qtKey) {
            return row.kr;
        }
    }
    return qtKey + kKRKey_PlatformBase;
}

int QtKeyCodeToKR(const QKeyEvent* event) {
    if (!event) {
        return 0;
    }
    return QtKeyCodeToKR(event->key(), (event->modifiers() & Qt::KeypadModifier) != 0);
}

// The main keyboard's digits map to Qt's digit keys like the keypad's: a hot
// key "Ctrl+5" must not show as "Ctrl" alone.
int KRKeyCodeToQt(int code) {
    if ((code >= kKRKey_A && code <= kKRKey_Z) || (code >= kKRKey_0 && code <= kKRKey_9)) {
        return code;
    }
    if (code < kKRKey_Backspace || code > kKRKey_ScrollLock) {
        return 0;
    }
    if (code >= kKRKey_Numpad0 && code <= kKRKey_Numpad9) {
        return Qt::Key_0 + (code - kKRKey_Numpad0);
    }
    if (code >= kKRKey_F1 && code <= kKRKey_F24) {
        return Qt::Key_F1 + (code - kKRKey_F1);
    }
    if (code == kKRKey_Multiply) {
        return Qt::Key_multiply;
    }
    for (const KeyRow& row : kNamedKeys) {
        if (row.kr == code) {
            return row.qt;
        }
    }
    return 0;
}
