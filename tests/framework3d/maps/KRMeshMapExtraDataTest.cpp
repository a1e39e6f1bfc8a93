/*
 * Checks the extra data objects that can hang on a mesh map: their default values, their binary
 * records, and how a map finds and copies them. A record is the class name followed by the fields
 * of that class, and reading uses the name to create the object before the fields are read. The
 * tests compare exact bytes first, then write and read back, then feed in shortened records and
 * impossible counts, which must give a null result. The last tests leave files aside and look at
 * the list a map keeps, where empty slots are allowed.
 */
#include "KRBinaryFileTestSupport.h"
#include "KRMeshMapsTestSupport.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMapExtraData.h"

#include <gtest/gtest.h>

namespace {

// Builds the expected bytes by hand, without the writing code under test, so a change of layout
// can't hide behind a matching change in the reader.
std::string named(const std::string& className, const KRTestBytes& record) {
    return KRTestBytes().str(className).raw(record.bytes()).bytes();
}

using KRMeshMapExtraDataTest = KRMapRecordTest;

TEST(KRMeshMapExtraDataClasses, AreRegisteredUnderTheirNamesAndBuildDefaults) {
    for (const char* name :
         {"KRMeshMapExtraData", "KRMeshMapExtraData_Texts", "KRMeshMapExtraData_EnhColors",
          "KRMeshMapExtraData_ItemSize", "KRMeshMapExtraData_OtherMaps", "KRMeshMapExtraData_Histogram"}) {
        // Reading a record depends on this lookup by name, so a class that is not registered could
        // be written but never read back.
        std::unique_ptr<KRMeshMapExtraData> made(KRTyped::createInstanceByName<KRMeshMapExtraData>(name));
        ASSERT_NE(made, nullptr) << name;
        EXPECT_STREQ(made->getClassType()->getName(), name);
    }
    KRMeshMapExtraData_ItemSize size;
    EXPECT_EQ(size.itemSize, 2.0f);
    KRMeshMapExtraData_Texts texts;
    EXPECT_TRUE(texts.texts.empty());
    EXPECT_EQ(texts.intValue, 0);
}

TEST_F(KRMeshMapExtraDataTest, RecordsHaveTheirFileLayout) {
    KRMeshMapExtraData_EnhColors colors;
    EXPECT_EQ(writeRecord(colors), named("KRMeshMapExtraData_EnhColors", KRTestBytes().u64(0).u64(0)));
    // Passing false writes the array counts in 32 bits instead of 64. With both arrays empty, the
    // counts are the whole record.
    EXPECT_EQ(writeRecord(colors, false), named("KRMeshMapExtraData_EnhColors", KRTestBytes().u32(0).u32(0)));

    KRMeshMapExtraData_Texts texts;
    // The integer comes first and the text count second. Both are zero here; the test of oversized
    // counts below relies on this order.
    EXPECT_EQ(writeRecord(texts), named("KRMeshMapExtraData_Texts", KRTestBytes().i32(0).i32(0)));

    KRMeshMapExtraData_OtherMaps others;
    others.mapNames = {"a", "b"};
    others.mapValues = {2, 2};
    // The two arrays count differently: names have a 32-bit count, values a 64-bit one. Each array
    // carries its own count, so their lengths are independent in the file.
    EXPECT_EQ(writeRecord(others),
              named("KRMeshMapExtraData_OtherMaps", KRTestBytes().i32(2).str("a").str("b").u64(2).u32(2).u32(2)));

    // Neither this class nor the base class stores fields, so the class name is the complete
    // record.
    EXPECT_EQ(writeRecord(KRMeshMapExtraData_Histogram()), KRTestBytes().str("KRMeshMapExtraData_Histogram").bytes());
    EXPECT_EQ(writeRecord(KRMeshMapExtraData()), KRTestBytes().str("KRMeshMapExtraData").bytes());

    KRMeshMapExtraData_ItemSize size;
    size.itemSize = 0.5f;
    EXPECT_EQ(writeRecord(size), named("KRMeshMapExtraData_ItemSize", KRTestBytes().f32(0.5f)));
}

TEST_F(KRMeshMapExtraDataTest, EveryClassRoundTrips) {
    KRMeshMapExtraData_Texts texts;
    // The empty first text must survive as an entry of its own, otherwise the later texts would
    // move down by one index.
    texts.texts = {"", "border", "crease"};
    texts.intValue = 7;
    auto textsRead = readRecord<KRMeshMapExtraData_Texts>(writeRecord(texts));
    ASSERT_NE(textsRead, nullptr);
    EXPECT_EQ(textsRead->texts, texts.texts);
    EXPECT_EQ(textsRead->intValue, 7);

    KRMeshMapExtraData_EnhColors colors;
    colors.mixColors = {KRColor4ub(1, 2, 3, 4)};
    colors.itemColors = {KRColor4ub(5, 6, 7, 8), KRColor4ub(9, 10, 11, 12)};
    auto colorsRead = readRecord<KRMeshMapExtraData_EnhColors>(writeRecord(colors));
    ASSERT_NE(colorsRead, nullptr);
    EXPECT_EQ(colorsRead->mixColors, colors.mixColors);
    EXPECT_EQ(colorsRead->itemColors, colors.itemColors);

    KRMeshMapExtraData_ItemSize size;
    size.itemSize = 0.5f;
    auto sizeRead = readRecord<KRMeshMapExtraData_ItemSize>(writeRecord(size));
    ASSERT_NE(sizeRead, nullptr);
    EXPECT_EQ(sizeRead->itemSize, 0.5f);
    // copyClone returns a base pointer to a new object, which the unique_ptr takes over. The cast
    // also proves that the copy has the derived class.
    std::unique_ptr<KRMeshMapExtraData_ItemSize> sizeCopy(
        dynamic_cast<KRMeshMapExtraData_ItemSize*>(sizeRead->copyClone()));
    ASSERT_NE(sizeCopy, nullptr);
    EXPECT_EQ(sizeCopy->itemSize, 0.5f);

    KRMeshMapExtraData_OtherMaps others;
    others.mapNames = {"edges", "faces"};
    others.mapValues = {2, 3};
    auto othersRead = readRecord<KRMeshMapExtraData_OtherMaps>(writeRecord(others));
    ASSERT_NE(othersRead, nullptr);
    EXPECT_EQ(othersRead->mapNames, others.mapNames);
    EXPECT_EQ(othersRead->mapValues, others.mapValues);

    KRMeshMapExtraData_Histogram histograms;
    // One value is added so that the count of 0 after reading shows the data was left out, not
    // merely empty from the start.
    histograms.logHistogram.addValue(10.0);
    auto histogramsRead = readRecord<KRMeshMapExtraData_Histogram>(writeRecord(histograms));
    ASSERT_NE(histogramsRead, nullptr);
    EXPECT_EQ(histogramsRead->logHistogram.getCount(), 0) << "histograms are not stored";
    EXPECT_NE(readRecord<KRMeshMapExtraData>(writeRecord(KRMeshMapExtraData())), nullptr);
}

TEST_F(KRMeshMapExtraDataTest, ReadingReplacesTheArrays) {
    KRMeshMapExtraData_EnhColors three;
    three.itemColors.resize(3, KRColor4ub(1, 1, 1, 1));
    const std::string bytes = writeRecord(three);

    // Read into an object that already holds five colours.
    const std::string path = writeTempFile("colors.bin", bytes);
    KRNativeFormatIO io;
    ASSERT_TRUE(io.getBinaryFile().open(KRStringW(KRStringC(path)), "rb"));
    KRStringC name;
    // The record starts with the class name, which must be consumed first, because onDeserialize
    // expects the file to stand at the first field.
    ASSERT_TRUE(io.getBinaryFile().readClassType(name));
    KRMeshMapExtraData_EnhColors five;
    // Five entries are more than the three in the record, so a reader that overwrote without
    // shrinking, or appended, would end with five or eight colours.
    five.itemColors.resize(5);
    ASSERT_TRUE(five.onDeserialize(io));
    EXPECT_EQ(five.itemColors, three.itemColors);
}

TEST_F(KRMeshMapExtraDataTest, TruncatedRecordsFail) {
    KRMeshMapExtraData_Texts texts;
    // Filled arrays put cuts inside counts, string lengths and contents, not only between fields.
    texts.texts = {"a", "bc"};
    expectEveryTruncationFails<KRMeshMapExtraData_Texts>(writeRecord(texts));
    KRMeshMapExtraData_EnhColors colors;
    colors.mixColors = {KRColor4ub(1, 2, 3, 4)};
    colors.itemColors = {KRColor4ub(5, 6, 7, 8)};
    expectEveryTruncationFails<KRMeshMapExtraData_EnhColors>(writeRecord(colors));
    KRMeshMapExtraData_OtherMaps others;
    others.mapNames = {"a"};
    others.mapValues = {2};
    expectEveryTruncationFails<KRMeshMapExtraData_OtherMaps>(writeRecord(others));
    expectEveryTruncationFails<KRMeshMapExtraData_ItemSize>(writeRecord(KRMeshMapExtraData_ItemSize()));
}

TEST_F(KRMeshMapExtraDataTest, CountsBeyondTheFileFailWithoutAllocating) {
    // A colour count of 2^40 in a file of a few bytes.
    const std::string colors = named("KRMeshMapExtraData_EnhColors", KRTestBytes().u64(1ULL << 40).u64(0));
    EXPECT_EQ(readRecord<KRMeshMapExtraData_EnhColors>(colors), nullptr);
    // The leading zero is the integer field; the largest signed 32-bit value is the text count.
    const std::string texts = named("KRMeshMapExtraData_Texts", KRTestBytes().i32(0).i32(0x7FFFFFFF));
    EXPECT_EQ(readRecord<KRMeshMapExtraData_Texts>(texts), nullptr);
    // A negative name count must fail as well. The 64-bit zero after it is a valid value count, so
    // taking -1 for an empty list would let the record pass.
    const std::string others = named("KRMeshMapExtraData_OtherMaps", KRTestBytes().i32(-1).u64(0));
    EXPECT_EQ(readRecord<KRMeshMapExtraData_OtherMaps>(others), nullptr);
}

TEST(KRMeshMapExtraDataLookup, GetExtraDataFindsTheFirstOfItsClassOrAppendsOne) {
    KRMeshMap<int> map;
    KRMeshMapExtraData_Texts* texts = map.getExtraData<KRMeshMapExtraData_Texts>();
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(map.extraDatas.size(), 1);
    EXPECT_EQ(map.getExtraData<KRMeshMapExtraData_Texts>(), texts);
    EXPECT_EQ(map.extraDatas.size(), 1);

    // Empty slots are passed over; the first of two objects of a class wins.
    map.extraDatas.push_back(nullptr);
    auto* first = new KRMeshMapExtraData_EnhColors();
    auto* second = new KRMeshMapExtraData_EnhColors();
    map.extraDatas.push_back(first);
    map.extraDatas.push_back(second);
    EXPECT_EQ(map.getExtraData<KRMeshMapExtraData_EnhColors>(), first);
    // The four slots are the texts, the empty one and the two colour objects: a successful lookup
    // appends nothing.
    EXPECT_EQ(map.extraDatas.size(), 4);
}

TEST(KRMeshMapExtraDataLookup, AMapCopyHoldsItsOwnCopies) {
    KRMeshMap<int> map;
    map.getExtraData<KRMeshMapExtraData_EnhColors>()->itemColors = {KRColor4ub(1, 2, 3, 4)};
    map.extraDatas.push_back(nullptr);
    std::unique_ptr<KRMeshMap<int>> copy(dynamic_cast<KRMeshMap<int>*>(map.copyClone()));
    ASSERT_NE(copy, nullptr);
    // The empty slot is copied as an empty slot, so indices into the list mean the same in both
    // maps.
    ASSERT_EQ(copy->extraDatas.size(), 2);
    EXPECT_EQ(copy->extraDatas[1], nullptr);
    auto* copied = copy->getExtraData<KRMeshMapExtraData_EnhColors>();
    EXPECT_NE(copied, map.getExtraData<KRMeshMapExtraData_EnhColors>());
    copied->itemColors[0] = KRColor4ub(9, 9, 9, 9);
    EXPECT_EQ(map.getExtraData<KRMeshMapExtraData_EnhColors>()->itemColors[0], KRColor4ub(1, 2, 3, 4));
}

}  // namespace
