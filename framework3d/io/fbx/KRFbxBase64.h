#pragma once

#include <string>

// Base64 (RFC 4648, "+/" alphabet, "=" padding), the text the ASCII form of
// FBX files gives raw bytes such as embedded media.
class KRFbxBase64 {
public:
    KRFbxBase64() = delete;

    static std::string encode(const std::string& bytes);
    // The bytes of text; false (out unchanged) when text holds a character
    // outside the alphabet, a misplaced "=" or a length that is no multiple
    // of four. Line ends and blanks inside the text are skipped, as writers
    // wrap long values.
    static bool decode(const std::string& text, std::string& out);
};
