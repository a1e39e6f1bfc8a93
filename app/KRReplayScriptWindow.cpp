#include "app/KRReplayScriptWindow.h"

#include "app/KRDefaultTexts.h"
#include "app/KRDevWindowLayout.h"
#include "app/KRReplayCommandEdit.h"
#include "app/KRReplayMgr.h"
#include "app/KRScriptRunReport.h"
#include "app/KRTopWindowClass.h"
#include "framework/core/KRDiskServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/layouts/KRFlowLayout.h"
#include "framework/ui/widgets/KRTextEdit.h"

KR_TYPED_DEFINE(KRReplayScriptWindow, KRTopWindow, KRUIComponent);

const char* const KRReplayScriptWindow::s_classId = "KRReplayScriptWindow";
const char* const KRReplayScriptWindow::s_commandPrompt = "type cmd here";

KRTopWindowClass* KRReplayScriptWindow::m_topWindowClassStatic = nullptr;

namespace {

const KRStringW kLineEnd(u"\r\n");

KRReplayMgr* recorder() { return KRReplayMgr::s_mgr.get(); }

}  // namespace

void KRReplayScriptWindow::registerTopWindowClass() {
    // The recorder's command texts come with its commands (KRReplayMgr).
    KRDefaultTexts::ensure(
        {{"KRReplayScriptWindow", "Replay Script"}, {"KRReplayScriptWindow-title", "Replay Script"}});
    m_topWindowClassStatic = buildTopWindowClassForSingleton(*getClassTypeStatic(), KRStringC(s_classId));
}

KRReplayScriptWindow::~KRReplayScriptWindow() {
    KRReplayMgr* mgr = recorder();
    if (mgr && mgr->getScriptView() == static_cast<KRReplayScriptView*>(this)) {
        mgr->setScriptView(nullptr);
    }
}

void KRReplayScriptWindow::buildContent() {
    KRAutoStartEndComponentTreeModif bracket;
    setDebugString(KRStringC("ReplayScriptWindow"));
    removeAllChildren();
    KRCountedPtr<KRFlowLayout> column = KRDevWindowLayout::column();

    // The script is shown whole, one line under the other, and only the
    // recorder writes it.
    KRCountedPtr<KRTextEdit> lines = KRDevWindowLayout::textArea(false);
    column->addChild(lines.get(), -1);
    m_linesEdit = lines.get();

    // The recorder's own commands (one of their ids is also a console's);
    // none without a recorder.
    KRReplayMgr* mgr = recorder();
    auto cmd = [mgr](KRCommand* (KRReplayMgr::*get)() const) { return mgr ? (mgr->*get)() : nullptr; };
    // Recording is switched on here: the script starts afresh from it.
    KRExecutiveLayerObject* recording = mgr ? mgr->getRecordingParam() : nullptr;
    column->addChild(KRDevWindowLayout::buttonRow({recording, cmd(&KRReplayMgr::getPlayCmd),
                                                   cmd(&KRReplayMgr::getReinitCmd), cmd(&KRReplayMgr::getSaveCmd)})
                         .get(),
                     -1);
    column->addChild(
        KRDevWindowLayout::buttonRow({cmd(&KRReplayMgr::getResetRefiringCmd), cmd(&KRReplayMgr::getShowMousePosCmd)})
            .get(),
        -1);

    KRCountedPtr<KRTextEdit> command(new KRReplayCommandEdit());
    // A hint, not text: typing starts on an empty line, and an untouched
    // field runs nothing.
    command->setPlaceholderText(KRStringW(s_commandPrompt));
    // One line high, also at the window's smallest: the window's minimum
    // leaves room for it and the Run button below.
    command->setKeySize(kKRKeySize_Preferred, KRPixSize(-1, 20), true, true);
    command->setKeySize(kKRKeySize_Minimum, KRPixSize(-1, 20), true, true);
    column->addChild(command.get(), -1);
    m_commandEdit = command.get();

    column->addChild(KRDevWindowLayout::buttonRow({cmd(&KRReplayMgr::getExecCmdLineCmd)}).get(), -1);
    KRCountedPtr<KRTextEdit> messages = KRDevWindowLayout::messageArea();
    column->addChild(messages.get(), -1);
    m_messages = messages.get();
    addChild(column.get(), -1);

    updateFromReplayFile();
    setKeySize(kKRKeySize_Preferred, KRPixSize(400, 400), true, true);
    if (mgr) {
        mgr->setScriptView(this);
    }
}

void KRReplayScriptWindow::layout() { KRUIComponent::layout(); }

void KRReplayScriptWindow::addNewLine(const KRStringW& line) {
    if (m_linesEdit) {
        m_linesEdit->addText(line + kLineEnd);
    }
}

void KRReplayScriptWindow::clearLines() {
    if (m_linesEdit) {
        m_linesEdit->clearText();
    }
}

long long KRReplayScriptWindow::getCurSize() const { return m_linesEdit ? m_linesEdit->getTextSize() : -1; }

void KRReplayScriptWindow::removeAfterPos(long long pos) {
    if (m_linesEdit && pos >= 0 && pos <= m_linesEdit->getTextSize()) {
        m_linesEdit->removeAfter(static_cast<int>(pos));
    }
}

void KRReplayScriptWindow::executeCommandLine() {
    KRReplayMgr* mgr = recorder();
    if (!m_commandEdit) {
        return;
    }
    if (!mgr || !mgr->isRecording()) {
        showMessage(KRStringW(u"Not run: switch Recording on to run a line."));
        return;
    }
    KRStringW text;
    m_commandEdit->getText(text);
    if (text.find_first_not_of(KRStringW(u" \t")) == KRStringW::npos) {
        showMessage(KRStringW(u"Nothing to run: type a script line first."));
        return;
    }
    showMessage(KRScriptRunReport::runLines(text));
}

void KRReplayScriptWindow::showMessage(const KRStringW& text) {
    if (m_messages) {
        m_messages->setText(text);
    }
}

void KRReplayScriptWindow::updateFromReplayFile() {
    KRReplayMgr* mgr = recorder();
    if (!m_linesEdit || !mgr || mgr->getReplayFile().empty()) {
        return;
    }
    KRStringW text;
    if (KRDiskServer::readFileAsString(mgr->getReplayFile(), text, -1)) {
        m_linesEdit->addMultiLine(text);
    }
}
