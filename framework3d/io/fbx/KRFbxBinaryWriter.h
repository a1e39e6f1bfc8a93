#pragma once

#include <string>

class KRFbxDocument;
class KRFbxElement;
class KRFbxProperty;

// Writes a document in the binary form of its version (32-bit element
// headers before 7.5, 64-bit ones from 7.5 on) into a byte string: the
// magic, the elements, the closing record and the footer.
//
// Arrays of kCompressFromBytes bytes or more are deflated (zlib), smaller
// ones stored raw, as the common writers do. The file id, the creation time
// and the footer code are written as one consistent triple of fixed values,
// since readers may check the footer code against the other two.
class KRFbxBinaryWriter {
public:
    static constexpr size_t kCompressFromBytes = 128;

    explicit KRFbxBinaryWriter(int compressionLevel = 1) : m_level(compressionLevel) {}

    // False with a message when a value cannot be represented (an array or
    // string beyond 4 GiB, a name beyond 255 bytes, an offset beyond 4 GiB
    // before version 7.5) or compression fails.
    bool write(const KRFbxDocument& document, std::string& out, std::string& message);

private:
    bool writeElement(const KRFbxElement& element, bool topLevel);
    bool writeProperty(const KRFbxProperty& property);
    bool writeArray(const KRFbxProperty& property);
    void writeHeaderFields(unsigned long long end, unsigned long long count, unsigned long long bytes);
    bool patchHeaderFields(size_t at, unsigned long long end, unsigned long long count, unsigned long long bytes);
    void writeNullRecord();
    void writeFooter(int version);
    template <typename T>
    void put(T value);
    bool fail(const char* what);

    int m_level;
    bool m_wide = false;
    std::string* m_out = nullptr;
    std::string m_message;
};
