/*
 * Serialises a document tree into the binary FBX layout, entirely in memory. write sets up the
 * state the helpers share, m_wide for the header width and m_out for the buffer, then sends the
 * root's children through the recursive writeElement. An element starts with a zeroed header,
 * which patchHeaderFields fills in once the element's end and property size are known. A failing
 * helper records a message and returns false, which unwinds the walk before the caller's output
 * string is touched.
 */
#include "framework3d/io/fbx/KRFbxBinaryWriter.h"

#include "framework3d/io/fbx/KRFbxDocument.h"

#include <zlib.h>

#include <cstring>
#include <limits>

namespace {

// Twenty characters and the literal's own terminating NUL make up the 21 bytes that write appends.
const char kMagic[] = "Kaydara FBX Binary  ";
// The fixed file id, creation time and footer code that readers accept as
// belonging together.
const char kFileId[] = "\x28\xb3\x2a\xeb\xb6\x24\xcc\xc2\xbf\xc8\xb0\x2a\xa9\x2b\xfc\xf1";
const char kCreationTime[] = "1970-01-01 10:00:00:000";
const char kFooterCode[] = "\xfa\xbc\xab\x09\xd0\xc8\xd4\x66\xb1\x76\xfb\x83\x1c\xf7\x26\x7e";
const char kFooterMagic[] = "\xf8\x5a\x8c\x6a\xde\xf5\xd9\x7e\xec\xe9\x0c\xe3\x75\x8f\x29\x0b";
constexpr size_t kCodeSize = 16;
constexpr unsigned long long kMax32 = std::numeric_limits<unsigned int>::max();

}  // namespace

// Appends the value's bytes as they lie in memory, so the width in the file is sizeof(T) and the
// byte order is the host's. Callers name T explicitly to keep the field width independent of the
// argument's type.
template <typename T>
void KRFbxBinaryWriter::put(T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    m_out->append(bytes, sizeof(T));
}

// Keeps the first message only, and returns false so that callers can write "return fail(...)".
bool KRFbxBinaryWriter::fail(const char* what) {
    if (m_message.empty()) {
        m_message = std::string("binary FBX: ") + what;
    }
    return false;
}

void KRFbxBinaryWriter::writeHeaderFields(unsigned long long end, unsigned long long count, unsigned long long bytes) {
    if (m_wide) {
        put<unsigned long long>(end);
        put<unsigned long long>(count);
        put<unsigned long long>(bytes);
    } else {
        put<unsigned int>(static_cast<unsigned int>(end));
        put<unsigned int>(static_cast<unsigned int>(count));
        put<unsigned int>(static_cast<unsigned int>(bytes));
    }
}

// Overwrites the three fields reserved at offset at. The position is an index, not a pointer,
// because the buffer may have been reallocated while the element's content was appended.
bool KRFbxBinaryWriter::patchHeaderFields(size_t at, unsigned long long end, unsigned long long count,
                                          unsigned long long bytes) {
    // The reserved fields held zeros, so the real values meet the 32-bit limit only here; without
    // the test the narrowing below would silently drop their high bits.
    if (!m_wide && (end > kMax32 || bytes > kMax32 || count > kMax32)) {
        return fail("the file exceeds 4 GiB, which needs version 7.5 or later");
    }
    const size_t width = m_wide ? 8 : 4;
    const unsigned long long values[3] = {end, count, bytes};
    for (int i = 0; i < 3; ++i) {
        if (m_wide) {
            std::memcpy(&(*m_out)[at + i * width], &values[i], 8);
        } else {
            const unsigned int narrow = static_cast<unsigned int>(values[i]);
            std::memcpy(&(*m_out)[at + i * width], &narrow, 4);
        }
    }
    return true;
}

// A header that is all zero: three fields and the name length byte, so 3 * 8 + 1 = 25 bytes wide
// or 3 * 4 + 1 = 13 narrow.
void KRFbxBinaryWriter::writeNullRecord() { m_out->append(m_wide ? 25 : 13, '\0'); }

// Writes the element count, an encoding flag (0 raw, 1 deflated), the stored byte count and then
// the data. The type character is already in the buffer, put there by writeProperty.
bool KRFbxBinaryWriter::writeArray(const KRFbxProperty& property) {
    const char* raw = property.getArrayBytes();
    const size_t rawSize = static_cast<size_t>(property.getArrayByteCount());
    if (static_cast<unsigned long long>(property.getArraySize()) > kMax32 || rawSize > kMax32) {
        return fail("an array holds more than 4 GiB");
    }
    put<unsigned int>(static_cast<unsigned int>(property.getArraySize()));
    // The limit is on bytes, not elements: 31 four-byte values (124 bytes) are stored raw, 32 of
    // them (128 bytes) are deflated.
    if (rawSize < kCompressFromBytes) {
        put<unsigned int>(0);
        put<unsigned int>(static_cast<unsigned int>(rawSize));
        if (rawSize > 0) {
            m_out->append(raw, rawSize);
        }
        return true;
    }
    // compressBound gives the worst-case size, so the buffer is large enough for any input of this
    // length. compress2 then replaces packedSize with the size really used, and only that many
    // bytes are appended.
    uLongf packedSize = compressBound(static_cast<uLong>(rawSize));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(raw),
                  static_cast<uLong>(rawSize), m_level) != Z_OK) {
        return fail("an array could not be compressed");
    }
    put<unsigned int>(1);
    put<unsigned int>(static_cast<unsigned int>(packedSize));
    m_out->append(packed.data(), packedSize);
    return true;
}

bool KRFbxBinaryWriter::writeProperty(const KRFbxProperty& property) {
    const char type = property.getType();
    // The type's enum value is itself the character stored in the file, so changing one of those
    // values changes the format.
    m_out->push_back(type);
    switch (type) {
        case KRFbxProperty::kBool:
            m_out->push_back(static_cast<char>(property.asInt64()));
            return true;
        case KRFbxProperty::kInt16:
            put<short>(static_cast<short>(property.asInt64()));
            return true;
        case KRFbxProperty::kInt32:
            put<int>(static_cast<int>(property.asInt64()));
            return true;
        case KRFbxProperty::kInt64:
            put<long long>(property.asInt64());
            return true;
        case KRFbxProperty::kFloat:
            put<float>(static_cast<float>(property.asDouble()));
            return true;
        case KRFbxProperty::kDouble:
            put<double>(property.asDouble());
            return true;
        // Both kinds are a 32-bit length followed by the bytes, with no terminator, so embedded
        // NUL bytes survive.
        case KRFbxProperty::kString:
        case KRFbxProperty::kRaw:
            if (property.asString().size() > kMax32) {
                return fail("a string holds more than 4 GiB");
            }
            put<unsigned int>(static_cast<unsigned int>(property.asString().size()));
            m_out->append(property.asString());
            return true;
        // Array types share one layout and are recognised by isArray; whatever is left, such as an
        // empty property, makes the whole write fail.
        default:
            if (property.isArray()) {
                return writeArray(property);
            }
            return fail("a property has no type");
    }
}

bool KRFbxBinaryWriter::writeElement(const KRFbxElement& element, bool topLevel) {
    // The name length is stored in a single byte.
    if (element.getName().size() > 255) {
        return fail("an element name is longer than 255 bytes");
    }
    // Offsets count from the start of the file, which is also the start of the buffer. With narrow
    // headers, an element at 27 with a one-letter name and one kInt32 property has its properties
    // at 27 + 12 + 1 + 1 = 41 and ends at 46, so its header becomes end 46, count 1, bytes 5.
    const size_t start = m_out->size();
    writeHeaderFields(0, 0, 0);
    m_out->push_back(static_cast<char>(element.getName().size()));
    m_out->append(element.getName());
    const size_t propertiesStart = m_out->size();
    // Only top-level elements are replaced by the fixed values; a nested element of the same name
    // keeps its own properties.
    const bool isFileId = topLevel && element.getName() == "FileId";
    const bool isCreationTime = topLevel && element.getName() == "CreationTime";
    if (isFileId || isCreationTime) {
        const KRFbxProperty fixed = isFileId ? KRFbxProperty::makeRaw(std::string(kFileId, kCodeSize))
                                             : KRFbxProperty::makeString(kCreationTime);
        if (!writeProperty(fixed)) {
            return false;
        }
    } else {
        for (int i = 0; i < element.getNumProperties(); ++i) {
            if (!writeProperty(element.getProperty(i))) {
                return false;
            }
        }
    }
    // The replaced elements hold exactly one property in the file, whatever the document holds.
    const size_t numProperties = (isFileId || isCreationTime) ? 1 : element.getNumProperties();
    // Must be taken before the children are written, since the header's byte count covers the
    // properties alone.
    const size_t propertyBytes = m_out->size() - propertiesStart;
    for (int i = 0; i < element.getNumChildren(); ++i) {
        if (!writeElement(*element.getChild(i), false)) {
            return false;
        }
    }
    // A closing record follows the children, also those of an empty scope,
    // and stands alone in an element that has neither properties nor
    // children, as the common writers do.
    if (element.hasScope() || numProperties == 0) {
        // Written before the end offset is taken below, so the record lies inside the element.
        writeNullRecord();
    }
    return patchHeaderFields(start, m_out->size(), numProperties, propertyBytes);
}

void KRFbxBinaryWriter::writeFooter(int version) {
    m_out->append(kFooterCode, kCodeSize);
    // Fills up to the next multiple of 16: at size 100 the remainder is 4, so 12 zeros bring it to
    // 112.
    const size_t pad = (16 - (m_out->size() % 16)) % 16;
    m_out->append(pad, '\0');
    put<unsigned int>(0);
    put<unsigned int>(static_cast<unsigned int>(version));
    m_out->append(120, '\0');
    m_out->append(kFooterMagic, kCodeSize);
}

bool KRFbxBinaryWriter::write(const KRFbxDocument& document, std::string& out, std::string& message) {
    m_message.clear();
    m_wide = document.getVersion() >= KRFbxDocument::kWideHeaderVersion;
    // Everything is built in a local string and swapped into out only on success, so a failed
    // write leaves out unchanged. m_out points at this local and is reset on both ways out.
    std::string bytes;
    m_out = &bytes;
    bytes.append(kMagic, 21);
    bytes.push_back('\x1a');
    bytes.push_back('\0');
    put<unsigned int>(static_cast<unsigned int>(document.getVersion()));
    const KRFbxElement& root = document.getRoot();
    for (int i = 0; i < root.getNumChildren(); ++i) {
        if (!writeElement(*root.getChild(i), true)) {
            message = m_message;
            m_out = nullptr;
            return false;
        }
    }
    // Ends the list of top-level elements, as the same record ends a scope of children.
    writeNullRecord();
    writeFooter(document.getVersion());
    m_out = nullptr;
    out.swap(bytes);
    return true;
}
