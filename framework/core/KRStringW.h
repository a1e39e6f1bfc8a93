#pragma once

#include "KRStringC.h"

#include <string>

// The framework's wide string: one code point per 32-bit element; every
// conversion with KRStringC is UTF-8.
class KRStringW : public std::wstring {
public:
    KRStringW() = default;
    KRStringW(const std::wstring& text) : std::wstring(text) {}
    KRStringW(std::wstring&& text) : std::wstring(std::move(text)) {}
    KRStringW(const wchar_t* text) : std::wstring(text ? text : L"") {}
};
