#pragma once

// The hooks that array accessors call when they meet an index outside their
// bounds. Both do nothing: bounds are the caller's contract, and the accessors
// that check report through their own results.
class KRArrayDebugLog {
public:
    static void onIndexError(long long index, long long size, const char* where);
    static void onEndIndexError(long long index, long long size, const char* where);
};
