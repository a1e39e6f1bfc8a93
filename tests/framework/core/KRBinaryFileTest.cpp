/*
 * Checks a binary file class down to the bytes it writes, and its refusal to go along with damaged
 * input. Writing tests send calls through a KRBinaryFile, close it and compare the raw bytes with
 * a sequence built independently. Reading tests put chosen bytes on disk and open them. Blocs
 * nest: a header with id and size is written first, the content follows, and ending the bloc can
 * go back to fill in the size. Failed reads are checked for what they leave behind, mostly an
 * unchanged target.
 */
#include "framework/core/KRBinaryFile.h"

#include "KRBinaryFileTestSupport.h"
#include "KRStringTestSupport.h"
#include "LoftanTestEnv.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRTyped.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts constructions of the test classes, so that a refused creation can be
// shown to have built nothing.
int g_constructions = 0;

class KRBinaryFileTestPart : public virtual KRTyped {
    KR_TYPED_DECLARE();
    // A derived object runs this constructor too, so creating one KRBinaryFileTestGear counts as
    // one construction.
    KRBinaryFileTestPart() { ++g_constructions; }
};

class KRBinaryFileTestGear : public KRBinaryFileTestPart {
    KR_TYPED_DECLARE();
};

// Shares only the root KRTyped with the other two classes, so it can be named in a file but does
// not belong under KRBinaryFileTestPart.
class KRBinaryFileTestIntruder : public virtual KRTyped {
    KR_TYPED_DECLARE();
    KRBinaryFileTestIntruder() { ++g_constructions; }
};

KR_TYPED_DEFINE(KRBinaryFileTestPart, KRTyped);
KR_TYPED_DEFINE(KRBinaryFileTestGear, KRBinaryFileTestPart);
KR_TYPED_DEFINE(KRBinaryFileTestIntruder, KRTyped);

KRBoolArray bitsOf(const std::vector<bool>& values) {
    KRBoolArray bits;
    for (bool v : values) {
        bits.push_back(v);
    }
    return bits;
}

template <typename T>
std::vector<T> toVector(const KRArray<T>& a) {
    return std::vector<T>(a.begin(), a.end());
}

// Copies the bits into a plain vector, so that a whole bit array can be compared at once.
std::vector<bool> valuesOf(const KRBoolArray& bits) {
    std::vector<bool> values;
    for (long long i = 0; i < bits.size(); ++i) {
        values.push_back(bits.getBit(i));
    }
    return values;
}

class KRBinaryFileTest : public LoftanTempEnvTest {
protected:
    KRStringW pathW(const std::string& name) const { return KRStringW(KRStringC(tempPath(name))); }

    // Writes a file through KRBinaryFile and answers its bytes.
    std::string writeWith(const std::string& name, const std::function<void(KRBinaryFile&)>& write) const {
        {
            // The inner block makes sure that the file is closed, and its buffer written out,
            // before the bytes are read back. The close result is checked too, since a failed
            // write may show only there.
            KRBinaryFile out(pathW(name), "wb");
            EXPECT_TRUE(out.isOpen());
            write(out);
            EXPECT_TRUE(out.close());
        }
        return readFileBytes(tempPath(name));
    }

    // A file of the given bytes, open for reading.
    std::unique_ptr<KRBinaryFile> openBytes(const std::string& name, const std::string& bytes) const {
        // The bytes are on disk before the file is opened, so a test starts at position 0 with
        // exactly these contents, however damaged they are meant to be.
        writeTempFile(name, bytes);
        auto in = std::make_unique<KRBinaryFile>(pathW(name), "rb");
        EXPECT_TRUE(in->isOpen());
        return in;
    }
};

// ---- Opening and closing ----

TEST_F(KRBinaryFileTest, defaultsAndOpenModes) {
    KRBinaryFile file;
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(0, file.getStringWMode());
    EXPECT_TRUE(file.m_use64BitSizes);
    EXPECT_FALSE(file.m_int32ArrayCounts);
    EXPECT_EQ(0, file.getReadWriteCase());

    writeTempFile("x.bin", "abc");
    struct Case {
        const char* mode;
        int readWriteCase;
    };
    // The case follows the first letter of the mode: r gives 1, w and a give 2. So "r+b" counts as
    // reading although it also allows writing.
    const Case cases[] = {{"rb", 1}, {"r+b", 1}, {"wb", 2}, {"ab", 2}, {"w+b", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The file is still open from the round before, so this also shows that open replaces the
        // current file. The "wb" rounds empty x.bin, which does not matter, as its contents are
        // not read.
        ASSERT_TRUE(file.open(pathW("x.bin"), c.mode));
        EXPECT_EQ(c.readWriteCase, file.getReadWriteCase());
        EXPECT_EQ(KRStringC(c.mode), file.getModeStr());
    }
    EXPECT_TRUE(file.close());
    EXPECT_FALSE(file.isOpen());
    EXPECT_TRUE(file.getModeStr().empty());
    EXPECT_EQ(0, file.getReadWriteCase());
    // Closing a file that is already closed is a success.
    EXPECT_TRUE(file.close());
}

TEST_F(KRBinaryFileTest, closeReportsAnEarlierFailedWrite) {
    // On a full device a large write fails at once and the close has
    // nothing left to flush: only the stream's error mark tells.
    KRBinaryFile file;
    // On Linux this device accepts an open, then fails each write as if the disk were full.
    ASSERT_TRUE(file.open(KRStringW("/dev/full"), "wb"));
    const std::string block(1 << 16, 'x');
    EXPECT_FALSE(file.writeData(block.data(), static_cast<long long>(block.size())));
    EXPECT_FALSE(file.close());
}

TEST_F(KRBinaryFileTest, openRefusesBadPathsAndClosesTheOpenFile) {
    writeTempFile("x.bin", "abc");
    KRBinaryFile file(pathW("x.bin"), "rb");
    ASSERT_TRUE(file.isOpen());

    // Cut at its zero character, this path would name x.bin, which exists and would open. It has
    // to be refused as a whole.
    KRStringW withNul = pathW("x.bin");
    withNul.push_back(L'\0');
    withNul += L"y";
    const KRStringW refused[] = {KRStringW(), withNul, pathW("missing.bin")};
    for (const KRStringW& path : refused) {
        SCOPED_TRACE(path.toUtf8());
        // Opened again in each round, so that the failing open below has an open file to close.
        ASSERT_TRUE(file.open(pathW("x.bin"), "rb"));
        EXPECT_FALSE(file.open(path, "rb"));
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(0, file.getReadWriteCase());
    }
    EXPECT_FALSE(file.open(pathW("x.bin"), nullptr));
}

TEST_F(KRBinaryFileTest, pathReachesTheSystemAsUtf8) {
    // The name holds characters of two and three UTF-8 bytes. The check reads the file under those
    // same bytes, so any other encoding of the name would leave nothing to find there.
    const KRStringW path = pathW("\xC3\xA9t\xC3\xA9-\xE6\x97\xA5.bin");
    {
        KRBinaryFile out(path, "wb");
        // There is no explicit close: the end of the block destroys the object, and that has to
        // write the data out.
        ASSERT_TRUE(out.writeInt(7));
    }
    EXPECT_EQ(KRTestBytes().i32(7).bytes(), readFileBytes(tempPath("\xC3\xA9t\xC3\xA9-\xE6\x97\xA5.bin")));
}

// ---- Layout ----

TEST_F(KRBinaryFileTest, layoutIsByteExact) {
    for (bool use64 : {true, false}) {
        SCOPED_TRACE(use64 ? "64-bit sizes" : "32-bit sizes");
        const std::string bytes = writeWith("layout.bin", [&](KRBinaryFile& f) {
            // The setting changes only the counts of value arrays and bool arrays. Bloc ids, bloc
            // sizes and string lengths take 4 bytes in both rounds.
            f.m_use64BitSizes = use64;
            EXPECT_TRUE(f.writeBlocHeader(KRBinFileBlocHeader(0x0A0B0C0D)));
            EXPECT_TRUE(f.writeInt(-2));
            EXPECT_TRUE(f.writeInt16(0x1234));
            EXPECT_TRUE(f.writeUInt8(0xAB));
            EXPECT_TRUE(f.writeFloat(1.5f));
            EXPECT_TRUE(f.writeDouble(-2.0));
            EXPECT_TRUE(f.writeStringC("ab"));
            EXPECT_TRUE(f.writeStringW(L"\u00e9"));
            // Until here a wide string is written as UTF-8 with its length in bytes: 2, then C3
            // A9. Mode 2 writes the number of characters and then 4 bytes for each: 1, then E9 00
            // 00 00.
            f.setStringWMode(2);
            EXPECT_TRUE(f.writeStringW(L"\u00e9"));
            EXPECT_TRUE(f.writeArray(KRArray<unsigned short>{1, 0x0203}));
            EXPECT_TRUE(f.writeBoolArray(bitsOf({true, false, true})));
            EXPECT_TRUE(f.writeBoolsAsChar(true, false, true));
            EXPECT_TRUE(f.writeBlocHeader(KRBinFileBlocHeader(9)));
            EXPECT_TRUE(f.writeInt(5));
            EXPECT_TRUE(f.endWriteBloc(true));
            // The second end closes the outer bloc, whose header was written first and whose size
            // can be known only now.
            EXPECT_TRUE(f.endWriteBloc(true));
            EXPECT_EQ(0, f.getNumOpenBlocs());
        });
        // Pieces that contain zero bytes are given with an explicit length, since a plain literal
        // would be cut at its first zero.
        KRTestBytes body;
        body.raw("\xFE\xFF\xFF\xFF")
            .raw("\x34\x12")
            .raw("\xAB")
            .raw(std::string("\x00\x00\xC0\x3F", 4))
            .raw(std::string("\x00\x00\x00\x00\x00\x00\x00\xC0", 8))
            .raw(std::string("\x02\x00\x00\x00"
                             "ab",
                             6))
            .raw(std::string("\x02\x00\x00\x00\xC3\xA9", 6))
            .raw(std::string("\x01\x00\x00\x00\xE9\x00\x00\x00", 8))
            .size(2, use64)
            .raw(std::string("\x01\x00\x03\x02", 4))
            .size(3, use64)
            .raw(std::string("\x01\x00\x01", 3))
            .raw("\x05")
            .raw(std::string("\x09\x00\x00\x00\x0C\x00\x00\x00\x05\x00\x00\x00", 12));
        const std::string expected = KRTestBytes().bloc(0x0A0B0C0D, body).bytes();
        // The header takes 8 bytes. The body is 19 for the scalars, 20 for the strings, 12 and 11
        // for the two arrays, 1 for the packed bools and 12 for the inner bloc, 75 in all. With
        // 32-bit sizes each of the two array counts is 4 bytes shorter, which gives 67.
        EXPECT_EQ(use64 ? 8u + 75u : 8u + 67u, expected.size());
        EXPECT_EQ(expected, bytes);
    }
}

TEST_F(KRBinaryFileTest, blocSizesCoverNestedBlocs) {
    const std::string bytes = writeWith("nested.bin", [](KRBinaryFile& f) {
        f.writeBlocHeader(KRBinFileBlocHeader(1));
        f.writeBlocHeader(KRBinFileBlocHeader(2));
        f.writeInt(11);
        f.endWriteBloc(true);
        f.endWriteBloc(true);
        EXPECT_TRUE(f.writeEmptyBloc(5));
    });
    const std::string expected = KRTestBytes()
                                     .bloc(1, KRTestBytes().bloc(2, KRTestBytes().i32(11)))
                                     .raw(std::string("\x05\x00\x00\x00\x08\x00\x00\x00", 8))
                                     .bytes();
    EXPECT_EQ(expected, bytes);
    // A bloc's size includes its own 8-byte header: the inner one is 8 + 4 = 12 and the outer 8 +
    // 12 = 20. Each size field follows the 4-byte id, so they sit at offsets 4 and 12.
    EXPECT_EQ(20, static_cast<unsigned char>(bytes[4]));
    EXPECT_EQ(12, static_cast<unsigned char>(bytes[12]));
}

TEST_F(KRBinaryFileTest, blocSizePatchingModes) {
    const std::string bytes = writeWith("patch.bin", [](KRBinaryFile& f) {
        // Kept as written at its start.
        f.writeBlocHeader(KRBinFileBlocHeader(1, 99));
        f.writeInt(1);
        // Ending with false leaves the size field alone, so the 99 given in the header stays
        // although the bloc is 12 bytes long.
        EXPECT_TRUE(f.endWriteBloc(false));
        // Patched while open, then grown without a further patch.
        f.writeBlocHeader(KRBinFileBlocHeader(2));
        f.writeInt(2);
        // Writes the size reached so far, 8 + 4 = 12, and keeps the bloc open. The int that
        // follows is not counted, because the end below does not patch again.
        EXPECT_TRUE(f.rewriteBlocSize());
        f.writeInt(3);
        EXPECT_TRUE(f.endWriteBloc(false));
        // No bloc is open any more, so there is nothing to end or to patch.
        EXPECT_FALSE(f.endWriteBloc(true));
        EXPECT_FALSE(f.rewriteBlocSize());
    });
    const std::string expected = KRTestBytes().u32(1).u32(99).i32(1).u32(2).u32(12).i32(2).i32(3).bytes();
    EXPECT_EQ(expected, bytes);
}

TEST_F(KRBinaryFileTest, blocBeyond32BitsIsReportedAndLeftUnpatched) {
    const std::string bytes = writeWith("huge.bin", [](KRBinaryFile& f) {
        f.writeBlocHeader(KRBinFileBlocHeader(3));
        // Move past the 32-bit limit without writing: no data reaches the disk.
        ASSERT_TRUE(f.skipData(INT_MAX));
        ASSERT_TRUE(f.skipData(INT_MAX));
        // Two moves of 2,147,483,647 and the 8-byte header make 4,294,967,302, just above the
        // 4,294,967,295 that a 32-bit size can hold. The end reports failure, keeps the size from
        // the start, 8, and still closes the bloc.
        EXPECT_FALSE(f.endWriteBloc(true));
        EXPECT_EQ(0, f.getNumOpenBlocs());
    });
    EXPECT_EQ(KRTestBytes().u32(3).u32(8).bytes(), bytes);
}

TEST_F(KRBinaryFileTest, sizeFieldWidth) {
    const std::string bytes = writeWith("size.bin", [](KRBinaryFile& f) {
        EXPECT_TRUE(f.writeSize(0x0102030405ull));
        f.m_use64BitSizes = false;
        EXPECT_TRUE(f.writeSize(0xFFFFFFFFull));
        // One more than 32 bits can hold: the call fails without writing, so the file ends after
        // the previous size.
        EXPECT_FALSE(f.writeSize(0x100000000ull));
    });
    EXPECT_EQ(KRTestBytes().u64(0x0102030405ull).u32(0xFFFFFFFFu).bytes(), bytes);

    auto in = openBytes("size.bin", bytes);
    unsigned long long size = 0;
    EXPECT_TRUE(in->readSize(size));
    EXPECT_EQ(0x0102030405ull, size);
    // Has to change at the same place as it did while writing, because the file itself does not
    // tell how wide its sizes are.
    in->m_use64BitSizes = false;
    EXPECT_TRUE(in->readSize(size));
    EXPECT_EQ(0xFFFFFFFFull, size);
    // The end of the file is reached, and the size read before stays in the variable.
    EXPECT_FALSE(in->readSize(size));
    EXPECT_EQ(0xFFFFFFFFull, size);
}

// ---- Scalars ----

TEST_F(KRBinaryFileTest, scalarsRoundTrip) {
    const std::string bytes = writeWith("scalars.bin", [](KRBinaryFile& f) {
        EXPECT_TRUE(f.writeInt(INT_MIN));
        EXPECT_TRUE(f.writeInt16(-3));
        EXPECT_TRUE(f.writeUInt8(200));
        EXPECT_TRUE(f.writeInt8(-100));
        EXPECT_TRUE(f.writeUInt(0xDEADBEEFu));
        EXPECT_TRUE(f.writeUInt64(0x8000000000000001ull));
        EXPECT_TRUE(f.writeFloat(-0.25f));
        EXPECT_TRUE(f.writeDouble(1e300));
        EXPECT_TRUE(f.writeUId(42));
        EXPECT_TRUE(f.writeBoolAsChar(true));
        EXPECT_TRUE(f.writeBoolAsChar(false));
    });
    // Gives the width of each type in the file: 8-bit integers and bools take one byte each, and
    // an id takes 4.
    EXPECT_EQ(4u + 2 + 1 + 1 + 4 + 8 + 4 + 8 + 4 + 2, bytes.size());

    auto in = openBytes("scalars.bin", bytes);
    int i = 0;
    // The targets start at values that differ from those in the file, so a read that reports
    // success without storing anything is noticed.
    short s = 0;
    unsigned char u8 = 0;
    signed char i8 = 0;
    unsigned int u = 0;
    unsigned long long u64 = 0;
    float fl = 0;
    double d = 0;
    unsigned int id = 0;
    bool b1 = false;
    bool b2 = true;
    // The && chain reads strictly from left to right, which has to be the order of writing. It
    // stops at the first failure, since later values would then come from the wrong place.
    EXPECT_TRUE(in->readInt(i) && in->readInt16(s) && in->readUInt8(u8) && in->readInt8(i8) && in->readUInt(u) &&
                in->readUInt64(u64) && in->readFloat(fl) && in->readDouble(d) && in->readUId(id) &&
                in->readBoolAsChar(b1) && in->readBoolAsChar(b2));
    EXPECT_EQ(INT_MIN, i);
    EXPECT_EQ(-3, s);
    EXPECT_EQ(200, u8);
    EXPECT_EQ(-100, i8);
    EXPECT_EQ(0xDEADBEEFu, u);
    EXPECT_EQ(0x8000000000000001ull, u64);
    EXPECT_EQ(-0.25f, fl);
    EXPECT_EQ(1e300, d);
    EXPECT_EQ(42u, id);
    EXPECT_TRUE(b1);
    EXPECT_FALSE(b2);
}

TEST_F(KRBinaryFileTest, shortScalarReadLeavesTargetUnchanged) {
    auto in = openBytes("short.bin", std::string("\x01\x02\x03", 3));
    int i = 77;
    // An int needs 4 bytes and the file has 3. The target keeps 77 instead of taking a partly read
    // value.
    EXPECT_FALSE(in->readInt(i));
    EXPECT_EQ(77, i);
    unsigned char byte = 0;
    // The failed read has used up the three bytes, so not even a single one is left.
    EXPECT_FALSE(in->readUInt8(byte));
}

TEST_F(KRBinaryFileTest, bigEndianScalars) {
    const std::string bytes = writeWith("be.bin", [](KRBinaryFile& f) {
        EXPECT_TRUE(f.writeInt_BigEndian(0x01020304));
        EXPECT_TRUE(f.writeUInt_BigEndian(0xA0B0C0D0u));
        EXPECT_TRUE(f.writeFloat_BigEndian(1.5f));
    });
    // The highest byte comes first. 1.5f has the bit pattern 3FC00000, so its bytes are 3F C0 00
    // 00, the reverse of the order in the layout test.
    EXPECT_EQ(std::string("\x01\x02\x03\x04\xA0\xB0\xC0\xD0\x3F\xC0\x00\x00", 12), bytes);

    auto in = openBytes("be.bin", bytes);
    int i = 0;
    unsigned int u = 0;
    float f = 0;
    EXPECT_TRUE(in->readInt_BigEndian(i) && in->readUInt_BigEndian(u) && in->readFloat_BigEndian(f));
    EXPECT_EQ(0x01020304, i);
    EXPECT_EQ(0xA0B0C0D0u, u);
    EXPECT_EQ(1.5f, f);

    unsigned char two[] = {1, 2};
    LittleBigEndianConvert_2(two);
    EXPECT_EQ(2, two[0]);
    EXPECT_EQ(1, two[1]);
    // Null is accepted and ignored.
    LittleBigEndianConvert_2(nullptr);
    LittleBigEndianConvert_4(nullptr);
}

TEST_F(KRBinaryFileTest, packedBools) {
    const std::string bytes = writeWith("bools.bin", [](KRBinaryFile& f) {
        EXPECT_TRUE(f.writeBoolsAsChar(true, false, true));
        EXPECT_TRUE(f.writeBoolsAsChar(false, true));
        EXPECT_TRUE(f.writeBoolsAsChar(true, true, false, true));
        EXPECT_TRUE(f.writeBoolsAsChar(false, false, false, false, true));
    });
    // The first argument goes into the lowest bit. True, false, true gives 1 + 4 = 05, and true,
    // true, false, true gives 1 + 2 + 8 = 0B.
    EXPECT_EQ(std::string("\x05\x02\x0B\x10", 4), bytes);

    // Unused high bits are ignored.
    auto in = openBytes("bools-read.bin", std::string("\xFE\xF5\xE7\x1F", 4));
    bool b[5] = {};
    EXPECT_TRUE(in->readBoolsAsChar(b[0], b[1]));
    // FE ends in the bits 10, so the first value is false and the second true. The six higher bits
    // are set and must not matter.
    EXPECT_EQ((std::vector<bool>{false, true}), std::vector<bool>(b, b + 2));
    EXPECT_TRUE(in->readBoolsAsChar(b[0], b[1], b[2]));
    EXPECT_EQ((std::vector<bool>{true, false, true}), std::vector<bool>(b, b + 3));
    EXPECT_TRUE(in->readBoolsAsChar(b[0], b[1], b[2], b[3]));
    // The low four bits of E7 are 0111, read from the lowest up as true, true, true, false.
    EXPECT_EQ((std::vector<bool>{true, true, true, false}), std::vector<bool>(b, b + 4));
    EXPECT_TRUE(in->readBoolsAsChar(b[0], b[1], b[2], b[3], b[4]));
    EXPECT_EQ((std::vector<bool>{true, true, true, true, true}), std::vector<bool>(b, b + 5));
    bool x = false;
    bool y = true;
    // All four bytes have been used. The read fails and both targets keep their values.
    EXPECT_FALSE(in->readBoolsAsChar(x, y));
    EXPECT_FALSE(x);
    EXPECT_TRUE(y);
}

// ---- Strings ----

TEST_F(KRBinaryFileTest, stringsRoundTrip) {
    // One character for each UTF-8 length, from one byte to four, so that the conversion is tried
    // in both directions for each.
    const KRStringW wide = L"a\u00e9\u65e5\U0001F600";
    const std::string bytes = writeWith("strings.bin", [&](KRBinaryFile& f) {
        EXPECT_TRUE(f.writeStringC(""));
        // The length stands in front of the text, so a zero character in the middle does not end
        // the string.
        EXPECT_TRUE(f.writeStringC(KRStringC(std::string("x\0y", 3))));
        EXPECT_TRUE(f.writeStringW(wide));
        f.setStringWMode(2);
        EXPECT_TRUE(f.writeStringW(wide));
        EXPECT_TRUE(f.writeStringW(KRStringW()));
    });
    EXPECT_EQ(std::string(4, '\0'), bytes.substr(0, 4));
    EXPECT_EQ(KRBinaryFile::writeStringC_getSize(""), 4);

    auto in = openBytes("strings.bin", bytes);
    // Starts with text in it, so reading an empty string must really clear the target.
    KRStringC c = "old";
    EXPECT_TRUE(in->readStringC(c));
    EXPECT_TRUE(c.empty());
    EXPECT_TRUE(in->readStringC(c));
    EXPECT_EQ(KRStringC(std::string("x\0y", 3)), c);
    KRStringW w;
    EXPECT_TRUE(in->readStringW(w));
    EXPECT_EQ(wide, w);
    // The mode is not stored with the string, so the reader has to switch at the same point as the
    // writer did.
    in->setStringWMode(2);
    w.clear();
    EXPECT_TRUE(in->readStringW(w));
    EXPECT_EQ(wide, w);
    w = L"old";
    EXPECT_TRUE(in->readStringW(w));
    EXPECT_TRUE(w.empty());
}

TEST_F(KRBinaryFileTest, wideStringSizePerMode) {
    struct Case {
        int mode;
        long long bytes;
    };
    // Both modes begin with a 4-byte count. The single character then takes 2 bytes as UTF-8 in
    // mode 0 and 4 bytes in mode 2.
    for (const Case& c : {Case{0, 4 + 2}, Case{2, 4 + 4}}) {
        SCOPED_TRACE(c.mode);
        const std::string bytes = writeWith("w.bin", [&](KRBinaryFile& f) {
            f.setStringWMode(c.mode);
            EXPECT_TRUE(f.writeStringW(L"\u00e9"));
        });
        EXPECT_EQ(static_cast<size_t>(c.bytes), bytes.size());
    }
}

TEST_F(KRBinaryFileTest, unknownWideStringModeTransfersNothing) {
    const std::string bytes = writeWith("mode.bin", [](KRBinaryFile& f) {
        f.setStringWMode(1);
        EXPECT_FALSE(f.writeStringW(L"abc"));
        // The count is written before the elements, so the 1 is already in the file when the first
        // element fails. The empty array after it has no element that needs the mode, and so it
        // succeeds.
        EXPECT_FALSE(f.writeStringWArray(KRArray<KRStringW>{L"a"}));
        EXPECT_TRUE(f.writeStringWArray(KRArray<KRStringW>()));
    });
    // Only the two array counts were written.
    EXPECT_EQ(KRTestBytes().i32(1).i32(0).bytes(), bytes);

    auto in = openBytes("mode-read.bin", KRTestBytes().str("ab").bytes());
    in->setStringWMode(3);
    KRStringW w = L"kept";
    EXPECT_FALSE(in->readStringW(w));
    EXPECT_EQ(KRStringW(L"kept"), w);
    // The mode is checked before anything is read, so the position does not move and the string
    // could still be read in a valid mode.
    EXPECT_EQ(0, in->getPosition());
}

TEST_F(KRBinaryFileTest, rewindReadString) {
    auto in = openBytes("rewind.bin", KRTestBytes().str("abc").i32(2).u32(L'x').u32(L'y').bytes());
    KRStringC c;
    ASSERT_TRUE(in->readStringC(c));
    // The distance is worked out from the string itself: a 4-byte length and 3 characters, 7 bytes
    // back to the start.
    in->rewindReadStringC(c);
    EXPECT_EQ(0, in->getPosition());
    ASSERT_TRUE(in->readStringC(c));
    in->setStringWMode(2);
    KRStringW w;
    ASSERT_TRUE(in->readStringW(w));
    EXPECT_EQ(KRStringW(L"xy"), w);
    // In mode 2 the string "xy" took 4 + 2 * 4 = 12 bytes, so the position goes from 19 back to 7.
    // The mode has to be the one used for reading, or the distance would be wrong.
    in->rewindReadStringW(w);
    EXPECT_EQ(7, in->getPosition());
}

TEST_F(KRBinaryFileTest, stringArraysRoundTripToTheExactCount) {
    const std::string bytes = writeWith("arrays.bin", [](KRBinaryFile& f) {
        EXPECT_TRUE(f.writeStringCArray(KRArray<KRStringC>{"one", "", "three"}));
        EXPECT_TRUE(f.writeStringWArray(KRArray<KRStringW>{L"\u00e9"}));
        EXPECT_TRUE(f.writeStringCArray(KRArray<KRStringC>()));
    });
    EXPECT_EQ(KRTestBytes().i32(3).str("one").str("").str("three").i32(1).str("\xC3\xA9").i32(0).bytes(), bytes);

    auto in = openBytes("arrays.bin", bytes);
    // Longer than the array in the file, so the read has to cut it to 3 elements as well as
    // overwrite them.
    KRArray<KRStringC> c{"a", "b", "c", "d", "e"};
    EXPECT_TRUE(in->readStringCArray(c));
    EXPECT_EQ((std::vector<KRStringC>{"one", "", "three"}), toVector(c));
    KRArray<KRStringW> w;
    EXPECT_TRUE(in->readStringWArray(w));
    EXPECT_EQ((std::vector<KRStringW>{L"\u00e9"}), toVector(w));
    EXPECT_TRUE(in->readStringCArray(c));
    EXPECT_TRUE(c.empty());
}

TEST_F(KRBinaryFileTest, failingStringArrayElementFailsTheRead) {
    // Second element claims a negative length.
    auto in = openBytes("bad-element.bin", KRTestBytes().i32(2).str("ok").i32(-1).bytes());
    KRArray<KRStringC> c{"kept"};
    EXPECT_FALSE(in->readStringCArray(c));
    // The first element was read without trouble, yet "ok" does not appear in the target: the
    // array is replaced as a whole or not at all.
    EXPECT_EQ((std::vector<KRStringC>{"kept"}), toVector(c));
}

// ---- Counts read from a file ----

TEST_F(KRBinaryFileTest, invalidCountsFailBeforeAllocating) {
    // Each reader, given a count that is negative or needs more bytes than
    // the file holds, fails and leaves its target as it was.
    enum CountForm { kInt32, kSizeField, kInt32ArrayCounts };
    // One row for each kind of counted read. The form tells how the count is stored: as a 32-bit
    // integer, as a size field, or as an array count with m_int32ArrayCounts set.
    struct Reader {
        const char* what;
        CountForm form;
        // The fewest bytes one counted item takes in the file.
        int itemBytes;
        // Calls the reader on a target that already holds something, and answers true only if the
        // read failed and the target is still the same.
        std::function<bool(KRBinaryFile&)> readAndCheckUnchanged;
    };
    // For arrays of strings an item takes at least 4 bytes, because even an empty string has its
    // length. A count can therefore be rejected from the bytes left before any element is read.
    const Reader readers[] = {
        {"string", kInt32, 1,
         [](KRBinaryFile& f) {
             KRStringC s = "kept";
             return !f.readStringC(s) && s == "kept";
         }},
        {"wide string mode 0", kInt32, 1,
         [](KRBinaryFile& f) {
             KRStringW s = L"kept";
             return !f.readStringW(s) && s == L"kept";
         }},
        {"wide string mode 2", kInt32, 4,
         [](KRBinaryFile& f) {
             f.setStringWMode(2);
             KRStringW s = L"kept";
             return !f.readStringW(s) && s == L"kept";
         }},
        {"string array", kInt32, 4,
         [](KRBinaryFile& f) {
             KRArray<KRStringC> a{"kept"};
             return !f.readStringCArray(a) && toVector(a) == std::vector<KRStringC>{"kept"};
         }},
        {"wide string array", kInt32, 4,
         [](KRBinaryFile& f) {
             KRArray<KRStringW> a{L"kept"};
             return !f.readStringWArray(a) && toVector(a) == std::vector<KRStringW>{L"kept"};
         }},
        {"value array", kSizeField, 4,
         [](KRBinaryFile& f) {
             KRArray<int> a{9};
             return !f.readArray(a) && toVector(a) == std::vector<int>{9};
         }},
        {"value array, int32 count", kInt32ArrayCounts, 4,
         [](KRBinaryFile& f) {
             KRArray<int> a{9};
             return !f.readArray(a) && toVector(a) == std::vector<int>{9};
         }},
        {"bool array", kSizeField, 1,
         [](KRBinaryFile& f) {
             KRBoolArray a = bitsOf({true});
             return !f.readBoolArray(a) && valuesOf(a) == std::vector<bool>{true};
         }},
        {"bool array, int32 count", kInt32ArrayCounts, 1,
         [](KRBinaryFile& f) {
             KRBoolArray a = bitsOf({true});
             return !f.readBoolArray(a) && valuesOf(a) == std::vector<bool>{true};
         }},
        {"bool array skip", kSizeField, 1, [](KRBinaryFile& f) { return !f.skipBoolArray(); }},
    };
    // What follows the count: 8 bytes.
    const int kTail = 8;
    for (const Reader& r : readers) {
        // The smallest count that cannot fit into the 8 bytes: 3 for items of 4 bytes, 9 for items
        // of one byte.
        const long long oneTooMany = kTail / r.itemBytes + 1;
        std::vector<KRTestBytes> counts;
        if (r.form == kSizeField) {
            // The largest values would overflow if they were multiplied by the item size or taken
            // as signed numbers, so the check has to hold without relying on that product.
            for (unsigned long long n : {static_cast<unsigned long long>(oneTooMany), 0xFFFFFFFFull,
                                         0x7FFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull}) {
                counts.push_back(KRTestBytes().u64(n));
            }
        } else {
            // The negative counts come from the signed form, and INT_MAX asks for far more than
            // the file holds.
            for (long long n : {-1LL, static_cast<long long>(INT_MIN), oneTooMany, static_cast<long long>(INT_MAX)}) {
                counts.push_back(KRTestBytes().i32(static_cast<int>(n)));
            }
        }
        for (size_t k = 0; k < counts.size(); ++k) {
            SCOPED_TRACE(std::string(r.what) + ", count #" + std::to_string(k));
            auto in = openBytes("count.bin", counts[k].raw(std::string(kTail, 'z')).bytes());
            in->m_int32ArrayCounts = r.form == kInt32ArrayCounts;
            EXPECT_TRUE(r.readAndCheckUnchanged(*in));
        }
    }
}

// ---- Truncated files ----

namespace truncation {

// Writes one value of most kinds inside two nested blocs. readSample has to follow the same order,
// and a value added here needs its check there.
void writeSample(KRBinaryFile& f) {
    f.writeBlocHeader(KRBinFileBlocHeader(100));
    f.writeInt(-7);
    f.writeStringC("name");
    f.writeStringW(L"\u00e9t\u00e9");
    f.writeStringCArray(KRArray<KRStringC>{"a", "bc"});
    f.writeArray(KRArray<float>{1.0f, 2.0f, 3.0f});
    f.writeBoolArray(bitsOf({true, false, true, true}));
    f.writeBlocHeader(KRBinFileBlocHeader(101));
    f.writeDouble(0.5);
    // A null object is stored as an empty class name.
    f.writeClassType(nullptr);
    f.endWriteBloc(true);
    f.writeBoolsAsChar(true, true);
    f.endWriteBloc(true);
}

// Reads the sample back, checking every value; false at the first failure.
bool readSample(KRBinaryFile& f) {
    KRBinFileBlocHeader outer;
    KRBinaryFile::ReadBlocData outerData;
    int i = 0;
    KRStringC c;
    KRStringW w;
    KRArray<KRStringC> strings;
    KRArray<float> floats;
    KRBoolArray bits;
    // The conditions are tried in order and the first failure ends the reading, so no later read
    // starts from a wrong position.
    if (!f.readBlocHeader_CheckId(outer, outerData, 100) || !f.readInt(i) || i != -7 || !f.readStringC(c) ||
        c != "name" || !f.readStringW(w) || w != L"\u00e9t\u00e9" || !f.readStringCArray(strings) ||
        toVector(strings) != std::vector<KRStringC>{"a", "bc"} || !f.readArray(floats) ||
        toVector(floats) != std::vector<float>{1.0f, 2.0f, 3.0f} || !f.readBoolArray(bits) ||
        valuesOf(bits) != std::vector<bool>{true, false, true, true}) {
        return false;
    }
    KRBinFileBlocHeader inner;
    KRBinaryFile::ReadBlocData innerData;
    double d = 0;
    // Filled beforehand, so that the empty name of the null object has to come from the file.
    KRStringC typeName = "x";
    bool b0 = false;
    bool b1 = false;
    // endReadBloc succeeds only if the position is exactly at the end of the bloc, so both sizes
    // are checked along with the values.
    return f.readBlocHeader_CheckId(inner, innerData, 101) && f.readDouble(d) && d == 0.5 &&
           f.readClassType(typeName) && typeName.empty() && f.endReadBloc(inner, innerData) &&
           f.readBoolsAsChar(b0, b1) && b0 && b1 && f.endReadBloc(outer, outerData);
}

}  // namespace truncation

TEST_F(KRBinaryFileTest, truncatedFileFailsAtEveryCut) {
    const std::string whole = writeWith("sample.bin", truncation::writeSample);
    {
        auto in = openBytes("sample.bin", whole);
        // The whole file has to pass first. Otherwise the failures below would prove nothing about
        // the cuts.
        EXPECT_TRUE(truncation::readSample(*in));
    }
    // Every shorter length is tried, from an empty file to one that lacks just its last byte. That
    // byte holds the two packed bools, so even the longest cut still misses a value.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        auto in = openBytes("cut.bin", whole.substr(0, cut));
        EXPECT_FALSE(truncation::readSample(*in));
    }
}

// ---- Value and bool arrays ----

TEST_F(KRBinaryFileTest, valueArraysReadWithEitherCountForm) {
    // Three arrays in a row: two values with a 64-bit count, an empty one, and one value with a
    // 32-bit count, for which the reader is switched below.
    auto in = openBytes("values.bin", KRTestBytes().u64(2).u32(10).u32(20).u64(0).i32(1).u32(30).bytes());
    KRArray<unsigned int> a{1, 2, 3};
    EXPECT_TRUE(in->readArray(a));
    EXPECT_EQ((std::vector<unsigned int>{10, 20}), toVector(a));
    EXPECT_TRUE(in->readArray(a));
    EXPECT_TRUE(a.empty());
    in->m_int32ArrayCounts = true;
    EXPECT_TRUE(in->readArray(a));
    EXPECT_EQ((std::vector<unsigned int>{30}), toVector(a));
}

TEST_F(KRBinaryFileTest, boolArrays) {
    const std::string bytes = writeWith("bits.bin", [](KRBinaryFile& f) {
        EXPECT_TRUE(f.writeBoolArray(KRBoolArray()));
        EXPECT_TRUE(f.writeBoolArray(bitsOf({false, true, false})));
    });
    EXPECT_EQ(KRTestBytes().u64(0).u64(3).u8(0).u8(1).u8(0).bytes(), bytes);

    // Any non-zero byte is a set bit; the old bits of the target go.
    auto in = openBytes("bits-read.bin", KRTestBytes().u64(3).u8(7).u8(0).u8(255).u64(2).u8(1).u8(1).u64(1).bytes());
    // Longer than the array in the file and with all bits set, so an old bit that stayed would
    // show in the size or in the values.
    KRBoolArray bits(20, true);
    EXPECT_TRUE(in->readBoolArray(bits));
    EXPECT_EQ((std::vector<bool>{true, false, true}), valuesOf(bits));
    EXPECT_TRUE(in->skipBoolArray());
    // The first array took 8 + 3 bytes and the skipped one 8 + 2, so the position is 21.
    EXPECT_EQ(8 + 3 + 8 + 2, in->getPosition());
    // A short read leaves the target as it was.
    EXPECT_FALSE(in->readBoolArray(bits));
    EXPECT_EQ((std::vector<bool>{true, false, true}), valuesOf(bits));
}

// ---- Class types ----

TEST_F(KRBinaryFileTest, classTypesAreCreatedOnlyUnderTheExpectedBase) {
    KRBinaryFileTestGear gear;
    KRBinaryFileTestIntruder intruder;
    const std::string bytes = writeWith("types.bin", [&](KRBinaryFile& f) {
        EXPECT_TRUE(f.writeClassType(nullptr));
        EXPECT_TRUE(f.writeClassType(&gear));
        EXPECT_TRUE(f.writeClassType(&intruder));
        EXPECT_TRUE(f.writeClassType(&intruder));
        EXPECT_TRUE(f.writeStringC("KRBinaryFileTestNoSuchClass"));
        EXPECT_TRUE(f.writeClassType(&gear));
    });
    EXPECT_EQ(std::string(4, '\0'), bytes.substr(0, 4));
    // Skips the 4 bytes of the null entry. The next entry is the name with its length in front: 4
    // + 20 = 24 bytes.
    EXPECT_EQ(KRTestBytes().str("KRBinaryFileTestGear").bytes(), bytes.substr(4, 24));

    auto in = openBytes("types.bin", bytes);
    const KRClassType& partType = *KRBinaryFileTestPart::getClassTypeStatic();
    // Set to zero here because the two objects built above have already been counted.
    g_constructions = 0;
    // The first entry is the null object, so null is the correct result here and not a refusal.
    EXPECT_EQ(nullptr, in->readClassTypeAndCreateObj(partType));
    std::unique_ptr<KRTyped> made(in->readClassTypeAndCreateObj(partType));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(KRBinaryFileTestGear::getClassTypeStatic(), made->getClassType());
    EXPECT_EQ(1, g_constructions);
    // An unrelated registered class is refused, constructing nothing, even
    // when the root class is offered as the base.
    EXPECT_EQ(nullptr, in->readClassTypeAndCreateObj(partType));
    // Each refused call still reads its name, so the next call goes on with the next entry. This
    // one takes the second entry of the unrelated class.
    EXPECT_EQ(nullptr, in->readClassTypeAndCreateObj(*KRTyped::getClassTypeStatic()));
    // The entry is a name that no class has.
    EXPECT_EQ(nullptr, in->readClassTypeAndCreateObj<KRBinaryFileTestPart>());
    EXPECT_EQ(1, g_constructions);
    std::unique_ptr<KRBinaryFileTestPart> typed(in->readClassTypeAndCreateObj<KRBinaryFileTestPart>());
    // The pointer type is that of the base, while the object is of the derived class named in the
    // file.
    EXPECT_NE(nullptr, dynamic_cast<KRBinaryFileTestGear*>(typed.get()));
    // End of file.
    EXPECT_EQ(nullptr, in->readClassTypeAndCreateObj<KRBinaryFileTestPart>());
}

// ---- Blocs, reading ----

TEST_F(KRBinaryFileTest, readingBlocs) {
    // The blocs are 16, 12, 12 and 12 bytes long with their headers, so they start at 0, 16, 28
    // and 40 and the file ends at 52.
    const std::string bytes = KRTestBytes()
                                  .bloc(1, KRTestBytes().i32(10).i32(11))
                                  .bloc(2, KRTestBytes().i32(20))
                                  .bloc(3, KRTestBytes().i32(30))
                                  .bloc(4, KRTestBytes().i32(40))
                                  .bytes();
    auto in = openBytes("blocs.bin", bytes);
    KRBinFileBlocHeader header;
    KRBinaryFile::ReadBlocData data;

    // Read less than the bloc holds: the end moves to the next bloc.
    ASSERT_TRUE(in->readBlocHeader(header, data));
    EXPECT_EQ(0, data.startPos);
    EXPECT_EQ(16u, header.size);
    int v = 0;
    ASSERT_TRUE(in->readInt(v));
    // The content is 8 bytes and only 4 were read. False reports the difference, but the position
    // still moves to 16, so reading can go on with the next bloc.
    EXPECT_FALSE(in->endReadBloc(header, data));
    EXPECT_EQ(16, in->getPosition());

    // Wrong id: false, the header consumed and filled.
    EXPECT_FALSE(in->readBlocHeader_CheckId(header, data, 99));
    // The header is filled in even when the id is not the expected one, so the caller can use its
    // size to skip the bloc, as done next.
    EXPECT_EQ(2u, header.id);
    EXPECT_EQ(24, in->getPosition());
    EXPECT_TRUE(in->skipBloc(header, data));
    EXPECT_EQ(28, in->getPosition());

    ASSERT_TRUE(in->readBlocHeader_CheckId(header, 3));
    // Without the start data, the skip goes forward from the position just behind the header: 36 +
    // 12 - 8 = 40.
    EXPECT_TRUE(in->skipBloc(header));
    EXPECT_TRUE(in->endReadBloc(header));
    EXPECT_EQ(40, in->getPosition());

    ASSERT_TRUE(in->readBlocHeader_CheckId(header, data, 4));
    ASSERT_TRUE(in->readInt(v));
    EXPECT_EQ(40, v);
    EXPECT_TRUE(in->endReadBloc(header, data));
    // The last bloc ended at the end of the file, so there is no further header.
    EXPECT_FALSE(in->readBlocHeader(header, data));
}

TEST_F(KRBinaryFileTest, blocSizeBelowHeaderIsNeverFollowedBackwards) {
    // A valid size is at least 8, the header itself. Following a smaller one would lead back to or
    // before the content already reached, and with 0 a loop over the blocs would read the same
    // header for ever.
    for (unsigned int size : {0u, 4u, 7u}) {
        SCOPED_TRACE(size);
        auto in = openBytes("small.bin", KRTestBytes().u32(1).u32(size).i32(5).bytes());
        KRBinFileBlocHeader header;
        KRBinaryFile::ReadBlocData data;
        ASSERT_TRUE(in->readBlocHeader(header, data));
        EXPECT_FALSE(in->skipBloc(header));
        EXPECT_FALSE(in->skipBloc(header, data));
        EXPECT_FALSE(in->endReadBloc(header, data));
        // None of the three failed calls moved the position from where the header ends.
        EXPECT_EQ(8, in->getPosition());
    }
}

// ---- No file open ----

TEST_F(KRBinaryFileTest, closedFileTransfersNothing) {
    KRBinaryFile f;
    // All targets start with known values, which are compared after the calls to show that a
    // failed transfer stores nothing.
    int i = 3;
    float fl = 1.0f;
    bool b = true;
    bool b2 = false;
    KRStringC c = "kept";
    KRStringW w = L"kept";
    KRArray<int> values{1};
    KRBoolArray bits = bitsOf({true});
    KRBinFileBlocHeader header(6, 60);
    KRBinaryFile::ReadBlocData data;
    data.startPos = 12;
    const std::function<bool()> transfers[] = {
        [&] { return f.writeInt(1); },
        [&] { return f.readInt(i); },
        [&] { return f.readFloat(fl); },
        [&] { return f.writeSize(1); },
        [&] { return f.readBoolAsChar(b); },
        [&] { return f.readBoolsAsChar(b, b2); },
        [&] { return f.writeStringC("a"); },
        [&] { return f.readStringC(c); },
        [&] { return f.readStringW(w); },
        [&] { return f.writeStringCArray(KRArray<KRStringC>()); },
        [&] { return f.readArray(values); },
        [&] { return f.readBoolArray(bits); },
        [&] { return f.writeClassType(nullptr); },
        [&] { return f.readClassTypeAndCreateObj<KRBinaryFileTestPart>() != nullptr; },
        [&] { return f.skipData(0); },
        [&] { return f.readBlocHeader(header, data); },
        [&] { return f.skipBloc(header); },
    };
    // Each call must answer false, even those that would move no data, such as skipping 0 bytes or
    // writing an empty array.
    for (size_t k = 0; k < sizeof(transfers) / sizeof(transfers[0]); ++k) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(transfers[k]());
    }
    EXPECT_EQ(3, i);
    EXPECT_EQ(1.0f, fl);
    EXPECT_TRUE(b);
    EXPECT_EQ(KRStringC("kept"), c);
    EXPECT_EQ(KRStringW(L"kept"), w);
    EXPECT_EQ((std::vector<int>{1}), toVector(values));
    EXPECT_EQ(std::vector<bool>{true}, valuesOf(bits));
    EXPECT_EQ(6u, header.id);
    // Unlike the header, which keeps its id 6, the start position is reset from 12 to -1, so it
    // can't be mistaken for a real place in a file.
    EXPECT_EQ(-1, data.startPos);
    EXPECT_EQ(-1, f.getPosition());
    // Gives no result to check. The call only has to return without a file to move in.
    f.rewindReadStringC("abc");
}

TEST_F(KRBinaryFileTest, closedFileBlocsStillPair) {
    KRBinaryFile f;
    EXPECT_FALSE(f.writeBlocHeader(KRBinFileBlocHeader(1)));
    EXPECT_FALSE(f.writeEmptyBloc(2));
    // The failed header write still opens a bloc, so that the caller's begin and end calls stay
    // paired. The empty bloc begins and ends in one call and adds nothing to the count.
    EXPECT_EQ(1, f.getNumOpenBlocs());
    EXPECT_FALSE(f.rewriteBlocSize());
    // False because no file is there to patch, but the bloc is closed all the same.
    EXPECT_FALSE(f.endWriteBloc(true));
    EXPECT_EQ(0, f.getNumOpenBlocs());

    // A bloc opened while closed pairs with its end even after a file is
    // opened in between; the bloc opened on the file is patched.
    EXPECT_FALSE(f.writeBlocHeader(KRBinFileBlocHeader(3)));
    ASSERT_TRUE(f.open(pathW("late.bin"), "wb"));
    EXPECT_TRUE(f.writeBlocHeader(KRBinFileBlocHeader(4)));
    EXPECT_TRUE(f.writeInt(1));
    // Ends bloc 4, the last one opened, and writes its size 8 + 4 = 12 into the file.
    EXPECT_TRUE(f.endWriteBloc(true));
    // Ends bloc 3, which has no header in this file. Patching a size for it would overwrite bytes
    // that belong to bloc 4, so the call only closes it and answers false.
    EXPECT_FALSE(f.endWriteBloc(true));
    EXPECT_EQ(0, f.getNumOpenBlocs());
    ASSERT_TRUE(f.close());
    EXPECT_EQ(KRTestBytes().u32(4).u32(12).i32(1).bytes(), readFileBytes(tempPath("late.bin")));
}

}  // namespace
