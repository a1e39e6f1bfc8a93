#pragma once

#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

#include <cstdio>

// Opening of files named by outside input (a mesh file given by a user, a
// material or texture file named inside it). Only regular files are
// accepted: a folder cannot be read as a file, and opening a FIFO or a
// device could block the reader for ever or read without end. The file is
// opened without waiting, checked on the open descriptor (so that it cannot
// be swapped between the test and the open), then handed out as a stream.
class KRInputFileServer {
public:
    KRInputFileServer() = delete;

    // True when the path names a regular file (symbolic links followed).
    static bool isRegularFile(const KRStringW& path);
    static bool isRegularFile(const KRStringC& path);
    // The file opened for reading, or null with the reason in whyNot
    // ("cannot be opened", "is a folder", "is not a regular file").
    static FILE* openRegularFile(const KRStringW& path, KRStringC& whyNot);
};
