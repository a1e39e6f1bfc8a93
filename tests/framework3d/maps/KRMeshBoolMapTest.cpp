/*
 * Checks a map that holds one flag per mesh item: how flags are interpolated, renumbered,
 * appended, rebuilt from another map and split between meshes. Each test writes its flags as a
 * string of digits, makes one call and compares the digits afterwards, so a wrong index shows up
 * as a wrong position. The calls share one pattern for index tables: -1 or an index out of range
 * transfers nothing. Statistics need extra care, because they are asked for before a change and
 * must be right again after it.
 */
#include "KRMeshMapsTestSupport.h"
#include "KRMeshTestFixtures.h"
#include "framework3d/maps/KRMeshBoolMap.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/mesh/KRToNewToOld.h"

#include <gtest/gtest.h>

namespace {

KRMeshBoolMap mapOf(const std::string& digits, int target = 1) {
    KRMeshBoolMap map;
    map.target = target;
    map.values = bitsOf(digits);
    return map;
}

// The separate weighted switch tells a null weight pointer from an empty weight array. The last
// case needs this, since it passes a real but empty array.
struct KRFlagInterpolationCase {
    const char* what;
    std::string flags;
    KRArray<int> sources;
    KRArray<float> weights;
    bool weighted;
    bool expected;
};

TEST(KRMeshBoolMapTest, InterpolatedFlags) {
    // Weights change the rule. Flags "10" with sources 0 and 1 give a clear flag without weights,
    // but a set one with weights of 0.5 each. Three set sources give a clear flag either way,
    // unless a zero weight takes one of them out of the count.
    const KRFlagInterpolationCase cases[] = {
        {"two set", "11", {0, 1}, {}, false, true},
        {"one set", "1", {0}, {}, false, true},
        {"set and clear", "10", {0, 1}, {}, false, false},
        {"three set", "111", {0, 1, 2}, {}, false, false},
        {"no source", "1", {}, {}, false, false},
        {"source past the count", "1", {0, 5}, {}, false, false},
        {"negative source", "1", {0, -1}, {}, false, false},
        {"weighted two of three", "110", {0, 1, 2}, {0.5f, 0.5f, 0.0f}, true, true},
        {"weighted three", "111", {0, 1, 2}, {0.2f, 0.3f, 0.5f}, true, false},
        {"weight zero not counted", "11", {0, 1}, {0.0f, 0.0f}, true, false},
        {"weighted one of two", "10", {0, 1}, {0.5f, 0.5f}, true, true},
        {"weighted empty", "1", {}, {}, true, false},
    };
    for (const KRFlagInterpolationCase& c : cases) {
        KRMeshBoolMap map = mapOf(c.flags);
        KRArrayByBlocs<int> sources;
        sources.clear();
        sources.addBloc(KRStaticArray<const int>(c.sources));
        map.pushInterpolatedValues(sources, c.weighted ? &c.weights : nullptr);
        // The sources form a single bloc, so exactly one flag is appended, and the last bit is the
        // result.
        ASSERT_EQ(map.values.size(), static_cast<long long>(c.flags.size()) + 1) << c.what;
        EXPECT_EQ(map.values.getBit(map.values.size() - 1), c.expected) << c.what;
    }
}

TEST(KRMeshBoolMapTest, ASourceMayNameAFlagAppendedInTheSameCall) {
    KRMeshBoolMap map = mapOf("1");
    KRArrayByBlocs<int> sources;
    sources.clear();
    const KRArray<int> first = {0};
    const KRArray<int> second = {1};
    // The map starts with one flag, so the three results land at indices 1, 2 and 3. Source 1 is
    // the flag just appended from source 0, while source 3 names the very flag being computed.
    const KRArray<int> ahead = {3};
    sources.addBloc(KRStaticArray<const int>(first));
    sources.addBloc(KRStaticArray<const int>(second));
    sources.addBloc(KRStaticArray<const int>(ahead));
    map.pushInterpolatedValues(sources, nullptr);
    EXPECT_EQ(digitsOf(map.values), "1110") << "a flag not yet computed reads as clear";
}

TEST(KRMeshBoolMapTest, StatisticsFollowEveryChange) {
    EXPECT_EQ(mapOf("").getRealMinValue(), 0.0f);
    KRMeshBoolMap clear = mapOf("00");
    EXPECT_EQ(clear.getRealMinValue(), 0.0f);
    EXPECT_EQ(clear.getRealMaxValue(), 0.0f);
    KRMeshBoolMap all = mapOf("11");
    EXPECT_EQ(all.getRealMinValue(), 1.0f);
    EXPECT_EQ(all.getRealMaxValue(), 1.0f);
    KRMeshBoolMap mixed = mapOf("10");
    EXPECT_EQ(mixed.getRealMinValue(), 0.0f);
    EXPECT_EQ(mixed.getRealMaxValue(), 1.0f);
    EXPECT_FALSE(mixed.hasMinusINFValue());
    EXPECT_FALSE(mixed.hasPlusINFValue());

    // The visibility map's minimum says whether a face is hidden: every change
    // of the flags must drop it.
    all.fitNewSize(3);
    EXPECT_EQ(all.getRealMinValue(), 0.0f);
    KRMeshBoolMap renumbered = mapOf("11");
    EXPECT_EQ(renumbered.getRealMinValue(), 1.0f);
    // New item 0 takes old flag 0 and new item 1 has no origin, so it comes out clear and the
    // minimum must fall from 1 to 0.
    KRArray<int> toOld = {0, -1};
    KRToNewToOld remap;
    remap.setToOld(&toOld, false);
    ASSERT_TRUE(renumbered.applyToNewToOld(remap));
    EXPECT_EQ(renumbered.getRealMinValue(), 0.0f);
    KRMeshBoolMap more = mapOf("1");
    // The result is dropped on purpose: asking once before the change is what would expose a
    // minimum that is kept too long.
    more.getRealMinValue();
    ASSERT_TRUE(more.appendOtherMap(mapOf("0")));
    EXPECT_EQ(more.getRealMinValue(), 0.0f);
    KRMeshBoolMap built = mapOf("1");
    built.getRealMinValue();
    const KRArray<int> thisToOther = {0, 1};
    ASSERT_TRUE(built.buildFromOtherMapAndThisToOther(mapOf("10"), KRStaticArray<const int>(thisToOther)));
    EXPECT_EQ(built.getRealMinValue(), 0.0f);
}

TEST(KRMeshBoolMapTest, FloatViewSizeAndFit) {
    KRMeshBoolMap map = mapOf("01");
    EXPECT_EQ(map.getFloatValueAt(1), 1.0f);
    EXPECT_EQ(map.getFloatValueAt_(0), 0.0f);
    // The checked accessor answers 0 for an index past either end, so a caller can't tell that
    // from a clear flag without checkIndexValid.
    EXPECT_EQ(map.getFloatValueAt(2), 0.0f);
    EXPECT_EQ(map.getFloatValueAt(-1), 0.0f);
    EXPECT_FALSE(map.checkIndexValid(2));
    map.fitNewSize(4);
    EXPECT_EQ(digitsOf(map.values), "0100");
    map.fitNewSize(4);
    EXPECT_EQ(map.getSize(), 4);
    EXPECT_EQ(map.getLogHistogram().getCount(), 0);
}

TEST(KRMeshBoolMapTest, RenumberingAndAppending) {
    KRMeshBoolMap map = mapOf("101");
    // Read backward, the table names the old item for each new one: flags 2, none, 1 and 0 of
    // "101" give 1, 0, 0, 1.
    KRArray<int> toOld = {2, -1, 1, 0};
    KRToNewToOld backward;
    backward.setToOld(&toOld, false);
    ASSERT_TRUE(map.applyToNewToOld(backward));
    EXPECT_EQ(digitsOf(map.values), "1001");
    // Read forward, old flag 0 (set) goes to 1, old flag 1 is dropped, old flag 2 (clear) goes to
    // 0 and old flag 3 aims at 7, past the count of 3. New flag 2 gets no source and stays clear.
    KRArray<int> toNew = {1, -1, 0, 7};
    KRToNewToOld forward;
    forward.setToNew(&toNew, 3, false);
    ASSERT_TRUE(map.applyToNewToOld(forward));
    EXPECT_EQ(digitsOf(map.values), "010") << "an entry past the new count is skipped";
    KRToNewToOld none;
    EXPECT_FALSE(map.applyToNewToOld(none));
    EXPECT_EQ(digitsOf(map.values), "010");

    // The target matches here, so only the differing class can cause the refusal. The next call
    // has the right class but another target.
    KRMeshMap<unsigned char> typed;
    typed.target = 1;
    EXPECT_FALSE(map.appendOtherMap(typed));
    EXPECT_FALSE(map.appendOtherMap(mapOf("1", 2)));
    ASSERT_TRUE(map.appendOtherMap(mapOf("11")));
    EXPECT_EQ(digitsOf(map.values), "01011");
}

TEST(KRMeshBoolMapTest, BuildsFromAnotherBooleanMap) {
    KRMeshBoolMap other = mapOf("1011");
    other.id = "src";
    KRMeshBoolMap map;
    // Flag 0 of "1011" goes to 2 and flag 2 goes to 0, while -1 and 9 are skipped. Nothing reaches
    // flag 1, which gives "101".
    const KRArray<int> otherToThis = {2, -1, 0, 9};
    ASSERT_TRUE(map.buildFromOtherMapAndOtherToThis(other, KRStaticArray<const int>(otherToThis), 3));
    EXPECT_EQ(digitsOf(map.values), "101");
    EXPECT_EQ(map.id, KRStringC("src"));
    map.values = bitsOf("111");
    const KRArray<int> thisToOther = {1, -1, 3};
    ASSERT_TRUE(map.buildFromOtherMapAndThisToOther(other, KRStaticArray<const int>(thisToOther)));
    EXPECT_EQ(digitsOf(map.values), "011") << "entry -1 keeps flag 1 as it was";
    map.values.clearArray();
    ASSERT_TRUE(map.buildFromOtherMapAndBoolArray(other, bitsOf("0101"), true, 2));
    EXPECT_EQ(digitsOf(map.values), "01");
    // Four flags are selected but only three are announced. The call reports failure, yet the
    // first three flags have already been written, so a false result does not mean an unchanged
    // map.
    EXPECT_FALSE(map.buildFromOtherMapAndBoolArray(other, bitsOf("1111"), true, 3));
    EXPECT_EQ(digitsOf(map.values), "101");
    EXPECT_FALSE(map.buildFromOtherMapAndBoolArray(other, bitsOf("1"), true, -1));
    KRMeshMap<int> typed;
    EXPECT_FALSE(map.buildFromOtherMapAndOtherToThis(typed, KRStaticArray<const int>(otherToThis), 3));
    EXPECT_EQ(digitsOf(map.values), "101");
    std::unique_ptr<KRMeshMapBase> copy(map.createCopy(nullptr, nullptr, 5));
    ASSERT_NE(dynamic_cast<KRMeshBoolMap*>(copy.get()), nullptr);
    EXPECT_EQ(digitsOf(dynamic_cast<KRMeshBoolMap*>(copy.get())->values), "101");
    KRArray<int> toOld = {0};
    // With an index table given, no copy is made and the result is null, so callers must check it.
    EXPECT_EQ(map.createCopy(nullptr, &toOld, 1), nullptr);
}

TEST(KRMeshBoolMapTest, SplitByChartsHandsEachChartItsFlags) {
    auto one = KRMeshTestFixtures::makeQuad();
    auto two = KRMeshTestFixtures::makeWithUnusedVertex();
    KRMeshBoolMap map = mapOf("1011");
    map.id = "sel";
    map.typeCode = 0x6D696E64;
    const KRArray<KRMeshMaps*> containers = {&one->getMeshMapsForModif(), &two->getMeshMapsForModif()};
    // Flags 0 and 2 go to chart 1, flag 1 goes to chart 0 and flag 3 belongs to no chart. The
    // second list gives the number of items per chart.
    ASSERT_TRUE(map.addOtherMapsForSplitByCharts(containers, {1, 0, 1, -1}, {1, 2}));
    const KRMeshBoolMap* first = one->getMeshMaps().findBoolMap("sel", 1);
    const KRMeshBoolMap* second = two->getMeshMaps().findBoolMap("sel", 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(digitsOf(first->values), "0");
    EXPECT_EQ(digitsOf(second->values), "11");
    // The id and target carry over to the new maps, but the type code of the source does not.
    EXPECT_EQ(second->typeCode, 0x6D756E6Bu);
    EXPECT_FALSE(map.addOtherMapsForSplitByCharts(containers, {0}, {1}));
}

}  // namespace
