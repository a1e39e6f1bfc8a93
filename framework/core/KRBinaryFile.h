#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/core/KRTyped.h"

#include <cstdint>
#include <cstdio>
#include <type_traits>

class KRBoolArray;
class KRClassType;
class KRVec2f;
class KRVec3f;
class KRVec3d;
class KRVec2i;
class KRColor3ub;
class KRColor4ub;
class KRColor3f;
class KRColor4f;
class KRMatrix4f;
class KRPlane;
class KRBBox3f;

// The header of a bloc: the bloc's type, chosen by each file format, and its
// total length in bytes, these 8 header bytes included.
struct KRBinFileBlocHeader {
    unsigned int id = 0;
    unsigned int size = 0;

    KRBinFileBlocHeader() = default;
    // Writers pass the size 8 (the header alone); the real size is patched in
    // when the bloc ends.
    explicit KRBinFileBlocHeader(unsigned int blocId, unsigned int blocSize = 8) : id(blocId), size(blocSize) {}
};

// The framework's reader and writer of binary files, over a C library stream.
//
// Layout: every multi-byte value is little-endian (the _BigEndian operations
// excepted); there is no file header. Each format is a sequence of typed
// values and blocs. A bloc is an 8-byte header (id, then size as uint32, the
// total length including the header) followed by its body, which may hold
// further blocs; a reader can skip a bloc it does not understand.
//   int, unsigned int, UId     4 bytes       int16            2 bytes
//   uint8, int8                1 byte        uint64           8 bytes
//   float, double              4 / 8 bytes, IEEE 754
//   bool as char               1 byte, 0 or 1; any non-zero byte reads as true
//   packed bools (2 to 5)      1 byte, first bool in bit 0; high bits 0
//   size field                 uint64 when m_use64BitSizes, else uint32
//   string                     int32 byte count n, then n bytes, no terminator
//   wide string, mode 0        int32 byte count n of the UTF-8 form, n bytes
//   wide string, mode 2        int32 code-unit count n, then 4 n bytes
//   string array               int32 element count, then each element
//   bool array                 size field bit count n, then one byte per bit
//   value array                size field element count n, then raw elements
//   class type                 string holding the registered class name
//                              (empty for no object)
//
// Results: every transfer returns true when the whole item was transferred,
// false when no file is open or fewer bytes than needed were read or written.
// - Scalar readers (and readSize, readBoolAsChar, the packed-bool readers)
//   change their target only on success.
// - The math value readers read straight into the target, which after a
//   short read holds the bytes that were read.
// - Every count or length read from the file (strings, string arrays, value
//   and bool arrays) is checked before anything is allocated: a negative
//   count, or one that needs more bytes than the file has left after the
//   current position, fails the read with false and the target unchanged. The
//   check needs a seekable stream: on a stream whose end cannot be found
//   (a pipe) only counts of 0 are accepted.
// - Writers report a failed write (close() reports data the stream could not
//   flush), and refuse, writing nothing, a value their field cannot hold: a
//   string or array longer than an int32 count, a size above 32 bits when
//   m_use64BitSizes is false.
//
// Math value types: the members that transfer vectors, colours, matrices,
// planes and boxes are declared here with their types only forward-declared,
// and defined in the math library (framework/math/KRBinaryFileMath.cpp),
// because the math library builds on this one. A program that calls them
// links framework_math; nothing in framework_core calls them.
//
// Not copyable: it owns its stream. One object is used by one thread at a
// time; distinct objects on distinct files are independent.
class KRBinaryFile {
public:
    // Where a bloc being read starts.
    struct ReadBlocData {
        // Position of the first byte of the bloc header; -1 when no file was
        // open.
        long long startPos = -1;
    };

    // Closed, wide-string mode 0 (UTF-8), 64-bit size fields, size-field array
    // counts.
    KRBinaryFile();
    // As the default constructor, then open(path, mode).
    KRBinaryFile(const KRStringW& path, const char* mode);
    ~KRBinaryFile();
    KRBinaryFile(const KRBinaryFile&) = delete;
    KRBinaryFile& operator=(const KRBinaryFile&) = delete;

    // ---- Opening and closing ----

    // Closes any open file, then opens path (encoded as UTF-8) with the C
    // library's fopen and the mode text unchanged ("rb" to read, "wb" to
    // write). False, leaving the file closed, for an empty path, a path
    // holding a NUL character (it would name another file), a null mode or
    // when the system refuses.
    bool open(const KRStringW& path, const char* mode);
    // Closes any open file, then takes the stream the caller opened (it is
    // closed with this file) with the mode it was opened with. False,
    // nothing taken, for a null stream or mode.
    bool adoptStream(FILE* stream, const char* mode);
    // Closes the open file, if any: the mode text is emptied and the case set
    // to 0. False when buffered data could not be written out or, for a file
    // open for writing, when any earlier write failed; true otherwise (also
    // when nothing was open). The bloc stack is not touched.
    bool close();
    bool isOpen() const { return m_file != nullptr; }
    // 2 when the mode text starts with "w" or "a", 1 otherwise.
    void updateReadWriteCaseFromModeStr();
    // 0 no file, 1 reading, 2 writing.
    int getReadWriteCase() const { return m_readWriteCase; }
    const KRStringC& getModeStr() const { return m_modeStr; }
    // The current position from the file's start; -1 when no file is open or
    // the stream cannot tell.
    long long getPosition() const;

    int getStringWMode() const { return m_stringWMode; }
    void setStringWMode(int mode) { m_stringWMode = mode; }

    // ---- Scalars ----

    bool writeInt(int v);
    bool readInt(int& v) const;
    bool writeInt16(short v);
    bool readInt16(short& v) const;
    bool writeUInt8(unsigned char v);
    bool readUInt8(unsigned char& v) const;
    bool writeInt8(signed char v);
    bool readInt8(signed char& v) const;
    bool writeUInt(unsigned int v);
    bool readUInt(unsigned int& v) const;
    bool writeUInt64(unsigned long long v);
    bool readUInt64(unsigned long long& v) const;
    bool writeFloat(float v);
    bool readFloat(float& v) const;
    bool writeDouble(double v);
    bool readDouble(double& v) const;
    bool writeUId(unsigned int id);
    bool readUId(unsigned int& id) const;
    // A size field: 8 bytes when m_use64BitSizes, else 4 (false, writing
    // nothing, for a value above 32 bits); read zero-extended.
    bool writeSize(unsigned long long size);
    bool readSize(unsigned long long& size) const;
    bool writeBoolAsChar(bool v);
    bool readBoolAsChar(bool& v) const;

    // Big-endian forms: 4 bytes, most significant first. No format of the
    // system uses them.
    bool writeInt_BigEndian(int v);
    bool writeUInt_BigEndian(unsigned int v);
    bool writeFloat_BigEndian(float v);
    bool readInt_BigEndian(int& v) const;
    bool readUInt_BigEndian(unsigned int& v) const;
    bool readFloat_BigEndian(float& v) const;

    // Two to five bools in one byte, the first in bit 0. The readers set every
    // target on success and none on failure.
    bool writeBoolsAsChar(bool b0, bool b1);
    bool writeBoolsAsChar(bool b0, bool b1, bool b2);
    bool writeBoolsAsChar(bool b0, bool b1, bool b2, bool b3);
    bool writeBoolsAsChar(bool b0, bool b1, bool b2, bool b3, bool b4);
    bool readBoolsAsChar(bool& b0, bool& b1) const;
    bool readBoolsAsChar(bool& b0, bool& b1, bool& b2) const;
    bool readBoolsAsChar(bool& b0, bool& b1, bool& b2, bool& b3) const;
    bool readBoolsAsChar(bool& b0, bool& b1, bool& b2, bool& b3, bool& b4) const;

    // ---- Strings ----

    bool writeStringC(const KRStringC& s);
    // The bytes writeStringC(s) writes: 4 + length.
    static long long writeStringC_getSize(const KRStringC& s);
    // Count 0 gives the empty string; an invalid count (see the class
    // comment) fails with the string unchanged; a short read fails with the
    // string sized to the count and partly filled.
    bool readStringC(KRStringC& s) const;
    // In the current wide-string mode; any mode but 0 and 2 writes nothing and
    // fails.
    bool writeStringW(const KRStringW& s);
    // In the current wide-string mode; the target changes only on success.
    // Mode 0 decodes the bytes as UTF-8 (never fails on their content).
    bool readStringW(KRStringW& s) const;
    // The int32 count, then each element. False when the count or any element
    // could not be written (in an unknown wide-string mode, every element
    // fails).
    bool writeStringCArray(const KRArray<KRStringC>& strings);
    bool writeStringWArray(const KRArray<KRStringW>& strings);
    // The array becomes exactly the count's elements. False when the count is
    // invalid or any element fails to read; the array is then unchanged.
    bool readStringCArray(KRArray<KRStringC>& strings) const;
    bool readStringWArray(KRArray<KRStringW>& strings) const;
    // Move back by the stored size of a string just read, 4 + its length, so
    // that it can be read again. Nothing when no file is open.
    void rewindReadStringC(const KRStringC& s) const;
    // Move back by 4 + 4 x code-unit count: the stored size in mode 2.
    void rewindReadStringW(const KRStringW& s) const;

    // ---- Class types ----

    // The object's registered class name as a string, the empty string for
    // null. False when it could not be written.
    bool writeClassType(const KRTyped* object);
    // Reads a class name as readStringC does.
    bool readClassType(KRStringC& name) const;
    // Reads a class name and creates a new default instance of it, only when
    // that class is registered and derives from expectedBase; the root class
    // type KRTyped is refused as an expected base, as it would let a file
    // build any registered class. Null, constructing nothing, when no file is
    // open, the name is empty, unknown, of another branch of classes, or of
    // an abstract class. The caller owns the object.
    KRTyped* readClassTypeAndCreateObj(const KRClassType& expectedBase) const;
    // The typed form: a new X (or a class derived from X) named by the file.
    template <typename X>
    X* readClassTypeAndCreateObj() const {
        static_assert(std::is_base_of<KRTyped, X>::value, "X must derive from KRTyped");
        static_assert(!std::is_same<X, KRTyped>::value, "name the base class the file's object must derive from");
        KRStringC name;
        if (!readClassType(name) || name.empty()) {
            return nullptr;
        }
        return KRTyped::createInstanceByName<X>(name.c_str());
    }

    // ---- Arrays ----

    bool writeBoolArray(const KRBoolArray& bits);
    // The count (int32 when m_int32ArrayCounts, else a size field), then one
    // byte per bit. Only on success is the target changed: size the count,
    // every bit whose byte is non-zero set, the others cleared.
    bool readBoolArray(KRBoolArray& bits) const;
    // Reads a bool array's count and moves past its bytes.
    bool skipBoolArray() const;

    // A value array of plain values: a size field with the element count,
    // then the elements' raw bytes.
    template <typename T>
    bool writeArray(const KRArray<T>& values) {
        static_assert(std::is_trivially_copyable<T>::value, "value arrays hold plain values");
        const long long n = values.size();
        if (!writeSize(static_cast<unsigned long long>(n))) {
            return false;
        }
        return n == 0 || writeBytes(values.data(), static_cast<unsigned long long>(n) * sizeof(T));
    }
    // The count: when m_int32ArrayCounts an int32 and the array is emptied
    // then filled with count default elements, else a size field and the
    // array is resized to the count. Count 0 leaves it empty. Then the raw
    // elements are read over the storage. False, the array unchanged, when
    // the count cannot be read or is invalid; false after a short read, the
    // array then holding the count's elements with an undefined tail.
    template <typename T>
    bool readArray(KRArray<T>& values) const {
        static_assert(std::is_trivially_copyable<T>::value, "value arrays hold plain values");
        long long n = 0;
        if (!readArrayCount(n, sizeof(T))) {
            return false;
        }
        if (m_int32ArrayCounts) {
            values.clear();
        }
        values.resize(n);
        return n == 0 || readBytes(values.data(), static_cast<unsigned long long>(n) * sizeof(T));
    }

    // Raw bytes, for formats that store blocks of plain data; n < 0 fails.
    bool writeData(const void* data, long long n);
    bool readData(void* data, long long n) const;

    // ---- Math value types (defined in the math library) ----

    bool writeVec2f(const KRVec2f& v);
    bool readVec2f(KRVec2f& v) const;
    bool writeVec3f(const KRVec3f& v);
    bool readVec3f(KRVec3f& v) const;
    bool writeVec3d(const KRVec3d& v);
    bool readVec3d(KRVec3d& v) const;
    bool writeVec2i(const KRVec2i& v);
    bool readVec2i(KRVec2i& v) const;
    bool writeColor3ub(const KRColor3ub& c);
    bool readColor3ub(KRColor3ub& c) const;
    bool writeColor4ub(const KRColor4ub& c);
    bool readColor4ub(KRColor4ub& c) const;
    bool writeColor3f(const KRColor3f& c);
    bool readColor3f(KRColor3f& c) const;
    bool writeColor4f(const KRColor4f& c);
    bool readColor4f(KRColor4f& c) const;
    // The 16 floats in storage (column-major) order; the type is not stored.
    bool writeMatrix4f(const KRMatrix4f& m);
    // Sets the matrix type to 6 (general) first, whatever the read gives.
    bool readMatrix4f(KRMatrix4f& m) const;
    // The normal (3 floats), then the offset (1 float).
    bool writePlane(const KRPlane& p);
    bool readPlane(KRPlane& p) const;
    // The minimum corner, then the maximum corner.
    bool writeBBox3f(const KRBBox3f& b);
    bool readBBox3f(KRBBox3f& b) const;

    // ---- Other reads ----

    // Moves n bytes from the current position (n may be negative).
    bool skipData(int n) const;

    // ---- Blocs, writing ----
    // Every writeBlocHeader is paired with one endWriteBloc; blocs nest in
    // the order they were opened. A header written while no file is open
    // still takes its place on the bloc stack (with no position), so that
    // its endWriteBloc pairs with it.

    // Records the current position as the start of a new innermost bloc,
    // then writes id and size.
    bool writeBlocHeader(const KRBinFileBlocHeader& header);
    // Ends the innermost open bloc; with patchSize, writes its size (the
    // current position minus its start) over the header's size field and
    // returns to the current position. The bloc is ended in every case. False
    // when no bloc is open, no file is open, the header was never written,
    // the bloc exceeds 4,294,967,295 bytes (its size field is then left as it
    // was) or a seek or write fails.
    bool endWriteBloc(bool patchSize);
    // Patches the innermost open bloc's size as endWriteBloc does, without
    // ending it.
    bool rewriteBlocSize();
    // A whole bloc without a body: id, then the size 8.
    bool writeEmptyBloc(int id);
    // Blocs opened and not yet ended.
    long long getNumOpenBlocs() const { return m_openBlocStarts.size(); }

    // ---- Blocs, reading ----
    // The pattern: read a header with its ReadBlocData, dispatch on id, read
    // the known content or skipBloc an unknown id, then endReadBloc with the
    // same ReadBlocData. A header whose size is below 8 cannot be a bloc: the
    // skip and end operations refuse it without moving, so that a reader
    // loop cannot step backwards.

    // Reads id then size; true when the 8 bytes were read (the header is
    // unchanged otherwise).
    bool readBlocHeader(KRBinFileBlocHeader& header) const;
    // Records the current position in data (-1 when no file is open), then
    // reads the header.
    bool readBlocHeader(KRBinFileBlocHeader& header, ReadBlocData& data) const;
    // As readBlocHeader, and false also when the header's id is not id (the
    // header is consumed and filled all the same).
    bool readBlocHeader_CheckId(KRBinFileBlocHeader& header, unsigned int id) const;
    bool readBlocHeader_CheckId(KRBinFileBlocHeader& header, ReadBlocData& data, unsigned int id) const;
    // Moves forward size - 8 bytes: meant right after the header was read.
    bool skipBloc(const KRBinFileBlocHeader& header) const;
    // Moves to data.startPos + size.
    bool skipBloc(const KRBinFileBlocHeader& header, const ReadBlocData& data) const;
    // Checks nothing: true.
    bool endReadBloc(const KRBinFileBlocHeader& header) const;
    // True when the position is exactly the bloc's end; otherwise moves there
    // and returns false, so that reading goes on with the next bloc.
    bool endReadBloc(const KRBinFileBlocHeader& header, const ReadBlocData& data) const;

    // Bytes between the current position and the end of the file; -1 when
    // no file is open or the stream cannot tell. Readers of counts bound them
    // with it before they allocate.
    long long bytesLeft() const;
    // True when n items of itemBytes each fit in the rest of the file.
    bool countFits(long long n, long long itemBytes) const;

private:
    bool writeBytes(const void* data, unsigned long long n);
    bool readBytes(void* data, unsigned long long n) const;
    // An array count as the array readers take it, checked against the rest
    // of the file for items of itemBytes each.
    bool readArrayCount(long long& n, long long itemBytes) const;
    bool readStringCount(int& n, long long itemBytes) const;
    bool seekTo(long long pos) const;
    bool seekBy(long long offset) const;
    bool patchInnermostSize();
    // Shared bodies of the string-array transfers; the member given moves one
    // element.
    template <typename S>
    bool writeStrings(const KRArray<S>& strings, bool (KRBinaryFile::*writeOne)(const S&));
    template <typename S>
    bool readStrings(KRArray<S>& strings, bool (KRBinaryFile::*readOne)(S&) const) const;

    FILE* m_file = nullptr;

public:
    // 0 = UTF-8 (the default), 2 = raw 32-bit code units; with any other
    // value wide-string transfers fail.
    int m_stringWMode = 0;

private:
    // Start positions of the blocs being written, innermost last; -1 for a
    // header written while no file was open.
    KRArray<long long> m_openBlocStarts;

public:
    // Size fields are 8 bytes when true, 4 bytes when false.
    bool m_use64BitSizes = true;
    // When true, the value-array and bool-array readers take the element
    // count as an int32 whatever m_use64BitSizes says (older formats).
    bool m_int32ArrayCounts = false;

private:
    KRStringC m_modeStr;
    int m_readWriteCase = 0;
    // The end position of the file, measured once and kept until the next
    // write, open or close; -1 when not known.
    mutable long long m_knownEnd = -1;
};

// Reverse 2 or 4 bytes in place; nothing for null.
void LittleBigEndianConvert_2(unsigned char* bytes);
void LittleBigEndianConvert_4(unsigned char* bytes);
