#pragma once

#include <string>

// The framework's 8-bit string: UTF-8 bytes by convention, every std::string
// operation available, plus the framework's formatting, parsing and tests.
class KRStringC : public std::string {
public:
    KRStringC() = default;
    KRStringC(const char* text) : std::string(text ? text : "") {}
    KRStringC(const char* text, size_t length) : std::string(text ? text : "", text ? length : 0) {}
    KRStringC(const std::string& text) : std::string(text) {}
    KRStringC(std::string&& text) : std::string(std::move(text)) {}
};
