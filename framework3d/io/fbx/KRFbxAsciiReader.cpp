/*
 * Parses the text form of FBX into an element tree and then gives the values the types the binary
 * form has. read() runs a recursive descent over one shared cursor, m_pos: readElements() and
 * readElement() call each other for nested braces, and readValue() picks the string, array, letter
 * or number reader. A failure records its message and returns false up through the callers. Only
 * after the whole text has parsed and its version is accepted does typeValues() walk the tree,
 * because the right type depends on element and parent names rather than on how a number is
 * written.
 */
#include "framework3d/io/fbx/KRFbxAsciiReader.h"

#include "framework/core/KRStringC.h"
#include "framework3d/io/fbx/KRFbxBase64.h"
#include "framework3d/io/fbx/KRFbxDocument.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <set>

namespace {

// The colon is not a name character, so readElement() stops on it and can require it.
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '|' ||
           c == '-';
}

// A colon or a quote does not end a token, so "12:" reaches readNumber() whole and is refused
// there.
bool isTokenEnd(char c) {
    return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '{' || c == '}' || c == ';' || c == '\0';
}

// The letters catch exponents as well as "nan" and "inf", so 1.0, 1e5 and inf all skip the integer
// attempt.
bool looksFloating(const std::string& token) { return token.find_first_of(".eEnN") != std::string::npos; }

// Arrays that must be doubles even when their text holds whole numbers only: "Vertices: *3 { a:
// 0,1,0 }" is read as an int array first, and typeArrays() turns it into doubles by this name.
const std::set<std::string>& doubleArrayNames() {
    static const std::set<std::string> names = {"Vertices",
                                                "Normals",
                                                "NormalsW",
                                                "Binormals",
                                                "BinormalsW",
                                                "Tangents",
                                                "TangentsW",
                                                "UV",
                                                "Colors",
                                                "EdgeCrease",
                                                "VertexCrease",
                                                "Points",
                                                "KnotVector",
                                                "KnotVectorU",
                                                "KnotVectorV",
                                                "Weights",
                                                "Transform",
                                                "TransformLink",
                                                "TransformAssociateModel",
                                                "Matrix",
                                                "Alphas",
                                                "FullWeights",
                                                "Vertices2"};
    return names;
}

// Values outside "P" entries that the binary form stores as doubles or as
// 64-bit integers (times, object ids), whatever their text looks like.
const std::set<std::string>& doubleValueNames() {
    static const std::set<std::string> names = {"AudioColor",    "CameraOrthoZoom",    "Default",
                                                "DeformPercent", "Link_DeformAcuracy", "ModelUVTranslation",
                                                "ModelUVScaling"};
    return names;
}

const std::set<std::string>& int64ValueNames() {
    static const std::set<std::string> names = {"LocalTime", "ReferenceTime", "Node"};
    return names;
}

// Compared, with exact case, with the second value of a "P" entry.
const std::set<std::string>& intPropertyTypes() {
    static const std::set<std::string> names = {"int",  "Integer", "enum", "bool", "Bool", "Visibility Inheritance",
                                                "Enum", "short"};
    return names;
}

// The width of an integer token: 32 bits when it fits.
KRFbxProperty integerProperty(long long value) {
    // 2147483647 stays 32 bits wide, 2147483648 becomes a 64-bit value. Places that need a fixed
    // width are widened later by typeValues().
    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
        return KRFbxProperty::makeInt32(static_cast<int>(value));
    }
    return KRFbxProperty::makeInt64(value);
}

// A value that is not a number comes back as it is, so a string in the place of an id is kept.
KRFbxProperty asInt64(const KRFbxProperty& p) { return p.isNumber() ? KRFbxProperty::makeInt64(p.asInt64()) : p; }

KRFbxProperty asDouble(const KRFbxProperty& p) { return p.isNumber() ? KRFbxProperty::makeDouble(p.asDouble()) : p; }

// Converts an array to the given type and leaves other values alone. A type other than the two
// floating ones gives 64-bit integers.
KRFbxProperty arrayAs(char type, const KRFbxProperty& p) {
    if (!p.isArray() || p.getType() == type) {
        return p;
    }
    KRArray<double> values;
    p.getDoubles(values);
    if (type == KRFbxProperty::kDoubleArray) {
        return KRFbxProperty::makeDoubleArray(values);
    }
    if (type == KRFbxProperty::kFloatArray) {
        KRArray<float> floats(values.size());
        for (long long i = 0; i < values.size(); ++i) {
            floats[i] = static_cast<float>(values[i]);
        }
        return KRFbxProperty::makeFloatArray(floats);
    }
    // Read again as integers rather than taken from the doubles, which hold whole numbers exactly
    // only up to 2^53; key times can be larger.
    KRArray<long long> longs;
    p.getInt64s(longs);
    return KRFbxProperty::makeInt64Array(longs);
}

// "Class::name" into the binary form.
KRFbxProperty objectName(const KRFbxProperty& p) {
    if (p.getType() != KRFbxProperty::kString) {
        return p;
    }
    const std::string& text = p.asString();
    // The first "::" splits, and the two parts change places: "Model::Cube" passes "Cube" and then
    // "Model". In "Model::a::b" the name is "a::b". Text without "::" is kept.
    const size_t at = text.find("::");
    if (at == std::string::npos) {
        return p;
    }
    return KRFbxProperty::makeString(KRFbxDocument::makeObjectName(text.substr(at + 2), text.substr(0, at)));
}

// The first four values of a "P" entry describe the property and its data starts at index 4. For a
// type such as "Lcl Translation", data written as 0,0,0 was read as integers and becomes three
// doubles here.
void typePropertyValues(KRFbxElement& element) {
    if (element.getNumProperties() < 5) {
        return;
    }
    // The loop below writes from index 4 on, so the type name at index 1 stays valid throughout.
    const std::string& typeName = element.getProperty(1).asString();
    for (int i = 4; i < element.getNumProperties(); ++i) {
        KRFbxProperty& value = element.getPropertyForModif(i);
        if (!value.isNumber()) {
            continue;
        }
        if (intPropertyTypes().count(typeName) != 0) {
            value = KRFbxProperty::makeInt32(value.asInt());
        } else if (typeName == "KTime" || typeName == "ULongLong") {
            value = asInt64(value);
        } else {
            value = asDouble(value);
        }
    }
}

// Arrays under other names keep the type readArray() chose from their text.
void typeArrays(KRFbxElement& element) {
    const std::string& name = element.getName();
    char type = 0;
    if (doubleArrayNames().count(name) != 0) {
        type = KRFbxProperty::kDoubleArray;
    } else if (name == "KeyTime") {
        type = KRFbxProperty::kInt64Array;
    } else if (name == "KeyValueFloat" || name == "KeyAttrDataFloat") {
        type = KRFbxProperty::kFloatArray;
    }
    if (type == 0) {
        return;
    }
    // Values that are not arrays pass through arrayAs() unchanged, so the loop need not tell them
    // apart.
    for (int i = 0; i < element.getNumProperties(); ++i) {
        element.getPropertyForModif(i) = arrayAs(type, element.getProperty(i));
    }
}

// Embedded media: the text form gives the bytes as base64, "Content: ,"
// and one or more strings on the lines after it, where the binary form holds
// one raw property. The SDK encodes a long file in pieces, each string with
// its own padding; other writers cut one text anywhere. Text that is no
// base64 either way is kept as its own bytes, still as one raw property, so
// that readers of the binary form find what they expect.
void decodeContent(KRFbxElement& element) {
    // Both readings are prepared in one pass: bytes joins the pieces decoded one by one, text
    // joins them undecoded. The joined text is decoded only if some piece failed by itself.
    std::string text;
    std::string bytes;
    bool piecewise = true;
    for (int i = 0; i < element.getNumProperties(); ++i) {
        const KRFbxProperty& value = element.getProperty(i);
        // One value that is no string leaves the whole element as it was, because nothing is
        // cleared before the loop has ended.
        if (value.getType() != KRFbxProperty::kString) {
            return;
        }
        std::string piece;
        piecewise = piecewise && KRFbxBase64::decode(value.asString(), piece);
        bytes += piece;
        text += value.asString();
    }
    if (!piecewise && !KRFbxBase64::decode(text, bytes)) {
        bytes.swap(text);
    }
    element.clearProperties();
    element.addProperty(KRFbxProperty::makeRaw(bytes));
}

// The binary form's types where readers check them (see the class comment).
void typeValues(KRFbxElement& element, const std::string& parentName) {
    const std::string& name = element.getName();
    // This branch comes first, so a direct child of Objects with two values or more is typed as an
    // object whatever its name. Value 0 is its id and value 1 its "Class::name".
    if (parentName == "Objects" && element.getNumProperties() >= 2) {
        element.getPropertyForModif(0) = asInt64(element.getProperty(0));
        element.getPropertyForModif(1) = objectName(element.getProperty(1));
    } else if (name == "C" && parentName == "Connections") {
        // Value 0 is the kind of connection and values 1 and 2 are the ids. A further value, such
        // as a property name, is left alone.
        for (int i = 1; i < 3 && i < element.getNumProperties(); ++i) {
            element.getPropertyForModif(i) = asInt64(element.getProperty(i));
        }
    } else if ((name == "Document" || name == "RootNode") && element.getNumProperties() >= 1) {
        element.getPropertyForModif(0) = asInt64(element.getProperty(0));
    } else if (name == "P") {
        typePropertyValues(element);
    } else if (name == "Content") {
        decodeContent(element);
    } else if (doubleValueNames().count(name) != 0 || int64ValueNames().count(name) != 0) {
        const bool wide = int64ValueNames().count(name) != 0;
        for (int i = 0; i < element.getNumProperties(); ++i) {
            KRFbxProperty& value = element.getPropertyForModif(i);
            value = wide ? asInt64(value) : asDouble(value);
        }
    }
    // Runs for each element, whichever branch was taken above, since array names are independent
    // of those cases.
    typeArrays(element);
    // The recursion goes no deeper than the tree, whose depth readElements() has already limited.
    for (int i = 0; i < element.getNumChildren(); ++i) {
        typeValues(*element.getChild(i), name);
    }
}

}  // namespace

// Keeps the first message only. Callers may fail again while returning, so the innermost cause
// wins: for a bad array value, "a number cannot be read" stands and the later "an array value
// cannot be read" is dropped. The line is taken from the cursor, so call this before moving on.
bool KRFbxAsciiReader::fail(const char* what) {
    if (m_message.empty()) {
        m_message = KRStringC::SPrintf("ASCII FBX: %s on line %d", what, currentLine());
    }
    return false;
}

int KRFbxAsciiReader::currentLine() const {
    int line = 1;
    for (size_t i = 0; i < m_pos && i < m_size; ++i) {
        line += m_data[i] == '\n' ? 1 : 0;
    }
    return line;
}

// Crosses line ends and ';' comments. Use it only where a line break has no meaning; after a value
// it does, and skipBlanks() is the one to call.
void KRFbxAsciiReader::skipSpace() {
    while (!atEnd()) {
        const char c = m_data[m_pos];
        if (c == ';') {
            while (!atEnd() && m_data[m_pos] != '\n') {
                ++m_pos;
            }
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++m_pos;
        } else {
            return;
        }
    }
}

// Stops at '\n', which ends an element's values. '\r' counts as blank, so lines ending in "\r\n"
// end the same way.
void KRFbxAsciiReader::skipBlanks() {
    while (!atEnd() && (m_data[m_pos] == ' ' || m_data[m_pos] == '\t' || m_data[m_pos] == '\r')) {
        ++m_pos;
    }
}

bool KRFbxAsciiReader::readElements(KRFbxElement& parent, int depth, bool topLevel) {
    // Each level of braces is a level of recursion, so the limit keeps deeply nested input from
    // using up the stack.
    if (depth > kMaxDepth) {
        return fail("elements nest too deep");
    }
    for (;;) {
        skipSpace();
        if (atEnd()) {
            // The two levels end in opposite ways: the end of the text is right only at the top, a
            // closing brace only inside an element.
            return topLevel ? true : fail("the file ends inside an element");
        }
        if (peek() == '}') {
            if (topLevel) {
                return fail("a closing brace has no element");
            }
            ++m_pos;
            return true;
        }
        // The child joins the tree unnamed and readElement() names it. A child left half-read by a
        // failure goes away with the local document in read().
        if (!readElement(*parent.addChild(std::string()), depth)) {
            return false;
        }
    }
}

bool KRFbxAsciiReader::readElement(KRFbxElement& element, int depth) {
    const size_t start = m_pos;
    while (!atEnd() && isNameChar(peek())) {
        ++m_pos;
    }
    if (m_pos == start || peek() != ':') {
        return fail("an element does not start with a name and a colon");
    }
    element.setName(std::string(m_data + start, m_pos - start));
    ++m_pos;
    // Each pass reads one value and the comma after it. An opening brace ends the values and hands
    // over to the children.
    for (;;) {
        skipBlanks();
        const char c = peek();
        if (c == '{') {
            ++m_pos;
            // Set even when the braces are empty, so "Name: { }" still differs from "Name:".
            element.setScoped(true);
            return readElements(element, depth + 1, false);
        }
        // The cursor stays on the character: a '}' here belongs to the parent, as in "{ A: 1 }",
        // and readElements() must still see it.
        if (c == '\n' || c == ';' || c == '}' || c == '\0') {
            return true;
        }
        if (c == ',') {
            // An empty value: the SDK writes embedded media as "Content: ,"
            // with the data's strings on the lines that follow.
            element.addProperty(KRFbxProperty::makeString(std::string()));
        } else if (!readValue(element)) {
            return false;
        }
        skipBlanks();
        // After a comma the list may go on over line breaks and comments. An empty value has not
        // consumed its comma, so this step does it for both cases, and "1,,2" gives three values
        // with an empty string in the middle.
        if (peek() == ',') {
            ++m_pos;
            skipSpace();
            if (peek() == '{' || peek() == '}' || atEnd()) {
                return fail("a comma is followed by no value");
            }
        } else if (peek() != '{' && peek() != '\n' && peek() != ';' && peek() != '}' && !atEnd()) {
            return fail("values are not separated by commas");
        }
    }
}

// Expects the cursor on the opening quote. The next quote ends the string, with no backslash
// escapes, and line breaks inside are kept.
bool KRFbxAsciiReader::readString(std::string& out) {
    ++m_pos;
    const size_t start = m_pos;
    while (!atEnd() && m_data[m_pos] != '"') {
        ++m_pos;
    }
    if (atEnd()) {
        return fail("a string has no closing quote");
    }
    out.assign(m_data + start, m_pos - start);
    ++m_pos;
    // A quote inside a string is written as "&quot;". The search goes on behind each quote put in,
    // and other entities stay as they are.
    for (size_t at = out.find("&quot;"); at != std::string::npos; at = out.find("&quot;", at + 1)) {
        out.replace(at, 6, "\"");
    }
    return true;
}

// Leaves the cursor on the character that ended the token. Success means at least one character,
// which lets readValue() and readNumber() look at the first one unchecked.
bool KRFbxAsciiReader::readToken(std::string& out) {
    const size_t start = m_pos;
    while (!atEnd() && !isTokenEnd(m_data[m_pos])) {
        ++m_pos;
    }
    if (m_pos == start) {
        return fail("a value is missing");
    }
    out.assign(m_data + start, m_pos - start);
    return true;
}

bool KRFbxAsciiReader::readNumber(const std::string& token, KRFbxProperty& out) {
    const char* first = token.data();
    const char* last = token.data() + token.size();
    // std::from_chars accepts a minus sign but no plus sign.
    if (*first == '+') {
        ++first;
    }
    // Whole numbers are tried as integers first so that 64-bit ids keep all their digits. One too
    // large for 64 bits, such as 9223372036854775808, falls through and becomes a double.
    if (!looksFloating(token)) {
        long long value = 0;
        const std::from_chars_result r = std::from_chars(first, last, value);
        if (r.ec == std::errc() && r.ptr == last) {
            out = integerProperty(value);
            return true;
        }
    }
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(first, last, value);
    // Both trailing characters, as in "1.5x", and a value outside the range of a double, as 1e999,
    // end here.
    if (r.ec != std::errc() || r.ptr != last) {
        return fail("a number cannot be read");
    }
    out = KRFbxProperty::makeDouble(value);
    return true;
}

bool KRFbxAsciiReader::readValue(KRFbxElement& element) {
    const char c = peek();
    if (c == '"') {
        std::string text;
        if (!readString(text)) {
            return false;
        }
        element.addProperty(KRFbxProperty::makeString(text));
        return true;
    }
    if (c == '*') {
        return readArray(element);
    }
    std::string token;
    if (!readToken(token)) {
        return false;
    }
    // A single capital letter is a flag, such as T or Y, and must be caught before the number
    // reader, which would refuse it.
    if ((token[0] >= 'A' && token[0] <= 'Z') && token.size() == 1) {
        element.addProperty(KRFbxProperty::makeChar(token[0]));
        return true;
    }
    KRFbxProperty number;
    if (!readNumber(token, number)) {
        return false;
    }
    element.addProperty(std::move(number));
    return true;
}

// Reads "*3 { a: 1,2,3 }" from the star on. The braces belong to the value here and do not open
// child elements.
bool KRFbxAsciiReader::readArray(KRFbxElement& element) {
    ++m_pos;
    std::string token;
    if (!readToken(token)) {
        return false;
    }
    long long declared = -1;
    const std::from_chars_result r = std::from_chars(token.data(), token.data() + token.size(), declared);
    // Every value takes at least one character, so a count beyond the bytes
    // left is false and is refused before anything is reserved.
    if (r.ec != std::errc() || r.ptr != token.data() + token.size() || declared < 0 ||
        static_cast<unsigned long long>(declared) > m_size - m_pos) {
        return fail("an array count cannot be read or exceeds the file");
    }
    skipSpace();
    if (peek() != '{') {
        return fail("an array count is not followed by a brace");
    }
    ++m_pos;
    skipSpace();
    // The element type is known only after the last value, so each value is kept both ways: 0,0.5
    // begins like an integer array, while large integers would lose digits if only doubles were
    // kept.
    KRArray<double> doubles;
    KRArray<long long> integers;
    doubles.reserve(declared);
    bool floating = false;
    // The "a:" part may be missing; the count check after the loop then accepts only a declared
    // count of 0.
    if (peek() == 'a') {
        ++m_pos;
        skipBlanks();
        if (peek() != ':') {
            return fail("an array's values do not start with 'a:'");
        }
        ++m_pos;
        skipSpace();
        while (peek() != '}') {
            // Checked before the next value is read, so the lists never grow past the declared
            // count.
            if (doubles.size() == declared) {
                return fail("an array holds more values than its count");
            }
            KRFbxProperty value;
            // At the end of the text readToken() finds no characters and fails, which also ends
            // the loop for an array that is never closed.
            if (!readToken(token) || !readNumber(token, value)) {
                return fail("an array value cannot be read");
            }
            floating = floating || value.isFloating();
            doubles.push_back(value.asDouble());
            integers.push_back(value.asInt64());
            skipSpace();
            if (peek() == ',') {
                // A comma right before the closing brace is accepted, as long as the count
                // matches.
                ++m_pos;
                skipSpace();
            } else if (peek() != '}') {
                return fail("array values are not separated by commas");
            }
        }
    }
    if (peek() != '}') {
        return fail("an array has no closing brace");
    }
    ++m_pos;
    if (doubles.size() != declared) {
        return fail("an array holds fewer values than its count");
    }
    // One floating value makes the whole array double: 0,0.5,1 becomes 0.0,0.5,1.0.
    if (floating) {
        element.addProperty(KRFbxProperty::makeDoubleArray(doubles));
        return true;
    }
    // Starts true, so an empty array becomes a 32-bit one. A single value outside the int range
    // makes all of them 64-bit.
    bool narrow = true;
    for (const long long value : integers) {
        narrow = narrow && value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
    }
    if (!narrow) {
        element.addProperty(KRFbxProperty::makeInt64Array(integers));
        return true;
    }
    KRArray<int> ints(integers.size());
    for (long long i = 0; i < integers.size(); ++i) {
        ints[i] = static_cast<int>(integers[i]);
    }
    element.addProperty(KRFbxProperty::makeIntArray(ints));
    return true;
}

bool KRFbxAsciiReader::read(const char* data, size_t size, KRFbxDocument& document, std::string& message) {
    m_data = data;
    m_size = size;
    m_pos = 0;
    m_message.clear();
    // Everything is built in this local document, so the caller's is untouched when parsing or the
    // version check fails.
    KRFbxDocument read;
    read.setBinary(false);
    if (std::memchr(data, '\0', size) != nullptr) {
        message = "ASCII FBX: the file holds NUL bytes, so it is not a text file";
        return false;
    }
    if (!readElements(read.getRoot(), 1, true)) {
        message = m_message;
        return false;
    }
    const KRFbxElement* header = read.getRoot().findChild("FBXHeaderExtension");
    // Without the header element the version is 0, which the range check refuses. At the other
    // end, versions up to 99 above the newest known one still pass.
    const int version = header ? header->childValue("FBXVersion").asInt() : 0;
    if (version < KRFbxDocument::kOldestVersion || version > KRFbxDocument::kNewestVersion + 99) {
        message = KRStringC::SPrintf("ASCII FBX: version %d is not supported (7100 to 7700)", version);
        return false;
    }
    // Top-level elements have no parent name, so the empty string is passed. Typing waits until
    // the version is accepted, as a refused file needs none.
    for (int i = 0; i < read.getRoot().getNumChildren(); ++i) {
        typeValues(*read.getRoot().getChild(i), std::string());
    }
    // The first change to the caller's document, made when nothing after it can report a failure.
    document.getRoot().takeContentOf(read.getRoot());
    document.setVersion(version);
    document.setBinary(false);
    return true;
}
