/*
 * Checks the random server's one-time initialisation and its random strings: their length, their
 * permitted characters and the requests that must give an empty string. The string tests do not
 * call init themselves, so buildRandomString has to work without that step from its caller.
 */
#include "framework/math/KRRandomServer.h"

#include <gtest/gtest.h>

#include <set>

TEST(KRRandomServerTest, InitSeedsOnce) {
    EXPECT_TRUE(KRRandomServer::init());
    EXPECT_TRUE(KRRandomServer::s_initialized);
    // A second call must report success too, so callers need not check the flag first.
    EXPECT_TRUE(KRRandomServer::init());
}

TEST(KRRandomServerTest, StringsDrawFromTheAllowedClasses) {
    struct Case {
        bool lower, upper, digits;
        const char* alphabet;
    };
    const Case cases[] = {
        {false, false, true, "0123456789"},
        {true, false, false, "abcdefghijklmnopqrstuvwxyz"},
        {false, true, true, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"},
        {true, true, true, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"},
    };
    for (const Case& c : cases) {
        const KRStringC alphabet(c.alphabet);
        // The old content must be replaced, not appended to, or the size would be 503.
        KRStringC s("old");
        KRRandomServer::buildRandomString(s, 500, c.lower, c.upper, c.digits);
        ASSERT_EQ(s.size(), 500u) << c.alphabet;
        EXPECT_EQ(s.find_first_not_of(alphabet), std::string::npos) << s;
        // Drawn, not one repeated character.
        EXPECT_GT(std::set<char>(s.begin(), s.end()).size(), 1u) << s;
    }
    KRStringC six;
    KRRandomServer::buildRandomString(six, 6, false, false, true);
    EXPECT_EQ(six.size(), 6u);
    EXPECT_EQ(six.find_first_not_of("0123456789"), std::string::npos) << six;
}

TEST(KRRandomServerTest, EmptyRequestsGiveEmptyStrings) {
    struct Case {
        int length;
        bool lower, upper, digits;
    };
    // A zero length, a negative length, and a positive length with no character class to draw
    // from. Each must clear the old content.
    const Case cases[] = {{0, true, true, true}, {-4, true, false, false}, {8, false, false, false}};
    for (const Case& c : cases) {
        KRStringC s("old");
        KRRandomServer::buildRandomString(s, c.length, c.lower, c.upper, c.digits);
        EXPECT_TRUE(s.empty()) << c.length;
    }
}
