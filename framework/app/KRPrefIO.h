#pragma once

#include "framework/core/KRBinaryFile.h"

// The file object of the preference files: a plain KRBinaryFile, kept as a
// type of its own so that the preference code names what it opens.
class KRPrefIO : public KRBinaryFile {
public:
    using KRBinaryFile::KRBinaryFile;
};
