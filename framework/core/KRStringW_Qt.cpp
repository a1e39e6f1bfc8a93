// The desktop build's forms of the wide string: UTF-16 text converted and
// parsed through Qt's string class.
#if LOFTAN_DESKTOP

#include "framework/core/KRStringW_Qt.h"
#include "framework/core/KRStringWCodec.h"

#include <cstring>

namespace {

constexpr char16_t kReplacementChar = 0xFFFD;

// A value in the surrogate range is below 0x10000 and passes through as one unit, so a lone
// surrogate survives; only values above 0x10FFFF are replaced.
void appendCodePoint(KRWideString& out, char32_t c) {
    if (c > 0x10FFFF) {
        out.push_back(kReplacementChar);
    } else if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        // For U+1F600, v is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten,
        // 0x200, give 0xDE00. Subtracting 0x10000 first is what makes v fit in twenty bits.
        const char32_t v = c - 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
}

template <typename It>
KRWideString fromCodePointRange(It first, It last) {
    KRWideString out;
    // This is a lower bound: a code point beyond U+FFFF takes two units, so the string may still
    // grow.
    out.reserve(static_cast<size_t>(last - first));
    for (It it = first; it != last; ++it) {
        // Where wchar_t is signed, the cast turns a negative element into a value far above
        // 0x10FFFF, which then becomes U+FFFD.
        appendCodePoint(out, static_cast<char32_t>(*it));
    }
    return out;
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

Qt::CaseSensitivity sensitivity(bool caseSensitive) { return caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive; }

}  // namespace

// Qt's decoder turns every ill-formed sequence into U+FFFD.
void KRStringWCodec::decode(const char* bytes, size_t size, KRWideString& out) {
    out = krFromQString(QString::fromUtf8(bytes, static_cast<int>(size)));
}

// 8-bit text is read up to its first zero byte, as Qt reads a byte array.
void KRStringWCodec::decodeText(const KRStringC& text, KRWideString& out) {
    decode(text.data(), std::strlen(text.c_str()), out);
}

void KRStringWCodec::encode(const KRWideString& text, std::string& out) {
    const QByteArray bytes = krToQString(text).toUtf8();
    // The explicit size keeps zero bytes that come from zero elements in the text.
    out.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString krToQString(const KRStringW& text) { return QString::fromUtf16(text.data(), static_cast<int>(text.size())); }

KRStringW krFromQString(const QString& text) {
    // The length comes from size(), not from a terminator, so zero units inside the text are kept.
    return KRStringW(KRWideString(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

KRStringW::KRStringW(const wchar_t* text) {
    if (text) {
        assign(fromCodePointRange(text, text + std::wcslen(text)));
    }
}

KRStringW::KRStringW(const std::wstring& text) : KRWideString(fromCodePointRange(text.begin(), text.end())) {}

// UTF-8, not Latin-1: 8-bit text is read back as UTF-8 everywhere, so any
// other encoding here would not survive the trip back.
void KRStringW::convertTo(KRStringC& out) const { KRStringWCodec::encode(substr(0, find(char16_t(0))), out); }

std::u32string KRStringW::toCodePoints() const {
    std::u32string out;
    out.reserve(size());
    for (size_t i = 0; i < size(); ++i) {
        const char16_t c = (*this)[i];
        // The bounds test comes before the look at the next unit, so a high surrogate at the very
        // end falls to the else branch and is kept as its value.
        if (isHighSurrogate(c) && i + 1 < size() && isLowSurrogate((*this)[i + 1])) {
            // The inverse of appendCodePoint: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            out.push_back(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + ((*this)[i + 1] - 0xDC00));
            // The low surrogate is already consumed; without this step it would be output again as
            // a lone one.
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

KRStringW KRStringW::fromCodePoints(const std::u32string& codePoints) {
    // A high and a low surrogate given as two neighbouring elements become a pair here, so
    // toCodePoints returns them as one code point.
    return KRStringW(fromCodePointRange(codePoints.begin(), codePoints.end()));
}

KRStringW KRStringW::operator+(const wchar_t* other) const { return *this + KRStringW(other); }

KRStringW operator+(const wchar_t* left, const KRStringW& right) { return KRStringW(left) + right; }

bool KRStringW::startsWith(const KRStringW& prefix, bool caseSensitive) const {
    return krToQString(*this).startsWith(krToQString(prefix), sensitivity(caseSensitive));
}

bool KRStringW::endsWith(const KRStringW& suffix, bool caseSensitive) const {
    return krToQString(*this).endsWith(krToQString(suffix), sensitivity(caseSensitive));
}

float KRStringW::toFloat(bool* ok) const {
    bool parsed = false;
    // Parsing reports into a local flag because ok may be null, while the return value depends on
    // the outcome either way.
    const float value = krToQString(*this).toFloat(&parsed);
    if (ok) {
        *ok = parsed;
    }
    return parsed ? value : 0.0f;
}

int KRStringW::toInt(bool* ok, int base) const {
    bool parsed = false;
    const int value = krToQString(*this).toInt(&parsed, base);
    if (ok) {
        *ok = parsed;
    }
    return parsed ? value : 0;
}

#endif  // LOFTAN_DESKTOP
