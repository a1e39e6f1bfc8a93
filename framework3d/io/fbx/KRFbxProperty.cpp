/*
 * Builds, copies, converts and compares the typed values of an FBX document. Scalars are stored
 * both as a 64-bit integer and as a double, so the scalar getters read a member instead of
 * converting. The array factories go through makeArrayToFill, which sizes and allocates the
 * storage, and the array getters share convertArray. The getters narrow through clampToInt64 and
 * narrow, so a number out of range ends at a bound instead of wrapping. The type code decides
 * which members have meaning, and elementSize decides which codes are arrays.
 */
#include "framework3d/io/fbx/KRFbxProperty.h"

#include "framework/core/KRLargeBlockHint.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

// A double that fits a long long, else its nearest bound (NaN gives 0), so
// that no conversion is undefined.
long long clampToInt64(double value) {
    // Only NaN differs from itself, and it has to go first because both range tests below are
    // false for it.
    if (!(value == value)) {
        return 0;
    }
    // The limit lies a little below 2^63, about 9.223e18, so values in between are raised to the
    // bound too: 9.21e18 gives 9223372036854775807.
    if (value >= 9.2e18) {
        return std::numeric_limits<long long>::max();
    }
    if (value <= -9.2e18) {
        return std::numeric_limits<long long>::min();
    }
    return static_cast<long long>(value);
}

template <typename T>
T readElement(const char* bytes, long long i) {
    // The bytes are copied out because a char buffer may not be read through a T pointer under the
    // aliasing rules.
    T value;
    std::memcpy(&value, bytes + i * static_cast<long long>(sizeof(T)), sizeof(T));
    return value;
}

// Clamps for int only, so 3000000000 gives 2147483647. For long long the cast changes nothing, and
// for double it may round beyond 2^53.
template <typename Out>
Out narrow(long long value) {
    if constexpr (std::is_same<Out, int>::value) {
        if (value > std::numeric_limits<int>::max()) {
            return std::numeric_limits<int>::max();
        }
        if (value < std::numeric_limits<int>::min()) {
            return std::numeric_limits<int>::min();
        }
    }
    return static_cast<Out>(value);
}

// Integer targets drop the fraction towards zero and then clamp: for int, 2.7 gives 2 and 1e12
// gives 2147483647.
template <typename Out>
Out fromDouble(double value) {
    if constexpr (std::is_floating_point<Out>::value) {
        return static_cast<Out>(value);
    } else {
        return narrow<Out>(clampToInt64(value));
    }
}

}  // namespace

KRFbxProperty::KRFbxProperty(const KRFbxProperty& other)
    : m_type(other.m_type),
      m_int(other.m_int),
      m_double(other.m_double),
      m_count(other.m_count),
      m_bytes(other.m_bytes),
      m_arrayBytes(other.m_arrayBytes) {
    if (m_arrayBytes > 0) {
        m_array.reset(new char[static_cast<size_t>(m_arrayBytes)]);
        std::memcpy(m_array.get(), other.m_array.get(), static_cast<size_t>(m_arrayBytes));
    }
}

// The copy is made before this object changes, so a failed allocation leaves it as it was, and
// assigning a property to itself works.
KRFbxProperty& KRFbxProperty::operator=(const KRFbxProperty& other) {
    KRFbxProperty copy(other);
    swap(copy);
    return *this;
}

KRFbxProperty::KRFbxProperty(KRFbxProperty&& other) noexcept { swap(other); }

// Going through a temporary frees the old content here instead of passing it to the other
// property; on self-assignment the content goes out and comes back.
KRFbxProperty& KRFbxProperty::operator=(KRFbxProperty&& other) noexcept {
    KRFbxProperty taken(std::move(other));
    swap(taken);
    return *this;
}

// Both assignments and the move constructor rest on this, so a new member has to be added here as
// well as to the copy constructor.
void KRFbxProperty::swap(KRFbxProperty& other) noexcept {
    std::swap(m_type, other.m_type);
    std::swap(m_int, other.m_int);
    std::swap(m_double, other.m_double);
    std::swap(m_count, other.m_count);
    m_bytes.swap(other.m_bytes);
    m_array.swap(other.m_array);
    std::swap(m_arrayBytes, other.m_arrayBytes);
}

KRFbxProperty KRFbxProperty::makeBool(bool value) {
    KRFbxProperty p;
    p.m_type = kBool;
    p.m_int = value ? 1 : 0;
    p.m_double = static_cast<double>(p.m_int);
    return p;
}

// Shares its type code with makeBool but keeps the letter's code, so 'T' reads as 84 through asInt
// and as true through asBool. The unsigned cast keeps codes above 127 from turning negative.
KRFbxProperty KRFbxProperty::makeChar(char value) {
    KRFbxProperty p;
    p.m_type = kBool;
    p.m_int = static_cast<unsigned char>(value);
    p.m_double = static_cast<double>(p.m_int);
    return p;
}

// The cast to short keeps the low 16 bits instead of clamping: 70000 is stored as 4464.
KRFbxProperty KRFbxProperty::makeInt16(int value) {
    KRFbxProperty p = makeInt64(static_cast<short>(value));
    p.m_type = kInt16;
    return p;
}

KRFbxProperty KRFbxProperty::makeInt32(int value) {
    KRFbxProperty p = makeInt64(value);
    p.m_type = kInt32;
    return p;
}

// The double may be rounded beyond 2^53, while m_int stays exact, so ids have to be read with
// asInt64.
KRFbxProperty KRFbxProperty::makeInt64(long long value) {
    KRFbxProperty p;
    p.m_type = kInt64;
    p.m_int = value;
    p.m_double = static_cast<double>(value);
    return p;
}

KRFbxProperty KRFbxProperty::makeFloat(float value) {
    KRFbxProperty p = makeDouble(value);
    p.m_type = kFloat;
    return p;
}

// m_int holds the value cut towards zero, so 2.9 reads as 2 through asInt while asDouble keeps it
// exact.
KRFbxProperty KRFbxProperty::makeDouble(double value) {
    KRFbxProperty p;
    p.m_type = kDouble;
    p.m_double = value;
    p.m_int = clampToInt64(value);
    return p;
}

KRFbxProperty KRFbxProperty::makeString(const std::string& text) {
    KRFbxProperty p;
    p.m_type = kString;
    p.m_bytes = text;
    return p;
}

KRFbxProperty KRFbxProperty::makeRaw(const std::string& bytes) {
    KRFbxProperty p = makeString(bytes);
    p.m_type = kRaw;
    return p;
}

// The size of T must equal elementSize(type), because the byte count is worked out from the type
// code and not from T.
template <typename T>
KRFbxProperty KRFbxProperty::makeArray(char type, const KRArray<T>& values) {
    return makeArrayFromBytes(type, values.size(), reinterpret_cast<const char*>(values.data()));
}

KRFbxProperty KRFbxProperty::makeIntArray(const KRArray<int>& values) { return makeArray(kInt32Array, values); }

KRFbxProperty KRFbxProperty::makeInt64Array(const KRArray<long long>& values) { return makeArray(kInt64Array, values); }

KRFbxProperty KRFbxProperty::makeFloatArray(const KRArray<float>& values) { return makeArray(kFloatArray, values); }

KRFbxProperty KRFbxProperty::makeDoubleArray(const KRArray<double>& values) { return makeArray(kDoubleArray, values); }

KRFbxProperty KRFbxProperty::makeBoolArray(const KRArray<unsigned char>& values) {
    return makeArray(kBoolArray, values);
}

KRFbxProperty KRFbxProperty::makeArrayFromBytes(char type, long long count, const std::string& bytes) {
    return makeArrayFromBytes(type, count, bytes.data());
}

KRFbxProperty KRFbxProperty::makeArrayFromBytes(char type, long long count, const char* bytes) {
    KRFbxProperty p = makeArrayToFill(type, count);
    // Copying no bytes from a null pointer (an empty array's data) is
    // undefined even for zero bytes.
    if (p.m_arrayBytes > 0) {
        std::memcpy(p.m_array.get(), bytes, static_cast<size_t>(p.m_arrayBytes));
    }
    return p;
}

// Three doubles take 24 bytes. A code that is not an array type has element size 0, so no storage
// is made and isArray stays false.
KRFbxProperty KRFbxProperty::makeArrayToFill(char type, long long count) {
    KRFbxProperty p;
    p.m_type = type;
    p.m_count = count;
    p.m_arrayBytes = count * elementSize(type);
    // new char[n] leaves the bytes as they are; an empty array has none.
    if (p.m_arrayBytes > 0) {
        p.m_array.reset(new char[static_cast<size_t>(p.m_arrayBytes)]);
        KRLargeBlockHint::adviseHugePages(p.m_array.get(), static_cast<size_t>(p.m_arrayBytes));
    }
    return p;
}

long long KRFbxProperty::asInt64() const { return isNumber() ? m_int : 0; }

int KRFbxProperty::asInt() const { return narrow<int>(asInt64()); }

double KRFbxProperty::asDouble() const { return isNumber() ? m_double : 0.0; }

bool KRFbxProperty::asBool() const {
    if (m_type == kBool) {
        // Flags are stored as 1/0 or as the letters 'T' and 'Y' (true), 'F'
        // and 'N' (false).
        return m_int != 0 && m_int != 'F' && m_int != 'N';
    }
    // Tests the double, so 0.4 is true although asInt gives 0.
    return isNumber() && m_double != 0.0;
}

// isArrayType relies on the 0 for other codes. A new array code also needs a case in convertArray
// and getInt64At, whose default branches read doubles.
int KRFbxProperty::elementSize(char arrayType) {
    switch (arrayType) {
        case kBoolArray:
        case kByteArray:
            return 1;
        case kInt32Array:
        case kFloatArray:
            return 4;
        case kInt64Array:
        case kDoubleArray:
            return 8;
        default:
            return 0;
    }
}

bool KRFbxProperty::isArrayType(char type) { return elementSize(type) != 0; }

template <typename Out>
bool KRFbxProperty::convertArray(KRArray<Out>& out) const {
    out.clear();
    if (!isArray()) {
        return false;
    }
    // Every element is written below.
    out.resize_NoInit(m_count);
    // An empty result may have no buffer at all, and copying into none is
    // undefined even for zero bytes.
    if (m_count == 0) {
        return true;
    }
    const char* bytes = m_array.get();
    switch (m_type) {
        case kBoolArray:
            for (long long i = 0; i < m_count; ++i) {
                out[i] = static_cast<Out>(bytes[i] != 0 ? 1 : 0);
            }
            break;
        // The unsigned cast reads byte 0xFF as 255; plain char may be signed and give -1.
        case kByteArray:
            for (long long i = 0; i < m_count; ++i) {
                out[i] = static_cast<Out>(static_cast<unsigned char>(bytes[i]));
            }
            break;
        case kInt32Array:
            if constexpr (std::is_same<Out, int>::value) {
                std::memcpy(out.data(), bytes, static_cast<size_t>(m_count) * sizeof(int));
            } else {
                for (long long i = 0; i < m_count; ++i) {
                    out[i] = static_cast<Out>(readElement<int>(bytes, i));
                }
            }
            break;
        case kInt64Array:
            for (long long i = 0; i < m_count; ++i) {
                out[i] = narrow<Out>(readElement<long long>(bytes, i));
            }
            break;
        case kFloatArray:
            for (long long i = 0; i < m_count; ++i) {
                out[i] = fromDouble<Out>(readElement<float>(bytes, i));
            }
            break;
        default:
            if constexpr (std::is_same<Out, double>::value) {
                std::memcpy(out.data(), bytes, static_cast<size_t>(m_count) * sizeof(double));
            } else {
                for (long long i = 0; i < m_count; ++i) {
                    out[i] = fromDouble<Out>(readElement<double>(bytes, i));
                }
            }
            break;
    }
    return true;
}

bool KRFbxProperty::getInts(KRArray<int>& out) const { return convertArray(out); }

bool KRFbxProperty::getInt64s(KRArray<long long>& out) const { return convertArray(out); }

bool KRFbxProperty::getDoubles(KRArray<double>& out) const { return convertArray(out); }

// Reads one element without converting the array, with the same clamping as getInt64s.
long long KRFbxProperty::getInt64At(long long index) const {
    if (!isArray() || index < 0 || index >= m_count) {
        return 0;
    }
    const char* bytes = m_array.get();
    switch (m_type) {
        case kBoolArray:
            return bytes[index] != 0 ? 1 : 0;
        case kByteArray:
            return static_cast<unsigned char>(bytes[index]);
        case kInt32Array:
            return readElement<int>(bytes, index);
        case kInt64Array:
            return readElement<long long>(bytes, index);
        case kFloatArray:
            return clampToInt64(readElement<float>(bytes, index));
        default:
            return clampToInt64(readElement<double>(bytes, index));
    }
}

bool KRFbxProperty::operator==(const KRFbxProperty& other) const {
    if (m_type != other.m_type || m_count != other.m_count || m_bytes != other.m_bytes ||
        m_arrayBytes != other.m_arrayBytes) {
        return false;
    }
    if (m_arrayBytes > 0 && std::memcmp(m_array.get(), other.m_array.get(), static_cast<size_t>(m_arrayBytes)) != 0) {
        return false;
    }
    // The bits are compared rather than the values: 0.0 and -0.0 differ, and a NaN equals one with
    // the same bits. m_int needs no test, as it follows from m_double.
    if (isFloating()) {
        return std::memcmp(&m_double, &other.m_double, sizeof(double)) == 0;
    }
    return m_int == other.m_int;
}
