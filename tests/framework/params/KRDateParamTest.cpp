/*
 * Checks a date-valued parameter in memory and in its binary file form. The in-memory tests share
 * a fixture that counts auto-save requests and records listener calls, while the file tests write
 * a payload to a temporary file, compare its raw bytes, or load hand-made bytes into a parameter.
 * Together they describe a parameter without a default, whose setter requests a save on each call
 * while the flag is on but sends no value event, and whose load replaces the date only when the
 * whole payload can be read.
 */
#include "framework/params/KRDateParam.h"

#include "KRParamTestListener.h"
#include "KRStringTestSupport.h"
#include "KRValueParamTestSupport.h"
#include "LoftanTestEnv.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRBinaryFile.h"
#include "framework/math/KRVec3f.h"
#include "framework/params/KRIntParam.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

bool sameDate(const KRDate& d, int year, int month, int day) {
    return d.getYear() == year && d.getMonth() == month && d.getDay() == day;
}

class KRDateParamTest : public ::testing::Test {
protected:
    KRAutoSaveCounter m_autoSaves;
    // Declared before the parameters so that it outlives them.
    KRParamTestListener m_listener;
};

class KRDateParamFileTest : public LoftanTempEnvTest {
protected:
    // The file is closed before it is read back, so that bytes still held in a write buffer reach
    // the disk first.
    std::string savedPayload(const KRDateParam& param) {
        const std::string path = tempPath("saved.bin");
        KRBinaryFile file(KRStringW(path.c_str()), "wb");
        param.onSaveValue(file);
        file.close();
        return readFileBytes(path);
    }
    // Each call writes load.bin anew and passes on the result of the load, so one test can feed
    // the same parameter several payloads in turn.
    bool loadFrom(KRDateParam& param, const std::string& bytes) {
        const std::string path = writeTempFile("load.bin", bytes);
        KRBinaryFile file(KRStringW(path.c_str()), "rb");
        return param.onLoadValue(file);
    }
};

TEST_F(KRDateParamTest, NewParameterHoldsNoDateAndIsNeverAtDefault) {
    KRDateParam param(KRStringC("d"));
    EXPECT_EQ(param.getId(), KRStringC("d"));
    EXPECT_TRUE(sameDate(param.getValue(), 0, 0, 0));
    // The date is 0/0/0 both before and after the reset, yet the parameter does not count as being
    // at its default: there is no default to compare with.
    EXPECT_FALSE(param.isAtDefaultValue());
    EXPECT_EQ(param.getFlags(), 0x50);
    param.setWithDefaultValue();
    EXPECT_TRUE(sameDate(param.getValue(), 0, 0, 0));

    KRDateParam given(KRStringC("g"), KRDate(2024, 2, 29));
    given.setWithDefaultValue();
    EXPECT_TRUE(sameDate(given.getValue(), 2024, 2, 29)) << "no default to go back to";
    EXPECT_FALSE(given.isAtDefaultValue());
}

TEST_F(KRDateParamTest, EverySetValueRequestsAnAutoSaveAndFiresNothing) {
    KRDateParam param(KRStringC("d"), KRDate(2020, 1, 1));
    param.addFlags(KRParam::kAutoSavePreference);
    param.addListener(&m_listener, false);
    // The first two calls store the date already held. They still count, so three calls give three
    // save requests; there is no test for equality as in the enumeration parameter.
    param.setValue(KRDate(2020, 1, 1), nullptr);
    param.setValue(KRDate(2020, 1, 1), nullptr);
    param.setValue(KRDate(2021, 3, 4), nullptr);
    EXPECT_TRUE(sameDate(param.getValue(), 2021, 3, 4));
    EXPECT_EQ(m_autoSaves.count(), 3);
    EXPECT_EQ(m_listener.count("onValueChanged"), 0u);

    param.removeFlags(KRParam::kAutoSavePreference);
    param.setValue(KRDate(2022, 5, 6), nullptr);
    EXPECT_EQ(m_autoSaves.count(), 3);
    param.removeListener(&m_listener);
}

TEST_F(KRDateParamTest, CopyValueTakesOnlyDates) {
    KRDateParam param(KRStringC(), KRDate(2000, 1, 2));
    KRDateParam other(KRStringC(), KRDate(1999, 12, 31));
    KRIntParam integer(KRStringC(), 5);
    EXPECT_FALSE(param.copyValue(&integer, nullptr));
    EXPECT_FALSE(param.copyValue(nullptr, nullptr));
    EXPECT_FALSE(param.setValueAsInt(2024));
    EXPECT_FALSE(param.setValueAsBool(true));
    EXPECT_FALSE(param.setValueAsFloat(1.0f));
    EXPECT_TRUE(sameDate(param.getValue(), 2000, 1, 2));

    EXPECT_TRUE(param.copyValue(&other, nullptr));
    EXPECT_TRUE(sameDate(param.getValue(), 1999, 12, 31));

    // The outputs start with recognisable values, so a refused read that still wrote to the
    // integer or the text would show up below.
    int i = 7;
    float f = 0.0f;
    KRStringC text("kept");
    EXPECT_FALSE(param.getValueAsInt(i));
    EXPECT_FALSE(param.getValueAsFloat(f));
    EXPECT_FALSE(param.getValueAsStringC(text));
    EXPECT_EQ(i, 7);
    EXPECT_EQ(text, KRStringC("kept"));
}

TEST_F(KRDateParamTest, SwapExchangesTheDates) {
    KRDateParam a(KRStringC("a"), KRDate(2001, 1, 1));
    KRDateParam b(KRStringC("b"), KRDate(2002, 2, 2));
    EXPECT_TRUE(a.swapValue(&b, nullptr));
    EXPECT_TRUE(sameDate(a.getValue(), 2002, 2, 2));
    EXPECT_TRUE(sameDate(b.getValue(), 2001, 1, 1));
}

TEST_F(KRDateParamTest, CloneStartsAFreshParameterPart) {
    KRCountedPtr<KRTextResource> label(new KRTextResource(KRStringC("lbl"), KRStringW("Label")));
    KRDateParam param(KRStringC("d"), KRDate(2024, 2, 29));
    param.setTextRsc(label);
    param.addFlags(KRParam::kPreference);
    param.addListener(&m_listener, false);

    std::unique_ptr<KRTyped> typed(param.copyClone());
    auto* clone = dynamic_cast<KRDateParam*>(typed.get());
    ASSERT_NE(clone, nullptr);
    // The id, the added preference flag and the listener stay behind, while the label and the date
    // come along. The enumeration parameter's clone differs: it keeps all of these.
    EXPECT_TRUE(clone->getId().empty());
    EXPECT_EQ(clone->getFlags(), 0x50);
    EXPECT_EQ(clone->getListeners().countListeners(), 0);
    EXPECT_EQ(clone->getTextRsc(), label.get());
    EXPECT_TRUE(sameDate(clone->getValue(), 2024, 2, 29));
    param.removeListener(&m_listener);

    std::unique_ptr<KRParam> made(KRTyped::createInstanceByName<KRParam>("KRDateParam"));
    auto* built = dynamic_cast<KRDateParam*>(made.get());
    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(sameDate(built->getValue(), 0, 0, 0));
}

TEST_F(KRDateParamFileTest, PayloadIsYearThenMonthAndDay) {
    KRDateParam param(KRStringC(), KRDate(2024, 2, 29));
    const std::string bytes = savedPayload(param);
    // Little-endian fields: E8 07 00 00 is 0x07E8 = 2024 in four bytes, 02 00 is month 2 and 1D 00
    // is day 29, two bytes each. The length 8 is passed explicitly because the literal holds zero
    // bytes that would otherwise end the string early.
    EXPECT_EQ(bytes, std::string("\xE8\x07\x00\x00\x02\x00\x1D\x00", 8));
    KRDateParam loaded;
    EXPECT_TRUE(loadFrom(loaded, bytes));
    EXPECT_TRUE(sameDate(loaded.getValue(), 2024, 2, 29));
}

TEST_F(KRDateParamFileTest, LoadKeepsFieldsInTheirWidths) {
    struct Case {
        const char* name;
        std::string bytes;
        int year;
        int month;
        int day;
    };
    // In the second case the year FFFFFFFF keeps its low 16 bits, 65535, and the month FFFF and
    // day FFFE keep their low 8 bits, 255 and 254. The load reports success for both, with no
    // calendar check.
    const Case cases[] = {
        // 70000 = 0x11170, kept as 0x1170; month 300 = 0x12C kept as 0x2C.
        {"wide year and month", std::string("\x70\x11\x01\x00\x2C\x01\x05\x00", 8), 4464, 44, 5},
        {"negative fields", std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFE\xFF", 8), 65535, 255, 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRDateParam param;
        EXPECT_TRUE(loadFrom(param, c.bytes));
        EXPECT_TRUE(sameDate(param.getValue(), c.year, c.month, c.day));
    }
}

TEST_F(KRDateParamFileTest, ShortOrFailedReadKeepsTheDate) {
    KRAutoSaveCounter autoSaves;
    KRDateParam param(KRStringC(), KRDate(2010, 10, 10));
    param.addFlags(KRParam::kAutoSavePreference);
    const std::string whole("\xE8\x07\x00\x00\x02\x00\x1D\x00", 8);
    // The cuts fall before the year, inside it, after it, after the month and inside the day. The
    // same parameter is used throughout, so a field stored before a later read fails would show as
    // a changed date.
    for (size_t length : {0u, 3u, 4u, 6u, 7u}) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(loadFrom(param, whole.substr(0, length)));
        EXPECT_TRUE(sameDate(param.getValue(), 2010, 10, 10));
    }
    KRBinaryFile closed;
    EXPECT_FALSE(param.onLoadValue(closed));
    EXPECT_TRUE(sameDate(param.getValue(), 2010, 10, 10));
    // The auto-save flag is set, so a count of zero shows that failed loads request no save.
    EXPECT_EQ(autoSaves.count(), 0);
}

}  // namespace
