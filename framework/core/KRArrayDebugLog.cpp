/*
 * Empty bodies, so calling either hook has no effect.
 */
#include "framework/core/KRArrayDebugLog.h"

void KRArrayDebugLog::onIndexError(long long, long long, const char*) {}

void KRArrayDebugLog::onEndIndexError(long long, long long, const char*) {}
