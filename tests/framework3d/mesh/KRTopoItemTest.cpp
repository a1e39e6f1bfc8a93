/*
 * Checks the text form, the binary form and the lookups of KRTopoItem, a kind paired with an
 * index. The file tests write through writeWith and compare the raw bytes, or place chosen bytes
 * in a file with openBytes and read them back. On disk an item is a four-byte index followed by a
 * one-byte kind, and an array starts with its count. A read that fails must leave the caller's
 * item or array as it was. The remaining tests work in memory, on index lists and on small
 * hand-built corner tables.
 */
#include "KRBinaryFileTestSupport.h"
#include "LoftanTestEnv.h"
#include "framework/core/KRBinaryFile.h"
#include "framework3d/mesh/KRTopoItem.h"
#include "framework3d/mesh/KRTopoItemServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<int> toVector(const KRArray<int>& a) { return std::vector<int>(a.begin(), a.end()); }

class KRTopoItemTest : public LoftanTempEnvTest {
protected:
    KRStringW pathW(const std::string& name) const { return KRStringW(KRStringC(tempPath(name))); }

    std::string writeWith(const std::function<bool(KRBinaryFile&)>& write, bool use64BitSizes = true) const {
        {
            // The inner block ends the writer before the bytes are read back. The result of close
            // is checked as well, since buffered data may fail to reach the disk only then.
            KRBinaryFile out(pathW("out.bin"), "wb");
            // Has to be set before the first write, because it decides the width of the array
            // count.
            out.m_use64BitSizes = use64BitSizes;
            EXPECT_TRUE(write(out));
            EXPECT_TRUE(out.close());
        }
        return readFileBytes(tempPath("out.bin"));
    }

    std::unique_ptr<KRBinaryFile> openBytes(const std::string& bytes) const {
        writeTempFile("in.bin", bytes);
        auto in = std::make_unique<KRBinaryFile>(pathW("in.bin"), "rb");
        EXPECT_TRUE(in->isOpen());
        return in;
    }
};

// Two different kinds, one of them with index 0, so a swapped field or an index of zero taken for
// "nothing" would be noticed.
const KRArray<KRTopoItem> kTwoItems = {{kKRTopoItemVertex, 12}, {kKRTopoItemCorner, 0}};

}  // namespace

TEST(KRTopoItemTextTest, ItemsAndKindsAsText) {
    EXPECT_EQ("V12", (KRTopoItem{kKRTopoItemVertex, 12}.toStr()));
    EXPECT_EQ("E3", (KRTopoItem{kKRTopoItemEdge, 3}.toStr()));
    EXPECT_EQ("F-4", (KRTopoItem{kKRTopoItemFace, -4}.toStr()));
    EXPECT_EQ("C0", (KRTopoItem{kKRTopoItemCorner, 0}.toStr()));
    EXPECT_EQ("UndefItem(idx=-1)", KRTopoItem().toStr());
    EXPECT_EQ("UndefItem(idx=5)", (KRTopoItem{3, 5}.toStr()));
    // The kinds are the single bits 1, 2, 4 and 8. The value 3 combines two of them, names no kind
    // and reads as undefined, like 0.
    const std::pair<KRTopoItemType, const char*> names[] = {{1, "VERTEX"}, {2, "EDGE"},          {4, "FACE"},
                                                            {8, "CORNER"}, {0, "UndefItemType"}, {3, "UndefItemType"}};
    for (const auto& name : names) {
        EXPECT_EQ(name.second, KRTopoItem::itemTypeStr(name.first));
    }
}

TEST_F(KRTopoItemTest, ArrayRoundTripIsByteExact) {
    for (bool use64 : {true, false}) {
        const std::string bytes =
            writeWith([](KRBinaryFile& f) { return KRTopoItemServer::writeTopoItemsArray(f, kTwoItems); }, use64);
        // The index comes before the kind, the reverse of the order in the braces: 12 then 1 for
        // the vertex, 0 then 8 for the corner.
        EXPECT_EQ(KRTestBytes().size(2, use64).i32(12).u8(1).i32(0).u8(8).bytes(), bytes);
        auto in = openBytes(bytes);
        // Nothing in the bytes tells how wide the count is, so the reader needs the same setting
        // as the writer.
        in->m_use64BitSizes = use64;
        // Starts with an unrelated item, so the comparison fails if reading appends instead of
        // replacing.
        KRArray<KRTopoItem> read{{kKRTopoItemFace, 7}};
        ASSERT_TRUE(KRTopoItemServer::readTopoItemsArray(*in, read));
        EXPECT_TRUE(read == kTwoItems);
        EXPECT_EQ(0, in->bytesLeft());
    }
}

TEST_F(KRTopoItemTest, ZeroCountEmptiesTheArray) {
    // A count of zero is a valid array: the read succeeds and drops the old content, unlike a
    // failed read, which keeps it.
    auto in = openBytes(KRTestBytes().u64(0).bytes());
    KRArray<KRTopoItem> read{{kKRTopoItemFace, 7}};
    ASSERT_TRUE(KRTopoItemServer::readTopoItemsArray(*in, read));
    EXPECT_TRUE(read.empty());
}

TEST_F(KRTopoItemTest, TruncationAtEveryByteFailsAndLeavesTheArrayUnchanged) {
    const std::string whole =
        writeWith([](KRBinaryFile& f) { return KRTopoItemServer::writeTopoItemsArray(f, kTwoItems); });
    // Eight bytes of count and two items of five bytes each.
    ASSERT_EQ(18u, whole.size());
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        auto in = openBytes(whole.substr(0, cut));
        // From a cut of 13 bytes on, the first item is complete in the file, but even then it must
        // not reach the caller's array.
        KRArray<KRTopoItem> read{{kKRTopoItemFace, 7}};
        EXPECT_FALSE(KRTopoItemServer::readTopoItemsArray(*in, read));
        ASSERT_EQ(1, read.size());
        EXPECT_TRUE(read[0] == (KRTopoItem{kKRTopoItemFace, 7}));
    }
}

TEST_F(KRTopoItemTest, CountBeyondTheBytesLeftFailsBeforeAllocating) {
    // Ten bytes follow the count, enough for two items. Three would need 15, 1 << 40 would ask for
    // terabytes if memory were reserved first, and the last value has all bits set, which reads as
    // -1 when taken as signed.
    const unsigned long long counts[] = {3, 1ULL << 40, ~0ULL};
    for (unsigned long long count : counts) {
        SCOPED_TRACE(count);
        auto in = openBytes(KRTestBytes().u64(count).raw(std::string(10, '\1')).bytes());
        KRArray<KRTopoItem> read{{kKRTopoItemFace, 7}};
        EXPECT_FALSE(KRTopoItemServer::readTopoItemsArray(*in, read));
        EXPECT_EQ(1, read.size());
    }
}

TEST_F(KRTopoItemTest, SingleItemTransfersReportFailure) {
    const std::string bytes = writeWith([](KRBinaryFile& f) {
        return KRTopoItemServer::writeTopoItem(f, {kKRTopoItemEdge, -3});
    });
    EXPECT_EQ(KRTestBytes().i32(-3).u8(2).bytes(), bytes);
    // At a cut of four the index is complete and only the kind is missing. The item must still
    // keep both of its old fields.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        auto in = openBytes(bytes.substr(0, cut));
        KRTopoItem item{kKRTopoItemFace, 7};
        EXPECT_FALSE(KRTopoItemServer::readTopoItem(*in, item));
        EXPECT_TRUE(item == (KRTopoItem{kKRTopoItemFace, 7}));
    }
    // Opened for reading, so both writes have to report failure.
    auto readOnly = openBytes("");
    EXPECT_FALSE(KRTopoItemServer::writeTopoItem(*readOnly, {kKRTopoItemVertex, 1}));
    EXPECT_FALSE(KRTopoItemServer::writeTopoItemsArray(*readOnly, kTwoItems));
    KRBinaryFile closed;
    // Even an empty array has a count to write, so a file that was never opened cannot report
    // success.
    EXPECT_FALSE(KRTopoItemServer::writeTopoItemsArray(closed, {}));
    KRArray<KRTopoItem> read;
    EXPECT_FALSE(KRTopoItemServer::readTopoItemsArray(closed, read));
}

TEST(KRTopoItemServerTest, IndicesByKindAndItemsFromIndices) {
    const KRArray<KRTopoItem> items = {{kKRTopoItemVertex, 3}, {kKRTopoItemFace, 7}, {kKRTopoItemVertex, 5}};
    KRArray<int> out{42};
    // This form keeps one slot per input item and puts -1 where the kind differs, so positions
    // still match the input. The next call packs the matches together instead. Both replace what
    // out held before.
    KRTopoItemServer::extractItemsByType_sameSize(out, kKRTopoItemVertex, items);
    EXPECT_EQ((std::vector<int>{3, -1, 5}), toVector(out));
    KRTopoItemServer::extractItemsByType(out, kKRTopoItemVertex, items);
    EXPECT_EQ((std::vector<int>{3, 5}), toVector(out));
    KRTopoItemServer::extractItemsByType(out, kKRTopoItemEdge, items);
    EXPECT_TRUE(out.empty());
    KRArray<KRTopoItem> built{{kKRTopoItemEdge, 1}};
    const KRArray<int> indices{2, 9};
    KRTopoItemServer::buildItemsArray(built, kKRTopoItemFace, indices);
    EXPECT_TRUE(built == (KRArray<KRTopoItem>{{kKRTopoItemFace, 2}, {kKRTopoItemFace, 9}}));
}

TEST(KRTopoItemServerTest, FaceFromItem) {
    // Vertex 0 has corners in faces 4 then 6, vertex 1 none; edge 0 has one
    // corner, in face 6.
    KRArrayByBlocs<int> v2c;
    // Bloc i runs from offsets[i] up to offsets[i + 1], so vertex 0 owns corners 10 and 20, and
    // vertex 1, from 2 to 2, owns none.
    v2c.offsets = {0, 2, 2};
    v2c.items = {10, 20};
    KRArrayByBlocs<int> e2c;
    e2c.offsets = {0, 1};
    e2c.items = {20};
    // Sized 21 so that corner 20 is a valid index; corners without a face hold -1.
    KRArray<int> c2f(21, -1);
    c2f[10] = 4;
    c2f[20] = 6;
    const KRTopoItem vertex{kKRTopoItemVertex, 0};
    // Without a preferred face the first corner decides: corner 10, face 4.
    EXPECT_EQ(4, KRTopoItemServer::getFaceFromItem(vertex, v2c, e2c, c2f));
    EXPECT_EQ(6, KRTopoItemServer::getFaceFromItem(vertex, 6, v2c, e2c, c2f));
    // A preferred face counts only if the item touches it. Face 6 is reached through corner 20,
    // but 9 is no face of vertex 0, so the answer falls back to 4.
    EXPECT_EQ(4, KRTopoItemServer::getFaceFromItem(vertex, 9, v2c, e2c, c2f));
    EXPECT_EQ(6, KRTopoItemServer::getFaceFromItem(vertex, KRTopoItem{kKRTopoItemFace, 6}, v2c, e2c, c2f));
    // A preferred item helps only when it is a face; the 6 of a vertex item is ignored.
    EXPECT_EQ(4, KRTopoItemServer::getFaceFromItem(vertex, KRTopoItem{kKRTopoItemVertex, 6}, v2c, e2c, c2f));
    EXPECT_EQ(6, KRTopoItemServer::getFaceFromItem({kKRTopoItemEdge, 0}, v2c, e2c, c2f));
    // A face item answers with its own index, whatever face is preferred.
    EXPECT_EQ(3, KRTopoItemServer::getFaceFromItem({kKRTopoItemFace, 3}, 6, v2c, e2c, c2f));
    // Vertex 1 has no corners, vertices 2 and -1 and edge 1 lie outside the tables, and corner and
    // undefined items are not looked up. A preferred face does not rescue any of them.
    const KRTopoItem noFace[] = {
        {kKRTopoItemVertex, 1}, {kKRTopoItemVertex, 2}, {kKRTopoItemVertex, -1},
        {kKRTopoItemEdge, 1},   {kKRTopoItemCorner, 0}, {kKRTopoItemUndefined, 0},
    };
    for (const KRTopoItem& item : noFace) {
        EXPECT_EQ(-1, KRTopoItemServer::getFaceFromItem(item, v2c, e2c, c2f)) << item.toStr();
        EXPECT_EQ(-1, KRTopoItemServer::getFaceFromItem(item, 4, v2c, e2c, c2f)) << item.toStr();
    }
}
