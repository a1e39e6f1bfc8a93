/*
 * Checks that FBX documents survive being written to bytes and read back, in the binary and the
 * text form, and that damaged input is refused with a message that tells why. The usual path
 * builds a document in memory, sends it through encode and readBytes and compares the element
 * trees; the refusal tests cut, patch or hand-write the bytes first. The helper documents come out
 * the same on each call, so a test can build one again to compare with. Tests that vary the thread
 * count hold a bound object around the read, since neither content nor reported error may depend
 * on it.
 */
#include "KRBinaryFileTestSupport.h"
#include "KRThreadBound.h"
#include "LoftanTestEnv.h"
#include "framework/core/KRStringW.h"
#include "framework3d/io/fbx/KRFbxBinaryReader.h"
#include "framework3d/io/fbx/KRFbxDocument.h"
#include "framework3d/io/fbx/KRFbxDocumentFile.h"
#include "framework3d/io/fbx/KRFbxElement.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <set>
#include <string>

namespace {

// Builds a small tree with scalar, string and array properties whose values are easy to lose: a
// 64-bit id, quotes inside a name, negative numbers and an element without properties. Raw and
// byte-array properties are not in it; the embedded media test adds those itself. With binary
// false the same tree is written as text, where not every type survives, so that case is compared
// by value.
KRFbxDocument sampleDocument(int version, bool binary) {
    KRFbxDocument document;
    document.setVersion(version);
    document.setBinary(binary);
    KRFbxElement& root = document.getRoot();
    KRFbxElement* header = root.addChild("FBXHeaderExtension");
    header->addValue("FBXVersion", KRFbxProperty::makeInt32(version));
    KRFbxElement* objects = root.addChild("Objects");
    KRFbxElement* model = objects->addChild("Model");
    model->addProperty(KRFbxProperty::makeInt64(1234567890123LL));
    // The id above has 13 digits, more than 32 bits can hold, and the quotes in this name have to
    // be escaped in the text form.
    model->addProperty(KRFbxProperty::makeString(KRFbxDocument::makeObjectName("Cube \"one\"", "Model")));
    model->addProperty(KRFbxProperty::makeString("Mesh"));
    KRFbxElement* values = model->addChild("Values");
    values->addProperty(KRFbxProperty::makeChar('Y'));
    values->addProperty(KRFbxProperty::makeInt16(-7));
    values->addProperty(KRFbxProperty::makeFloat(0.1f));
    // One third has no finite form in decimal or binary, so it returns unchanged only if enough
    // digits are written. The power of two on the next line does not fit in 32 bits.
    values->addProperty(KRFbxProperty::makeDouble(-1.0 / 3.0));
    values->addProperty(KRFbxProperty::makeInt64(-(1LL << 40)));
    KRArray<double> doubles;
    KRArray<int> ints;
    // The doubles are multiples of 0.125 and therefore exact, from -3.0 at i = 0 to 34.375 at i =
    // 299. The integers turn negative at multiples of seven, 0 into -1 and 7 into -8, so signs are
    // mixed as in a polygon index array.
    for (int i = 0; i < 300; ++i) {
        doubles.push_back(i * 0.125 - 3.0);
        ints.push_back(i % 7 == 0 ? -i - 1 : i);
    }
    model->addValue("Vertices", KRFbxProperty::makeDoubleArray(doubles));
    model->addValue("PolygonVertexIndex", KRFbxProperty::makeIntArray(ints));
    model->addValue("Small", KRFbxProperty::makeInt64Array(KRArray<long long>{1, 2, 1LL << 50}));
    model->addValue("Flags", KRFbxProperty::makeBoolArray(KRArray<unsigned char>{1, 0, 1}));
    model->addValue("Floats", KRFbxProperty::makeFloatArray(KRArray<float>{1.5f, -2.25f}));
    model->addChild("Empty");
    root.addChild("Connections");
    return document;
}

// EXPECT is used rather than ASSERT because a failing ASSERT returns without a value, which does
// not compile in a function that returns a document. After a failed step the caller still gets
// whatever was read.
KRFbxDocument reread(const KRFbxDocument& document) {
    std::string bytes;
    std::string message;
    EXPECT_TRUE(KRFbxDocumentFile::encode(document, bytes, message)) << message;
    KRFbxDocument read;
    EXPECT_TRUE(KRFbxDocumentFile::readBytes(bytes.data(), bytes.size(), read, message)) << message;
    return read;
}

// For tests that need the bytes themselves, to measure, search or damage them.
std::string encoded(const KRFbxDocument& document) {
    std::string bytes;
    std::string message;
    KRFbxDocumentFile::encode(document, bytes, message);
    return bytes;
}

}  // namespace

TEST(KRFbxCodecTest, BinaryDocumentsComeBackElementForElementInBothHeaderWidths) {
    // The first two versions have 32-bit element headers and the last two 64-bit ones, so each
    // width is tried at two versions.
    for (const int version : {7100, 7400, 7500, 7700}) {
        const KRFbxDocument document = sampleDocument(version, true);
        const KRFbxDocument read = reread(document);
        EXPECT_EQ(read.getVersion(), version);
        EXPECT_TRUE(read.isBinary());
        EXPECT_TRUE(read.getRoot().equals(document.getRoot())) << version;
    }
    // 64-bit headers make the same content larger.
    EXPECT_GT(encoded(sampleDocument(7500, true)).size(), encoded(sampleDocument(7400, true)).size());
}

// A C library call that follows the locale would write 0,1 for 0.1 under a German one, and a
// reader would take that for two values. Both the write and the read run under that locale. Values
// are compared one by one, since the text does not keep types such as the 16-bit integer and the
// float.
TEST(KRFbxCodecTest, AsciiDocumentsComeBackByValueUnderACommaLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string behind the returned
    // pointer.
    const std::string saved = previous ? previous : "C";
    // On a system without this locale setlocale returns null and changes nothing; the same round
    // trip is then checked under the locale in force.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const KRFbxDocument document = sampleDocument(7400, false);
    const std::string text = encoded(document);
    EXPECT_NE(text.find("Model: 1234567890123, \"Model::Cube &quot;one&quot;\", \"Mesh\""), std::string::npos);
    const KRFbxDocument read = reread(document);
    // Put back before the first ASSERT, which leaves the test at once when it fails and would
    // otherwise hand the comma locale to the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
    const KRFbxElement* model = read.getRoot().findChild("Objects")->findChild("Model");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->prop(0).getType(), KRFbxProperty::kInt64);
    EXPECT_EQ(KRFbxDocument::objectNamePart(model->prop(1).asString()), "Cube \"one\"");
    KRArray<double> original;
    KRArray<double> back;
    document.getRoot().findChild("Objects")->findChild("Model")->childValue("Vertices").getDoubles(original);
    EXPECT_EQ(model->childValue("Vertices").getType(), KRFbxProperty::kDoubleArray);
    model->childValue("Vertices").getDoubles(back);
    EXPECT_EQ(back, original);
    const KRFbxElement* values = model->findChild("Values");
    // The character 'Y' stands for true, so the check asks for its meaning and not for its type.
    EXPECT_TRUE(values->prop(0).asBool());
    EXPECT_EQ(values->prop(1).asInt64(), -7);
    // 0.1f is not the same number as the double 0.1, so the value is cut back to float before
    // comparing: the double read has to be near enough to round to the same float.
    EXPECT_EQ(static_cast<float>(values->prop(2).asDouble()), 0.1f);
    // No tolerance is needed: 17 significant digits bring a finite double back exactly.
    EXPECT_EQ(values->prop(3).asDouble(), -1.0 / 3.0);
    EXPECT_EQ(values->prop(4).asInt64(), -(1LL << 40));
    EXPECT_NE(model->findChild("Empty"), nullptr);
}

TEST(KRFbxCodecTest, DamagedBinaryFilesAreRefusedWithAMessage) {
    const std::string good = encoded(sampleDocument(7400, true));
    std::string message;
    KRFbxDocument document;
    // Cut anywhere before the closing record: refused, never a crash.
    const size_t closing = good.size() - 160 - 13;
    // The first cut leaves no bytes at all. Steps of three keep the number of reads down and still
    // put cuts at varying places within the 13-byte headers. Each pass reads into a fresh
    // document, so nothing left by one refusal reaches the next.
    for (size_t cut = 0; cut < closing; cut += 3) {
        KRFbxDocument read;
        EXPECT_FALSE(KRFbxDocumentFile::readBytes(good.data(), cut, read, message)) << cut;
        EXPECT_FALSE(message.empty());
    }
    // The compressed array "Vertices": its stored size, then its count.
    const size_t name = good.find("Vertices");
    ASSERT_NE(name, std::string::npos);
    // Skips the eight letters of the name and one type byte. Counted from here, the array has its
    // count at 0, its encoding at 4, its stored size at 8 and its data from 12 on.
    const size_t arrayHeader = name + 8 + 1;
    // One overwrite of four bytes: where, with what, and a part of the message that must result.
    // Checking the text tells whether the read stopped at the intended check or at some other one.
    struct Patch {
        size_t offset;
        unsigned int value;
        const char* expected;
    };
    // A stored size of 5 stays within the file but cuts the deflate stream short, while 0x7fffffff
    // bytes cannot fit in the file at all. Byte 27 is where the header of the first element
    // begins, and its first four bytes give the offset at which that element ends.
    const Patch patches[] = {
        {arrayHeader + 8, 5, "inflate"},             // wrong compressed size
        {arrayHeader + 8, 0x7fffffff, "runs past"},  // stored bytes past the end
        {arrayHeader, 0x7fffffff, "declares more"},  // array length past what it can hold
        {arrayHeader + 4, 9, "unknown encoding"},
        {27, 0xffffff, "end offset"},  // first element ends past the file
    };
    for (const Patch& patch : patches) {
        // Each patch is put into its own copy, so a file has one damaged place at a time.
        std::string bad = good;
        // The value goes in with the machine's byte order, which has to be little-endian like the
        // file's for the patch to mean what the table says.
        std::memcpy(&bad[patch.offset], &patch.value, 4);
        KRFbxDocument read;
        EXPECT_FALSE(KRFbxDocumentFile::readBytes(bad.data(), bad.size(), read, message)) << patch.expected;
        EXPECT_NE(message.find(patch.expected), std::string::npos) << message;
    }
    // The first element ends at byte 28, inside its own 13-byte header, and
    // claims 100 bytes of properties: every size left in it would wrap.
    const std::string insideHeader = KRTestBytes()
                                         .hex(
                                             "4b61 7964 6172 6120 4642 5820 4269 6e61 7279 2020 001a 00e8 1c00 001c "
                                             "0000 0001 0000 0064 0000 0000")
                                         .bytes();
    // 27 bytes before the element and 13 of its header make 40, so the header is complete and the
    // refusal has to come from the end offset. Offset 28 lies before 40, and 28 minus 40 in
    // unsigned arithmetic is a huge size instead of -12.
    ASSERT_EQ(insideHeader.size(), 40u);
    KRFbxDocument read;
    EXPECT_FALSE(KRFbxDocumentFile::readBytes(insideHeader.data(), insideHeader.size(), read, message));
    EXPECT_NE(message.find("end offset"), std::string::npos) << message;
}

// A reader that calls itself for each level would run out of stack on such input, so depth has a
// limit in both forms.
TEST(KRFbxCodecTest, NestingBombsAreRefusedInBothForms) {
    KRFbxDocument deep;
    KRFbxElement* element = deep.getRoot().addChild("A");
    // Together with the first "A" this makes 201 levels.
    for (int i = 0; i < 200; ++i) {
        element = element->addChild("A");
    }
    std::string message;
    KRFbxDocument read;
    const std::string bytes = encoded(deep);
    EXPECT_FALSE(KRFbxDocumentFile::readBytes(bytes.data(), bytes.size(), read, message));
    EXPECT_NE(message.find("too deep"), std::string::npos);
    std::string text = "; FBX\nFBXHeaderExtension: {\nFBXVersion: 7400\n}\n";
    // No scope is closed here, so the refusal has to come on the way down. Without a limit the
    // reader would reach the end with 100000 open scopes, or use up its stack before that.
    for (int i = 0; i < 100000; ++i) {
        text += "A: {";
    }
    EXPECT_FALSE(KRFbxDocumentFile::readBytes(text.data(), text.size(), read, message));
    EXPECT_NE(message.find("too deep"), std::string::npos);
}

TEST(KRFbxCodecTest, MalformedAsciiFilesAreRefusedNamingTheLine) {
    const std::string header = "FBXHeaderExtension: {\n\tFBXVersion: 7400\n}\n";
    // In order: an array that announces six values and holds three, one that announces two and
    // holds three, a string without its closing quote, a count beyond 32 bits, a number with two
    // points, and a scope that stays open. The header in front is well formed, so each failure
    // comes from the body.
    const char* const cases[] = {
        "Objects: {\n\tGeometry: 1, \"a\", \"Mesh\" {\n\t\tVertices: *6 {\n\t\t\ta: 1,2,3\n\t\t}\n\t}\n}\n",
        "Objects: {\n\tGeometry: 1, \"a\", \"Mesh\" {\n\t\tVertices: *2 {\n\t\t\ta: 1,2,3\n\t\t}\n\t}\n}\n",
        "Objects: {\n\tGeometry: 1, \"a\n",
        "Objects: {\n\tVertices: *99999999999 {\n a: 1\n}\n}\n",
        "Objects: {\n\tValue: 1.2.3\n}\n",
        "Objects: {\n",
    };
    for (const char* body : cases) {
        const std::string text = header + body;
        KRFbxDocument read;
        std::string message;
        EXPECT_FALSE(KRFbxDocumentFile::readBytes(text.data(), text.size(), read, message)) << body;
        EXPECT_NE(message.find("line"), std::string::npos) << message;
    }
    // Well formed, but of a version that is not read. The message has to name the version, as no
    // single line is at fault.
    const std::string old = "FBXHeaderExtension: {\n\tFBXVersion: 6100\n}\n";
    KRFbxDocument read;
    std::string message;
    EXPECT_FALSE(KRFbxDocumentFile::readBytes(old.data(), old.size(), read, message));
    EXPECT_NE(message.find("6100"), std::string::npos);
}

// A file may hold empty arrays (a mesh without polygons); each reads back
// into a fresh array, which has no buffer yet, as an empty array.
// A mesh's worth of large compressed arrays: each of its 24 geometries
// holds a few arrays of tens of thousands of values, some well
// compressible, some hardly.
KRFbxDocument documentWithManyArrays() {
    // Geometry g has 20000 + 1000 * g values in each array, 20000 in the first and 43000 in the
    // last, so the work per array is uneven when several threads share it. The codec treats the
    // values as plain numbers, so their count need not be a multiple of three.
    KRFbxDocument document;
    document.setVersion(7400);
    document.setBinary(true);
    KRFbxElement* objects = document.getRoot().addChild("Objects");
    unsigned int noise = 12345;
    for (int g = 0; g < 24; ++g) {
        KRFbxElement* geometry = objects->addChild("Geometry");
        geometry->addProperty(KRFbxProperty::makeInt64(1000 + g));
        KRArray<double> vertices;
        KRArray<int> indices;
        for (int i = 0; i < 20000 + 1000 * g; ++i) {
            // A linear congruential generator with a fixed start, so each call gives the same
            // document; unsigned overflow wraps by definition. The lowest bits of such a generator
            // repeat after short cycles. The shift by 8 drops them and leaves 24 bits, at most
            // 16777215, or about 16.8 after scaling.
            noise = noise * 1103515245u + 12345u;
            vertices.push_back(static_cast<double>(noise >> 8) * 1e-6);
            // Each third corner closes a triangle and is stored as the negated index minus one,
            // the FBX mark for the end of a polygon: g = 0 and i = 2 give -3. This regular pattern
            // is the part that compresses well.
            indices.push_back(i % 3 == 2 ? -(i + g) - 1 : i + g);
        }
        geometry->addValue("Vertices", KRFbxProperty::makeDoubleArray(vertices));
        geometry->addValue("PolygonVertexIndex", KRFbxProperty::makeIntArray(indices));
    }
    return document;
}

TEST(KRFbxCodecTest, ManyCompressedArraysComeBackTheSameOnOneThreadAndOnMany) {
    const KRFbxDocument document = documentWithManyArrays();
    // Encoded once before the loop, so the thread counts apply to reading the same bytes.
    const std::string bytes = encoded(document);
    for (const int threads : {1, 3, 8}) {
        // The bound has to be a named object that lives through the read; an unnamed temporary
        // would be gone at the end of its own statement.
        const KRThreadBound bound(threads);
        KRFbxDocument read;
        std::string message;
        ASSERT_TRUE(KRFbxDocumentFile::readBytes(bytes.data(), bytes.size(), read, message)) << message;
        EXPECT_TRUE(read.getRoot().equals(document.getRoot())) << threads << " threads";
    }
}

// On several threads the ninth array may fail before the fifth has been tried, yet the message
// must name the fifth, as a read in file order would. The second file adds an error that ends the
// read at the twelfth array, and the failure of the earlier array still has to come first.
TEST(KRFbxCodecTest, TheFirstArrayThatDoesNotInflateIsTheOneReportedOnAnyThreadCount) {
    const std::string good = encoded(documentWithManyArrays());
    // The deflate streams of the fifth and the ninth "Vertices" arrays get
    // damaged bytes, and the twelfth names an unknown encoding, which stops
    // the read there.
    size_t at = 0;
    size_t arrays[12] = {};
    for (size_t& array : arrays) {
        // Each geometry has one "Vertices", so the n-th match belongs to the n-th geometry and
        // arrays[4] is the fifth. Searching from at + 1 moves past the match before.
        at = good.find("Vertices", at + 1);
        ASSERT_NE(at, std::string::npos);
        // The count, the encoding and the stored size follow the name and
        // the type, then the data.
        array = at + 8 + 1;
    }
    std::string bad = good;
    for (const size_t array : {arrays[4], arrays[8]}) {
        // The data begins at 12, so 112 to 151 are bytes 100 to 139 of the stream. The bytes
        // before them are intact, and the damage shows only once inflating is under way. Inverting
        // is sure to change each byte.
        for (size_t i = 112; i < 152; ++i) {
            bad[array + i] = static_cast<char>(~bad[array + i]);
        }
    }
    std::string stopped = bad;
    const unsigned int unknown = 9;
    std::memcpy(&stopped[arrays[11] + 4], &unknown, 4);
    // The message gives the place where the stored data begins, 12 bytes after the count.
    const std::string expected = "at byte " + std::to_string(arrays[4] + 12);
    for (const std::string& file : {bad, stopped}) {
        for (const int threads : {1, 8}) {
            const KRThreadBound bound(threads);
            KRFbxDocument read;
            std::string message;
            EXPECT_FALSE(KRFbxDocumentFile::readBytes(file.data(), file.size(), read, message));
            EXPECT_NE(message.find("does not inflate"), std::string::npos) << message;
            EXPECT_NE(message.find(expected), std::string::npos) << message;
        }
    }
}

using KRFbxCodecFileTest = LoftanTempEnvTest;

// A file of several megabytes is read in pieces side by side: every piece
// lands at its place, and a file cut short is refused whatever piece the
// cut falls in.
TEST_F(KRFbxCodecFileTest, LargeFilesReadTheSameOnAnyThreadCountAndCutOnesAreRefused) {
    const KRFbxDocument document = documentWithManyArrays();
    const std::string bytes = encoded(document);
    // Guards the premise of the test: 3 << 20 is 3145728 bytes, and a much smaller file might be
    // read in one piece.
    ASSERT_GT(bytes.size(), size_t{3} << 20);
    const std::string whole = writeTempFile("whole.fbx", bytes);
    const std::string cutEarly = writeTempFile("early.fbx", bytes.substr(0, 5000));
    // 200 bytes are more than the 173 that the damage test sets aside at the end, so this cut
    // falls before the closing record, in the last part of the file, while the one at 5000 falls
    // near the start.
    const std::string cutLate = writeTempFile("late.fbx", bytes.substr(0, bytes.size() - 200));
    for (const int threads : {1, 3, 8}) {
        const KRThreadBound bound(threads);
        KRFbxDocument read;
        std::string message;
        ASSERT_TRUE(KRFbxDocumentFile::read(KRStringW(whole.c_str()), read, message)) << message;
        EXPECT_TRUE(read.getRoot().equals(document.getRoot())) << threads << " threads";
        for (const std::string& cut : {cutEarly, cutLate}) {
            KRFbxDocument refused;
            EXPECT_FALSE(KRFbxDocumentFile::read(KRStringW(cut.c_str()), refused, message)) << cut;
            EXPECT_NE(message.find("refused"), std::string::npos) << message;
        }
    }
}

TEST(KRFbxCodecTest, EmptyArraysReadBackEmpty) {
    const KRFbxProperty arrays[] = {KRFbxProperty::makeIntArray(KRArray<int>()),
                                    KRFbxProperty::makeDoubleArray(KRArray<double>()),
                                    KRFbxProperty::makeFloatArray(KRArray<float>())};
    // Each array is asked for integers and for doubles, whatever its own type. An empty result
    // counts as success, so a caller does not take a mesh without polygons for a read error.
    for (const KRFbxProperty& array : arrays) {
        KRArray<int> ints;
        KRArray<double> doubles;
        EXPECT_TRUE(array.getInts(ints));
        EXPECT_TRUE(array.getDoubles(doubles));
        EXPECT_TRUE(ints.empty());
        EXPECT_TRUE(doubles.empty());
    }
}

// An array's elements live in storage of its own: a copy has its own, equal
// until either changes, empty arrays included.
TEST(KRFbxCodecTest, CopiedArraysHaveElementsOfTheirOwn) {
    for (const KRArray<int>& values : {KRArray<int>{4, -5, 6}, KRArray<int>()}) {
        KRFbxProperty original = KRFbxProperty::makeIntArray(values);
        const KRFbxProperty copied(original);
        // Starts as a string, so the assignment has to replace the type along with the content.
        KRFbxProperty assigned = KRFbxProperty::makeString("before");
        assigned = original;
        EXPECT_EQ(copied, original);
        EXPECT_EQ(assigned, original);
        if (!values.empty()) {
            // Writes into the original's own storage, where the first byte of the value 4 becomes
            // 9. With a shared buffer the copies would change too. The empty array has no first
            // byte and is left out.
            original.getArrayBytesForFill()[0] = 9;
            EXPECT_NE(copied, original);
        }
        const KRFbxProperty* copies[] = {&copied, &assigned};
        for (const KRFbxProperty* copy : copies) {
            KRArray<int> back;
            EXPECT_TRUE(copy->getInts(back));
            EXPECT_EQ(back, values);
        }
    }
}

// Embedded media: binary files store them as raw bytes or byte arrays
// ('c'), deflated or raw; ASCII files write "Content: ," with the base64
// text of the bytes in one or more strings on the lines that follow, which
// is read as the one raw property of the bytes the binary form holds.
TEST(KRFbxCodecTest, ByteArraysAndEmbeddedMediaAreRead) {
    KRFbxDocument document = sampleDocument(7400, true);
    KRFbxElement* video = document.getRoot().findChild("Objects")->addChild("Video");
    std::string large(300, '\0');
    // 7 and 256 have no common factor, so the first 256 steps reach every byte value, zero and
    // those above 127 included.
    for (size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<char>(i * 7);
    }
    video->addValue("Content", KRFbxProperty::makeArrayFromBytes(KRFbxProperty::kByteArray, 300, std::string(large)));
    video->addValue("Small",
                    KRFbxProperty::makeArrayFromBytes(KRFbxProperty::kByteArray, 3, std::string("\xc8\x01\xff")));
    const KRFbxDocument read = reread(document);
    EXPECT_TRUE(read.getRoot().equals(document.getRoot()));
    const KRFbxElement* back = read.getRoot().findChild("Objects")->findChild("Video");
    ASSERT_NE(back, nullptr);
    KRArray<int> bytes;
    EXPECT_TRUE(back->childValue("Small").getInts(bytes));
    // Read as signed, the same bytes would give -56, 1 and -1.
    EXPECT_EQ(bytes, (KRArray<int>{200, 1, 255})) << "bytes are unsigned";
    EXPECT_EQ(back->childValue("Content").getInt64At(299), static_cast<unsigned char>(large[299]));

    // "iVBORw0KGgo=" and "AAAA" are the base64 of the PNG magic and of three
    // zero bytes.
    const std::string png("\x89PNG\r\n\x1a\n", 8);
    struct Case {
        const char* what;
        const char* content;
        std::string bytes;
    };
    // Several strings can be meant in two ways. "iVBORw==" and "DQoaCg==" are padded one by one
    // and give four bytes each; "iVBORw0KG" has nine characters and does not decode alone, so it
    // has to be joined with "go=" first. A string that is not base64 makes the whole content plain
    // bytes, "AAAA" included, though that would decode by itself.
    const Case cases[] = {
        {"one string", "Content: ,\n \"iVBORw0KGgo=\"", png},
        {"strings over lines", "Content: ,\n \"iVBORw0K\",\n \"Ggo=\"", png},
        {"pieces with their own padding", "Content: ,\n \"iVBORw==\",\n \"DQoaCg==\"", png},
        {"one text cut anywhere", "Content: ,\n \"iVBORw0KG\",\n \"go=\"", png},
        {"as the writer writes raw bytes", "Content: \"iVBORw0KGgo=\"", png},
        {"empty", "Content: ,\n \"\"", std::string()},
        {"no base64: kept as its bytes", "Content: ,\n \"not base64!\", \"AAAA\"", "not base64!AAAA"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(
                                     "FBXHeaderExtension: {\n\tFBXVersion: 7400\n}\nObjects: {\n"
                                     "\tVideo: 1, \"Video::clip\", \"Clip\" {\n\t\t") +
                                 c.content + "\n\t}\n}\n";
        KRFbxDocument ascii;
        std::string message;
        ASSERT_TRUE(KRFbxDocumentFile::readBytes(text.data(), text.size(), ascii, message)) << message;
        const KRFbxElement* content = ascii.getRoot().findChild("Objects")->findChild("Video")->findChild("Content");
        ASSERT_NE(content, nullptr) << c.what;
        // One property has to result, although most of these texts have an empty place before the
        // comma and some have two strings after it.
        ASSERT_EQ(content->getNumProperties(), 1) << c.what;
        EXPECT_EQ(content->prop(0).getType(), KRFbxProperty::kRaw) << c.what;
        EXPECT_EQ(content->prop(0).asString(), c.bytes) << c.what;
        // The binary form made from it holds the same one raw property.
        ascii.setBinary(true);
        const KRFbxDocument binary = reread(ascii);
        EXPECT_TRUE(binary.getRoot().equals(ascii.getRoot())) << c.what;
    }
    // The ASCII writer's base64 reads back to the bytes.
    KRFbxDocument withMedia = sampleDocument(7400, false);
    // These bytes include zeros and others that are not printable, so the text form cannot hold
    // them as they are.
    withMedia.getRoot().findChild("Objects")->addChild("Video")->addValue("Content", KRFbxProperty::makeRaw(large));
    const KRFbxDocument asciiBack = reread(withMedia);
    const KRFbxElement* content = asciiBack.getRoot().findChild("Objects")->findChild("Video")->findChild("Content");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->prop(0).getType(), KRFbxProperty::kRaw);
    EXPECT_EQ(content->prop(0).asString(), large);
}

// An object with an empty scope ("AnimationLayer: ... {}") keeps it in both
// forms: readers take an object, an animation layer above all, only with
// its scope, and without it drop the layer with its animation.
TEST(KRFbxCodecTest, EmptyScopesStayScopedInBothForms) {
    const std::string text =
        "FBXHeaderExtension: {\n\tFBXVersion: 7400\n}\nObjects: {\n"
        "\tAnimationLayer: 5, \"AnimLayer::Base\", \"\" {\n\t}\n\tFlag: 1\n}\n";
    KRFbxDocument ascii;
    std::string message;
    ASSERT_TRUE(KRFbxDocumentFile::readBytes(text.data(), text.size(), ascii, message)) << message;
    // The document read above is written in each form in turn. "Flag" is the counterpart to the
    // layer: a plain value must not gain a scope on the way.
    for (const bool binary : {true, false}) {
        ascii.setBinary(binary);
        const KRFbxDocument back = reread(ascii);
        const KRFbxElement* objects = back.getRoot().findChild("Objects");
        ASSERT_NE(objects, nullptr) << binary;
        EXPECT_TRUE(objects->findChild("AnimationLayer")->hasScope()) << binary;
        EXPECT_FALSE(objects->findChild("Flag")->hasScope()) << binary;
    }
}

// The text does not tell a value's width: the values that readers of the
// binary form check (assimp refuses an integer where it parses a double)
// get the binary form's types.
TEST(KRFbxCodecTest, AsciiScalarsTakeTheTypesOfTheBinaryForm) {
    struct Case {
        const char* line;
        std::string types;
    };
    const Case cases[] = {
        {"ModelUVScaling: 1,1", "DD"},
        {"ModelUVTranslation: 0,0", "DD"},
        {"DeformPercent: 0", "D"},
        {"LocalTime: 0,72050406480", "LL"},
        {"Node: 5", "L"},
        {"Version: 232", "I"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(
                                     "FBXHeaderExtension: {\n\tFBXVersion: 7400\n}\nObjects: {\n"
                                     "\tTexture: 1, \"Texture::t\", \"\" {\n\t\t") +
                                 c.line + "\n\t}\n}\n";
        KRFbxDocument document;
        std::string message;
        ASSERT_TRUE(KRFbxDocumentFile::readBytes(text.data(), text.size(), document, message)) << message;
        const KRFbxElement* element = document.getRoot().findChild("Objects")->getChild(0)->getChild(0);
        std::string types;
        for (int i = 0; i < element->getNumProperties(); ++i) {
            // The type is itself a letter, so adding one per property spells a word such as "DD",
            // which checks the number of properties as well.
            types += element->getProperty(i).getType();
        }
        EXPECT_EQ(types, c.types) << c.line;
    }
}
