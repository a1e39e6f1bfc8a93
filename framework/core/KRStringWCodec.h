#pragma once

// The UTF-8 codec under the wide string, one per build: the engine's own in
// KRStringW.cpp, Qt's in KRStringW_Qt.cpp. Only the string's units use it.

#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

#include <cstddef>
#include <string>

namespace KRStringWCodec {

// Decodes exactly size bytes into out.
void decode(const char* bytes, size_t size, KRWideString& out);
// Decodes 8-bit text as the build reads it: whole in the engine's build, up
// to its first zero byte in the desktop's.
void decodeText(const KRStringC& text, KRWideString& out);
void encode(const KRWideString& text, std::string& out);

}  // namespace KRStringWCodec
