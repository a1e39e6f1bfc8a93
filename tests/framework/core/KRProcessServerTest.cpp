/*
 * Checks how the program finds its own path and what the process search answers. The path comes
 * from the /proc/self/exe link at first and from a process-wide cache afterwards, and the folders
 * are cut from it, so the fixture empties the cache after each test. Searching for other processes
 * and messaging them give fixed failure answers and leave their outputs alone.
 */
#include "framework/core/KRProcessServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace {

// The executable path is cached process-wide; every test leaves the cache
// empty, as at load.
class KRProcessServerTest : public ::testing::Test {
protected:
    void TearDown() override { KRProcessServer::setCachedProcessFileName(KRStringW()); }
};

TEST_F(KRProcessServerTest, ExecutablePathIsTheProcLink) {
    const std::string expected = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(KRProcessServer::getCurrentProcessFileName().toUtf8(), expected);
    EXPECT_EQ(KRProcessServer::getCurrentProcessFolder().toUtf8(),
              std::filesystem::path(expected).parent_path().string());
    EXPECT_EQ(KRProcessServer::getCurrentProcessID(), static_cast<int>(getpid()));
}

TEST_F(KRProcessServerTest, LaterCallsAnswerFromTheCache) {
    // Fills the cache, so that the value set next has to replace an entry, not just fill an empty
    // one.
    KRProcessServer::getCurrentProcessFileName();
    // The link would give this test's program; a cached value wins.
    KRProcessServer::setCachedProcessFileName(L"/opt/app/bin/tool");
    EXPECT_EQ(KRProcessServer::getCurrentProcessFileName(), KRStringW(L"/opt/app/bin/tool"));
    EXPECT_EQ(KRProcessServer::getCurrentProcessFolder(), KRStringW(L"/opt/app/bin"));
    EXPECT_EQ(KRProcessServer::getCurrentAppFolder(), KRStringW(L"/opt/app/bin"));
}

TEST_F(KRProcessServerTest, ProcessSearchAndMessagingAnswerTheirFixedFailure) {
    // Filled beforehand, so that a call which cleared or overwrote its output would be noticed.
    KRStringW path(L"untouched");
    EXPECT_EQ(KRProcessServer::findRunningProcessID(L"init", true, &path), 0);
    EXPECT_EQ(path, KRStringW(L"untouched"));

    KRArray<int> ids = {7, 8};
    KRProcessServer::findAllRunningProcessIDs(ids, L"init", false);
    EXPECT_EQ(ids, (KRArray<int>{7, 8}));

    EXPECT_FALSE(KRProcessServer::sendTextMessageToProcess(L"init", L"hello", true));
    EXPECT_FALSE(KRProcessServer::sendTextMessageToProcess(static_cast<int>(getpid()), L"hello", false));
}

}  // namespace
