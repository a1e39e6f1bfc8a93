#pragma once

#include "KRHotKeyTestEnv.h"
#include "KRUITestEnv.h"

#include <string>

class KRUIComponent;

// Top windows on recording peers, over the command and param managers and
// an application whose local data folder is a temporary one; the frames and
// the registered top-window classes go at the end.
class KRTopWindowTest : public KRUITest {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& folder() const { return m_folder; }
    static bool runCommand(const char* id);
    // A new top-window container of the shell's registered kind, holding
    // the component; null while no such kind is registered.
    static KRCountedPtr<KRUIComponent> makeContainer(KRUIComponent* content);

private:
    KRCommandTestEnv m_env;
    std::string m_folder;
};
