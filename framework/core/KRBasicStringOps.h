#pragma once

#include <cstddef>
#include <string>

// The searches and edits that KRStringC and KRStringW share, written once over
// the standard string each derives from, so that the 8-bit and the wide string
// follow one rule. S is std::string or std::wstring; positions are bytes or
// 32-bit elements accordingly.
namespace KRBasicStringOps {

// A standard position as a signed 32-bit one; -1 for npos.
template <typename S>
int toPosition(size_t pos) {
    return pos == S::npos ? -1 : static_cast<int>(pos);
}

// The smallest position at or after start holding a or b, -1 when neither
// occurs. A start below -1 counts from the end (length + start; a start before
// the first element searches the whole string); -1 finds nothing.
template <typename S>
int findFirstOf(const S& s, typename S::value_type a, typename S::value_type b, int start) {
    if (start == -1) {
        return -1;
    }
    long long from = start < -1 ? static_cast<long long>(s.size()) + start : start;
    if (from < 0) {
        from = 0;
    }
    const size_t pa = s.find(a, static_cast<size_t>(from));
    const size_t pb = s.find(b, static_cast<size_t>(from));
    return toPosition<S>(pa < pb ? pa : pb);
}

// The largest position at or before start holding a or b, -1 when neither
// occurs. -1 (or a start at or beyond the end) searches from the last
// element; a start below -1 counts from the end, and one before the first
// element finds nothing.
template <typename S>
int findLastOf(const S& s, typename S::value_type a, typename S::value_type b, int start) {
    size_t from = S::npos;
    if (start < -1) {
        const long long shifted = static_cast<long long>(s.size()) + start;
        if (shifted < 0) {
            return -1;
        }
        from = static_cast<size_t>(shifted);
    } else if (start >= 0) {
        from = static_cast<size_t>(start);
    }
    const size_t pa = s.rfind(a, from);
    const size_t pb = s.rfind(b, from);
    if (pa == S::npos) {
        return toPosition<S>(pb);
    }
    if (pb == S::npos) {
        return toPosition<S>(pa);
    }
    return toPosition<S>(pa > pb ? pa : pb);
}

// Replaces every occurrence of what by with, left to right, never overlapping;
// the search resumes after the inserted text, so it is never searched again.
// An empty what leaves s unchanged. what and with may be s itself.
template <typename S>
void replaceAll(S& s, const S& what, const S& with) {
    if (what.empty()) {
        return;
    }
    if (&what == &s || &with == &s) {
        const S whatCopy(what);
        const S withCopy(with);
        replaceAll(s, whatCopy, withCopy);
        return;
    }
    for (size_t pos = s.find(what); pos != S::npos; pos = s.find(what, pos + with.size())) {
        s.replace(pos, what.size(), with);
    }
}

// Every element equal to a becomes b. Either may be an element of s.
template <typename S>
void replaceElement(S& s, typename S::value_type a, typename S::value_type b) {
    for (auto& element : s) {
        if (element == a) {
            element = b;
        }
    }
}

// Appends pattern count times after reserving the final length; a count of 0
// or less appends nothing. pattern may be s itself.
template <typename S>
void appendPattern(S& s, int count, const S& pattern) {
    if (count <= 0) {
        return;
    }
    if (&pattern == &s) {
        const S copy(pattern);
        appendPattern(s, count, copy);
        return;
    }
    s.reserve(s.size() + static_cast<size_t>(count) * pattern.size());
    for (int i = 0; i < count; ++i) {
        s.append(pattern);
    }
}

}  // namespace KRBasicStringOps
