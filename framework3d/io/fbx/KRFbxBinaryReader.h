#pragma once

#include "framework3d/io/fbx/KRFbxArrayInflater.h"

#include <cstddef>
#include <string>

class KRFbxDocument;
class KRFbxElement;
class KRFbxProperty;

// Reads the binary form of an FBX file (versions 7.1 to 7.7, 32-bit element
// headers before 7.5 and 64-bit ones from 7.5 on) into a document.
//
// The bytes are outside input: every count, offset, length and compressed
// size is checked against the bytes left and against the end offset of the
// element that holds it before anything is allocated, an inflated array must
// have exactly its declared size, and elements nest at most kMaxDepth deep.
// Any violation fails the whole read with a message naming the offset.
class KRFbxBinaryReader {
public:
    static constexpr int kMaxDepth = 64;
    // The binary magic, "Kaydara FBX Binary  " and its NUL, then 0x1A 0x00.
    static constexpr size_t kHeaderSize = 27;

    static bool hasBinaryMagic(const char* data, size_t size);

    // False with a message when the bytes are not a readable binary FBX
    // file; the document is then left as it was.
    bool read(const char* data, size_t size, KRFbxDocument& document, std::string& message);

private:
    struct Header {
        unsigned long long endOffset = 0;
        unsigned long long numProperties = 0;
        unsigned long long propertyBytes = 0;
        size_t nameLength = 0;
    };

    bool fail(size_t offset, const char* what);
    // Inflates the compressed arrays read so far; parsed unless one fails,
    // whose message then replaces the read's.
    bool inflateArrays(bool parsed, std::string& message);
    bool readHeader(size_t& pos, size_t limit, Header& header);
    bool isNullHeader(const Header& header) const;
    bool readElement(size_t& pos, size_t limit, int depth, KRFbxElement& element);
    bool readProperties(size_t& pos, size_t end, unsigned long long count, KRFbxElement& element);
    bool readProperty(size_t& pos, size_t end, KRFbxProperty& property);
    bool readArray(size_t& pos, size_t end, char type, KRFbxProperty& property);
    bool readUInt32(size_t& pos, size_t end, unsigned int& value);
    bool readUInt64(size_t& pos, size_t end, unsigned long long& value);

    const char* m_data = nullptr;
    size_t m_size = 0;
    bool m_wide = false;
    std::string m_message;
    KRFbxArrayInflater m_inflater;
};
