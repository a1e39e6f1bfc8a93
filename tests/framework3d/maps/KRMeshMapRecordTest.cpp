/*
 * Checks the binary record of a whole mesh map, from its name and display settings through its
 * extra data to its values. Most tests build bytes or a map, pass them through the shared record
 * helpers, and compare fields or expect a null result. A stream either states the record version
 * itself or gives 0, in which case the record carries its own version right after the class name.
 * Older versions hold fields that no longer exist, and these must be consumed exactly, because the
 * values come last and any miscount would shift them. The remaining tests cover damaged input:
 * cuts, impossible counts and unsuitable class names.
 */
#include "KRBinaryFileTestSupport.h"
#include "KRMeshMapsTestSupport.h"
#include "framework3d/maps/KRMeshBoolMap.h"
#include "framework3d/maps/KRMeshMap.h"

#include <gtest/gtest.h>

namespace {

using KRMeshMapRecordTest = KRMapRecordTest;

// The type code a new map starts with. Records too old to store a type code must also end up with
// it.
constexpr unsigned int kMunk = 0x6D756E6B;

// The base record of version 3 and later, up to the extra data count.
KRTestBytes baseRecord(const std::string& id, int target, int flags, unsigned int typeCode, int colorMode) {
    // The order of these calls is the file layout. The caller puts the class name in front, and a
    // version if the stream gives none, then appends the extra data count, the extra data and the
    // values.
    KRTestBytes bytes;
    bytes.str(id).str("cat").str("desc").i32(target).i32(flags).u32(typeCode).i32(colorMode).f32(0.0f).f32(0.0f);
    return bytes;
}

template <typename T>
std::unique_ptr<KRMeshMap<T>> sampleMap(const KRArray<T>& values) {
    // Nearly all fields differ from what a new map holds, such as colour mode 5 instead of 2, so a
    // field lost in writing or reading can't pass by matching its default. The accented letter
    // checks that the description survives beyond plain ASCII.
    auto map = std::make_unique<KRMeshMap<T>>();
    map->id = "sample";
    map->category = "cat";
    map->description = KRStringW("déscription");
    map->target = KRMeshMapBase::kTargetFace;
    map->flags = 0x1 | 0x40;
    map->typeCode = 0x646D6469;
    map->colorMode = 5;
    map->minValueForColors = 3.0f;
    map->maxValueForColors = 7.0f;
    map->values = values;
    return map;
}

// Compares the shared fields only. Values and extra data differ by class and are checked by the
// callers.
void expectSameBase(const KRMeshMapBase& a, const KRMeshMapBase& b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.category, b.category);
    EXPECT_EQ(a.description, b.description);
    EXPECT_EQ(a.target, b.target);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.typeCode, b.typeCode);
    EXPECT_EQ(a.colorMode, b.colorMode);
    EXPECT_EQ(a.minValueForColors, b.minValueForColors);
    EXPECT_EQ(a.maxValueForColors, b.maxValueForColors);
}

TEST_F(KRMeshMapRecordTest, ADefaultMapWritesItsDefaults) {
    KRMeshMap<int> map;
    // After the class name, the first three zeros are the lengths of the empty id, category and
    // description, and the next two are target and flags. At the end come a 32-bit count of extra
    // data and a 64-bit count of values.
    const std::string expected = KRTestBytes()
                                     .str("KRMeshMap<int>")
                                     .i32(0)
                                     .i32(0)
                                     .i32(0)
                                     .i32(0)
                                     .i32(0)
                                     .u32(kMunk)
                                     .i32(2)
                                     .f32(0.0f)
                                     .f32(0.0f)
                                     .i32(0)
                                     .u64(0)
                                     .bytes();
    EXPECT_EQ(writeRecord(map), expected);
}

TEST_F(KRMeshMapRecordTest, EveryMapClassRoundTrips) {
    {
        // Each element type is a separate class with its own registered name, so each needs its
        // own round trip. The values include the top of the unsigned ranges and negative numbers,
        // where a wrong width or sign would show.
        auto map = sampleMap<unsigned char>({1, 2, 255});
        auto read = readRecord<KRMeshMap<unsigned char>>(writeRecord(*map));
        ASSERT_NE(read, nullptr);
        expectSameBase(*read, *map);
        EXPECT_EQ(read->values, map->values);
    }
    {
        auto map = sampleMap<unsigned short>({1, 65535});
        auto read = readRecord<KRMeshMap<unsigned short>>(writeRecord(*map));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->values, map->values);
    }
    {
        auto map = sampleMap<int>({-5, 0, 7});
        auto read = readRecord<KRMeshMap<int>>(writeRecord(*map));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->values, map->values);
    }
    {
        auto map = sampleMap<unsigned int>({0xFFFFFFFFu, 3});
        auto read = readRecord<KRMeshMap<unsigned int>>(writeRecord(*map));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->values, map->values);
    }
    {
        auto map = sampleMap<float>({0.5f, -2.0f});
        auto read = readRecord<KRMeshMap<float>>(writeRecord(*map));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->values, map->values);
    }
    {
        auto map = sampleMap<KRColor3ub>({KRColor3ub(1, 2, 3)});
        auto read = readRecord<KRMeshMap<KRColor3ub>>(writeRecord(*map));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->values, map->values);
    }
    {
        auto map = sampleMap<KRColor4ub>({KRColor4ub(1, 2, 3, 4), KRColor4ub(5, 6, 7, 8)});
        auto read = readRecord<KRMeshMap<KRColor4ub>>(writeRecord(*map));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->values, map->values);
    }
    {
        KRMeshBoolMap map;
        map.id = "vis";
        map.target = KRMeshMapBase::kTargetFace;
        // Flags are kept as bits in memory but stored as one byte each, so this map takes another
        // path than the typed arrays.
        map.values = bitsOf("1011");
        auto read = readRecord<KRMeshBoolMap>(writeRecord(map));
        ASSERT_NE(read, nullptr);
        expectSameBase(*read, map);
        EXPECT_EQ(digitsOf(read->values), "1011");
    }
}

TEST_F(KRMeshMapRecordTest, ColourBytesAreStoredInChannelOrder) {
    KRMeshMap<KRColor3ub> map;
    map.values = {KRColor3ub(1, 2, 3)};
    const std::string bytes = writeRecord(map);
    // The last 11 bytes are the 8-byte count and the three channels of the only colour.
    EXPECT_EQ(bytes.substr(bytes.size() - 11), KRTestBytes().u64(1).u8(1).u8(2).u8(3).bytes());
}

TEST_F(KRMeshMapRecordTest, ExtraDataAndEmptySlotsKeepTheirPositions) {
    auto map = sampleMap<int>({4});
    // The empty slot goes in first. The lookups below pass over it and append, which puts the
    // texts at 1 and the item size at 2.
    map->extraDatas.push_back(nullptr);
    map->getExtraData<KRMeshMapExtraData_Texts>()->texts = {"x"};
    map->getExtraData<KRMeshMapExtraData_ItemSize>()->itemSize = 0.25f;
    auto read = readRecord<KRMeshMap<int>>(writeRecord(*map));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->extraDatas.size(), 3);
    EXPECT_EQ(read->extraDatas[0], nullptr);
    auto* texts = dynamic_cast<KRMeshMapExtraData_Texts*>(read->extraDatas[1]);
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(texts->texts, KRArray<KRStringC>({"x"}));
    auto* size = dynamic_cast<KRMeshMapExtraData_ItemSize*>(read->extraDatas[2]);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->itemSize, 0.25f);
    EXPECT_EQ(read->values, KRArray<int>({4}));
}

TEST_F(KRMeshMapRecordTest, AVersionZeroStreamTakesTheVersionFromTheRecord) {
    const std::string bytes = KRTestBytes()
                                  .str("KRMeshMap<int>")
                                  .i32(4)
                                  .raw(baseRecord("v", 2, 8, 0x6D696E64, 1).bytes())
                                  .i32(0)
                                  .u64(2)
                                  .i32(10)
                                  .i32(11)
                                  .bytes();
    // Starts at -1, which is no possible remainder, so the later check for 0 proves that the
    // reader reached the end of the data.
    long long left = -1;
    auto read = readRecord<KRMeshMap<int>>(bytes, 0, &left);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->flags, 8);
    EXPECT_EQ(read->typeCode, 0x6D696E64u);
    EXPECT_EQ(read->values, KRArray<int>({10, 11}));
    EXPECT_EQ(left, 0);
    // The stream gives no version and the record says 0, so there is no layout to read by and the
    // read must fail at once.
    EXPECT_EQ(readRecord<KRMeshMap<int>>(KRTestBytes().str("KRMeshMap<int>").i32(0).bytes(), 0), nullptr)
        << "a record version below 1 is no version";
}

TEST_F(KRMeshMapRecordTest, Version1And2RecordsSkipTheirOldFields) {
    // Version 1: a dropped bool, no type code, two skipped 4-byte arrays, a
    // dropped string array and int, no extra data.
    const std::string v1 = KRTestBytes()
                               .str("KRMeshMap<float>")
                               .i32(1)
                               .str("old")
                               .str("")
                               .str("")
                               .i32(2)
                               .u8(1)
                               .i32(4)
                               .u64(1)
                               .u32(0xAAAAAAAA)
                               .u64(0)
                               .f32(1.0f)
                               .f32(2.0f)
                               .i32(1)
                               .str("label")
                               .i32(9)
                               .u64(1)
                               .f32(0.5f)
                               .bytes();
    long long left = -1;
    auto read1 = readRecord<KRMeshMap<float>>(v1, 0, &left);
    ASSERT_NE(read1, nullptr);
    EXPECT_EQ(read1->id, KRStringC("old"));
    EXPECT_EQ(read1->target, 2);
    // Version 1 has only the dropped bool where later versions keep the flags. The byte is 1 here,
    // so a flags value of 0 shows that it was not taken over.
    EXPECT_EQ(read1->flags, 0);
    EXPECT_EQ(read1->typeCode, kMunk);
    EXPECT_EQ(read1->colorMode, 4);
    EXPECT_EQ(read1->minValueForColors, 1.0f);
    EXPECT_EQ(read1->maxValueForColors, 2.0f);
    EXPECT_TRUE(read1->extraDatas.empty());
    EXPECT_EQ(read1->values, KRArray<float>({0.5f}));
    // Nothing left over means that the skipped fields were consumed to the byte. One skipped too
    // few would have turned old data into the value count.
    EXPECT_EQ(left, 0);

    // Version 2, given by the stream: flags are read, the rest as version 1.
    const std::string v2 = KRTestBytes()
                               .str("KRMeshMap<float>")
                               .str("old")
                               .str("")
                               .str("")
                               .i32(2)
                               .i32(6)
                               .i32(4)
                               .u64(0)
                               .u64(0)
                               .f32(0.0f)
                               .f32(0.0f)
                               .i32(0)
                               .i32(0)
                               .u64(0)
                               .bytes();
    auto read2 = readRecord<KRMeshMap<float>>(v2, 2, &left);
    ASSERT_NE(read2, nullptr);
    EXPECT_EQ(read2->flags, 6);
    EXPECT_EQ(read2->typeCode, kMunk);
    EXPECT_EQ(left, 0);
}

TEST_F(KRMeshMapRecordTest, OldFilesWithInt32CountsRead) {
    const std::string bytes = KRTestBytes()
                                  .str("KRMeshBoolMap")
                                  .raw(baseRecord("b", 1, 0, kMunk, 2).bytes())
                                  .i32(0)
                                  .i32(3)
                                  .u8(1)
                                  .u8(0)
                                  .u8(2)
                                  .bytes();
    // The last argument selects 32-bit array counts, so the 3 above takes four bytes. Read as 64
    // bits, it would swallow the flag bytes too.
    auto read = readRecord<KRMeshBoolMap>(bytes, 3, nullptr, true);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(digitsOf(read->values), "101") << "any non-zero byte is a set flag";
}

TEST_F(KRMeshMapRecordTest, TruncatedRecordsFailAtEveryByte) {
    auto map = sampleMap<unsigned short>({1, 2, 3});
    // Filling several kinds of extra data puts cuts inside each kind of nested record. The empty
    // slot and the histogram add little beyond a name, so cuts there test the reading of the names
    // themselves.
    map->getExtraData<KRMeshMapExtraData_Texts>()->texts = {"t"};
    map->extraDatas.push_back(nullptr);
    map->getExtraData<KRMeshMapExtraData_EnhColors>()->itemColors = {KRColor4ub()};
    map->getExtraData<KRMeshMapExtraData_OtherMaps>()->mapNames = {"o"};
    map->getExtraData<KRMeshMapExtraData_ItemSize>();
    map->getExtraData<KRMeshMapExtraData_Histogram>();
    expectEveryTruncationFails<KRMeshMap<unsigned short>>(writeRecord(*map));

    KRMeshBoolMap flags;
    flags.id = "f";
    flags.values = bitsOf("0110");
    // Flag maps read their values in their own way, so they get their own run.
    expectEveryTruncationFails<KRMeshBoolMap>(writeRecord(flags));
}

TEST_F(KRMeshMapRecordTest, UnknownOrForeignExtraDataClassesFailTheRead) {
    const KRTestBytes base = baseRecord("m", 1, 0, kMunk, 2);
    // The first name is unknown. The others name types outside the extra data classes, and a
    // registered class such as KRMeshBoolMap must still not end up in the list.
    for (const char* name : {"KRNoSuchExtraData", "KRMeshBoolMap", "KRMeshMapBase", "KRTyped"}) {
        // The closing zero is a valid value count, so the record is complete apart from the class
        // name, and only that name can make it fail.
        const std::string bytes = KRTestBytes().str("KRMeshMap<int>").raw(base.bytes()).i32(1).str(name).u64(0).bytes();
        EXPECT_EQ(readRecord<KRMeshMap<int>>(bytes), nullptr) << name;
    }
}

TEST_F(KRMeshMapRecordTest, CountsBeyondTheFileFailWithoutAllocating) {
    const KRTestBytes base = baseRecord("m", 1, 0, kMunk, 2);
    const std::string manyExtra = KRTestBytes().str("KRMeshMap<int>").raw(base.bytes()).i32(1 << 30).bytes();
    EXPECT_EQ(readRecord<KRMeshMap<int>>(manyExtra), nullptr);
    // A count of -1 followed by an empty value array would read cleanly if negative were treated
    // as none, so the null result proves that the sign is checked.
    const std::string negativeExtra = KRTestBytes().str("KRMeshMap<int>").raw(base.bytes()).i32(-1).u64(0).bytes();
    EXPECT_EQ(readRecord<KRMeshMap<int>>(negativeExtra), nullptr);
    // 2^40 floats would take 4 TiB while the file holds one. The count must be compared with the
    // remaining bytes before any array is sized.
    const std::string manyValues =
        KRTestBytes().str("KRMeshMap<float>").raw(base.bytes()).i32(0).u64(1ULL << 40).f32(1.0f).bytes();
    EXPECT_EQ(readRecord<KRMeshMap<float>>(manyValues), nullptr);
    const std::string manyFlags =
        KRTestBytes().str("KRMeshBoolMap").raw(base.bytes()).i32(0).u64(1ULL << 40).u8(1).bytes();
    EXPECT_EQ(readRecord<KRMeshBoolMap>(manyFlags), nullptr);
}

TEST_F(KRMeshMapRecordTest, TheBaseClassNameCreatesNothing) {
    // The base fields are complete and valid, so the read fails only because no object can be made
    // from this name.
    const std::string bytes = KRTestBytes().str("KRMeshMapBase").raw(baseRecord("m", 1, 0, kMunk, 2).bytes()).bytes();
    EXPECT_EQ(readRecord<KRMeshMapBase>(bytes), nullptr);
    const KRClassType* type = KRClassType::getFromName("KRMeshMapBase");
    ASSERT_NE(type, nullptr);
    // The type is known by name but has no way to create an instance, so callers must expect null
    // even after a successful lookup.
    EXPECT_EQ(type->createInstance(), nullptr);
}

}  // namespace
