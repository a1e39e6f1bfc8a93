#include "framework/core/KRFileLock.h"

#include "LoftanTestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace {

class KRFileLockTest : public LoftanTempEnvTest {
protected:
    KRStringW target() const { return KRStringW(tempPath("prefs.pref").c_str()); }
};

// flock locks belong to each opening of the lock file, so a second lock in
// the same process waits as another process would.
TEST_F(KRFileLockTest, OneHolderAtATimeAndTheWaitIsBounded) {
    {
        const KRFileLock first(target());
        ASSERT_TRUE(first.isHeld());
        EXPECT_TRUE(std::filesystem::exists(tempPath("prefs.pref.lock")));
        const KRFileLock second(target(), 30);
        EXPECT_FALSE(second.isHeld()) << "a held lock is not taken twice";
    }
    const KRFileLock again(target(), 0);
    EXPECT_TRUE(again.isHeld()) << "released with its holder";
}

TEST_F(KRFileLockTest, ASymbolicLinkOrAnEmptyPathIsNeverLocked) {
    ASSERT_EQ(::symlink(tempPath("elsewhere").c_str(), tempPath("prefs.pref.lock").c_str()), 0);
    EXPECT_FALSE(KRFileLock(target(), 0).isHeld());
    EXPECT_FALSE(std::filesystem::exists(tempPath("elsewhere")));
    EXPECT_FALSE(KRFileLock(KRStringW(), 0).isHeld());
}

}  // namespace
