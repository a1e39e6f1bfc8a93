/*
 * Parses the binary form by recursive descent over one byte buffer. Each helper takes a position
 * it advances and an end it must not cross, and each level narrows that end for the level below.
 * Compressed arrays are only queued while parsing; they are inflated together afterwards, whether
 * or not the parse succeeded. The tree is built in a local document and handed over only when both
 * parsing and inflating have worked.
 */
#include "framework3d/io/fbx/KRFbxBinaryReader.h"

#include "framework/core/KRStringC.h"
#include "framework3d/io/fbx/KRFbxDocument.h"

#include <cstring>

namespace {

const char kMagic[] = "Kaydara FBX Binary  ";
// The 20 visible characters plus the NUL that closes the literal, which is compared too.
constexpr size_t kMagicWithNul = 21;
// A deflate stream cannot expand by more than about 1032 to 1, so a
// declared size beyond that is a lie told to make the reader allocate.
constexpr unsigned long long kMaxInflateRatio = 1032;
constexpr unsigned long long kInflateSlack = 64;

// Copies the bytes because a value can start at any offset, where a cast pointer could be
// misaligned. The bytes are taken in the machine's own order.
template <typename T>
T load(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

}  // namespace

bool KRFbxBinaryReader::hasBinaryMagic(const char* data, size_t size) {
    // The size test comes first: it guarantees the bytes for the comparison and for the version
    // number that read() takes from offsets 23 to 26.
    return size >= kHeaderSize && std::memcmp(data, kMagic, kMagicWithNul) == 0;
}

// Keeps only the first message, so the innermost cause survives while callers unwind. It returns
// false so that a check can fail and return in one statement.
bool KRFbxBinaryReader::fail(size_t offset, const char* what) {
    if (m_message.empty()) {
        m_message = KRStringC::SPrintf("binary FBX: %s at byte %zu", what, offset);
    }
    return false;
}

// Needs pos <= end, or the subtraction wraps. On failure pos does not move.
bool KRFbxBinaryReader::readUInt32(size_t& pos, size_t end, unsigned int& value) {
    if (end - pos < 4) {
        return fail(pos, "a number runs past its element");
    }
    value = load<unsigned int>(m_data + pos);
    pos += 4;
    return true;
}

bool KRFbxBinaryReader::readUInt64(size_t& pos, size_t end, unsigned long long& value) {
    if (end - pos < 8) {
        return fail(pos, "a number runs past its element");
    }
    value = load<unsigned long long>(m_data + pos);
    pos += 8;
    return true;
}

// Reads three sizes, 8 or 4 bytes each depending on m_wide, and one byte of name length. The
// narrow values are widened so that the rest of the reader handles a single layout.
bool KRFbxBinaryReader::readHeader(size_t& pos, size_t limit, Header& header) {
    if (m_wide) {
        if (!readUInt64(pos, limit, header.endOffset) || !readUInt64(pos, limit, header.numProperties) ||
            !readUInt64(pos, limit, header.propertyBytes)) {
            return false;
        }
    } else {
        unsigned int end = 0;
        unsigned int count = 0;
        unsigned int bytes = 0;
        if (!readUInt32(pos, limit, end) || !readUInt32(pos, limit, count) || !readUInt32(pos, limit, bytes)) {
            return false;
        }
        header.endOffset = end;
        header.numProperties = count;
        header.propertyBytes = bytes;
    }
    if (pos >= limit) {
        return fail(pos, "an element header runs past its parent");
    }
    header.nameLength = static_cast<unsigned char>(m_data[pos++]);
    return true;
}

bool KRFbxBinaryReader::isNullHeader(const Header& header) const {
    return header.endOffset == 0 && header.numProperties == 0 && header.propertyBytes == 0 && header.nameLength == 0;
}

// Reads one element in file order: header, name, properties, then children up to its end offset.
// The end offset counts from the start of the file, not of the element, so it is compared with pos
// directly. Each check against end - pos comes before pos advances, which keeps the next
// subtraction from wrapping.
bool KRFbxBinaryReader::readElement(size_t& pos, size_t limit, int depth, KRFbxElement& element) {
    if (depth > kMaxDepth) {
        return fail(pos, "elements nest too deep");
    }
    const size_t start = pos;
    Header header;
    if (!readHeader(pos, limit, header)) {
        return false;
    }
    // An end inside the element's own header would make every size left
    // in the element wrap around.
    if (header.endOffset < pos || header.endOffset > limit) {
        return fail(start, "an element's end offset lies outside its parent");
    }
    const size_t end = static_cast<size_t>(header.endOffset);
    if (header.nameLength > end - pos) {
        return fail(pos, "an element name runs past its element");
    }
    element.setName(std::string(m_data + pos, header.nameLength));
    pos += header.nameLength;
    if (header.propertyBytes > end - pos) {
        return fail(pos, "a property list runs past its element");
    }
    const size_t propertiesEnd = pos + static_cast<size_t>(header.propertyBytes);
    if (!readProperties(pos, propertiesEnd, header.numProperties, element)) {
        return false;
    }
    while (pos < end) {
        const size_t childStart = pos;
        // The header is read through a copy of the position, since a real child must be read again
        // from its own start by the recursive call. Only an all-zero record moves pos past it.
        Header peek;
        size_t after = pos;
        if (!readHeader(after, end, peek)) {
            return false;
        }
        if (isNullHeader(peek)) {
            // Set by the closing record even when no child came before it, which keeps an empty
            // pair of braces apart from no braces at all.
            element.setScoped(true);
            pos = after;
            break;
        }
        pos = childStart;
        if (!readElement(pos, end, depth + 1, *element.addChild(std::string()))) {
            return false;
        }
    }
    // Fails when the closing record comes early and bytes remain before the end offset.
    if (pos != end) {
        return fail(pos, "an element's children do not end at its end offset");
    }
    return true;
}

bool KRFbxBinaryReader::readProperties(size_t& pos, size_t end, unsigned long long count, KRFbxElement& element) {
    // Every property takes at least two bytes (its type and one value byte).
    if (count > (end - pos) / 2) {
        return fail(pos, "a property count exceeds its property list");
    }
    element.reserveProperties(static_cast<int>(count));
    for (unsigned long long i = 0; i < count; ++i) {
        KRFbxProperty property;
        if (!readProperty(pos, end, property)) {
            return false;
        }
        element.addProperty(std::move(property));
        if (m_inflater.hasUnboundArray()) {
            // Bound only after the property is in the element, since the local one ends with this
            // iteration and the inflated values must reach the stored one.
            m_inflater.bindLast(&element.getPropertyForModif(element.getNumProperties() - 1));
        }
    }
    if (pos != end) {
        return fail(pos, "a property list does not end at its stated length");
    }
    return true;
}

// Reads a type letter and its value. A fixed-size case that lacks bytes breaks out to the shared
// failure at the bottom; every success returns from inside the switch.
bool KRFbxBinaryReader::readProperty(size_t& pos, size_t end, KRFbxProperty& property) {
    if (pos >= end) {
        return fail(pos, "a property runs past its property list");
    }
    const char type = m_data[pos++];
    const size_t left = end - pos;
    switch (type) {
        case KRFbxProperty::kBool:
            if (left < 1) {
                break;
            }
            property = KRFbxProperty::makeChar(m_data[pos]);
            pos += 1;
            return true;
        case KRFbxProperty::kInt16:
            if (left < 2) {
                break;
            }
            property = KRFbxProperty::makeInt16(load<short>(m_data + pos));
            pos += 2;
            return true;
        case KRFbxProperty::kInt32:
            if (left < 4) {
                break;
            }
            property = KRFbxProperty::makeInt32(load<int>(m_data + pos));
            pos += 4;
            return true;
        case KRFbxProperty::kFloat:
            if (left < 4) {
                break;
            }
            property = KRFbxProperty::makeFloat(load<float>(m_data + pos));
            pos += 4;
            return true;
        case KRFbxProperty::kInt64:
            if (left < 8) {
                break;
            }
            property = KRFbxProperty::makeInt64(load<long long>(m_data + pos));
            pos += 8;
            return true;
        case KRFbxProperty::kDouble:
            if (left < 8) {
                break;
            }
            property = KRFbxProperty::makeDouble(load<double>(m_data + pos));
            pos += 8;
            return true;
        case KRFbxProperty::kString:
        case KRFbxProperty::kRaw: {
            unsigned int length = 0;
            if (!readUInt32(pos, end, length)) {
                return false;
            }
            // Compared with end - pos and not with left, which was taken before the four length
            // bytes were read.
            if (length > end - pos) {
                return fail(pos, "a string runs past its property list");
            }
            const std::string bytes(m_data + pos, length);
            property =
                type == KRFbxProperty::kString ? KRFbxProperty::makeString(bytes) : KRFbxProperty::makeRaw(bytes);
            pos += length;
            return true;
        }
        default:
            if (KRFbxProperty::isArrayType(type)) {
                return readArray(pos, end, type, property);
            }
            return fail(pos - 1, "a property has an unknown type");
    }
    return fail(pos, "a value runs past its property list");
}

// Reads three 32-bit numbers (element count, encoding, stored byte size) and then the data.
// Encoding 0 is copied at once; encoding 1 is queued for inflating.
bool KRFbxBinaryReader::readArray(size_t& pos, size_t end, char type, KRFbxProperty& property) {
    unsigned int count = 0;
    unsigned int encoding = 0;
    unsigned int stored = 0;
    if (!readUInt32(pos, end, count) || !readUInt32(pos, end, encoding) || !readUInt32(pos, end, stored)) {
        return false;
    }
    if (stored > end - pos) {
        return fail(pos, "an array's data runs past its property list");
    }
    // Widened before multiplying: 0x20000000 elements of 8 bytes would wrap to 0 in 32 bits.
    const unsigned long long bytes = static_cast<unsigned long long>(count) * KRFbxProperty::elementSize(type);
    if (encoding == 0) {
        if (bytes != stored) {
            return fail(pos, "an array's length disagrees with its stored size");
        }
        property = KRFbxProperty::makeArrayFromBytes(type, count, m_data + pos);
    } else if (encoding == 1) {
        // With 100 stored bytes, at most 100 * 1032 + 64 = 103264 declared bytes pass.
        if (bytes > static_cast<unsigned long long>(stored) * kMaxInflateRatio + kInflateSlack) {
            return fail(pos, "a compressed array declares more data than it can hold");
        }
        // Inflated with the file's other arrays once its elements are read;
        // the property stays empty until then.
        m_inflater.add(m_data + pos, stored, type, count, pos);
        property = KRFbxProperty();
    } else {
        return fail(pos, "an array has an unknown encoding");
    }
    pos += stored;
    return true;
}

// The bytes at data must stay in place for the whole call, because queued arrays are added as
// pointers into them.
bool KRFbxBinaryReader::read(const char* data, size_t size, KRFbxDocument& document, std::string& message) {
    m_data = data;
    m_size = size;
    m_message.clear();
    if (!hasBinaryMagic(data, size)) {
        message = "binary FBX: the file does not start with the binary FBX magic";
        return false;
    }
    const unsigned int version = load<unsigned int>(data + 23);
    if (version < static_cast<unsigned int>(KRFbxDocument::kOldestVersion) ||
        version > static_cast<unsigned int>(KRFbxDocument::kNewestVersion) + 99) {
        message = KRStringC::SPrintf("binary FBX: version %u is not supported (7100 to 7700)", version);
        return false;
    }
    // Must be set before the first readHeader, which picks its field sizes by it.
    m_wide = version >= static_cast<unsigned int>(KRFbxDocument::kWideHeaderVersion);
    KRFbxDocument read;
    read.setVersion(static_cast<int>(version));
    read.setBinary(true);
    size_t pos = kHeaderSize;
    // Size of an all-zero header: three sizes and the name length byte, so 3 * 8 + 1 or 3 * 4 + 1.
    const size_t nullSize = m_wide ? 25 : 13;
    for (;;) {
        if (size - pos < nullSize) {
            message = KRStringC::SPrintf("binary FBX: the file ends at byte %zu before its closing record", size);
            // Even a failed parse goes through inflateArrays, which may replace this message with
            // that of an earlier bad array, but still returns false.
            return inflateArrays(false, message);
        }
        Header peek;
        size_t after = pos;
        if (!readHeader(after, size, peek)) {
            message = m_message;
            return inflateArrays(false, message);
        }
        if (isNullHeader(peek)) {
            // Reading stops at the closing record; bytes after it are not looked at.
            break;
        }
        // Top-level elements have depth 1, so 64 levels are accepted and the 65th fails.
        if (!readElement(pos, size, 1, *read.getRoot().addChild(std::string()))) {
            message = m_message;
            return inflateArrays(false, message);
        }
    }
    // Has to run before the content moves to the caller's document, so that a bad array leaves
    // that document unchanged.
    if (!inflateArrays(true, message)) {
        return false;
    }
    document.getRoot().takeContentOf(read.getRoot());
    document.setVersion(read.getVersion());
    document.setBinary(true);
    return true;
}

bool KRFbxBinaryReader::inflateArrays(bool parsed, std::string& message) {
    // The arrays met before a failure are judged first: a reader inflating
    // as it reads would have stopped at the first that fails.
    size_t failedOffset = 0;
    if (!m_inflater.inflate(failedOffset)) {
        // Cleared first because fail() would otherwise keep the parse error already recorded.
        m_message.clear();
        fail(failedOffset, "a compressed array does not inflate to its declared size");
        message = m_message;
        return false;
    }
    return parsed;
}
