#pragma once

#include "framework/core/KRStringC.h"

// The process's random numbers: the C library's generator, seeded once with
// the current time, and random strings drawn from it. The seeding flag is
// process-wide and tested without a lock.
class KRRandomServer {
public:
    // Whether the C library's generator has been seeded.
    static bool s_initialized;

    // Seeds the generator with the current time on the first call only;
    // returns true.
    static bool init();

    // out becomes `length` characters drawn from the allowed classes, in this
    // alphabet order: a-z (lower), A-Z (upper), 0-9 (digits). Seeds first when
    // needed. A length of 0 or less, or no allowed class, gives an empty
    // string.
    static void buildRandomString(KRStringC& out, int length, bool lower, bool upper, bool digits);
};
