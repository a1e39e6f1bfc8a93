#pragma once

#include <string>

class KRFbxDocument;
class KRFbxElement;
class KRFbxProperty;

// Writes a document in the ASCII form: a comment header naming the
// version, then the elements indented by tabs, arrays as
// "*count { a: v,v,... }", strings in double quotes (a quote written as
// "&quot;"), object names as "Class::name" and numbers with the shortest text
// that reads back to the same value, whatever the process locale. The file
// id, which only the binary form carries, is left out; raw bytes are written
// as base64 text.
class KRFbxAsciiWriter {
public:
    void write(const KRFbxDocument& document, std::string& out);

private:
    void writeElement(const KRFbxElement& element, int depth);
    void writeProperty(const KRFbxProperty& property, int depth);
    void writeArray(const KRFbxProperty& property, int depth);
    void writeNumber(double value);
    void writeNumber(float value);
    void writeNumber(long long value);

    std::string* m_out = nullptr;
};
