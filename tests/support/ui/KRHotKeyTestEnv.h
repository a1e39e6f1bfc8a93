#pragma once

#include "LoftanTestEnv.h"
#include "framework/app/KRCommand.h"
#include "framework/core/KRStringC.h"

#include <gtest/gtest.h>

#include <string>

class KRApplication;
class KRBoolParam;

// Hot keys and menus over real managers: commands, the main param pool (with
// the framework's "SetParamValue", which bool-param hot keys go through), a
// hot-key manager of their own and an application whose local data folder
// is the given one. The commands made here count their runs.
class KRCommandTestEnv {
public:
    void start(const std::string& dataFolder);
    void stop();

    // A registered command that counts its runs in runsOf(id).
    static KRCommand* makeCommand(const char* id, int flags = KRCommand::kConstructionFlags);
    static int runsOf(const char* id);
    // A bool param of the main pool.
    static KRBoolParam* makeBoolParam(const char* id);

private:
    KRApplication* m_app = nullptr;
    KRApplication* m_savedApp = nullptr;
};

// The environment above on the test's temporary folder.
class KRHotKeyTest : public LoftanTempEnvTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static KRCommand* makeCommand(const char* id, int flags = KRCommand::kConstructionFlags) {
        return KRCommandTestEnv::makeCommand(id, flags);
    }
    static int runsOf(const char* id) { return KRCommandTestEnv::runsOf(id); }
    static KRBoolParam* makeBoolParam(const char* id) { return KRCommandTestEnv::makeBoolParam(id); }

private:
    KRCommandTestEnv m_env;
};
