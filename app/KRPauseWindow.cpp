/*
 * Builds a small tool window around seven commands and two params, and turns each command into a
 * call on the pause server. build() runs in a fixed order: the texts that the commands name by id,
 * then the commands and params, then the layout that shows them, then the frame around it. Nothing
 * here waits or keeps the state of a pause; pressing a button just moves the server's state on,
 * and the server's nested loop sees the change.
 */
#include "app/KRPauseWindow.h"

#include "app/KRPauseServer.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRStringW.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRTopWindowEvent.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/layouts/KRFlowFlowLayout.h"
#include "framework/ui/widgets/KRLabel.h"

KR_TYPED_DEFINE(KRPauseWindow, KRTopWindow, KRUIComponent, KRCommandHandler);

namespace {

constexpr int kCloseRequest = 11;

// Pairs of text id and English text. The ids must stay equal to those used in buildCommands() and
// buildParams(), or a button or the count loses its text.
const char* const kTexts[][2] = {
    {"Pause-Next", "Next"},     {"Pause-Play", "Play"},     {"Pause-Finish", "Finish"}, {"Pause-Play5", "Play5"},
    {"Pause-Play10", "Play10"}, {"Pause-Play50", "Play50"}, {"Pause-PlayN", "PlayN"},   {"Pause-play-N-value", "N"},
};

}  // namespace

KRPauseWindow::~KRPauseWindow() {
    for (const KRCountedPtr<KRCommand>* cmd :
         {&m_nextCmd, &m_playCmd, &m_finishCmd, &m_play5Cmd, &m_play10Cmd, &m_play50Cmd, &m_playNCmd}) {
        unhookCommand(*cmd);
    }
}

// The commands stay in the command manager after the window: run by id later
// they must not call a deleted handler.
void KRPauseWindow::unhookCommand(const KRCountedPtr<KRCommand>& cmd) {
    // A copied window shares the commands but is not their handler, so destroying the copy leaves
    // the original's buttons working.
    if (cmd && cmd->getHandler() == this) {
        cmd->setHandler(nullptr);
    }
}

void KRPauseWindow::build() {
    for (const auto& text : kTexts) {
        KRResourceServer::addTextRsc_PRIVATE(text[0], text[1]);
    }
    buildCommands();
    buildParams();
    // Without a components manager the commands and params still exist, but there is no content or
    // frame. placeInFrame() uses the manager unchecked and relies on this return.
    if (!KRUIComponentsMgr::s_mgr) {
        return;
    }
    KRUIComponentsMgr::s_mgr->startComponentTreeModif();
    // The content comes first, so that the frame has something to fit itself to.
    buildLayout();
    placeInFrame();
    KRUIComponentsMgr::s_mgr->endComponentTreeModif();
}

void KRPauseWindow::buildCommands() {
    KRCommandMgr* commands = KRCommandMgr::s_mgr;
    if (!commands) {
        return;
    }
    const std::pair<KRCountedPtr<KRCommand>*, const char*> made[] = {
        {&m_nextCmd, "Pause-Next"},   {&m_playCmd, "Pause-Play"},     {&m_finishCmd, "Pause-Finish"},
        {&m_play5Cmd, "Pause-Play5"}, {&m_play10Cmd, "Pause-Play10"}, {&m_play50Cmd, "Pause-Play50"},
        {&m_playNCmd, "Pause-PlayN"},
    };
    for (const auto& [slot, id] : made) {
        KRCommand* cmd = commands->createCommand(this, KRStringC(id), KRStringC(id));
        // The buttons must work while the paused computation holds the
        // document locked.
        cmd->setFlags(cmd->getFlags() & ~KRCommand::kDocumentLockSensitive);
        *slot = cmd;
    }
}

void KRPauseWindow::buildParams() {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    if (!pool) {
        return;
    }
    const KRStringC countId("Pause-play-N-value");
    m_playNParam = pool->createIntParam(nullptr, countId, countId);
    // The range starts at 1 because a count of 0 would not stop again: the server raises its
    // counter to 1 at the first pause point before comparing it.
    m_playNParam->setMinMaxValue(1, 1000);
    m_playNParam->setValue(200, nullptr);
    // A logarithmic slider: small counts need the finer steps.
    m_playNParam->addFlags(KRParam::kDisplayHint);

    m_textParam = pool->createStringParam(nullptr, KRStringC("pause-win-text"));
    m_textParam->setValue(KRStringW(L"...Debug Text..."), nullptr);
    // The label shows the text on as many lines as it has.
    m_textParam->addFlags(KRParam::kDisplayHint);
}

void KRPauseWindow::buildLayout() {
    KRCountedPtr<KRFlowFlowLayout> layout(new KRFlowFlowLayout());
    layout->setFlowLayoutMode(kKRFlowLayout_Proportional);

    KRCountedPtr<KRUIComponent> label(KRUIServer::createLabel(nullptr, nullptr));
    if (label) {
        // If the factory gives some other kind of component, it still takes its place in the
        // layout but is not tied to the pause text.
        if (auto* asLabel = dynamic_cast<KRLabel*>(label.get())) {
            asLabel->setLabelParam(m_textParam.get());
        }
        label->setKeySize(kKRKeySize_Minimum, KRPixSize(200, 30), true, true);
        label->setKeySize(kKRKeySize_Preferred, KRPixSize(200, 45), true, true);
        layout->addComponent(label.get());
    }
    // Two rows of three buttons below the label; PlayN and its count share the last row.
    const KRCountedPtr<KRCommand>* lines[][3] = {
        {&m_nextCmd, &m_playCmd, &m_finishCmd},
        {&m_play5Cmd, &m_play10Cmd, &m_play50Cmd},
    };
    for (const auto& line : lines) {
        layout->goToNextLine(0);
        for (const KRCountedPtr<KRCommand>* cmd : line) {
            layout->addComponent(cmd->get(), -1.0f);
        }
    }
    layout->goToNextLine(0);
    layout->addComponent(m_playNCmd.get(), -1.0f);
    layout->addComponent(m_playNParam.get(), -1.0f);
    addChild(layout.get(), -1);
}

void KRPauseWindow::placeInFrame() {
    KRFloatingFrame* frame = KRUIComponentsMgr::s_mgr->addInFloatingFrame(this, true, true);
    if (!frame) {
        return;
    }
    KRCountedPtr<KRTextResource> title(new KRTextResource(KRStringC(), KRStringW(L"Pause Window")));
    frame->setTitle(title.get());
    frame->setFramePosition(KRVec2i(30, 110));
    frame->fit();
    // Closing the frame only hides it: the window stays for the next pause
    // sequence, and the paused loop reads a hidden window as Play.
    frame->setOnCloseBehaviour(kKRFrameClose_Hide);
}

bool KRPauseWindow::onExecuteCommand(const KRCommand* cmd, KRExecuteCommandEvent&) {
    // Needed before the comparisons: without a command manager the slots are null, and a null
    // command would match the first of them and count as Next.
    if (!cmd) {
        return false;
    }
    if (cmd == m_nextCmd.get()) {
        KRPauseServer::onNext();
    } else if (cmd == m_playCmd.get()) {
        KRPauseServer::onPlay();
    } else if (cmd == m_play5Cmd.get()) {
        // With 5, the server's counter goes from 1 to 5 over the next five pause points, which
        // pass; the fifth sets the state back to stepping, and the sixth stops.
        KRPauseServer::onPlayN(5);
    } else if (cmd == m_play10Cmd.get()) {
        KRPauseServer::onPlayN(10);
    } else if (cmd == m_play50Cmd.get()) {
        KRPauseServer::onPlayN(50);
    } else if (cmd == m_playNCmd.get()) {
        // Without the param the count is 0, which the server runs as Play.
        KRPauseServer::onPlayN(m_playNParam ? m_playNParam->getValue() : 0);
    } else if (cmd == m_finishCmd.get()) {
        KRPauseServer::onFinish();
    } else {
        return false;
    }
    return true;
}

void KRPauseWindow::onTopWindowEvent(KRTopWindowEvent& event) {
    // Runs the Play command instead of calling the server directly; a window that has no commands
    // ignores the request.
    if (event.getKind() == kCloseRequest && m_playCmd) {
        m_playCmd->execute();
    }
}
