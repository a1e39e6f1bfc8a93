#include "framework/ui/KRKeyboardServer.h"

bool KRKeyboardServer::isKeyPressed(KRModifierFlags) { return false; }

bool KRKeyboardServer::isKeyPressed(int) { return false; }

KRModifierFlags KRKeyboardServer::getCurrentKeyModifiers(bool) { return 0; }

void KRKeyboardServer::completeExtraKeyModifiers(KRModifierFlags&) {}
