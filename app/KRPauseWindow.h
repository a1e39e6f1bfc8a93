#pragma once

#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandHandler.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRStringParam.h"
#include "framework/ui/KRUIComponent.h"
#include "framework/ui/layouts/KRTopWindow.h"

// The pause service's window: the text of the pause point and the buttons
// that let the paused computation go on (Next, Play, Finish, Play5, Play10,
// Play50, PlayN with its count). Built once by build(), which also makes its
// floating frame; its commands and params stay registered by id for the
// program's lifetime (hot keys find them), and are unhooked from the window
// when it goes.
class KRPauseWindow : public virtual KRTopWindow, public virtual KRUIComponent, public virtual KRCommandHandler {
    KR_TYPED_DECLARE();

    // Nothing built yet.
    KRPauseWindow() = default;
    // Shares the params and commands (the original stays their handler).
    KRPauseWindow(const KRPauseWindow& other) = default;
    ~KRPauseWindow() override;

    // Registers the texts, makes the commands and params, the content and
    // the floating frame (at (30, 110), fitted, above the main frame).
    void build();

    // The seven commands of the window answer true; any other false.
    bool onExecuteCommand(const KRCommand* cmd, KRExecuteCommandEvent& event) override;
    // A close request lets the computation run on, as Play does.
    void onTopWindowEvent(KRTopWindowEvent& event) override;

    KRStringParam* getTextParam() const { return m_textParam.get(); }
    KRIntParam* getPlayNParam() const { return m_playNParam.get(); }
    KRCommand* getNextCmd() const { return m_nextCmd.get(); }
    KRCommand* getPlayCmd() const { return m_playCmd.get(); }
    KRCommand* getFinishCmd() const { return m_finishCmd.get(); }
    KRCommand* getPlay5Cmd() const { return m_play5Cmd.get(); }
    KRCommand* getPlay10Cmd() const { return m_play10Cmd.get(); }
    KRCommand* getPlay50Cmd() const { return m_play50Cmd.get(); }
    KRCommand* getPlayNCmd() const { return m_playNCmd.get(); }

private:
    void buildCommands();
    void buildParams();
    void buildLayout();
    void placeInFrame();
    void unhookCommand(const KRCountedPtr<KRCommand>& cmd);

    KRCountedPtr<KRStringParam> m_textParam;
    KRCountedPtr<KRCommand> m_nextCmd;
    KRCountedPtr<KRCommand> m_playCmd;
    KRCountedPtr<KRCommand> m_finishCmd;
    KRCountedPtr<KRCommand> m_play5Cmd;
    KRCountedPtr<KRCommand> m_play10Cmd;
    KRCountedPtr<KRCommand> m_play50Cmd;
    KRCountedPtr<KRCommand> m_playNCmd;
    KRCountedPtr<KRIntParam> m_playNParam;
};
