#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"

#include <memory>
#include <string>

// One typed value of an FBX document element: a scalar (bool, 16-, 32- and
// 64-bit integers, float, double), a text or raw byte string, or an array
// of bools, bytes, 32- or 64-bit integers, floats or doubles. The type codes are the
// file's own letters, so the binary reader and writer use them unchanged.
//
// Arrays are kept as their little-endian bytes as read (this machine's
// layout), so a large array costs one copy from the file; the typed getters
// convert the whole array at once. An array to be inflated gets storage left
// as it is (makeArrayToFill): the inflater writes every byte of it, and a
// pass zeroing it first would cost as much memory traffic as the inflating
// itself writes. ASCII files do not say which integer or
// float width a value has: the readers choose one, and the getters convert
// between numeric kinds so that callers need not care.
class KRFbxProperty {
public:
    static constexpr char kBool = 'C';
    static constexpr char kInt16 = 'Y';
    static constexpr char kInt32 = 'I';
    static constexpr char kInt64 = 'L';
    static constexpr char kFloat = 'F';
    static constexpr char kDouble = 'D';
    static constexpr char kString = 'S';
    static constexpr char kRaw = 'R';
    static constexpr char kBoolArray = 'b';
    // Unsigned bytes, as files store embedded media and raw blocks.
    static constexpr char kByteArray = 'c';
    static constexpr char kInt32Array = 'i';
    static constexpr char kInt64Array = 'l';
    static constexpr char kFloatArray = 'f';
    static constexpr char kDoubleArray = 'd';

    KRFbxProperty() = default;
    KRFbxProperty(const KRFbxProperty& other);
    KRFbxProperty& operator=(const KRFbxProperty& other);
    // The property moved from is left empty (no type, no elements).
    KRFbxProperty(KRFbxProperty&& other) noexcept;
    KRFbxProperty& operator=(KRFbxProperty&& other) noexcept;
    ~KRFbxProperty() = default;

    static KRFbxProperty makeBool(bool value);
    // The char kind the files use for flags such as 'Y', 'T' or 'N'.
    static KRFbxProperty makeChar(char value);
    static KRFbxProperty makeInt16(int value);
    static KRFbxProperty makeInt32(int value);
    static KRFbxProperty makeInt64(long long value);
    static KRFbxProperty makeFloat(float value);
    static KRFbxProperty makeDouble(double value);
    static KRFbxProperty makeString(const std::string& text);
    static KRFbxProperty makeRaw(const std::string& bytes);
    static KRFbxProperty makeIntArray(const KRArray<int>& values);
    static KRFbxProperty makeInt64Array(const KRArray<long long>& values);
    static KRFbxProperty makeFloatArray(const KRArray<float>& values);
    static KRFbxProperty makeDoubleArray(const KRArray<double>& values);
    static KRFbxProperty makeBoolArray(const KRArray<unsigned char>& values);
    // An array of the type with count elements taken from bytes (which
    // must hold count times the element size).
    static KRFbxProperty makeArrayFromBytes(char type, long long count, const std::string& bytes);
    static KRFbxProperty makeArrayFromBytes(char type, long long count, const char* bytes);
    // An array of the type with count elements whose bytes are not set: the
    // caller writes all of them through getArrayBytesForFill.
    static KRFbxProperty makeArrayToFill(char type, long long count);

    char getType() const { return m_type; }
    bool isArray() const { return isArrayType(m_type); }
    bool isText() const { return m_type == kString || m_type == kRaw; }
    bool isNumber() const { return !isArray() && !isText() && m_type != 0; }
    bool isFloating() const { return m_type == kFloat || m_type == kDouble; }

    // Numbers converted; 0 for texts and arrays.
    long long asInt64() const;
    int asInt() const;
    double asDouble() const;
    bool asBool() const;
    // The text or raw bytes; empty for other kinds.
    const std::string& asString() const { return m_bytes; }

    // Arrays: the element count and the element size of an array type (0
    // for others).
    long long getArraySize() const { return m_count; }
    static int elementSize(char arrayType);
    static bool isArrayType(char type);
    // The whole array converted; false, out emptied, for a property that is
    // not an array.
    bool getInts(KRArray<int>& out) const;
    bool getInt64s(KRArray<long long>& out) const;
    bool getDoubles(KRArray<double>& out) const;
    // One element of an array converted; 0 outside the array.
    long long getInt64At(long long index) const;
    // An array's elements as stored, count times the element size bytes.
    const char* getArrayBytes() const { return m_array.get(); }
    long long getArrayByteCount() const { return m_arrayBytes; }
    char* getArrayBytesForFill() { return m_array.get(); }

    bool operator==(const KRFbxProperty& other) const;
    bool operator!=(const KRFbxProperty& other) const { return !(*this == other); }

private:
    void swap(KRFbxProperty& other) noexcept;
    template <typename T>
    static KRFbxProperty makeArray(char type, const KRArray<T>& values);
    template <typename Out>
    bool convertArray(KRArray<Out>& out) const;

    char m_type = 0;
    long long m_int = 0;
    double m_double = 0.0;
    long long m_count = 0;
    // Texts and raw bytes.
    std::string m_bytes;
    // Arrays' elements, m_arrayBytes of them: storage that grows without
    // being zeroed, which neither std::string nor KRArray can.
    std::unique_ptr<char[]> m_array;
    long long m_arrayBytes = 0;
};
