#pragma once

#include "framework/core/KRArray.h"

#include <cstddef>
#include <string>

class KRFbxDocument;
class KRFbxElement;
class KRFbxProperty;

// Reads the ASCII form of an FBX file (7.x) into a document: elements
// "Name: value, value, ... { children }", strings in double quotes, numbers,
// one-letter flags, arrays "*count { a: v, v, ... }" and ';' comments. After
// a comma the values go on over line ends, and a value left empty before a
// comma (as embedded media are written, "Content: ,") is an empty string;
// the base64 strings of embedded media ("Content") become one raw property
// of the bytes they encode, as the binary form holds them.
//
// The text does not say which width a number has, so the reader gives the
// values the types the binary form uses where they matter to readers that
// check them: object ids, connection ends, pose nodes and take times are
// 64-bit, the values of "P" properties follow their type name, the arrays
// the mesh and animation data use are doubles (or floats, or 64-bit times),
// and so are the few scalars the binary form holds as doubles (texture UV
// offsets and scales, deform percents...); any other integer is 32-bit when
// it fits, any other number a double. Object names
// "Class::name" become the binary form.
//
// The text is outside input: an array must hold exactly its declared count,
// nesting is bounded by kMaxDepth, and a malformed line fails the read with
// a message naming the line.
class KRFbxAsciiReader {
public:
    static constexpr int kMaxDepth = 64;

    // False with a message; the document is then left as it was.
    bool read(const char* data, size_t size, KRFbxDocument& document, std::string& message);

private:
    bool fail(const char* what);
    int currentLine() const;
    void skipSpace();
    void skipBlanks();
    bool atEnd() const { return m_pos >= m_size; }
    char peek() const { return atEnd() ? '\0' : m_data[m_pos]; }
    bool readElements(KRFbxElement& parent, int depth, bool topLevel);
    bool readElement(KRFbxElement& element, int depth);
    bool readValue(KRFbxElement& element);
    bool readString(std::string& out);
    bool readToken(std::string& out);
    bool readArray(KRFbxElement& element);
    bool readNumber(const std::string& token, KRFbxProperty& out);

    const char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    std::string m_message;
};
