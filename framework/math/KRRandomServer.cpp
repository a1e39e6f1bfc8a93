/*
 * Seeds the C library's generator behind a flag and draws strings from it; a string request runs
 * the seeding itself, so callers need no set-up call.
 */
#include "framework/math/KRRandomServer.h"

#include <cstdlib>
#include <ctime>

bool KRRandomServer::s_initialized = false;

bool KRRandomServer::init() {
    if (!s_initialized) {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        s_initialized = true;
    }
    return true;
}

void KRRandomServer::buildRandomString(KRStringC& out, int length, bool lower, bool upper, bool digits) {
    init();
    KRStringC alphabet;
    if (lower) {
        alphabet += "abcdefghijklmnopqrstuvwxyz";
    }
    if (upper) {
        alphabet += "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    }
    if (digits) {
        alphabet += "0123456789";
    }
    out.clear();
    // An empty alphabet has to leave here, because the modulo below would divide by zero.
    if (length <= 0 || alphabet.empty()) {
        return;
    }
    out.reserve(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        out += alphabet[static_cast<size_t>(std::rand()) % alphabet.size()];
    }
}
