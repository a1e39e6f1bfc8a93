#pragma once

#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

// Whole text files the engine writes for others to read (the progress file,
// settings files): each is written to a temporary file in the target's
// folder and renamed over the target, so that a reader never sees a file
// half written and a failed write leaves the former file as it was.
class ZozedudeTextFile {
public:
    ZozedudeTextFile() = delete;

    // True when the whole text reached the file and it replaced the target.
    static bool replaceWith(const KRStringW& path, const KRStringC& text);
};
