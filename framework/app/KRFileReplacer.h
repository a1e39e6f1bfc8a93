#pragma once

#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

// Saves a user's file so that a failure never costs the former one: the new
// bytes go to a fresh temporary file beside the target, every write and the
// close are checked, and only then is the temporary renamed over the target.
// A target that exists keeps its permission bits; a new one gets the usual
// ones (0666 under the umask). The temporary is created exclusively, so an
// existing file or link of that name is never written through.
class KRFileReplacer {
public:
    KRFileReplacer() = delete;

    // True when the target holds exactly the bytes. False, the target as it
    // was and no temporary left behind, for an empty path, a path holding a
    // NUL character, a folder that cannot be written, a failed write or
    // rename (a folder under the target name among them).
    static bool replaceFile(const KRStringW& target, const KRStringC& bytes);
};
