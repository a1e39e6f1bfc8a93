#pragma once

class QKeyEvent;

// The framework's key code of a Qt key event: letters, main-keyboard digits
// and Space unchanged, keypad digits 350-359, "*", "+" and "-" 361, 362 and
// 364 wherever they come from, named keys their own codes, every other Qt
// key its Qt code + 1024.
int QtKeyCodeToKR(const QKeyEvent* event);
int QtKeyCodeToKR(int qtKey, bool keypad);
// The Qt key of a framework key code, for showing hot keys; 0 when there is
// none.
int KRKeyCodeToQt(int code);
