/*
 * Reads OBJ text into a receiver in two passes over one stream. The first, readStats, estimates
 * the record counts so that the receiver can reserve room; the second, readDatas, parses line by
 * line and hands over positions, normals, UVs and polygons. The parse functions take a pointer
 * into the scanner's block and return where they stopped, or null once m_errorMessage is set,
 * which ends the read. Object, group, smoothing and material names are kept as runs of faces. A
 * material or texture file that cannot be found gives a warning, while an unreadable vertex or
 * face refuses the whole file.
 */
#include "framework3d/io/KRGenericObjReader.h"

#include "framework/core/KRDiskServer.h"
#include "framework3d/io/KRInputFileServer.h"
#include "framework3d/io/KRObjLineFunctions.h"
#include "framework3d/io/KRObjNumberServer.h"
#include "framework3d/io/MeshDataReceiver.h"
#include "framework3d/scene/KRTexture.h"

#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// Room for x, y, z and three colour channels, plus one further value that is read but not used.
constexpr int kMaxVertexValues = 7;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// The unsigned cast makes one comparison test both ends of the range: '/' minus '0' is -1, which
// becomes 255 and fails, and ':' gives 10.
bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// A character at which a number or a face corner may end.
bool endsValue(char c) { return isBlank(c) || isLineEnd(c) || c == '#' || c == '\\'; }

// The value that starts at p, to quote in a refusal: up to its end, at most
// a few bytes, none that would break the log line.
KRStringC valueTextAt(const char* p, const char* end) {
    constexpr size_t kQuoted = 24;
    KRStringC text;
    for (; p < end && !endsValue(*p) && text.size() < kQuoted; ++p) {
        // The cast keeps bytes of 0x80 and above from comparing as negative, so UTF-8 text is
        // quoted as it is and control characters become '?'.
        text += static_cast<unsigned char>(*p) >= ' ' ? *p : '?';
    }
    return text;
}

// A UTF-16 file (its byte-order mark first) reads as no record at all; the
// refusal says why.
bool startsWithUtf16Mark(FILE* file) {
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        return false;
    }
    // In a file shorter than two bytes fgetc gives EOF, which matches neither mark. The stream is
    // left behind the bytes read, so the caller must seek back before it parses.
    const int first = std::fgetc(file);
    const int second = std::fgetc(file);
    return (first == 0xFE && second == 0xFF) || (first == 0xFF && second == 0xFE);
}

// Text passes when converting it to wide characters and back gives the same bytes.
bool isValidUtf8(const KRStringC& text) { return KRStringW(text).toUtf8() == text; }

// Valid for 0-9 and lower-case a-f, the digits parseCommentLine lets through; an upper-case letter
// would give a negative value.
int hexValue(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// Counts from comments are hints for reserving room: a record takes at least
// two bytes of the file, so no hint may reserve more than that allows.
int boundedHint(long long hint, long long fileSize) {
    // The 16 leaves some room even when the size is unknown and given as 0. A 1000-byte file
    // allows 516, so a comment that claims two million vertices reserves 516.
    const long long bound = fileSize / 2 + 16;
    return static_cast<int>(std::min<long long>(std::min(hint, bound), INT_MAX));
}

long long fileSizeOf(FILE* file) {
    struct stat info {};
    return ::fstat(fileno(file), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
}

// The four count comments, in the order V, U, N, F.
const char* const kCountComments[4] = {"Vertex Count ", "UV Vertex Count ", "Normal Count ", "Face Count "};

}  // namespace

// Uses the count comments when they are complete and plausible, and stops reading there; otherwise
// it goes through the whole file and counts the records. The results are estimates for prepare,
// and readDatas does not take them as the true counts.
template <typename R>
void KRGenericObjReader<R>::readStats(FILE* file, R& receiver) {
    m_scanner.start(file);
    // -1 marks a count comment not met yet, so that a stated count of 0 still counts as present.
    for (int k = 0; k < 4; ++k) {
        m_countHints[k] = -1;
    }
    for (long long& n : m_counted) {
        n = 0;
    }
    bool haveCounts = false;
    const char* begin = nullptr;
    const char* end = nullptr;
    while (!haveCounts && m_scanner.nextLines(begin, end)) {
        for (const char* p = begin; p < end && !haveCounts;) {
            if (isLineEnd(*p)) {
                ++p;
                continue;
            }
            haveCounts = countLine(p, end);
        }
    }
    if (!haveCounts) {
        numVertices = static_cast<int>(std::min<long long>(m_counted[0], INT_MAX));
        numUVs = static_cast<int>(std::min<long long>(m_counted[1], INT_MAX));
        numNormals = static_cast<int>(std::min<long long>(m_counted[2], INT_MAX));
        numFaces = static_cast<int>(std::min<long long>(m_counted[3], INT_MAX));
        numCorners = static_cast<int>(std::min<long long>(m_counted[4], INT_MAX));
    }
    // Applied to counted and stated numbers alike, since the stated ones are whatever the file
    // claims.
    const long long size = fileSizeOf(file);
    numVertices = boundedHint(numVertices, size);
    numUVs = boundedHint(numUVs, size);
    numNormals = boundedHint(numNormals, size);
    numFaces = boundedHint(numFaces, size);
    numCorners = boundedHint(numCorners, size);
    receiver.prepare(numVertices, numFaces, numCorners, numUVs, numNormals);
}

// Turns the four stated counts into the reserve sizes; false as long as one is missing, so that
// readStats goes on. After a count comment the UV count also serves as the corner count, which
// needs the plausibility test below.
template <typename R>
bool KRGenericObjReader<R>::takeCountHints(bool fromCountLine) {
    const long long v = m_countHints[0];
    const long long u = m_countHints[1];
    const long long n = m_countHints[2];
    const long long f = m_countHints[3];
    if (v < 0 || u < 0 || n < 0 || f < 0) {
        return false;
    }
    // With one UV per corner, triangles and quads give three to four UVs per face. For 100 faces,
    // 350 UVs are accepted as the corner count; 120 are not, and the next line that is no comment
    // accepts the counts with 400 corners instead.
    if (fromCountLine && (3 * f > u || u > 4 * f)) {
        return false;
    }
    numVertices = static_cast<int>(v);
    numFaces = static_cast<int>(f);
    numCorners = static_cast<int>(fromCountLine ? u : std::min<long long>(4 * f, INT_MAX));
    numUVs = static_cast<int>(fromCountLine || m_counted[1] == 0 ? u : m_counted[1]);
    numNormals = static_cast<int>(n);
    return true;
}

// Takes one line, either a count comment or a record to count, and leaves p at its line end. True
// once the hints are complete, which ends the first pass.
template <typename R>
bool KRGenericObjReader<R>::countLine(const char*& p, const char* end) {
    if (*p == '#') {
        const char* q = p + 1;
        bool countLineRead = false;
        for (int k = 0; k < 4 && !countLineRead; ++k) {
            const long long n = static_cast<long long>(std::strlen(kCountComments[k]));
            // The length test comes first: it keeps both the comparison and the digit at q[n]
            // inside the block.
            if (end - q <= n || std::memcmp(q, kCountComments[k], static_cast<size_t>(n)) != 0 || !isDigit(q[n])) {
                continue;
            }
            long long value = 0;
            for (q += n; isDigit(*q); ++q) {
                // Capped at each digit, so a long row of digits stays at INT_MAX and cannot
                // overflow.
                value = std::min<long long>(value * 10 + (*q - '0'), INT_MAX);
            }
            m_countHints[k] = value;
            countLineRead = true;
        }
        p = skipLine(p, end);
        return countLineRead && takeCountHints(true);
    }
    if (*p == 'v') {
        m_counted[0] += isBlank(p[1]) ? 1 : 0;
        m_counted[1] += p[1] == 't' ? 1 : 0;
        m_counted[2] += p[1] == 'n' ? 1 : 0;
    } else if (*p == 'f' && isBlank(p[1])) {
        ++m_counted[3];
        // A corner is counted where a digit or minus sign follows a blank, so "f 1/2/3 4/5/6
        // 7/8/9" counts three. The loop has no test against end and depends on a line end in the
        // block.
        for (const char* q = p + 2; !isLineEnd(*q); ++q) {
            m_counted[4] += (isBlank(q[-1]) && (isDigit(*q) || *q == '-')) ? 1 : 0;
        }
    }
    p = skipLine(p, end);
    return takeCountHints(false);
}

// Opens a run at face 0 in all four lists, with an empty name or material -1. setRun and
// setMaterialRun call back() on the lists and so need this entry.
template <typename R>
void KRGenericObjReader<R>::startRuns() {
    materialRunStarts.clear();
    materialIds.clear();
    objectRunStarts.clear();
    objectNames.clear();
    groupRunStarts.clear();
    groupNames.clear();
    smoothingRunStarts.clear();
    smoothingNames.clear();
    materialRunStarts.push_back(0);
    materialIds.push_back(-1);
    objectRunStarts.push_back(0);
    objectNames.push_back(KRStringC());
    groupRunStarts.push_back(0);
    groupNames.push_back(KRStringC());
    smoothingRunStarts.push_back(0);
    smoothingNames.push_back(KRStringC());
}

// Parses the file from its start and checks what can be known only at its end. The run lists are
// closed and the polypaint decoded after the index check, so a refused file gets neither.
template <typename R>
bool KRGenericObjReader<R>::readDatas(FILE*& file, R& receiver) {
    exporter = s_exporterNone;
    m_errorMessage.clear();
    m_line = 1;
    m_vertexUse = IndexUse();
    m_uvUse = IndexUse();
    m_normalUse = IndexUse();
    m_polypaintDigits.clear();
    startRuns();
    std::clearerr(file);
    const bool utf16 = startsWithUtf16Mark(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        m_errorMessage = "the file cannot be read again from its start";
        return false;
    }
    m_scanner.start(file);
    const char* begin = nullptr;
    const char* end = nullptr;
    while (m_scanner.nextLines(begin, end)) {
        if (!parseLines(begin, end, receiver)) {
            return false;
        }
    }
    // nextLines also ends on a read error, so without this test a file read in part would pass as
    // complete.
    if (m_scanner.hadReadError()) {
        m_errorMessage = "the file could not be read to its end";
        return false;
    }
    // The byte-order mark found before parsing selects the clearer reason, as UTF-16 text of plain
    // letters is full of zero bytes.
    if (m_scanner.getZeroByteOffset() >= 0) {
        m_errorMessage = utf16 ? "the file is UTF-16 text, and OBJ files are 8-bit text (UTF-8)"
                               : KRStringC::SPrintf("the file is not text: it holds a zero byte at offset %lld",
                                                    m_scanner.getZeroByteOffset());
        return false;
    }
    // A file with faces but no vertex gets past this test and is refused by checkIndexRanges,
    // which can name the line.
    if (receiver.positions.empty() && receiver.getNumFaces() == 0) {
        m_errorMessage = fileSizeOf(file) == 0 ? "the file is empty"
                         : utf16               ? "the file is UTF-16 text, and OBJ files are 8-bit text (UTF-8)"
                                               : "the file holds no vertex and no face";
        return false;
    }
    if (!checkIndexRanges(receiver)) {
        return false;
    }
    finishRuns(receiver);
    decodePolypaint(receiver);
    return true;
}

// Dispatches on the first byte of a line. The record parsers stop at the line end without
// consuming it, so m_line is raised here once per line; skipBlanks adds the line ends it passes
// inside a continued record.
template <typename R>
const char* KRGenericObjReader<R>::parseLines(const char* p, const char* end, R& receiver) {
    while (p < end) {
        switch (*p) {
            case '\n':
                ++m_line;
                ++p;
                continue;
            case '\r':
                ++m_line;
                // A carriage return with a line feed is one line end; counting both would double
                // the line numbers in messages.
                p += (p + 1 < end && p[1] == '\n') ? 2 : 1;
                continue;
            case 'v':
                p = parseVertexLine(p, end, receiver);
                break;
            case 'f':
                p = parseFaceLine(p, end, receiver);
                break;
            case '#':
                p = parseCommentLine(p, end);
                break;
            case 'g':
            case 'm':
            case 'o':
            case 's':
            case 'u':
                p = parseTextLine(p, end, receiver);
                break;
            default:
                // Unknown records are skipped without a message, and so is a line that begins with
                // a blank.
                p = skipLine(p, end);
                break;
        }
        if (!p) {
            return nullptr;
        }
    }
    return p;
}

// Moves to the next value of a record, across any number of continued lines. It stops at a line
// end that no backslash precedes, which is how callers see that the record is over.
template <typename R>
const char* KRGenericObjReader<R>::skipBlanks(const char* p, const char* end) {
    for (;;) {
        while (p < end && isBlank(*p)) {
            ++p;
        }
        if (p >= end || *p != '\\') {
            return p;
        }
        // A backslash continues the record on the next line; the rest of its
        // own line is not read.
        while (p < end && !isLineEnd(*p)) {
            ++p;
        }
        if (p < end) {
            p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
            // parseLines never sees this line end, so it has to be counted here.
            ++m_line;
        }
    }
}

template <typename R>
const char* KRGenericObjReader<R>::skipLine(const char* p, const char* end) const {
    while (p < end && !isLineEnd(*p)) {
        ++p;
    }
    return p;
}

// Reads numbers until the record ends or something is not a number, and returns that place so that
// the caller can quote it. count is the number of values stored, at most maxValues; further
// numbers are still parsed but dropped.
template <typename R>
const char* KRGenericObjReader<R>::readNumbers(const char* p, const char* end, float* values, int maxValues,
                                               int& count) {
    count = 0;
    for (;;) {
        p = skipBlanks(p, end);
        if (p >= end || isLineEnd(*p) || *p == '#') {
            return p;
        }
        float value = 0.0f;
        const char* next = KRObjNumberServer::parseFloat(p, end, value);
        // A number must end where the value ends: "1.5x" is refused as a whole and not read as
        // 1.5.
        if (!next || (next < end && !endsValue(*next))) {
            return p;
        }
        if (count < maxValues) {
            values[count++] = value;
        }
        p = next;
    }
}

// Handles "v", "vt" and "vn"; other records starting with v are skipped. Too few numbers refuse
// the file: "v 1 2 x" stops with count 2 at "x", and the message quotes it.
template <typename R>
const char* KRGenericObjReader<R>::parseVertexLine(const char* p, const char* end, R& receiver) {
    const char kind = p[1];
    const bool position = isBlank(kind);
    if (!position && !((kind == 't' || kind == 'n') && isBlank(p[2]))) {
        return skipLine(p, end);
    }
    float values[kMaxVertexValues];
    int count = 0;
    p = readNumbers(p + (position ? 1 : 2), end, values, kMaxVertexValues, count);
    const int needed = kind == 't' ? 1 : 3;
    if (count < needed) {
        const char* what = kind == 't' ? "a texture coordinate line holds no number"
                                       : (position ? "a vertex line holds fewer than three numbers"
                                                   : "a normal line holds fewer than three numbers");
        // Empty when the record simply ended too early; then there is no text to quote.
        const KRStringC token = valueTextAt(p, end);
        return fail(token.empty() ? what : KRStringC::SPrintf("%s: \"%s\" is not one", what, token.c_str()).c_str());
    }
    // Just the coordinates that are handed on are tested, so a third texture coordinate may hold
    // anything that parses as a number.
    const int used = kind == 't' ? std::min(count, 2) : 3;
    for (int i = 0; i < used; ++i) {
        if (!std::isfinite(values[i])) {
            return fail("a coordinate is not a finite number");
        }
    }
    if (kind == 't') {
        receiver.addUV(values[0], count > 1 ? values[1] : 0.0f);
    } else if (kind == 'n') {
        receiver.addNormal(values[0], values[1], values[2]);
    } else {
        receiver.addPosition(values[0], values[1], values[2]);
        // Colour needs all three channels. A line with four or five numbers gives a plain
        // position.
        if (count >= 6) {
            receiver.setLastPositionColor(KRColor3ub(objChannelToByte(values[3], true),
                                                     objChannelToByte(values[4], true),
                                                     objChannelToByte(values[5], true)));
        }
    }
    return skipLine(p, end);
}

// Turns a one-based or relative OBJ index into a zero-based one. A positive index may point at a
// record further down the file, so it is not checked here; the largest one and its line are noted
// for checkIndexRanges. Zero is refused.
template <typename R>
bool KRGenericObjReader<R>::toIndex(int value, int count, IndexUse& use, const char* kind, int& index) {
    if (value > 0) {
        index = value - 1;
        if (index > use.largest) {
            use.largest = index;
            use.line = m_line;
        }
        return true;
    }
    // A negative index counts back from the records read so far: with 10 vertices, -1 gives 9, -10
    // gives 0 and -11 is refused. The sum is made in long long, so the lowest int cannot overflow
    // it.
    if (value < 0 && count + static_cast<long long>(value) >= 0) {
        index = count + value;
        return true;
    }
    m_errorMessage = KRStringC::SPrintf("line %d: %s index %d is out of range", m_line, kind, value);
    return false;
}

// Reads one corner in the forms v, v/t, v//n and v/t/n and appends its indices to the face lists.
// p moves on only after success; on failure m_errorMessage is set.
template <typename R>
bool KRGenericObjReader<R>::readCorner(const char*& p, const char* end, R& receiver) {
    int value = 0;
    const char* q = KRObjNumberServer::parseInt(p, end, value);
    int index = 0;
    if (!q) {
        fail("a face corner cannot be read");
        return false;
    }
    if (!toIndex(value, static_cast<int>(receiver.positions.size()), m_vertexUse, "vertex", index)) {
        return false;
    }
    m_faceVertices.push_back(index);
    if (*q == '/') {
        ++q;
        // A second slash here means the UV was left out: in "5//2" this part is skipped and the 2
        // is read below as the normal.
        if (*q != '/' && !endsValue(*q)) {
            q = KRObjNumberServer::parseInt(q, end, value);
            if (!q) {
                fail("a face corner cannot be read");
                return false;
            }
            if (!toIndex(value, static_cast<int>(receiver.uvs.size()), m_uvUse, "texture coordinate", index)) {
                return false;
            }
            m_faceUVs.push_back(index);
            m_faceHasUVs = true;
        }
        if (*q == '/') {
            ++q;
            if (!endsValue(*q)) {
                q = KRObjNumberServer::parseInt(q, end, value);
                if (!q) {
                    fail("a face corner cannot be read");
                    return false;
                }
                if (!toIndex(value, static_cast<int>(receiver.normals.size()), m_normalUse, "normal", index)) {
                    return false;
                }
                m_faceNormals.push_back(index);
                m_faceHasNormals = true;
            }
        }
    }
    // Refuses leftovers such as a third slash, which would otherwise be taken for the start of
    // another corner.
    if (!endsValue(*q)) {
        fail("a face corner cannot be read");
        return false;
    }
    p = q;
    return true;
}

// Collects the corners of one face in member lists, which are cleared for each face, and passes
// them to the receiver as one polygon of any size from three corners up.
template <typename R>
const char* KRGenericObjReader<R>::parseFaceLine(const char* p, const char* end, R& receiver) {
    if (!isBlank(p[1])) {
        return skipLine(p, end);
    }
    m_faceVertices.clear();
    m_faceUVs.clear();
    m_faceNormals.clear();
    m_faceHasUVs = false;
    m_faceHasNormals = false;
    // A continued record raises m_line while it is read; the message about too few corners names
    // the line where the face began.
    const int firstLine = m_line;
    for (++p;;) {
        p = skipBlanks(p, end);
        if (p >= end || isLineEnd(*p) || *p == '#') {
            break;
        }
        if (!readCorner(p, end, receiver)) {
            return nullptr;
        }
    }
    if (m_faceVertices.size() < 3) {
        m_line = firstLine;
        return fail("a face has fewer than three corners");
    }
    if (m_faceHasUVs || m_faceHasNormals) {
        receiver.PUSH_POLYGON_WITH_UVS_NORMALS(m_faceVertices, m_faceUVs, m_faceNormals);
    } else {
        receiver.PUSH_POLYGON(m_faceVertices);
    }
    return skipLine(p, end);
}

// Copies the line from p on without its tabs. A backslash has no special meaning here, so names
// and file paths do not continue on the next line.
template <typename R>
const char* KRGenericObjReader<R>::collectText(const char* p, const char* end, KRStringC& text) const {
    text.clear();
    for (; p < end && !isLineEnd(*p); ++p) {
        if (*p != '\t') {
            text.push_back(*p);
        }
    }
    return p;
}

// Handles the records that carry a name. They apply to the faces that follow, so a run starts at
// the number of faces the receiver holds now.
template <typename R>
const char* KRGenericObjReader<R>::parseTextLine(const char* p, const char* end, R& receiver) {
    p = collectText(p, end, m_text);
    const int face = receiver.getNumFaces();
    KRStringC value;
    if (m_text.startsWith("usemtl")) {
        getStringAfterToken(value, m_text, "usemtl");
        // -1 stands for no known material. The search covers the materials read so far, so a
        // library has to be named before its materials are used; of two with the same name the
        // first is taken.
        int material = -1;
        if (isValidUtf8(value)) {
            const KRStringW name(value);
            for (long long i = 0; i < materials.size() && material < 0; ++i) {
                material = materials[i]->name == name ? static_cast<int>(i) : -1;
            }
        }
        setMaterialRun(material, face);
    } else if (m_text.startsWith("mtllib")) {
        getFilenameAfterToken(value, m_text, "mtllib");
        if (isValidUtf8(value) && !value.empty()) {
            readMaterials(KRStringW(value));
        }
    } else if (m_text.startsWith("o ")) {
        getStringAfterToken(value, m_text, "o");
        setRun(objectRunStarts, objectNames, value, face);
    } else if (m_text.startsWith("g ")) {
        getStringAfterToken(value, m_text, "g");
        setRun(groupRunStarts, groupNames, value, face);
    } else if (m_text.startsWith("s ")) {
        getStringAfterToken(value, m_text, "s");
        setRun(smoothingRunStarts, smoothingNames, value, face);
    }
    return p;
}

// Matches the characters after '#' one by one against the marker; k is the number matched. "#MRGB
// " introduces polypaint digits, and some other comments are searched for the name of the
// exporter. The loops here depend on a line end in the block.
template <typename R>
const char* KRGenericObjReader<R>::parseCommentLine(const char* p, const char* end) {
    static const char kMarker[4] = {'M', 'R', 'G', 'B'};
    const char* q = p + 1;
    for (int k = 0;; ++k, ++q) {
        const char c = *q;
        if (k == 4 && c == ' ') {
            // The room comes from the estimate of readStats, at eight digits per vertex. Digits of
            // later marker lines are appended to the same text.
            if (m_polypaintDigits.empty()) {
                m_polypaintDigits.reserve(static_cast<long long>(numVertices) * 8);
            }
            for (++q; (*q >= '0' && *q <= '9') || (*q >= 'a' && *q <= 'f'); ++q) {
                m_polypaintDigits.push_back(*q);
            }
            return skipLine(q, end);
        }
        if (k < 4 && c == kMarker[k]) {
            continue;
        }
        // A comment that goes on with a blank, a line end or a marker letter out of place is
        // passed over without copying its text.
        if (c == ' ' || c == 'M' || c == 'R' || c == 'G' || c == 'B' || isLineEnd(c)) {
            return skipLine(q, end);
        }
        // The first exporter recognised stays; later comments cannot change it.
        if (exporter != s_exporterNone) {
            return skipLine(q, end);
        }
        q = collectText(q, end, m_text);
        m_text.insert(0, 1, '#');
        exporter = m_text.contains("3ds Max")             ? s_exporter3dsMax
                   : m_text.contains("OBJ written from ") ? s_exporterObjWrittenFrom
                   : m_text.contains("ZBrush")            ? s_exporterZBrush
                                                          : s_exporterNone;
        return q;
    }
}

// Compares the largest positive index of each kind with the final record count. This can be done
// only after the last line; negative indices were already resolved against records that existed.
template <typename R>
bool KRGenericObjReader<R>::checkIndexRanges(const R& receiver) {
    struct Check {
        const IndexUse& use;
        long long count;
        const char* kind;
        const char* records;
    };
    const Check checks[3] = {
        {m_vertexUse, receiver.positions.size(), "vertex", "vertices"},
        {m_uvUse, receiver.uvs.size(), "texture coordinate", "texture coordinates"},
        {m_normalUse, receiver.normals.size(), "normal", "normals"},
    };
    for (const Check& check : checks) {
        if (check.use.largest >= check.count) {
            // The index is shown one-based, as the file writes it: with 8 vertices, a stored 8 is
            // reported as index 9.
            m_errorMessage =
                KRStringC::SPrintf("line %d: %s index %d is out of range (the file holds %lld %s)", check.use.line,
                                   check.kind, check.use.largest + 1, check.count, check.records);
            return false;
        }
    }
    return true;
}

// Appends the total face count as the end of the last run, so that run i covers the faces from
// starts[i] up to starts[i + 1]. Objects and smoothing are closed only if the file named one;
// material runs get no end entry.
template <typename R>
void KRGenericObjReader<R>::finishRuns(const R& receiver) {
    const int faces = receiver.getNumFaces();
    groupRunStarts.push_back(faces);
    if (objectRunStarts.size() > 1 || !objectNames[0].empty()) {
        objectRunStarts.push_back(faces);
    }
    if (smoothingRunStarts.size() > 1 || !smoothingNames[0].empty()) {
        smoothingRunStarts.push_back(faces);
    }
}

// Decodes eight hex digits per vertex: mask, red, green, blue. "ff8040c0" gives mask 255 * 256 =
// 65280 and the colour 128, 64, 192.
template <typename R>
void KRGenericObjReader<R>::decodePolypaint(R& receiver) const {
    const long long vertices = receiver.positions.size();
    // Digits that do not match the vertex count exactly are ignored as a whole, because they could
    // not be assigned to vertices.
    if (vertices == 0 || m_polypaintDigits.size() != vertices * 8) {
        return;
    }
    receiver.maskValues.resize(vertices);
    receiver.polypaintColors.resize(vertices);
    const char* d = m_polypaintDigits.data();
    for (long long v = 0; v < vertices; ++v, d += 8) {
        const int mask = hexValue(d[0]) * 16 + hexValue(d[1]);
        receiver.maskValues[v] = static_cast<unsigned short>(mask * 256);
        receiver.polypaintColors[v] = KRColor3ub(static_cast<unsigned char>(hexValue(d[2]) * 16 + hexValue(d[3])),
                                                 static_cast<unsigned char>(hexValue(d[4]) * 16 + hexValue(d[5])),
                                                 static_cast<unsigned char>(hexValue(d[6]) * 16 + hexValue(d[7])));
    }
}

// Starts a new run at face, or renames the last one if it has no faces yet, so no empty run is
// left behind. With "g a" before the first face, "g b" after 10 faces and 25 faces in total, the
// starts end up as 0, 10, 25.
template <typename R>
void KRGenericObjReader<R>::setRun(KRArray<int>& starts, KRArray<KRStringC>& names, const KRStringC& name, int face) {
    if (starts.back() == face) {
        names.back() = name;
        return;
    }
    starts.push_back(face);
    names.push_back(name);
}

template <typename R>
void KRGenericObjReader<R>::setMaterialRun(int material, int face) {
    if (materialRunStarts.back() == face) {
        materialIds.back() = material;
        return;
    }
    materialRunStarts.push_back(face);
    materialIds.push_back(material);
}

// Returns null so that a parse function can end with "return fail(...)"; readCorner, which answers
// with a bool, returns false itself.
template <typename R>
const char* KRGenericObjReader<R>::fail(const char* what) {
    m_errorMessage = KRStringC::SPrintf("line %d: %s", m_line, what);
    return nullptr;
}

// Unlike fail, this does not stop the read.
template <typename R>
void KRGenericObjReader<R>::warn(const KRStringC& text) {
    m_warnings.push_back(text);
}

// Appends the materials of a library to the list. The name is tried in the folder of the OBJ file
// first and then as it stands. If neither opens, the mesh is still read, and usemtl finds none of
// that library's materials.
template <typename R>
void KRGenericObjReader<R>::readMaterials(const KRStringW& name) {
    KRStringC whyNot;
    FILE* file = folder.empty()
                     ? nullptr
                     : KRInputFileServer::openRegularFile(KRDiskServer::concatPathAndFileName(folder, name), whyNot);
    if (!file) {
        file = KRInputFileServer::openRegularFile(name, whyNot);
    }
    if (!file) {
        warn(KRStringC::SPrintf("material file \"%s\" skipped: it %s", name.toUtf8().c_str(), whyNot.c_str()));
        return;
    }
    KRStringC line;
    KRBasicMaterial* current = nullptr;
    for (;;) {
        KRDiskServer::readTextLine(file, line);
        // An empty line alone is not the end, and a last line without a line end must still be
        // handled; hence both tests.
        if (line.empty() && (std::feof(file) || std::ferror(file))) {
            break;
        }
        if (line.contains("newmtl")) {
            KRCountedPtr<KRBasicMaterial> material(new KRBasicMaterial());
            KRStringC materialName;
            getStringAfterToken(materialName, line, "newmtl");
            cleanMaterialName(materialName);
            material->id = materialName;
            material->name = KRStringW(materialName);
            materials.push_back(material);
            // The plain pointer stays valid because the counted pointer in materials holds the
            // object. Lines before the first newmtl have no material and are ignored.
            current = material.get();
        } else if (current) {
            readMaterialLine(line, *current);
        }
    }
    std::fclose(file);
}

namespace {

// A colour line of a material: its bytes, and the value as written, which
// the writers give back unrounded.
void readMaterialColor(const KRStringC& line, const char* keyword, KRColor4ub& bytes, KRBasicMaterial& material,
                       KRBasicMaterial::ColorChannel channel) {
    KRColor4f value(0.0f, 0.0f, 0.0f, 1.0f);
    // The stated value is kept only when the line can be read both as bytes and as floats.
    if (getColorAfterToken(bytes, line, keyword) && getColorAfterToken(value, line, keyword)) {
        material.keepStatedColor(channel, KRColor3f(value.r, value.g, value.b));
    }
}

// The line's first word, after any leading blanks, is the keyword.
bool startsWithKeyword(const KRStringC& line, const char* keyword) {
    const size_t start = line.find_first_not_of(" \t");
    const size_t length = std::strlen(keyword);
    if (start == std::string::npos || line.compare(start, length, keyword) != 0) {
        return false;
    }
    const size_t after = start + length;
    // Requires a blank after the keyword, so a longer word that begins with it does not match, nor
    // does a keyword with nothing after it.
    return after < line.size() && (line[after] == ' ' || line[after] == '\t');
}

// The number a line states after its keyword ("Ns 250"), when the line
// starts with the keyword: "map_Ns" names a texture, not the value.
std::optional<float> numberStatedBy(const KRStringC& line, const char* keyword) {
    KRStringC text;
    float value = 0.0f;
    // No value is returned for text that is not a finite number, which lets the caller keep what
    // the material already has.
    if (!startsWithKeyword(line, keyword) || !getStringAfterToken(text, line, keyword) || !text.toFloat(value) ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The specular exponent, refraction index and emissive colour of a
// material line, which the material keeps only to write them again.
void readStatedValues(const KRStringC& line, KRBasicMaterial& material) {
    if (const std::optional<float> exponent = numberStatedBy(line, "Ns")) {
        material.specularExponent = exponent;
    }
    if (const std::optional<float> index = numberStatedBy(line, "Ni")) {
        material.refractionIndex = index;
    }
    KRColor4f emissive(0.0f, 0.0f, 0.0f, 1.0f);
    if (startsWithKeyword(line, "Ke") && getColorAfterToken(emissive, line, "Ke") && std::isfinite(emissive.r) &&
        std::isfinite(emissive.g) && std::isfinite(emissive.b)) {
        material.emissiveColor = KRColor3f(emissive.r, emissive.g, emissive.b);
    }
}

}  // namespace

// Offers the line to each keyword in turn; those that do not match leave the material alone. Three
// bump and normal keywords share normalMapTex, so the last one that names a usable file wins.
template <typename R>
void KRGenericObjReader<R>::readMaterialLine(const KRStringC& line, KRBasicMaterial& material) {
    readTexture(line, "map_Kd", material.diffuseTex);
    readTexture(line, "map_Ka", material.ambientTex);
    readTexture(line, "map_Ks", material.specularTex);
    readTexture(line, "map_bump", material.normalMapTex);
    readTexture(line, "bump", material.normalMapTex);
    readTexture(line, "map_normal", material.normalMapTex);
    // A quick first test that "map_Ka" passes as well; whether a colour follows is decided in
    // readMaterialColor.
    if (line.contains("Ka")) {
        readMaterialColor(line, "Ka", material.ambientColor, material, KRBasicMaterial::kAmbientColor);
    }
    if (line.contains("Kd")) {
        readMaterialColor(line, "Kd", material.diffuseColor, material, KRBasicMaterial::kDiffuseColor);
    }
    if (line.contains("Ks")) {
        readMaterialColor(line, "Ks", material.specularColor, material, KRBasicMaterial::kSpecularColor);
    }
    readStatedValues(line, material);
}

// Replaces the texture only after the name was read, is valid UTF-8 and leads to a file. In the
// other cases the use keeps the texture it had.
template <typename R>
void KRGenericObjReader<R>::readTexture(const KRStringC& line, const char* keyword, KRTextureUse& use) {
    KRStringC file;
    if (!getFilenameAfterToken(file, line, keyword) || file.empty() || !isValidUtf8(file)) {
        return;
    }
    if (!handleRelativeFilename(file, folder)) {
        warn(KRStringC::SPrintf("texture file \"%s\" not found", file.c_str()));
        return;
    }
    KRCountedPtr<KRTexture> texture(new KRTexture());
    texture->setFilename(KRStringW(file), true, false);
    use.texture = texture;
}

// The member templates are defined in this source file, so another receiver type needs its own
// instantiation here, or its users will not link.
template class KRGenericObjReader<MeshDataReceiver>;
