#include "app/KRScriptWindow.h"

#include "app/KRDefaultTexts.h"
#include "app/KRDevWindowLayout.h"
#include "app/KRFileDialogServer.h"
#include "app/KRHandledCommand.h"
#include "app/KRScriptConsoleStore.h"
#include "app/KRScriptRunReport.h"
#include "app/KRTopWindowClass.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRResourceServer.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRMessageBox.h"
#include "framework/ui/layouts/KRFlowLayout.h"
#include "framework/ui/widgets/KRTextEdit.h"

KR_TYPED_DEFINE(KRScriptWindow, KRTopWindow, KRUIComponent, KRCommandHandler);

const char* const KRScriptWindow::s_classId = "new-script-win";
const char* const KRScriptWindow::s_playCmdId = "play-this-script-cmd";
const char* const KRScriptWindow::s_playSelectionCmdId = "play-selected-script-cmd";
const char* const KRScriptWindow::s_loadCmdId = "load-script-file-cmd";
const char* const KRScriptWindow::s_saveCmdId = "save-script-cmd";
const char* const KRScriptWindow::s_fileFilter = "py (*.py)";

KRTopWindowClass* KRScriptWindow::m_topWindowClassStatic = nullptr;

namespace {

constexpr KRWChar kLineFeed = u'\n';
constexpr KRWChar kCarriageReturn = u'\r';
// What the platform's text controls put between the lines of a selection.
constexpr KRWChar kParagraphSeparator = u'\u2029';

// The text with every line end (CR LF, CR, paragraph separator) as one line
// feed, so that it splits into exactly the lines the user sees.
KRStringW withLineFeeds(const KRStringW& text) {
    KRStringW out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const KRWChar c = text[i];
        if (c == kCarriageReturn && i + 1 < text.size() && text[i + 1] == kLineFeed) {
            continue;
        }
        out += c == kCarriageReturn || c == kParagraphSeparator ? kLineFeed : c;
    }
    return out;
}

void reportFailure(const char* what, const KRStringW& path) {
    KRLogServer::userLog("Script console: cannot %s \"%s\"", what, path.toUtf8().c_str());
    KRStringW text;
    text.printf("Cannot %s \"%s\".", what, path.toUtf8().c_str());
    KRMessageBox::messageBox(KRStringW(u"Script console"), text);
}

// The whole text, replacing the file only once it is written whole.
bool writeWholeFile(const KRStringW& path, const KRStringC& bytes) {
    const KRStringW temporary = path + u".tmp";
    if (KRDiskServer::writeFileFromString(temporary, bytes) && KRDiskServer::renameFile(temporary, path)) {
        return true;
    }
    KRDiskServer::deleteFile(temporary);
    return false;
}

}  // namespace

void KRScriptWindow::registerTopWindowClass() {
    KRDefaultTexts::ensure({{s_classId, "New Script Console"},
                            {"new-script-win-title", "Script Console"},
                            {s_playCmdId, "Run All"},
                            {s_playSelectionCmdId, "Run Selection"},
                            {s_loadCmdId, "Load..."},
                            {s_saveCmdId, "Save..."}});
    m_topWindowClassStatic = buildTopWindowClassForNonSingleton(*getClassTypeStatic(), KRStringC(s_classId));
}

KRScriptWindow::KRScriptWindow() {
    setTitle(KRResourceServer::findTextRsc(KRStringC("new-script-win-title")));
    buildCommands();
}

KRScriptWindow::~KRScriptWindow() {
    keepText();
    releaseCommands();
}

// However the console goes, its text waits in its file for the next console.
void KRScriptWindow::keepText() {
    if (m_keptSlot.number == 0) {
        return;
    }
    KRStringW text;
    if (m_edit) {
        m_edit->getText(text);
    }
    KRScriptConsoleStore::keep(m_keptSlot.number, withLineFeeds(text));
    m_keptSlot.number = 0;
}

void KRScriptWindow::releaseCommands() {
    for (KRCountedPtr<KRCommand>* slot : {&m_playCmd, &m_playSelectionCmd, &m_loadCmd, &m_saveCmd}) {
        KRHandledCommand::release(*slot, this);
    }
}

void KRScriptWindow::buildCommands() {
    releaseCommands();
    m_playCmd = KRHandledCommand::createDeveloperCommand(this, s_playCmdId);
    m_playSelectionCmd = KRHandledCommand::createDeveloperCommand(this, s_playSelectionCmdId);
    m_loadCmd = KRHandledCommand::createDeveloperCommand(this, s_loadCmdId);
    m_saveCmd = KRHandledCommand::createDeveloperCommand(this, s_saveCmdId);
}

void KRScriptWindow::buildContent() {
    KRAutoStartEndComponentTreeModif bracket;
    removeAllChildren();
    KRCountedPtr<KRFlowLayout> column = KRDevWindowLayout::column();
    KRCountedPtr<KRTextEdit> edit = KRDevWindowLayout::textArea(true);
    column->addChild(edit.get(), -1);
    m_edit = edit.get();
    KRCountedPtr<KRTextEdit> messages = KRDevWindowLayout::messageArea();
    column->addChild(messages.get(), -1);
    m_messages = messages.get();
    column->addChild(
        KRDevWindowLayout::buttonRow({m_playCmd.get(), m_playSelectionCmd.get(), m_loadCmd.get(), m_saveCmd.get()})
            .get(),
        -1);
    addChild(column.get(), -1);

    if (m_keptSlot.number == 0) {
        KRStringW kept;
        m_keptSlot.number = KRScriptConsoleStore::claim(kept);
        m_edit->setText(kept);
    }
}

bool KRScriptWindow::onExecuteCommand(const KRCommand* cmd, KRExecuteCommandEvent&) {
    if (!cmd) {
        return false;
    }
    if (cmd == m_playCmd.get() || cmd == m_playSelectionCmd.get()) {
        KRStringW text;
        if (m_edit && cmd == m_playCmd.get()) {
            m_edit->getText(text);
        } else if (m_edit) {
            m_edit->getSelectedText(text);
        }
        runText(text);
        return false;
    }
    if (cmd == m_loadCmd.get()) {
        loadFromDialog();
        return true;
    }
    if (cmd == m_saveCmd.get()) {
        saveFromDialog();
        return true;
    }
    return false;
}

// Line by line: a selection over several lines runs each of them, and an
// empty text runs one empty line. The message area tells what ran and names
// each line that did not, with why (the user log has the same).
void KRScriptWindow::runText(const KRStringW& text) const {
    showMessage(KRScriptRunReport::runLines(withLineFeeds(text)));
}

void KRScriptWindow::showMessage(const KRStringW& text) const {
    if (m_messages) {
        m_messages->setText(text);
    }
}

void KRScriptWindow::loadFromDialog() {
    KRStringW path;
    if (KRFileDialogServer::openFileDialog(path, KRStringW(s_fileFilter), 0, KRStringW(),
                                           KRStringC("ScriptConsole-Open"), KRStringW("Open"), nullptr)) {
        loadScript(path);
    }
}

void KRScriptWindow::saveFromDialog() {
    const KRStringW filter(s_fileFilter);
    KRStringW path;
    if (!KRFileDialogServer::saveFileDialog(path, filter, 0, KRStringW(), KRStringC("ScriptConsole-Save"),
                                            KRStringW("Save"), nullptr)) {
        return;
    }
    KRFileDialogServer::addExtensionIfMissing(path, filter, 0);
    saveScript(path);
}

bool KRScriptWindow::loadScript(const KRStringW& path) {
    KRStringW text;
    if (!m_edit) {
        return false;
    }
    if (!KRDiskServer::readFileAsString(path, text, -1)) {
        reportFailure("read", path);
        return false;
    }
    // The edit takes complete lines: a last line without its line feed is
    // part of the script too.
    if (!text.empty() && text.back() != kLineFeed) {
        text += kLineFeed;
    }
    m_edit->clearText();
    m_edit->addMultiLine(withLineFeeds(text));
    return true;
}

bool KRScriptWindow::saveScript(const KRStringW& path) {
    KRStringW text;
    if (m_edit) {
        m_edit->getText(text);
    }
    if (writeWholeFile(path, withLineFeeds(text).toUtf8())) {
        return true;
    }
    reportFailure("write", path);
    return false;
}
