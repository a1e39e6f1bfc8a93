/*
 * Turns a document tree into indented text, building it all in a local string that replaces the
 * caller's only at the end. The public entry point writes the version lines, then walks the root's
 * children; each element writes its values and then recurses into its children one tab deeper.
 * Everything appends through one shared pointer, which is set only while a write is running, so
 * the private helpers can't be called outside it.
 */
#include "framework3d/io/fbx/KRFbxAsciiWriter.h"

#include "framework3d/io/fbx/KRFbxBase64.h"
#include "framework3d/io/fbx/KRFbxDocument.h"

#include <charconv>

namespace {

// The explicit length 2 is needed because the first byte is a NUL; without it the string would be
// built empty.
const std::string kNameSeparator("\x00\x01", 2);
constexpr int kValuesPerLine = 24;

// Swaps the two halves of an object name around the separator: "Cube", 0, 1, "Model" comes out as
// "Model::Cube". Text without the separator keeps its order, and only the first separator found is
// used.
std::string quoted(const std::string& text) {
    std::string shown = text;
    const size_t at = shown.find(kNameSeparator);
    if (at != std::string::npos) {
        shown = shown.substr(at + kNameSeparator.size()) + "::" + shown.substr(0, at);
    }
    std::string out = "\"";
    for (const char c : shown) {
        out += c == '"' ? std::string("&quot;") : std::string(1, c);
    }
    return out + "\"";
}

}  // namespace

// to_chars writes no closing NUL, so the append must stop at r.ptr.
void KRFbxAsciiWriter::writeNumber(double value) {
    char text[64];
    const std::to_chars_result r = std::to_chars(text, text + sizeof(text), value);
    m_out->append(text, r.ptr);
}

// Kept apart from the double overload because the shortest text depends on the type: 0.1f prints
// as 0.1 here, but widened to double it would print as 0.10000000149011612.
void KRFbxAsciiWriter::writeNumber(float value) {
    char text[64];
    const std::to_chars_result r = std::to_chars(text, text + sizeof(text), value);
    m_out->append(text, r.ptr);
}

void KRFbxAsciiWriter::writeNumber(long long value) {
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof(text), value);
    m_out->append(text, r.ptr);
}

void KRFbxAsciiWriter::writeArray(const KRFbxProperty& property, int depth) {
    m_out->append("*");
    writeNumber(static_cast<long long>(property.getArraySize()));
    m_out->append(" {\n");
    m_out->append(static_cast<size_t>(depth + 1), '\t');
    m_out->append("a: ");
    const bool floating =
        property.getType() == KRFbxProperty::kFloatArray || property.getType() == KRFbxProperty::kDoubleArray;
    KRArray<double> doubles;
    KRArray<long long> integers;
    if (floating) {
        property.getDoubles(doubles);
    } else {
        property.getInt64s(integers);
    }
    for (long long i = 0; i < property.getArraySize(); ++i) {
        if (i > 0) {
            // The comma goes before the line break, so with 24 values per line, value 24 starts
            // the second line and no line begins with a comma.
            m_out->append(i % kValuesPerLine == 0 ? ",\n" : ",");
            if (i % kValuesPerLine == 0) {
                m_out->append(static_cast<size_t>(depth + 1), '\t');
            }
        }
        if (property.getType() == KRFbxProperty::kFloatArray) {
            // Narrowed back so that the float overload is chosen and the short text is kept.
            writeNumber(static_cast<float>(doubles[i]));
        } else if (floating) {
            writeNumber(doubles[i]);
        } else {
            writeNumber(integers[i]);
        }
    }
    m_out->append("\n");
    m_out->append(static_cast<size_t>(depth), '\t');
    // No line end here: writeElement adds it, or the opening brace, after the last property.
    m_out->append("} ");
}

void KRFbxAsciiWriter::writeProperty(const KRFbxProperty& property, int depth) {
    switch (property.getType()) {
        case KRFbxProperty::kBool: {
            const long long value = property.asInt64();
            // Values 0 and 1 become F and T; any other value is itself the letter, so 89 is
            // written as Y.
            const char letter = value == 0 ? 'F' : (value == 1 ? 'T' : static_cast<char>(value));
            m_out->push_back(letter);
            return;
        }
        case KRFbxProperty::kFloat:
            writeNumber(static_cast<float>(property.asDouble()));
            return;
        case KRFbxProperty::kDouble:
            writeNumber(property.asDouble());
            return;
        case KRFbxProperty::kString:
            m_out->append(quoted(property.asString()));
            return;
        case KRFbxProperty::kRaw:
            m_out->append("\"" + KRFbxBase64::encode(property.asString()) + "\"");
            return;
        default:
            if (property.isArray()) {
                writeArray(property, depth);
            } else {
                writeNumber(property.asInt64());
            }
            return;
    }
}

void KRFbxAsciiWriter::writeElement(const KRFbxElement& element, int depth) {
    m_out->append(static_cast<size_t>(depth), '\t');
    m_out->append(element.getName());
    m_out->append(": ");
    for (int i = 0; i < element.getNumProperties(); ++i) {
        if (i > 0) {
            m_out->append(", ");
        }
        writeProperty(element.getProperty(i), depth);
    }
    // An element with no properties gets braces even when it has no scope, so its name is never
    // left alone on a line.
    if (!element.hasScope() && element.getNumProperties() > 0) {
        m_out->append("\n");
        return;
    }
    m_out->append(" {\n");
    for (int i = 0; i < element.getNumChildren(); ++i) {
        writeElement(*element.getChild(i), depth + 1);
    }
    m_out->append(static_cast<size_t>(depth), '\t');
    m_out->append("}\n");
}

void KRFbxAsciiWriter::write(const KRFbxDocument& document, std::string& out) {
    std::string text;
    m_out = &text;
    const int version = document.getVersion();
    // Version 7400 splits into 7, 4 and 0 and is shown as 7.4.0.
    text.append("; FBX " + std::to_string(version / 1000) + "." + std::to_string((version / 100) % 10) + "." +
                std::to_string(version % 100) + " project file\n");
    text.append("; ----------------------------------------------------\n\n");
    const KRFbxElement& root = document.getRoot();
    for (int i = 0; i < root.getNumChildren(); ++i) {
        const KRFbxElement& element = *root.getChild(i);
        if (element.getName() != "FileId") {
            writeElement(element, 0);
        }
    }
    m_out = nullptr;
    out.swap(text);
}
