/*
 * Moves scalars, strings, arrays and nested blocs between memory and a stdio stream, in
 * little-endian form unless a big-endian call is used. The typed calls end in writeBytes and
 * readBytes, and nothing in the stream tells a value's type, so reads must repeat the order, types
 * and layout settings of the writes. Stored counts are compared with the bytes left in the file
 * before memory is reserved for them. Blocs being written form a stack: writeBlocHeader pushes a
 * start position, and endWriteBloc pops it after filling in the size.
 */
#include "framework/core/KRBinaryFile.h"

#include "framework/core/KRBoolArray.h"
#include "framework/core/KRClassType.h"

#include <sys/types.h>
#include <climits>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "values are transferred in their little-endian memory form");
static_assert(sizeof(char32_t) == 4, "mode-2 wide strings store 32-bit code points");
static_assert(sizeof(off_t) == 8, "file positions must be 64-bit");

namespace {

// The size field of a bloc header is an unsigned 32-bit value.
constexpr unsigned long long kMaxBlocSize = 0xFFFFFFFFull;

// A stored string or array count is an int32.
bool fitsInt32Count(unsigned long long n) { return n <= static_cast<unsigned long long>(INT_MAX); }

// values[i] becomes bit i, so {true, false, true} gives 1 + 4 = 5. One byte has room for at most 8
// values.
unsigned char packBools(const bool* values, int n) {
    unsigned char byte = 0;
    for (int i = 0; i < n; ++i) {
        if (values[i]) {
            byte = static_cast<unsigned char>(byte | (1u << i));
        }
    }
    return byte;
}

// Reversal undoes itself, so the big-endian reads and writes share this. memcpy reaches the bytes
// of an int or a float without breaking the aliasing rules.
template <typename T>
T reversedBytes(T v) {
    static_assert(sizeof(T) == 4, "4-byte values only");
    unsigned char bytes[4];
    std::memcpy(bytes, &v, 4);
    LittleBigEndianConvert_4(bytes);
    std::memcpy(&v, bytes, 4);
    return v;
}

}  // namespace

void LittleBigEndianConvert_2(unsigned char* bytes) {
    if (bytes == nullptr) {
        return;
    }
    const unsigned char b0 = bytes[0];
    bytes[0] = bytes[1];
    bytes[1] = b0;
}

// Swaps the outer pair, then the inner one: 1 2 3 4 becomes 4 2 3 1, then 4 3 2 1.
void LittleBigEndianConvert_4(unsigned char* bytes) {
    if (bytes == nullptr) {
        return;
    }
    unsigned char b = bytes[0];
    bytes[0] = bytes[3];
    bytes[3] = b;
    b = bytes[1];
    bytes[1] = bytes[2];
    bytes[2] = b;
}

// ---- Opening and closing ----

KRBinaryFile::KRBinaryFile() = default;

// The result of open is dropped; after a failure no stream is held and transfers return false.
KRBinaryFile::KRBinaryFile(const KRStringW& path, const char* mode) { open(path, mode); }

// A failed close goes unnoticed here, so a writer that must know whether its buffered data went
// out calls close itself first.
KRBinaryFile::~KRBinaryFile() { close(); }

bool KRBinaryFile::open(const KRStringW& path, const char* mode) {
    // The file held so far is closed even when the new arguments are then refused.
    close();
    if (path.empty() || mode == nullptr) {
        return false;
    }
    const KRStringC utf8 = path.toUtf8();
    // fopen stops at the first NUL, so a path with one inside would open a different, shorter
    // name.
    if (utf8.find('\0') != KRStringC::npos) {
        return false;
    }
    return adoptStream(std::fopen(utf8.c_str(), mode), mode);
}

// Takes over the stream, which close later passes to fclose. It must not be the stream already
// held, because that one is closed first. With a null mode the stream is not taken and stays the
// caller's to close.
bool KRBinaryFile::adoptStream(FILE* stream, const char* mode) {
    close();
    if (stream == nullptr || mode == nullptr) {
        return false;
    }
    m_file = stream;
    m_modeStr = mode;
    m_knownEnd = -1;
    // Reads m_modeStr, so it has to come after the assignment above.
    updateReadWriteCaseFromModeStr();
    return true;
}

bool KRBinaryFile::close() {
    if (m_file == nullptr) {
        return true;
    }
    // A write that failed earlier leaves the stream's error mark, which the
    // close itself may not report.
    const bool writeFailed = m_readWriteCase == 2 && std::ferror(m_file) != 0;
    // fclose stands first in the condition so that the stream is released even when an earlier
    // write failed.
    const bool closed = std::fclose(m_file) == 0 && !writeFailed;
    m_file = nullptr;
    m_modeStr.clear();
    m_readWriteCase = 0;
    m_knownEnd = -1;
    return closed;
}

// Only the first letter decides: "w" and "a" modes give 2, everything else 1.
void KRBinaryFile::updateReadWriteCaseFromModeStr() {
    const bool writing = !m_modeStr.empty() && (m_modeStr[0] == 'w' || m_modeStr[0] == 'a');
    m_readWriteCase = writing ? 2 : 1;
}

long long KRBinaryFile::getPosition() const {
    if (m_file == nullptr) {
        return -1;
    }
    return static_cast<long long>(ftello(m_file));
}

// ---- Raw transfers and positions ----

bool KRBinaryFile::writeBytes(const void* data, unsigned long long n) {
    if (m_file == nullptr) {
        return false;
    }
    // A write may lengthen the file, so the remembered end is dropped and bytesLeft measures it
    // again.
    m_knownEnd = -1;
    return std::fwrite(data, 1, n, m_file) == n;
}

// A short read returns false, but data may be partly filled and the position has moved by what was
// read.
bool KRBinaryFile::readBytes(void* data, unsigned long long n) const {
    if (m_file == nullptr) {
        return false;
    }
    return std::fread(data, 1, n, m_file) == n;
}

bool KRBinaryFile::writeData(const void* data, long long n) {
    if (n < 0 || (data == nullptr && n > 0)) {
        return false;
    }
    // Null data is accepted for zero bytes; the result then only tells whether a file is open.
    if (n == 0) {
        return m_file != nullptr;
    }
    return writeBytes(data, static_cast<unsigned long long>(n));
}

bool KRBinaryFile::readData(void* data, long long n) const {
    if (n < 0 || (data == nullptr && n > 0)) {
        return false;
    }
    if (n == 0) {
        return m_file != nullptr;
    }
    return readBytes(data, static_cast<unsigned long long>(n));
}

// A position past the end is accepted too, as fseeko allows it; the next read there fails.
bool KRBinaryFile::seekTo(long long pos) const {
    return m_file != nullptr && pos >= 0 && fseeko(m_file, static_cast<off_t>(pos), SEEK_SET) == 0;
}

bool KRBinaryFile::seekBy(long long offset) const {
    return m_file != nullptr && fseeko(m_file, static_cast<off_t>(offset), SEEK_CUR) == 0;
}

// Finds the end by seeking there and back, then remembers it until the next write, so that
// checking many counts does not seek each time. With the end at 100 and the position at 40 the
// result is 60; at or past the end it is 0, and -1 means the position or the end could not be
// found.
long long KRBinaryFile::bytesLeft() const {
    const long long pos = getPosition();
    if (pos < 0) {
        return -1;
    }
    if (m_knownEnd < 0) {
        if (fseeko(m_file, 0, SEEK_END) != 0) {
            return -1;
        }
        const long long end = static_cast<long long>(ftello(m_file));
        // The end is remembered only once the old position is restored; if that fails, the caller
        // gets -1.
        if (!seekTo(pos)) {
            return -1;
        }
        m_knownEnd = end;
    }
    return m_knownEnd > pos ? m_knownEnd - pos : 0;
}

// Divides the bytes left instead of multiplying n, which could overflow. With 10 bytes left and
// 4-byte items, 10 / 4 = 2, so a count of 2 fits and 3 does not. itemBytes must be above 0, and a
// count of 0 fits without a look at the file.
bool KRBinaryFile::countFits(long long n, long long itemBytes) const {
    if (n < 0) {
        return false;
    }
    if (n == 0) {
        return true;
    }
    const long long left = bytesLeft();
    return left >= 0 && n <= left / itemBytes;
}

// On failure n keeps its value, though the four count bytes may already be consumed.
bool KRBinaryFile::readStringCount(int& n, long long itemBytes) const {
    int count = 0;
    if (!readInt(count) || !countFits(count, itemBytes)) {
        return false;
    }
    n = count;
    return true;
}

bool KRBinaryFile::readArrayCount(long long& n, long long itemBytes) const {
    long long count = 0;
    // The stored count is either an int32 or whatever width readSize uses, so this setting must
    // match how the file was written.
    if (m_int32ArrayCounts) {
        int count32 = 0;
        if (!readInt(count32)) {
            return false;
        }
        count = count32;
    } else {
        unsigned long long size = 0;
        // A larger value would turn negative in the cast. A negative int32 count from the other
        // branch is refused by countFits.
        if (!readSize(size) || size > static_cast<unsigned long long>(LLONG_MAX)) {
            return false;
        }
        count = static_cast<long long>(size);
    }
    if (!countFits(count, itemBytes)) {
        return false;
    }
    n = count;
    return true;
}

// ---- Scalars ----
// Scalars are read into a local first, so that a failed read leaves the
// caller's value as it was.

#define KR_BINARY_FILE_SCALAR(NAME, TYPE)                                        \
    bool KRBinaryFile::write##NAME(TYPE v) { return writeBytes(&v, sizeof(v)); } \
    bool KRBinaryFile::read##NAME(TYPE& v) const {                               \
        TYPE read{};                                                             \
        if (!readBytes(&read, sizeof(read))) {                                   \
            return false;                                                        \
        }                                                                        \
        v = read;                                                                \
        return true;                                                             \
    }

// Each of these lines defines one write and read pair that transfers the sizeof(TYPE) bytes of the
// value as they lie in memory.
KR_BINARY_FILE_SCALAR(Int, int)
KR_BINARY_FILE_SCALAR(Int16, short)
KR_BINARY_FILE_SCALAR(UInt8, unsigned char)
KR_BINARY_FILE_SCALAR(Int8, signed char)
KR_BINARY_FILE_SCALAR(UInt, unsigned int)
KR_BINARY_FILE_SCALAR(UInt64, unsigned long long)
KR_BINARY_FILE_SCALAR(Float, float)
KR_BINARY_FILE_SCALAR(Double, double)

#undef KR_BINARY_FILE_SCALAR

bool KRBinaryFile::writeUId(unsigned int id) { return writeUInt(id); }

bool KRBinaryFile::readUId(unsigned int& id) const { return readUInt(id); }

bool KRBinaryFile::writeSize(unsigned long long size) {
    if (m_use64BitSizes) {
        return writeUInt64(size);
    }
    // Refused before anything is written, since the cast would cut the size: 2^32 would be stored
    // as 0.
    if (size > 0xFFFFFFFFull) {
        return false;
    }
    return writeUInt(static_cast<unsigned int>(size));
}

// The width must be the one used by writeSize; with the other one, all later reads would start at
// the wrong byte.
bool KRBinaryFile::readSize(unsigned long long& size) const {
    if (m_use64BitSizes) {
        return readUInt64(size);
    }
    unsigned int size32 = 0;
    if (!readUInt(size32)) {
        return false;
    }
    size = size32;
    return true;
}

bool KRBinaryFile::writeBoolAsChar(bool v) { return writeUInt8(v ? 1 : 0); }

bool KRBinaryFile::readBoolAsChar(bool& v) const {
    unsigned char byte = 0;
    if (!readUInt8(byte)) {
        return false;
    }
    // Any nonzero byte counts as true, not only the 1 that writeBoolAsChar stores.
    v = byte != 0;
    return true;
}

// Reversing first makes the little-endian transfer put the high byte in front: 1 is stored as 00
// 00 00 01.
bool KRBinaryFile::writeInt_BigEndian(int v) { return writeInt(reversedBytes(v)); }

bool KRBinaryFile::writeUInt_BigEndian(unsigned int v) { return writeUInt(reversedBytes(v)); }

bool KRBinaryFile::writeFloat_BigEndian(float v) { return writeFloat(reversedBytes(v)); }

bool KRBinaryFile::readInt_BigEndian(int& v) const {
    int read = 0;
    if (!readInt(read)) {
        return false;
    }
    v = reversedBytes(read);
    return true;
}

bool KRBinaryFile::readUInt_BigEndian(unsigned int& v) const {
    unsigned int read = 0;
    if (!readUInt(read)) {
        return false;
    }
    v = reversedBytes(read);
    return true;
}

bool KRBinaryFile::readFloat_BigEndian(float& v) const {
    float read = 0.0f;
    if (!readFloat(read)) {
        return false;
    }
    v = reversedBytes(read);
    return true;
}

// ---- Packed bools ----

bool KRBinaryFile::writeBoolsAsChar(bool b0, bool b1) {
    // The argument order is the bit order, here and in the longer forms, and the readers' masks 1,
    // 2, 4, 8 and 16 follow it.
    const bool values[] = {b0, b1};
    return writeUInt8(packBools(values, 2));
}

bool KRBinaryFile::writeBoolsAsChar(bool b0, bool b1, bool b2) {
    const bool values[] = {b0, b1, b2};
    return writeUInt8(packBools(values, 3));
}

bool KRBinaryFile::writeBoolsAsChar(bool b0, bool b1, bool b2, bool b3) {
    const bool values[] = {b0, b1, b2, b3};
    return writeUInt8(packBools(values, 4));
}

bool KRBinaryFile::writeBoolsAsChar(bool b0, bool b1, bool b2, bool b3, bool b4) {
    const bool values[] = {b0, b1, b2, b3, b4};
    return writeUInt8(packBools(values, 5));
}

// Higher bits are ignored, so a byte packed from more flags still yields its first two here.
bool KRBinaryFile::readBoolsAsChar(bool& b0, bool& b1) const {
    unsigned char byte = 0;
    if (!readUInt8(byte)) {
        return false;
    }
    b0 = (byte & 1u) != 0;
    b1 = (byte & 2u) != 0;
    return true;
}

bool KRBinaryFile::readBoolsAsChar(bool& b0, bool& b1, bool& b2) const {
    unsigned char byte = 0;
    if (!readUInt8(byte)) {
        return false;
    }
    b0 = (byte & 1u) != 0;
    b1 = (byte & 2u) != 0;
    b2 = (byte & 4u) != 0;
    return true;
}

bool KRBinaryFile::readBoolsAsChar(bool& b0, bool& b1, bool& b2, bool& b3) const {
    unsigned char byte = 0;
    if (!readUInt8(byte)) {
        return false;
    }
    b0 = (byte & 1u) != 0;
    b1 = (byte & 2u) != 0;
    b2 = (byte & 4u) != 0;
    b3 = (byte & 8u) != 0;
    return true;
}

// A byte of 18 = 2 + 16 sets b1 and b4 and clears the other three.
bool KRBinaryFile::readBoolsAsChar(bool& b0, bool& b1, bool& b2, bool& b3, bool& b4) const {
    unsigned char byte = 0;
    if (!readUInt8(byte)) {
        return false;
    }
    b0 = (byte & 1u) != 0;
    b1 = (byte & 2u) != 0;
    b2 = (byte & 4u) != 0;
    b3 = (byte & 8u) != 0;
    b4 = (byte & 16u) != 0;
    return true;
}

// ---- Strings ----

bool KRBinaryFile::writeStringC(const KRStringC& s) {
    // Checked before the count goes out, so a string that is too long leaves nothing in the file.
    if (!fitsInt32Count(s.size())) {
        return false;
    }
    if (!writeInt(static_cast<int>(s.size()))) {
        return false;
    }
    return s.empty() || writeBytes(s.data(), s.size());
}

// Must follow the layout of writeStringC, as rewindReadStringC steps back by it: "abc" takes 4 + 3
// = 7 bytes.
long long KRBinaryFile::writeStringC_getSize(const KRStringC& s) { return 4 + static_cast<long long>(s.size()); }

bool KRBinaryFile::readStringC(KRStringC& s) const {
    int n = 0;
    if (!readStringCount(n, 1)) {
        return false;
    }
    // The count was held against the rest of the file, so a damaged one cannot ask for more memory
    // than the file has bytes. s is resized before its bytes arrive, so a failed read does not
    // leave the old text.
    s.resize(static_cast<size_t>(n));
    return n == 0 || readBytes(&s[0], static_cast<unsigned long long>(n));
}

// Mode 0 stores UTF-8 through writeStringC, mode 2 stores 32-bit code points, and any other mode
// fails without writing.
bool KRBinaryFile::writeStringW(const KRStringW& s) {
    if (m_stringWMode == 0) {
        return writeStringC(s.toUtf8());
    }
    if (m_stringWMode != 2) {
        return false;
    }
    // Code points in both builds, so that a file does not depend on the
    // build's wide element.
    const std::u32string codePoints = s.toCodePoints();
    // The count is in code points, not bytes: three of them take 4 + 3 * 4 = 16 bytes in the file.
    if (!fitsInt32Count(codePoints.size()) || !writeInt(static_cast<int>(codePoints.size()))) {
        return false;
    }
    return codePoints.empty() || writeBytes(codePoints.data(), codePoints.size() * sizeof(char32_t));
}

// Needs the mode the string was written with. In both modes s changes only after all its bytes
// were read.
bool KRBinaryFile::readStringW(KRStringW& s) const {
    if (m_stringWMode == 0) {
        KRStringC utf8;
        if (!readStringC(utf8)) {
            return false;
        }
        s.fromUtf8(utf8);
        return true;
    }
    if (m_stringWMode != 2) {
        return false;
    }
    int n = 0;
    if (!readStringCount(n, sizeof(char32_t))) {
        return false;
    }
    std::u32string codePoints(static_cast<size_t>(n), U'\0');
    if (n > 0 && !readBytes(&codePoints[0], static_cast<unsigned long long>(n) * sizeof(char32_t))) {
        return false;
    }
    s = KRStringW::fromCodePoints(codePoints);
    return true;
}

template <typename S>
bool KRBinaryFile::writeStrings(const KRArray<S>& strings, bool (KRBinaryFile::*writeOne)(const S&)) {
    if (!fitsInt32Count(static_cast<unsigned long long>(strings.size())) ||
        !writeInt(static_cast<int>(strings.size()))) {
        return false;
    }
    bool allWritten = true;
    for (const S& s : strings) {
        // The write stands before the && so that the remaining strings are still attempted after
        // one has failed.
        allWritten = (this->*writeOne)(s) && allWritten;
    }
    return allWritten;
}

bool KRBinaryFile::writeStringCArray(const KRArray<KRStringC>& strings) {
    return writeStrings(strings, &KRBinaryFile::writeStringC);
}

bool KRBinaryFile::writeStringWArray(const KRArray<KRStringW>& strings) {
    return writeStrings(strings, &KRBinaryFile::writeStringW);
}

// Every stored string takes at least its 4-byte count, which bounds the
// element count by the rest of the file.
template <typename S>
bool KRBinaryFile::readStrings(KRArray<S>& strings, bool (KRBinaryFile::*readOne)(S&) const) const {
    int n = 0;
    if (!readStringCount(n, 4)) {
        return false;
    }
    KRArray<S> read(n);
    for (S& s : read) {
        if (!(this->*readOne)(s)) {
            return false;
        }
    }
    // Swapped in only when every string was read, so a failure leaves the caller's array as it
    // was.
    strings.swap(read);
    return true;
}

bool KRBinaryFile::readStringCArray(KRArray<KRStringC>& strings) const {
    return readStrings(strings, &KRBinaryFile::readStringC);
}

bool KRBinaryFile::readStringWArray(KRArray<KRStringW>& strings) const {
    return readStrings(strings, &KRBinaryFile::readStringW);
}

// Works only right after s was read and while s is unchanged, because the step back is computed
// from its length.
void KRBinaryFile::rewindReadStringC(const KRStringC& s) const { seekBy(-writeStringC_getSize(s)); }

void KRBinaryFile::rewindReadStringW(const KRStringW& s) const { seekBy(-(4 + 4 * static_cast<long long>(s.size()))); }

// ---- Class types ----

bool KRBinaryFile::writeClassType(const KRTyped* object) {
    // A null object, a missing type and a missing name are all stored as an empty string, so there
    // is always a name for the reader to consume.
    const KRClassType* type = object != nullptr ? object->getClassType() : nullptr;
    const char* name = type != nullptr ? type->getName() : nullptr;
    return writeStringC(name != nullptr ? KRStringC(name) : KRStringC());
}

bool KRBinaryFile::readClassType(KRStringC& name) const { return readStringC(name); }

KRTyped* KRBinaryFile::readClassTypeAndCreateObj(const KRClassType& expectedBase) const {
    // The name is consumed in every case, so that reading goes on after it.
    KRStringC name;
    // The read comes first in the condition, which is what consumes the name. The null result is
    // the same for a failed read, an empty name and KRTyped itself as the expected base.
    if (!readClassType(name) || name.empty() || &expectedBase == KRTyped::getClassTypeStatic()) {
        return nullptr;
    }
    return KRClassType::createInstanceOf(name.c_str(), expectedBase);
}

// ---- Bool arrays ----

bool KRBinaryFile::writeBoolArray(const KRBoolArray& bits) {
    const long long n = bits.size();
    if (!writeSize(static_cast<unsigned long long>(n))) {
        return false;
    }
    if (n == 0) {
        return true;
    }
    // Each bit becomes one byte of 0 or 1, gathered here so that a single write transfers them
    // all.
    KRArray<unsigned char> bytes(n);
    for (long long i = 0; i < n; ++i) {
        bytes[i] = bits.getBit(i) ? 1 : 0;
    }
    return writeBytes(bytes.data(), static_cast<unsigned long long>(n));
}

bool KRBinaryFile::readBoolArray(KRBoolArray& bits) const {
    long long n = 0;
    if (!readArrayCount(n, 1)) {
        return false;
    }
    KRArray<unsigned char> bytes(n);
    if (n > 0 && !readBytes(bytes.data(), static_cast<unsigned long long>(n))) {
        return false;
    }
    // bits is touched only after all bytes are in, so a failed read leaves it unchanged.
    bits.assign(n, false);
    for (long long i = 0; i < n; ++i) {
        if (bytes[i] != 0) {
            bits.setBit(i);
        }
    }
    return true;
}

bool KRBinaryFile::skipBoolArray() const {
    long long n = 0;
    // One byte is stored per entry, so the count is also the distance; it was checked against the
    // bytes left, so the skip stays inside the file.
    return readArrayCount(n, 1) && seekBy(n);
}

// ---- Other reads ----

bool KRBinaryFile::skipData(int n) const { return seekBy(n); }

// ---- Blocs, writing ----

bool KRBinaryFile::writeBlocHeader(const KRBinFileBlocHeader& header) {
    // Pushed before the header is written and even if that write fails, so each call needs its
    // endWriteBloc. Without an open file the start is -1, which endWriteBloc reports as failure.
    m_openBlocStarts.push_back(getPosition());
    const unsigned int fields[2] = {header.id, header.size};
    return writeBytes(fields, sizeof(fields));
}

// Needs an open bloc on the stack, which both callers check. The size runs from the first header
// byte to the current position: a bloc begun at 100 with 12 bytes of content ends at 120, so 20 is
// written at 104, just after the 4-byte id, and the position returns to 120.
bool KRBinaryFile::patchInnermostSize() {
    const long long start = m_openBlocStarts.back();
    const long long end = getPosition();
    if (start < 0 || end < start || static_cast<unsigned long long>(end - start) > kMaxBlocSize) {
        return false;
    }
    const unsigned int size = static_cast<unsigned int>(end - start);
    if (!seekTo(start + 4)) {
        return false;
    }
    const bool written = writeUInt(size);
    // Return to the end whatever happened, so that later writes append.
    return seekTo(end) && written;
}

// With patchSize false the size given to writeBlocHeader stays in the file.
bool KRBinaryFile::endWriteBloc(bool patchSize) {
    if (m_openBlocStarts.empty()) {
        return false;
    }
    bool ended = m_file != nullptr && m_openBlocStarts.back() >= 0;
    if (ended && patchSize) {
        ended = patchInnermostSize();
    }
    // Popped even after a failure, so that the enclosing bloc becomes the innermost again and the
    // outer calls still pair up.
    m_openBlocStarts.pop_back();
    return ended;
}

// Fills in the size reached so far but keeps the bloc open; more content may follow, and
// endWriteBloc can patch it again.
bool KRBinaryFile::rewriteBlocSize() {
    if (m_openBlocStarts.empty() || m_file == nullptr) {
        return false;
    }
    return patchInnermostSize();
}

bool KRBinaryFile::writeEmptyBloc(int id) {
    const bool headerWritten = writeBlocHeader(KRBinFileBlocHeader(static_cast<unsigned int>(id), 8));
    // Called whether or not the header was written, since its start is on the stack either way.
    // The size comes out as 8, the header alone.
    const bool ended = endWriteBloc(true);
    return headerWritten && ended;
}

// ---- Blocs, reading ----

bool KRBinaryFile::readBlocHeader(KRBinFileBlocHeader& header) const {
    // Read into a local pair so that header keeps its values when the read fails.
    unsigned int fields[2] = {0, 0};
    if (!readBytes(fields, sizeof(fields))) {
        return false;
    }
    header.id = fields[0];
    header.size = fields[1];
    return true;
}

bool KRBinaryFile::readBlocHeader(KRBinFileBlocHeader& header, ReadBlocData& data) const {
    // Taken before the header is read, because the stored size counts from the first header byte.
    data.startPos = getPosition();
    return readBlocHeader(header);
}

// On a different id the header has still been read and filled in, so the caller can pass it to
// skipBloc and go on.
bool KRBinaryFile::readBlocHeader_CheckId(KRBinFileBlocHeader& header, unsigned int id) const {
    return readBlocHeader(header) && header.id == id;
}

bool KRBinaryFile::readBlocHeader_CheckId(KRBinFileBlocHeader& header, ReadBlocData& data, unsigned int id) const {
    return readBlocHeader(header, data) && header.id == id;
}

// Valid only directly after the header, whose 8 bytes are already behind: a size of 20 moves 12
// further. A size below 8 is refused, as it would move backwards into the header.
bool KRBinaryFile::skipBloc(const KRBinFileBlocHeader& header) const {
    return header.size >= 8 && seekBy(static_cast<long long>(header.size) - 8);
}

// Seeks from the recorded start, so it works from any position inside the bloc: start 100 and size
// 20 lead to 120.
bool KRBinaryFile::skipBloc(const KRBinFileBlocHeader& header, const ReadBlocData& data) const {
    return header.size >= 8 && data.startPos >= 0 && seekTo(data.startPos + header.size);
}

// Without a recorded start there is nothing to compare the position with, so this form reports
// success.
bool KRBinaryFile::endReadBloc(const KRBinFileBlocHeader&) const { return true; }

bool KRBinaryFile::endReadBloc(const KRBinFileBlocHeader& header, const ReadBlocData& data) const {
    if (header.size < 8 || data.startPos < 0) {
        return false;
    }
    const long long end = data.startPos + header.size;
    if (getPosition() == end) {
        return true;
    }
    // Content was left unread or read past the end. Moving to the end lets the caller go on with
    // the next bloc, while false still reports the mismatch.
    seekTo(end);
    return false;
}
