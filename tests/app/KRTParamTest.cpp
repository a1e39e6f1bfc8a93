// The position and size preferences: their events, texts, copies and the
// bytes they store.

#include "app/KRTParam.h"
#include "framework/core/KRBinaryFile.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRParamListener.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

// Records the position events it receives with their old value and source.
class PositionListener : public KRParamListener {
public:
    void onValueChanged(KRParamValueChangedEvent& event) override {
        auto* typed = dynamic_cast<KRTValueChangedEvent<KRVec2i>*>(&event);
        // The assertion returns from this handler alone, so an event of another type records
        // nothing and the vector comparisons in the test fail as well.
        ASSERT_NE(typed, nullptr);
        oldValues.push_back(typed->getOldValue());
        sources.push_back(event.getSource());
    }
    std::vector<KRVec2i> oldValues;
    std::vector<KRTyped*> sources;
};

// The bytes the param writes.
std::vector<unsigned char> savedBytes(const KRParam& param) {
    FILE* stream = std::tmpfile();
    KRBinaryFile file;
    EXPECT_TRUE(file.adoptStream(stream, "w+b"));
    param.onSaveValue(file);
    std::fflush(stream);
    // The stream began empty, so the write position after the save is the number of bytes stored.
    // It has to be taken before the rewind sets it back to zero.
    std::vector<unsigned char> bytes(static_cast<size_t>(std::ftell(stream)));
    std::rewind(stream);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), stream), bytes.size());
    return bytes;
}

// A file open for reading that holds the bytes.
void loadFrom(KRParam& param, const std::vector<unsigned char>& bytes) {
    FILE* stream = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    // Without the rewind the load would start behind the last byte and find nothing.
    std::rewind(stream);
    KRBinaryFile file;
    ASSERT_TRUE(file.adoptStream(stream, "rb"));
    param.onLoadValue(file);
}

TEST(KRTParam, AChangeFiresOnceWithTheOldValueAndItsSource) {
    KRCountedPtr<KRTParam<KRVec2i>> param(new KRTParam<KRVec2i>(KRStringC("win-pos")));
    PositionListener listener;
    param->addListener(&listener, false);
    KRIntParam source;
    param->setValue(KRVec2i(-5, 20), &source);
    // Setting the value the param already holds fires nothing, so the three calls give two events.
    // The first old value, (0, 0), is what a new param starts with.
    param->setValue(KRVec2i(-5, 20), nullptr);
    param->setValue(KRVec2i(7, 20), nullptr);
    EXPECT_EQ(listener.oldValues, (std::vector<KRVec2i>{KRVec2i(0, 0), KRVec2i(-5, 20)}));
    EXPECT_EQ(listener.sources, (std::vector<KRTyped*>{&source, nullptr}));
    // The listener lives on this function's stack and was registered by address, so it comes off
    // before it goes out of scope.
    param->removeListener(&listener);
}

TEST(KRTParam, TextsAndClassNames) {
    KRTParam<KRPixSize> size;
    size.setValue(KRPixSize(640, 480), nullptr);
    KRStringC text;
    ASSERT_TRUE(size.getValueAsStringC(text));
    EXPECT_STREQ(text.c_str(), "(640, 480)");
    KRTParam<KRVec2i> pos;
    pos.setValue(KRVec2i(-5, 20), nullptr);
    KRStringW wide;
    ASSERT_TRUE(pos.getValueAsStringW(wide));
    EXPECT_EQ(wide, KRStringW("(-5, 20)"));
    // Starts at 3 to show that a refused conversion writes 0 instead of leaving the caller's
    // number alone.
    float number = 3.0f;
    EXPECT_FALSE(pos.getValueAsFloat(number));
    EXPECT_EQ(number, 0.0f);

    EXPECT_STREQ(size.getClassType()->getName(), "KRTParam<KRPixSize>");
    EXPECT_STREQ(pos.getClassType()->getName(), "KRTParam<KRVec2i>");
    EXPECT_STREQ(KRTValueChangedEvent<KRVec2i>::getClassTypeStatic()->getName(), "KRTValueChangedEvent<KRVec2i>");
    // Always saved, never reset.
    EXPECT_FALSE(KRTParam<KRVec2i>().isAtDefaultValue());
    pos.setWithDefaultValue();
    EXPECT_EQ(pos.getValue(), KRVec2i(-5, 20));
}

TEST(KRTParam, CopiesTakeOnlyTheSameType) {
    KRTParam<KRVec2i> from(KRStringC("a-pos"));
    from.setValue(KRVec2i(3, 4), nullptr);
    KRTParam<KRVec2i> to;
    EXPECT_TRUE(to.copyValue(&from, nullptr));
    EXPECT_EQ(to.getValue(), KRVec2i(3, 4));
    KRTParam<KRPixSize> other;
    // Both params hold two ints, but the types must match: the copy is refused with false and the
    // target keeps its (0, 0).
    EXPECT_FALSE(other.copyValue(&from, nullptr));
    EXPECT_FALSE(other.copyValue(nullptr, nullptr));
    EXPECT_EQ(other.getValue(), KRPixSize(0, 0));

    // The clone arrives as a raw pointer that the counted pointer takes over. It carries the value
    // but not the id "a-pos".
    KRCountedPtr<KRTParam<KRVec2i>> copy(dynamic_cast<KRTParam<KRVec2i>*>(from.copyClone()));
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_EQ(copy->getValue(), KRVec2i(3, 4));
    EXPECT_TRUE(copy->getId().empty());
}

TEST(KRTParam, StoresTwoLittleEndianIntsAndReadsThemBack) {
    KRTParam<KRVec2i> pos;
    pos.setValue(KRVec2i(-1000, -1000), nullptr);
    const std::vector<unsigned char> bytes = savedBytes(pos);
    // -1000 is 0xFFFFFC18, which lowest byte first is 18 FC FF FF, once for x and once for y.
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0x18, 0xFC, 0xFF, 0xFF, 0x18, 0xFC, 0xFF, 0xFF}));

    KRTParam<KRPixSize> size;
    // 0x0280 is 640 and 0x01E0 is 480.
    loadFrom(size, {0x80, 0x02, 0, 0, 0xE0, 0x01, 0, 0});
    EXPECT_EQ(size.getValue(), KRPixSize(640, 480));
    // A cut value leaves the remembered one.
    loadFrom(size, {0x10, 0, 0, 0});
    // The four bytes hold just one int, 16. Both ints must be read before the value changes, or
    // the width would now be 16.
    EXPECT_EQ(size.getValue(), KRPixSize(640, 480));
    KRBinaryFile closed;
    // A file that was never opened counts as a failed read too.
    size.onLoadValue(closed);
    EXPECT_EQ(size.getValue(), KRPixSize(640, 480));
}

}  // namespace
