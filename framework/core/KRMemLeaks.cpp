/*
 * A call does nothing and returns at once, leaving no output.
 */
#include "framework/core/KRMemLeaks.h"

void KRMemLeaks::logCounters() {}
