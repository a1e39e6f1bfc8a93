/*
 * Compares the number formatting and parsing used for OBJ text with the C library, on random
 * values and on chosen edge cases. Three small helpers wrap the calls so that tests can work with
 * strings: one formats, one gives the printf result for the same request, one parses. The last
 * tests cover integers at the ends of their range and a locale with a decimal comma, in which the
 * output must still use a point.
 */
#include "KRStringTestSupport.h"
#include "framework3d/io/KRObjNumberServer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// The formatter returns the end of what it wrote, and the string is built from that range without
// relying on a terminating zero.
std::string format(float value, char conversion, int precision) {
    char buffer[KRObjNumberServer::s_maxNumberChars];
    char* end = KRObjNumberServer::formatFloat(buffer, value, conversion, precision);
    return std::string(buffer, end);
}

// The format text is itself printed: precision 9 and conversion g give "%.9g". The large buffer
// leaves room for fixed notation, which can need dozens of digits.
std::string printfReference(float value, char conversion, int precision) {
    char formatText[16];
    std::snprintf(formatText, sizeof formatText, "%%.%d%c", precision, conversion);
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, formatText, static_cast<double>(value));
    return buffer;
}

float parse(const std::string& text, const char** stop = nullptr) {
    // An unlikely start value, so that a parse that stores nothing does not look like one that
    // read 0.
    float value = -12345.0f;
    const char* end = KRObjNumberServer::parseFloat(text.data(), text.data() + text.size(), value);
    if (stop) {
        *stop = end;
    }
    return value;
}

}  // namespace

TEST(KRObjNumberServerTest, PrintsWhatPrintfPrintsForEveryKindOfFloat) {
    std::mt19937 random(7);
    const char conversions[] = {'g', 'G', 'e', 'E', 'f'};
    const int precisions[] = {9, 6, 0, 1, 4, 12, 17};
    for (int i = 0; i < 60000; ++i) {
        // Random bits reach denormals, infinities and extreme exponents, which a range of values
        // would hardly ever hit. Each third value is drawn from an ordinary range instead.
        std::uint32_t bits = random();
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        if (i % 3 == 0) {
            value = std::uniform_real_distribution<float>(-1000.0f, 1000.0f)(random);
        }
        const char conversion = conversions[i % 5];
        // Dividing by 5 first lets each conversion meet each precision, 35 pairs in all; i = 7
        // gives 'e' with precision 6.
        const int precision = precisions[(i / 5) % 7];
        // C libraries may spell a NaN differently, so there is no fixed text to compare with. Huge
        // values in fixed notation are left to the locale test, which has one with its digits
        // written out.
        if (std::isnan(value) || (conversion == 'f' && std::fabs(value) > 1e20f)) {
            continue;
        }
        ASSERT_EQ(format(value, conversion, precision), printfReference(value, conversion, precision))
            << "value " << value << " conversion " << conversion << " precision " << precision;
    }
}

TEST(KRObjNumberServerTest, WriterDefaultsPrintTheFloatsExactValue) {
    EXPECT_EQ(format(0.5f, 'g', 9), "0.5");
    EXPECT_EQ(format(100.0f, 'g', 9), "100");
    EXPECT_EQ(format(0.1f, 'g', 9), "0.100000001");
    EXPECT_EQ(format(0.5f, 'f', 9), "0.500000000");
    EXPECT_EQ(format(-0.0f, 'g', 9), "-0");
    EXPECT_EQ(format(1e-7f, 'g', 9), "1.00000001e-07");
    // Floats of this size lie 8 apart, so 123456789 is stored as 123456792, and nine digits show
    // the stored value.
    EXPECT_EQ(format(123456789.0f, 'g', 9), "123456792");
    EXPECT_EQ(format(1e10f, 'g', 9), "1e+10");
}

TEST(KRObjNumberServerTest, ReadsWhatStrtofReads) {
    std::mt19937 random(11);
    for (int i = 0; i < 60000; ++i) {
        std::string text = random() % 2 ? "-" : "";
        const int digits = 1 + static_cast<int>(random() % 12);
        // The point may fall before any digit or, when the number equals the digit count, be left
        // out. So ".5" and plain integers turn up as well.
        const int point = static_cast<int>(random() % (digits + 1));
        for (int d = 0; d < digits; ++d) {
            text += d == point ? "." : "";
            text += static_cast<char>('0' + random() % 10);
        }
        if (random() % 3 == 0) {
            // Exponents run from -45 to 44, far enough to reach denormals, zero and infinity.
            text += "e" + std::to_string(static_cast<int>(random() % 90) - 45);
        }
        const float expected = std::strtof(text.c_str(), nullptr);
        const float read = parse(text);
        // Bytes are compared because == would accept 0 for -0.
        ASSERT_EQ(std::memcmp(&expected, &read, sizeof expected), 0) << text;
    }
}

TEST(KRObjNumberServerTest, NumberForms) {
    struct Case {
        const char* text;
        float value;
        size_t length;
    };
    // The length is the number of characters consumed. In "7e" the exponent has no digits, so the
    // number ends after the 7; "1e-60" is consumed whole although its value is too small and
    // becomes 0.
    const Case cases[] = {
        {"1e2", 100.0f, 3},
        {"-.5", -0.5f, 3},
        {"+3", 3.0f, 2},
        {"5.", 5.0f, 2},
        {"2E+2x", 200.0f, 4},
        {"7e", 7.0f, 1},
        {"1e-60", 0.0f, 5},
        {"3.4028235e38", std::numeric_limits<float>::max(), 12},
        {"1e39", std::numeric_limits<float>::infinity(), 4},
        {"-inf", -std::numeric_limits<float>::infinity(), 4},
        {"123456789012345678901234567890", 1.2345679e29f, 30},
        {"0.000000000000000000000000000000000000001", 1e-39f, 41},
    };
    for (const Case& c : cases) {
        const char* stop = nullptr;
        const std::string text = c.text;
        EXPECT_EQ(parse(text, &stop), c.value) << c.text;
        EXPECT_EQ(static_cast<size_t>(stop - text.data()), c.length) << c.text;
    }
    EXPECT_TRUE(std::isnan(parse("NaN")));
    for (const char* none : {"", "-", ".", "e5", "x", "+.e1"}) {
        // Not null to begin with, so a null found afterwards must be the parser's answer that
        // there was no number.
        const char* stop = reinterpret_cast<const char*>(1);
        parse(none, &stop);
        EXPECT_EQ(stop, nullptr) << none;
    }
}

TEST(KRObjNumberServerTest, IntegersAndTheirRange) {
    const auto readInt = [](const std::string& text, int& value) {
        return KRObjNumberServer::parseInt(text.data(), text.data() + text.size(), value) != nullptr;
    };
    int value = 0;
    EXPECT_TRUE(readInt("-2147483648", value));
    EXPECT_EQ(value, std::numeric_limits<int>::min());
    // The parse succeeds and leaves the slash unread, just what a face corner such as 17/4 needs.
    EXPECT_TRUE(readInt("+17/", value));
    EXPECT_EQ(value, 17);
    // One more than the largest int: refused, not wrapped to a negative number.
    EXPECT_FALSE(readInt("2147483648", value));
    EXPECT_FALSE(readInt("99999999999999999999", value));
    EXPECT_FALSE(readInt("-", value));
    char buffer[KRObjNumberServer::s_maxNumberChars];
    // The smallest 64-bit value is written as a subtraction because 9223372036854775808 does not
    // fit the type as a literal. It has 20 characters, sign included.
    EXPECT_EQ(std::string(buffer, KRObjNumberServer::formatInt(buffer, -9223372036854775807LL - 1)),
              "-9223372036854775808");
}

class KRObjNumberServerCommaLocaleTest : public LoftanCommaLocaleTest {};

TEST_F(KRObjNumberServerCommaLocaleTest, PointWhateverTheLocale) {
    EXPECT_EQ(format(0.25f, 'g', 9), "0.25");
    EXPECT_EQ(format(0.25f, 'f', 3), "0.250");
    // The smallest denormal is about 1.4e-45, so twelve decimals show nothing but zeros.
    EXPECT_EQ(format(std::numeric_limits<float>::denorm_min(), 'f', 12), "0.000000000000");
    // The float nearest to 1e30 is a little larger, and fixed notation must print its exact digits
    // and not pad with zeros.
    EXPECT_EQ(format(1e30f, 'f', 2), "1000000015047466219876688855040.00");
    EXPECT_EQ(parse("0.25"), 0.25f);
    // A comma ends the number even where the locale would take it as the decimal separator.
    EXPECT_EQ(parse("1,5"), 1.0f);
}
