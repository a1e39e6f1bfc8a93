#include "KRKeyboardServer.h"

bool KRKeyboardServer::isKeyPressed(int) {
    return false;
}
