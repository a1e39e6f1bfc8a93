/*
 * Exercises KRMeshMap through small maps whose results can be worked out by hand: copying,
 * resizing, renumbering, interpolation, building from other maps, splitting by charts and
 * statistics. The tests write the public values array directly and then call one operation. Such
 * direct writes leave cached statistics alone, so a test that wants fresh figures has to go
 * through an operation that clears them. The two helpers build the source lists and run a single
 * interpolation, which keeps each rule to one line. Values missing from a source generally show up
 * as zero, and the tests fix where that differs.
 */
#include "KRMeshMapsTestSupport.h"
#include "KRMeshTestFixtures.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/mesh/KRToNewToOld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kFltMax = std::numeric_limits<float>::max();
// As a type code this changes how a zero sum of weights is handled for floats: weights 1 and -1 on
// 5 and 7 give 0 instead of -2.
constexpr unsigned int kMind = 0x6D696E64;
// With this type code kFltMax in the values is a mark that is left out of the colour range, not a
// large number.
constexpr unsigned int kDmdi = 0x646D6469;

// One bloc per list of sources.
KRArrayByBlocs<int> blocs(std::initializer_list<std::initializer_list<int>> lists) {
    KRArrayByBlocs<int> out;
    out.clear();
    for (const auto& list : lists) {
        const KRArray<int> bloc(list);
        out.addBloc(KRStaticArray<const int>(bloc));
    }
    return out;
}

// Runs one bloc of sources over a fresh map and returns the value it appended. Pass null weights
// for the plain mean. The default type code is the one a new map starts with. The size check is an
// EXPECT because the fatal ASSERT macros need a function returning void.
template <typename T>
T interpolated(const KRArray<T>& values, std::initializer_list<int> sources, const KRArray<float>* weights,
               unsigned int typeCode = 0x6D756E6B) {
    KRMeshMap<T> map;
    map.typeCode = typeCode;
    map.values = values;
    map.pushInterpolatedValues(blocs({sources}), weights);
    EXPECT_EQ(map.values.size(), values.size() + 1);
    return map.values.back();
}

TEST(KRMeshMapTest, NewAndCopiedMapsHoldTheirDefaults) {
    KRMeshMap<float> map;
    EXPECT_EQ(map.target, 0);
    EXPECT_EQ(map.flags, 0);
    EXPECT_EQ(map.typeCode, 0x6D756E6Bu);
    EXPECT_EQ(map.colorMode, 2);
    EXPECT_EQ(map.getSize(), 0);

    map.id = "m";
    map.target = 2;
    map.values = {1.0f, 2.0f};
    map.minValueForColors = 3.0f;
    map.maxValueForColors = 7.0f;
    // The clone comes back as a raw pointer that the caller owns. The cast gives null if the clone
    // has another value type, which the ASSERT below catches before any use.
    std::unique_ptr<KRMeshMap<float>> copy(dynamic_cast<KRMeshMap<float>*>(map.copyClone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->id, KRStringC("m"));
    EXPECT_EQ(copy->values, map.values);
    EXPECT_EQ(copy->minValueForColors, 0.0f) << "a copy does not carry the colour range";
    EXPECT_EQ(copy->maxValueForColors, 0.0f);
    std::unique_ptr<KRTyped> empty(map.emptyClone());
    auto* emptyMap = dynamic_cast<KRMeshMap<float>*>(empty.get());
    ASSERT_NE(emptyMap, nullptr);
    EXPECT_TRUE(emptyMap->id.empty());
    EXPECT_EQ(emptyMap->getSize(), 0);
    std::unique_ptr<KRMeshMapBase> plain(map.createCopy(nullptr, nullptr, -1));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getSize(), 2);
    // Without a renumbering array the copy keeps both values. With only a to-old array given, the
    // call returns null, so callers must test the result.
    KRArray<int> toOld = {0};
    EXPECT_EQ(map.createCopy(&toOld, nullptr, -1), nullptr);
}

TEST(KRMeshMapTest, FloatViewAndIndexTests) {
    KRMeshMap<KRColor4ub> colors;
    colors.values = {KRColor4ub(), KRColor4ub(), KRColor4ub(10, 20, 30, 40)};
    // A colour is seen as a float through its first channel, here 10. Indices outside 0 to size -
    // 1 read as 0 instead of failing, so a 0 alone does not prove that the index was valid.
    EXPECT_EQ(colors.getFloatValueAt(2), 10.0f);
    EXPECT_EQ(colors.getFloatValueAt(-1), 0.0f);
    EXPECT_EQ(colors.getFloatValueAt(3), 0.0f);
    EXPECT_FALSE(colors.checkIndexValid(-1));
    EXPECT_FALSE(colors.checkIndexValid(3));
    EXPECT_TRUE(colors.checkIndexValid(2));
    KRMeshMap<unsigned int> big;
    big.values = {0xFFFFFFFFu};
    // A float has 24 bits of precision, so 4294967295 rounds up to 4294967296, which is 2 to the
    // power 32.
    EXPECT_EQ(big.getFloatValueAt(0), 4294967296.0f);
    // The lower bound is the object plus one 4-byte value; storage reserved beyond the size may
    // add more.
    EXPECT_GE(big.getMemoryUsed(), static_cast<long long>(sizeof(KRMeshMap<unsigned int>)) + 4);
}

TEST(KRMeshMapTest, FitNewSizeAppendsZeroBytesAndClearsStatisticsOnChange) {
    KRMeshMap<KRColor4ub> colors;
    colors.values = {KRColor4ub(1, 1, 1, 1)};
    colors.fitNewSize(3);
    ASSERT_EQ(colors.values.size(), 3);
    // Growing appends zero bytes, so alpha is 0 too. Renumbering differs: there a colour without a
    // source gets alpha 255.
    EXPECT_EQ(colors.values[2], KRColor4ub(0, 0, 0, 0));

    KRMeshMap<int> ints;
    ints.values = {1, 2, 3, 4, 5};
    // An explicit colour range that no value matches makes it visible whether a call dropped it: 7
    // means kept, 3 means derived from the values 1, 2, 3.
    ints.minValueForColors = 3.0f;
    ints.maxValueForColors = 7.0f;
    ints.fitNewSize(5);
    EXPECT_EQ(ints.maxValueForColors, 7.0f) << "no change keeps the statistics";
    ints.fitNewSize(3);
    EXPECT_EQ(ints.values, KRArray<int>({1, 2, 3}));
    EXPECT_EQ(ints.getMaxValueForColors(), 3.0f) << "derived again from the values";
}

TEST(KRMeshMapTest, RenumberingFollowsToOldThenToNew) {
    KRMeshMap<int> map;
    map.values = {7, 8, 9};
    // Indexed by new position, holding the old one: position 0 takes old 2 (9), position 1 has no
    // source and becomes 0, position 2 takes old 0 (7).
    KRArray<int> toOld = {2, -1, 0};
    KRToNewToOld remap;
    remap.setToOld(&toOld, false);
    ASSERT_TRUE(map.applyToNewToOld(remap));
    EXPECT_EQ(map.values, KRArray<int>({9, 0, 7}));

    KRMeshMap<KRColor4ub> colors;
    colors.values = {KRColor4ub(7, 7, 7, 7), KRColor4ub(8, 8, 8, 8), KRColor4ub(9, 9, 9, 9)};
    ASSERT_TRUE(colors.applyToNewToOld(remap));
    EXPECT_EQ(colors.values[1], KRColor4ub(0, 0, 0, 255));

    map.values = {7, 8, 9};
    // Indexed by old position, holding the new one: 7 moves to 1, 8 is dropped, 9 moves to 0. The
    // new size of 3 is passed separately, and position 2, which nothing reaches, becomes 0.
    KRArray<int> toNew = {1, -1, 0};
    KRToNewToOld forward;
    forward.setToNew(&toNew, 3, false);
    ASSERT_TRUE(map.applyToNewToOld(forward));
    EXPECT_EQ(map.values, KRArray<int>({9, 7, 0}));

    // With neither array set there is nothing to follow: the call reports false and the values
    // stay as they were.
    KRToNewToOld none;
    EXPECT_FALSE(map.applyToNewToOld(none));
    EXPECT_EQ(map.values, KRArray<int>({9, 7, 0}));
}

TEST(KRMeshMapTest, RenumberingSkipsEntriesOutsideTheArrays) {
    KRMeshMap<int> map;
    map.values = {7, 8};
    // Old index 5 lies past the two values, so position 0 becomes 0; position 1 keeps 8.
    KRArray<int> toOld = {5, 1};
    KRToNewToOld remap;
    remap.setToOld(&toOld, false);
    ASSERT_TRUE(map.applyToNewToOld(remap));
    EXPECT_EQ(map.values, KRArray<int>({0, 8}));
    // The map now holds 0 and 8. Old 0 aims at 9, outside the new size of 2, and is dropped; old 1
    // puts 8 at position 0; the third entry has no value behind it, so position 1 stays 0.
    KRArray<int> toNew = {9, 0, 1};
    KRToNewToOld forward;
    forward.setToNew(&toNew, 2, false);
    ASSERT_TRUE(map.applyToNewToOld(forward));
    EXPECT_EQ(map.values, KRArray<int>({8, 0}));
}

TEST(KRMeshMapTest, InterpolationRules) {
    const KRArray<float> half = {0.5f, 0.5f};
    const KRArray<float> oneThree = {1.0f, 3.0f};
    EXPECT_EQ(interpolated<float>({1.0f, 3.0f}, {0, 1}, nullptr), 2.0f);
    // Weights need not sum to 1, since the result is divided by their sum: (1 * 1 + 3 * 3) / 4 =
    // 2.5.
    EXPECT_EQ(interpolated<float>({1.0f, 3.0f}, {0, 1}, &oneThree), 2.5f);
    EXPECT_EQ(interpolated<float>({1.0f, 3.0f}, {0, 1}, nullptr, kMind), 2.0f);
    EXPECT_EQ(interpolated<float>({1.0f, 3.0f}, {0, 1}, &oneThree, kMind), 2.5f);
    // Truncated terms or running sums land below the exact mean.
    EXPECT_EQ(interpolated<unsigned char>({255, 255}, {0, 1}, &half), 254);
    // Half of 5 is 2.5. Cutting each term gives 2 + 2 = 4, and cutting the running sum gives 2,
    // then 4.5 cut to 4, so both ways miss the exact 5.
    EXPECT_EQ(interpolated<int>({5, 5}, {0, 1}, &half), 4);
    EXPECT_EQ(interpolated<int>({5, 5}, {0, 1}, &half, kMind), 4);
    // The plain integer mean is cut as well: 11 / 2 = 5.5 becomes 5.
    EXPECT_EQ(interpolated<int>({4, 7}, {0, 1}, nullptr), 5);
    EXPECT_EQ(interpolated<unsigned short>({1000, 3000}, {0, 1}, nullptr), 2000);
    EXPECT_EQ(interpolated<unsigned int>({10, 20}, {0, 1}, nullptr), 15u);
    // Colours are averaged channel by channel, alpha included in the four-channel form.
    EXPECT_EQ(interpolated<KRColor3ub>({KRColor3ub(10, 20, 30), KRColor3ub(30, 40, 50)}, {0, 1}, nullptr),
              KRColor3ub(20, 30, 40));
    EXPECT_EQ(interpolated<KRColor4ub>({KRColor4ub(10, 20, 30, 40), KRColor4ub(30, 40, 50, 60)}, {0, 1}, nullptr),
              KRColor4ub(20, 30, 40, 50));
    // The sum wraps in the width of the value: 400 - 100 is 300, stored as 44.
    const KRArray<float> outside = {2.0f, -1.0f};
    EXPECT_EQ(interpolated<unsigned char>({200, 100}, {0, 1}, &outside), 44);
}

TEST(KRMeshMapTest, InterpolationEdgeBlocs) {
    const KRArray<float> one = {1.0f};
    const KRArray<float> zeroSum = {1.0f, -1.0f};
    // Only a negative source, or a source past the values: nothing adds up.
    EXPECT_EQ(interpolated<float>({5.0f}, {-1}, nullptr), 0.0f);
    // A weight does not make a negative index usable: the source is skipped and the result stays
    // 0.
    EXPECT_EQ(interpolated<float>({5.0f}, {-1}, &one), 0.0f);
    EXPECT_EQ(interpolated<int>({5}, {7}, nullptr), 0);
    // Empty blocs give all-zero values in every member.
    EXPECT_EQ(interpolated<float>({5.0f}, {}, nullptr), 0.0f);
    EXPECT_EQ(interpolated<int>({5}, {}, nullptr), 0);
    EXPECT_EQ(interpolated<unsigned char>({5}, {}, nullptr), 0);
    EXPECT_EQ(interpolated<KRColor4ub>({KRColor4ub(1, 2, 3, 4)}, {}, nullptr), KRColor4ub(0, 0, 0, 0));
    // Weights summing to 0: nothing under the term rule, the undivided sum
    // under the float mean.
    EXPECT_EQ(interpolated<unsigned char>({5, 7}, {0, 1}, &zeroSum), 0);
    // 5 * 1 + 7 * -1 = -2, returned as it is because dividing by a weight sum of 0 is avoided. The
    // type code on the next line turns the same input into 0.
    EXPECT_EQ(interpolated<float>({5.0f, 7.0f}, {0, 1}, &zeroSum), -2.0f);
    EXPECT_EQ(interpolated<float>({5.0f, 7.0f}, {0, 1}, &zeroSum, kMind), 0.0f);
}

TEST(KRMeshMapTest, InterpolationAppendsOnePerBlocAndClearsStatistics) {
    KRMeshMap<float> map;
    map.values = {2.0f, 4.0f};
    // Asking for the maximum here fills the cached statistics, so the last check of the test can
    // tell whether interpolation cleared them.
    EXPECT_EQ(map.getRealMaxValue(), 4.0f);
    // Blocs are handled in order: (2 + 4) / 2 = 3 is appended as value 2, then 4, and the third
    // bloc reads that new value: (3 + 4) / 2 = 3.5.
    map.pushInterpolatedValues(blocs({{0, 1}, {1}, {2, 1}}), nullptr);
    EXPECT_EQ(map.values, KRArray<float>({2.0f, 4.0f, 3.0f, 4.0f, 3.5f})) << "a source may be a value just appended";
    // Weights that do not fit the sources entry for entry are not used.
    const KRArray<float> tooFew = {1.0f};
    // One weight for two sources falls back to the plain mean, (2 + 4) / 2 = 3.
    map.pushInterpolatedValues(blocs({{0, 1}}), &tooFew);
    EXPECT_EQ(map.values.back(), 3.0f);
    // A direct write clears nothing by itself; the interpolation that follows must do so for the
    // maximum to become 100.
    map.values[0] = 100.0f;
    map.pushInterpolatedValues(blocs({{0}}), nullptr);
    EXPECT_EQ(map.getRealMaxValue(), 100.0f);
}

TEST(KRMeshMapTest, BuildsFromAnotherMap) {
    KRMeshMap<int> other;
    other.id = "src";
    other.target = 1;
    other.category = "c";
    other.typeCode = kMind;
    other.values = {10, 20, 30, 40};

    KRMeshMap<int> map;
    // Holds the target position of each source value: 10 goes to 2, 20 is dropped, 30 goes to 0,
    // and 40 aims at 9, past the requested size of 3, and is dropped. Position 1 receives nothing
    // and is 0.
    KRArray<int> otherToThis = {2, -1, 0, 9};
    ASSERT_TRUE(map.buildFromOtherMapAndOtherToThis(other, KRStaticArray<const int>(otherToThis), 3));
    EXPECT_EQ(map.values, KRArray<int>({30, 0, 10}));
    EXPECT_EQ(map.id, KRStringC("src"));
    EXPECT_EQ(map.typeCode, kMind);
    EXPECT_FALSE(map.buildFromOtherMapAndOtherToThis(other, KRStaticArray<const int>(otherToThis), -1));

    // Read the other way round, each position names its source: 40 from 3, 20 from 1. The 0 in the
    // middle is left from the build above, so this step depends on the one before it.
    KRArray<int> thisToOther = {3, -1, 1};
    ASSERT_TRUE(map.buildFromOtherMapAndThisToOther(other, KRStaticArray<const int>(thisToOther)));
    EXPECT_EQ(map.values, KRArray<int>({40, 0, 20})) << "an entry of -1 keeps what was there";

    // The flag says which bit state is kept and the last argument how many values are expected.
    // Set bits 0 and 2 pick 10 and 30; with false, bit 1 and the absent bit 3 pick 20 and 40.
    ASSERT_TRUE(map.buildFromOtherMapAndBoolArray(other, bitsOf("101"), true, 2));
    EXPECT_EQ(map.values, KRArray<int>({10, 30}));
    ASSERT_TRUE(map.buildFromOtherMapAndBoolArray(other, bitsOf("101"), false, 2));
    EXPECT_EQ(map.values, KRArray<int>({20, 40})) << "bits past the filter count as clear";
    // Four bits match but three values were announced. The call returns false after writing the
    // first three, so a false result does not mean the map is untouched.
    EXPECT_FALSE(map.buildFromOtherMapAndBoolArray(other, bitsOf("1111"), true, 3));
    EXPECT_EQ(map.values, KRArray<int>({10, 20, 30}));
    EXPECT_FALSE(map.buildFromOtherMapAndBoolArray(other, bitsOf("1"), true, -1));

    KRMeshMap<float> floats;
    floats.values = {1.0f};
    // A different value type is refused by all three builders before anything changes: neither the
    // values nor the id are taken over.
    EXPECT_FALSE(floats.buildFromOtherMapAndOtherToThis(other, KRStaticArray<const int>(otherToThis), 3));
    EXPECT_FALSE(floats.buildFromOtherMapAndThisToOther(other, KRStaticArray<const int>(thisToOther)));
    EXPECT_FALSE(floats.buildFromOtherMapAndBoolArray(other, bitsOf("1"), true, 1));
    EXPECT_EQ(floats.values, KRArray<float>({1.0f}));
    EXPECT_TRUE(floats.id.empty());
}

TEST(KRMeshMapTest, AppendNeedsTheSameKindAndTarget) {
    KRMeshMap<int> faces;
    faces.target = 1;
    faces.values = {1};
    // This explicit range must not survive a successful append, or the colours would ignore the
    // new values; afterwards the maximum is derived as 6.
    faces.minValueForColors = 3.0f;
    faces.maxValueForColors = 7.0f;
    KRMeshMap<int> vertices;
    vertices.target = 2;
    vertices.values = {9};
    EXPECT_FALSE(faces.appendOtherMap(vertices));
    KRMeshMap<float> floats;
    floats.target = 1;
    // The target matches here, so the refusal comes from the value type alone.
    EXPECT_FALSE(faces.appendOtherMap(floats));
    EXPECT_EQ(faces.values, KRArray<int>({1}));
    KRMeshMap<int> more;
    more.target = 1;
    more.values = {5, 6};
    ASSERT_TRUE(faces.appendOtherMap(more));
    EXPECT_EQ(faces.values, KRArray<int>({1, 5, 6}));
    EXPECT_EQ(faces.getMaxValueForColors(), 6.0f);
}

TEST(KRMeshMapTest, SplitByChartsHandsEachChartItsValues) {
    auto one = KRMeshTestFixtures::makeQuad();
    auto two = KRMeshTestFixtures::makeWithUnusedVertex();
    KRMeshMap<int> map;
    map.id = "ids";
    map.category = "c";
    map.target = 1;
    map.flags = 4;
    map.colorMode = 5;
    map.typeCode = kMind;
    map.values = {10, 11, 12, 13};
    // These pointers refer to containers inside the two meshes, so both meshes must outlive the
    // split and the lookups after it.
    const KRArray<KRMeshMaps*> containers = {&one->getMeshMapsForModif(), &two->getMeshMapsForModif()};
    // The first list gives the chart of each value, the second the number of values per chart. 11
    // goes to chart 0, 10 and 12 go to chart 1 in their original order, and -1 leaves 13 out.
    ASSERT_TRUE(map.addOtherMapsForSplitByCharts(containers, {1, 0, 1, -1}, {1, 2}));
    const auto* first = dynamic_cast<const KRMeshMap<int>*>(one->getMeshMaps().findMap("ids", 1));
    const auto* second = dynamic_cast<const KRMeshMap<int>*>(two->getMeshMaps().findMap("ids", 1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->values, KRArray<int>({11}));
    EXPECT_EQ(second->values, KRArray<int>({10, 12}));
    EXPECT_EQ(second->category, KRStringC("c"));
    EXPECT_EQ(second->flags, 4);
    EXPECT_EQ(second->colorMode, 5);
    EXPECT_EQ(second->typeCode, 0x6D756E6Bu) << "the type code stays as the container made it";
    // Refused: one chart entry for four values, and one count for two containers.
    EXPECT_FALSE(map.addOtherMapsForSplitByCharts(containers, {0}, {1}));
}

TEST(KRMeshMapStatistics, RangeOfFiniteValuesAndInfinities) {
    KRMeshMap<int> empty;
    // An empty map reports an inverted range, with the minimum above the maximum. Callers must
    // expect this before they compute a width from it.
    EXPECT_EQ(empty.getRealMinValue(), kFltMax);
    EXPECT_EQ(empty.getRealMaxValue(), -kFltMax);
    EXPECT_EQ(empty.getMinValueForColors(), kFltMax);
    EXPECT_EQ(empty.getMaxValueForColors(), -kFltMax);

    KRMeshMap<float> floats;
    floats.values = {1.0f, std::numeric_limits<float>::infinity(), -2.0f};
    // Infinity is kept out of the range and only reported by its flag, so the finite values -2 and
    // 1 set the limits.
    EXPECT_EQ(floats.getRealMinValue(), -2.0f);
    EXPECT_EQ(floats.getRealMaxValue(), 1.0f);
    EXPECT_TRUE(floats.hasPlusINFValue());
    EXPECT_FALSE(floats.hasMinusINFValue());
    // NaN is reported through the minus infinity flag. The cache has to be cleared by hand because
    // the value is written directly.
    floats.values[1] = std::nanf("");
    floats.clearCacheDatas();
    EXPECT_TRUE(floats.hasMinusINFValue());
    EXPECT_FALSE(floats.hasPlusINFValue());

    KRMeshMap<KRColor3ub> colors;
    // Only the first channel counts, so 5 and 9 form the range and the 200s have no effect.
    colors.values = {KRColor3ub(5, 200, 200), KRColor3ub(9, 0, 0)};
    EXPECT_EQ(colors.getMinValueForColors(), 5.0f);
    EXPECT_EQ(colors.getMaxValueForColors(), 9.0f);
}

TEST(KRMeshMapStatistics, ColourRangeDerivationAndExplicitRange) {
    KRMeshMap<float> zeros;
    zeros.values = {0.0f, 0.0f};
    EXPECT_EQ(zeros.getMinValueForColors(), 0.0f);
    EXPECT_FALSE(zeros.hasSpecificMinMaxForColors());
    // A computed range of 0 to 0 cannot be told from the initial state, so such a map never looks
    // computed.
    EXPECT_EQ(zeros.realMinValue, 0.0f) << "all zeros count as not computed";

    KRMeshMap<float> marked;
    marked.typeCode = kDmdi;
    marked.values = {0.0f, 2.0f, kFltMax};
    EXPECT_EQ(marked.getMinValueForColors(), 0.0f);
    EXPECT_EQ(marked.getMaxValueForColors(), 2.0f);
    // No range was assigned to this map, so a true answer does not prove that someone set one
    // explicitly.
    EXPECT_TRUE(marked.hasSpecificMinMaxForColors());
    KRMeshMap<float> onlyMarks;
    onlyMarks.typeCode = kDmdi;
    onlyMarks.values = {kFltMax};
    EXPECT_EQ(onlyMarks.getMinValueForColors(), kFltMax);
    // With nothing but marks the minimum stays at kFltMax while the maximum becomes a tiny
    // positive number, so the range is again inverted.
    EXPECT_EQ(onlyMarks.getMaxValueForColors(), 1e-15f);
    KRMeshMap<float> plain;
    plain.values = {0.0f, 2.0f, kFltMax};
    EXPECT_EQ(plain.getMaxValueForColors(), kFltMax);

    KRMeshMap<int> explicitRange;
    explicitRange.values = {1, 2};
    // An assigned range wins over the 1 to 2 found in the values until it is reset.
    explicitRange.minValueForColors = 3.0f;
    explicitRange.maxValueForColors = 7.0f;
    EXPECT_EQ(explicitRange.getMinValueForColors(), 3.0f);
    EXPECT_EQ(explicitRange.getMaxValueForColors(), 7.0f);
    explicitRange.resetMinMaxValuesForColors();
    EXPECT_EQ(explicitRange.getMaxValueForColors(), 2.0f);
}

TEST(KRMeshMapStatistics, LogHistogramIsKeptOnceComputed) {
    KRMeshMap<float> map;
    map.values = {1.0f, 10.0f};
    EXPECT_EQ(map.getLogHistogram().getCount(), 2);
    // Adding a value directly does not refresh the histogram, so the count stays at 2 although the
    // map now holds three values.
    map.values.push_back(100.0f);
    EXPECT_EQ(map.getLogHistogram().getCount(), 2);
    EXPECT_EQ(map.getHistogram().getCount(), 0) << "the linear histogram is not filled";
}

TEST(KRMeshMapStatistics, ClearBaseKeepsIdentityAndExtraData) {
    KRMeshMap<int> map;
    map.id = "m";
    map.category = "c";
    map.target = 2;
    map.flags = 3;
    map.typeCode = kMind;
    map.colorMode = 6;
    // Asking for extra data creates it when absent, which gives clearBase one entry to preserve.
    map.getExtraData<KRMeshMapExtraData_Texts>();
    // Resets target, flags, type code and colour mode to the defaults of a new map, but leaves id,
    // category and extra data.
    map.clearBase();
    EXPECT_EQ(map.id, KRStringC("m"));
    EXPECT_EQ(map.category, KRStringC("c"));
    EXPECT_EQ(map.target, 0);
    EXPECT_EQ(map.flags, 0);
    EXPECT_EQ(map.typeCode, 0x6D756E6Bu);
    EXPECT_EQ(map.colorMode, 2);
    EXPECT_EQ(map.extraDatas.size(), 1);
}

}  // namespace
