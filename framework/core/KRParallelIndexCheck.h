#pragma once

// Whether an index array names only elements of [0, count), as
// KRArrayServer::hasIndexOutOfRange judges it, for arrays long enough that
// one pass on one thread shows in a file's import (a million-corner mesh's
// normal or UV indices handed over after they were read): a large array is
// judged in chunks side by side on the process's thread team
// (`KRParallelServer`), a small one on the calling thread. The answer is the
// same on any number of threads.
//
// Not to be called from inside a team loop's body: such a loop would start
// threads of its own for its length.
class KRParallelIndexCheck {
public:
    // True when some values[i], i in [0, n), is count or more, or negative
    // while allowNegative is false; a count of 0 or less takes every
    // non-negative index as outside.
    static bool hasIndexOutOfRange(const int* values, long long n, long long count, bool allowNegative);
};
