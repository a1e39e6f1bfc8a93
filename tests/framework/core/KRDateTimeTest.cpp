/*
 * Checks that a date with a time of day keeps its six fields and compares by date first, then by
 * hour, minute and second. The second is cut to 8 bits like the day of a date, so 300 is stored as
 * 300 - 256 = 44.
 */
#include "framework/core/KRDateTime.h"

#include <gtest/gtest.h>

TEST(KRDateTimeTest, FieldsAndDefault) {
    const KRDateTime none;
    EXPECT_EQ(none, KRDateTime(0, 0, 0, 0, 0, 0));
    const KRDateTime t(2024, 3, 7, 13, 45, 300);  // stored truncated
    EXPECT_EQ(t.getYear(), 2024);
    EXPECT_EQ(t.getMonth(), 3);
    EXPECT_EQ(t.getDay(), 7);
    EXPECT_EQ(t.getHour(), 13);
    EXPECT_EQ(t.getMinute(), 45);
    EXPECT_EQ(t.getSecond(), 44);
    // Even this real date gives -1, so the value is not worked out from the fields.
    EXPECT_EQ(t.getDayOfYear(), -1);
    EXPECT_EQ(t.getDate(), KRDate(2024, 3, 7));
}

TEST(KRDateTimeTest, DatesDecideThenTheTimeOfDay) {
    struct Case {
        KRDateTime a, b;
        int order;  // sign of a - b
    };
    // The last second of 6 March must sort before midnight on 7 March, although its hour is the
    // larger one.
    const Case cases[] = {
        {KRDateTime(2024, 3, 7, 1, 2, 3), KRDateTime(2024, 3, 7, 1, 2, 3), 0},
        {KRDateTime(2024, 3, 7, 1, 2, 3), KRDateTime(2024, 3, 7, 1, 2, 4), -1},
        {KRDateTime(2024, 3, 7, 1, 3, 0), KRDateTime(2024, 3, 7, 1, 2, 59), 1},
        {KRDateTime(2024, 3, 7, 2, 0, 0), KRDateTime(2024, 3, 7, 1, 59, 59), 1},
        {KRDateTime(2024, 3, 6, 23, 59, 59), KRDateTime(2024, 3, 7, 0, 0, 0), -1},
        {KRDateTime(2025, 1, 1, 0, 0, 0), KRDateTime(2024, 12, 31, 23, 0, 0), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.order == 0);
        EXPECT_EQ(c.a != c.b, c.order != 0);
        EXPECT_EQ(c.a < c.b, c.order < 0);
        EXPECT_EQ(c.a <= c.b, c.order <= 0);
        EXPECT_EQ(c.a > c.b, c.order > 0);
        EXPECT_EQ(c.a >= c.b, c.order >= 0);
    }
}
