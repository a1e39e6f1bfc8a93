// The desktop build's recent-file list: its file holds that build's UTF-16
// units as they are.
#if LOFTAN_DESKTOP

#include "framework/app/KRRecentFileList.h"

#include "framework/app/KRFileReplacer.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"

#include <cstdio>
#include <vector>

static_assert(sizeof(KRWChar) == 2, "the list file holds the desktop build's UTF-16 units as they are");

const KRStringW KRRecentFileList::s_lockedFlag(u"Locked");

namespace {

// Six paths of any length fit many times over; a larger file is no list.
constexpr size_t kMaxListFileBytes = 1 << 20;

constexpr char16_t kLineFeed = 0x000A;
constexpr char16_t kCarriageReturn = 0x000D;
constexpr char16_t kEscape = u'\\';
constexpr char16_t kOpen = u'[';
constexpr char16_t kClose = u']';

// Writes the low byte first whatever the machine's byte order: "[" (0x005B) becomes the bytes 5B
// 00. splitLines joins the pairs in the same order.
void appendUnit(KRStringC& out, char16_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

// Keeps raw brackets and line ends out of the written text, so that those saveList adds itself are
// the sole delimiters: "a[1]" is written as "a\[1\]", and a line feed as a backslash and "n".
// decodeLine undoes this.
void appendEscaped(KRStringC& out, const KRStringW& text) {
    for (char16_t unit : text) {
        switch (unit) {
            case kEscape:
            case kOpen:
            case kClose:
                appendUnit(out, kEscape);
                appendUnit(out, unit);
                break;
            case kLineFeed:
                appendUnit(out, kEscape);
                appendUnit(out, u'n');
                break;
            case kCarriageReturn:
                appendUnit(out, kEscape);
                appendUnit(out, u'r');
                break;
            default:
                appendUnit(out, unit);
        }
    }
}

// One unit of a line with its escape decoded; a bracket that was escaped is
// text, not a delimiter.
struct LineUnit {
    char16_t unit;
    bool delimiter;
};

std::vector<LineUnit> decodeLine(const KRStringW& line) {
    std::vector<LineUnit> units;
    for (size_t i = 0; i < line.size(); ++i) {
        const char16_t unit = line[i];
        // Past the end of the line next is 0, which matches no escape, so a lone backslash at the
        // end is kept as text.
        const char16_t next = i + 1 < line.size() ? line[i + 1] : 0;
        if (unit == kEscape && (next == kEscape || next == kOpen || next == kClose)) {
            units.push_back({next, false});
            // Steps over the second unit of the pair so it is not read again: two backslashes
            // followed by "n" give one backslash and the letter "n", not a line feed.
            ++i;
        } else if (unit == kEscape && (next == u'n' || next == u'r')) {
            units.push_back({next == u'n' ? kLineFeed : kCarriageReturn, false});
            ++i;
        } else {
            units.push_back({unit, unit == kOpen || unit == kClose});
        }
    }
    return units;
}

bool isDelimiter(const LineUnit& u, char16_t which) { return u.delimiter && u.unit == which; }

KRStringW textOf(const std::vector<LineUnit>& units, size_t begin, size_t end) {
    KRStringW text;
    for (size_t i = begin; i < end; ++i) {
        text += units[i].unit;
    }
    return text;
}

// The path and the flags of one line: the bracket groups that end the line,
// taken from the end back while they are well formed, are the flags in
// their written order; everything before them is the path.
void splitLine(const KRStringW& line, KRStringW& path, KRArray<KRStringW>& flags) {
    // Decoding comes before the search for groups, because afterwards an escaped bracket and a
    // real one hold the same unit and differ just by their delimiter mark.
    const std::vector<LineUnit> units = decodeLine(line);
    size_t pathEnd = units.size();
    KRArray<KRStringW> reversed;
    // For "a.obj[Locked][x]" pathEnd starts at 16. The first pass finds open at 14, takes "x" and
    // sets pathEnd to 13; the second takes units 6 to 11, "Locked", and sets pathEnd to 5. Unit 4
    // is no bracket, so the loop ends and the path is "a.obj".
    while (pathEnd > 0 && isDelimiter(units[pathEnd - 1], kClose)) {
        size_t open = pathEnd - 1;
        while (open > 0 && !units[open - 1].delimiter) {
            --open;
        }
        // Without a matching "[" right before the group's text, the closing bracket belongs to the
        // path: "a.obj]" reaches open == 0 and stays whole, and "a]]" stops at the inner "]".
        if (open == 0 || !isDelimiter(units[open - 1], kOpen)) {
            break;
        }
        reversed.push_back(textOf(units, open, pathEnd - 1));
        pathEnd = open - 1;
    }
    path = textOf(units, 0, pathEnd);
    flags.clear();
    // The groups were gathered from the last to the first, so walking them backward restores their
    // written order.
    for (long long i = reversed.size() - 1; i >= 0; --i) {
        flags.push_back(reversed[i]);
    }
}

bool readListFile(const KRStringW& path, KRStringC& bytes) {
    FILE* file = KRDiskServer::fileOpen(path, "rb");
    // Both values count as a failed open, and neither may reach fread or fclose.
    if (file == nullptr || file == KRDiskServer::s_invalidFile) {
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    bool ok = true;
    for (;;) {
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        bytes.append(buffer.data(), got);
        // Tested after each block, so memory use passes the limit by one 64 KiB block at most. A
        // file of exactly 1048576 bytes is still accepted.
        if (bytes.size() > kMaxListFileBytes) {
            KRLogServer::userLog("Recent-file list not read: the file is larger than a list can be");
            ok = false;
            break;
        }
        // A short read means either the end of the file or an error, and ferror tells them apart.
        // A file that fills the last block exactly needs one more read, which returns 0.
        if (got < buffer.size()) {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    return ok;
}

// The lines up to the first empty one; a CR LF pair ends one line. A unit
// cut short by the end of the file is dropped.
KRArray<KRStringW> splitLines(const KRStringC& bytes) {
    KRArray<KRStringW> lines;
    KRStringW line;
    bool afterCarriageReturn = false;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The casts to unsigned char prevent sign extension: where char is signed, a low byte of
        // E9 would otherwise set all the bits of the high byte too.
        const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
        // The carriage return has already ended the line. Without this skip, the line feed of a CR
        // LF pair would look like an empty line and end the list after its first entry.
        if (unit == kLineFeed && afterCarriageReturn) {
            afterCarriageReturn = false;
            continue;
        }
        afterCarriageReturn = unit == kCarriageReturn;
        if (unit != kLineFeed && unit != kCarriageReturn) {
            line += unit;
            continue;
        }
        if (line.empty()) {
            return lines;
        }
        lines.push_back(line);
        line.clear();
    }
    // The last line counts even when no line end follows it.
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

// The whole file is built in memory before replaceFile is called once. The method is const because
// the entries do not change; m_modified is mutable so that a successful save can clear it.
bool KRRecentFileList::saveList() const {
    if (m_listFileName.empty()) {
        return false;
    }
    KRStringC bytes;
    for (long long i = 0; i < m_paths.size(); ++i) {
        appendEscaped(bytes, m_paths[i]);
        for (const KRStringW& flag : m_flags[i]) {
            appendUnit(bytes, kOpen);
            appendEscaped(bytes, flag);
            appendUnit(bytes, kClose);
        }
        appendUnit(bytes, kLineFeed);
    }
    if (!KRFileReplacer::replaceFile(m_listFileName, bytes)) {
        return false;
    }
    m_modified = false;
    return true;
}

bool KRRecentFileList::loadList() {
    m_paths.clear();
    m_flags.clear();
    KRStringC bytes;
    if (m_listFileName.empty() || !readListFile(m_listFileName, bytes)) {
        return false;
    }
    for (const KRStringW& line : splitLines(bytes)) {
        KRStringW path;
        KRArray<KRStringW> flags;
        splitLine(line, path, flags);
        // A hand-edited file may name a file twice, or give flags alone:
        // the list keeps its invariant.
        if (path.empty() || findFileName(path) >= 0) {
            continue;
        }
        // m_paths and m_flags are parallel arrays: entry i of one belongs to entry i of the other,
        // so every insertion and removal must touch both.
        m_paths.push_back(path);
        m_flags.push_back(flags);
    }
    return true;
}

// The path overloads pass this result straight to the index forms, whose isIndex test turns the -1
// of an unlisted path into "no entry".
int KRRecentFileList::findFileName(const KRStringW& path) const { return static_cast<int>(m_paths.find(path)); }

// The index must name an entry, since nothing is checked here; the callers pass one they have just
// found. Later entries move down by one.
void KRRecentFileList::removeAt(int index) {
    m_paths.erase(m_paths.begin() + index);
    m_flags.erase(m_flags.begin() + index);
    m_modified = true;
}

// Searches from the end because the newest entry is at index 0. When every entry is locked nothing
// is dropped, and the list stays above its maximum.
void KRRecentFileList::dropOldestUnlocked() {
    for (int i = getCount() - 1; i >= 0; --i) {
        if (m_flags[i].find(s_lockedFlag) < 0) {
            removeAt(i);
            return;
        }
    }
}

void KRRecentFileList::addFileName(const KRStringW& path, const KRArray<KRStringW>& flags) {
    // An empty path names no file, and its line would end the list file.
    if (path.empty() || (!m_paths.empty() && m_paths[0] == path)) {
        return;
    }
    // Removing the old entry before the insertion keeps the path unique and the count unchanged:
    // with six entries, adding the third one again goes to five and back to six, so nothing is
    // dropped. A new seventh path does trigger the drop.
    const int listed = findFileName(path);
    if (listed >= 0) {
        removeAt(listed);
    }
    m_modified = true;
    m_paths.insert(m_paths.begin(), path);
    m_flags.insert(m_flags.begin(), flags);
    if (getCount() > m_maxCount) {
        dropOldestUnlocked();
    }
}

void KRRecentFileList::removeFileName(const KRStringW& path) {
    const int listed = findFileName(path);
    if (listed >= 0) {
        removeAt(listed);
    }
}

const KRArray<KRStringW>& KRRecentFileList::getFlags(int index) const {
    // A lasting empty array, so that a reference can be returned for a bad index too. For a valid
    // index the reference points into m_flags and should not be kept across changes to the list.
    static const KRArray<KRStringW> s_none;
    return isIndex(index) ? m_flags[index] : s_none;
}

bool KRRecentFileList::hasStrFlag(int index, const KRStringW& flag) const {
    return isIndex(index) && m_flags[index].find(flag) >= 0;
}

bool KRRecentFileList::hasStrFlag(const KRStringW& path, const KRStringW& flag) const {
    return hasStrFlag(findFileName(path), flag);
}

void KRRecentFileList::setStrFlag(int index, const KRStringW& flag, bool on) {
    if (!isIndex(index)) {
        return;
    }
    KRArray<KRStringW>& flags = m_flags[index];
    // Looking the flag up first keeps it from being listed twice, and leaves m_modified alone when
    // the entry already has the wanted state.
    const long long at = flags.find(flag);
    if (on && at < 0) {
        flags.push_back(flag);
        m_modified = true;
    } else if (!on && at >= 0) {
        flags.erase(flags.begin() + at);
        m_modified = true;
    }
}

void KRRecentFileList::setStrFlag(const KRStringW& path, const KRStringW& flag, bool on) {
    setStrFlag(findFileName(path), flag, on);
}

// False has two meanings here: the flag was just removed, or the index names no entry.
bool KRRecentFileList::switchStrFlag(int index, const KRStringW& flag) {
    if (!isIndex(index)) {
        return false;
    }
    const bool on = !hasStrFlag(index, flag);
    setStrFlag(index, flag, on);
    return on;
}

bool KRRecentFileList::switchStrFlag(const KRStringW& path, const KRStringW& flag) {
    return switchStrFlag(findFileName(path), flag);
}

#endif
