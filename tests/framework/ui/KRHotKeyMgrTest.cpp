/*
 * Drives the hot-key manager through its files and through the step in which the user assigns a
 * key. Expected files are put together from little-endian words and length-prefixed strings, then
 * compared with saved bytes or loaded whole, mixed or damaged. An assignment starts with
 * startDefineHotKeyStep, is fed key events and ends by binding, removing or Escape. Results are
 * read back from the root context. A replaced message-box shower logs each question and returns
 * the answer the test has chosen.
 */
#include "KRHotKeyTestEnv.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRTextResource.h"
#include "framework/params/KRBoolParam.h"
#include "framework/ui/KRHotKey.h"
#include "framework/ui/KRHotKeyContext.h"
#include "framework/ui/KRHotKeyMgr.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRMessageBox.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

constexpr int kCtrl = kKRModifierControl;

KRHotKeyMgr& mgr() { return *KRHotKeyMgr::s_mgr; }
KRHotKeyContext& root() { return *KRHotKeyMgr::s_mgr->getRootContext(); }

// Writes the lowest byte first: 0x5A becomes 5A 00 00 00. The string is built from four characters
// and not from a C string, so zero bytes are kept.
std::string le32(unsigned int v) {
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// A string in the file is its byte count followed by the bytes, with no terminator: "undo" takes 4
// + 4 = 8 bytes.
std::string str(const std::string& s) { return le32(static_cast<unsigned int>(s.size())) + s; }

// The user file of the root context holding "undo" on Ctrl+Z.
const std::string kUndoFile = "\x79\x6B\x74\x68" + le32(1) + le32(1) + le32(1) + str("root-context") + le32(1) +
                              std::string(1, '\0') + str("undo") + le32(0x5A) + le32(4);

// Gives the id of the command bound to a combination. An empty result stands both for no hot key
// and for a hot key without a command target, so tests that must tell these apart call findHotKey
// themselves.
std::string targetOf(int code, KRModifierFlags modifiers) {
    const KRHotKey* hotKey = root().findHotKey(code, modifiers);
    return hotKey && hotKey->getTarget() ? hotKey->getTarget()->getId().c_str() : "";
}

KRStringW wide(const std::string& path) { return KRStringW(path.c_str()); }

class KRHotKeyMgrTest : public KRHotKeyTest {
protected:
    void SetUp() override {
        KRHotKeyTest::SetUp();
        // The lambda captures the fixture, so it may not stay installed after the test; the former
        // shower is kept for TearDown to put back.
        m_previousShower = KRMessageBox::setShower([this](const KRMessageBox::Request& request) {
            m_questions.push_back(request.text.toUtf8());
            return m_answer;
        });
    }
    void TearDown() override {
        KRMessageBox::setShower(m_previousShower);
        KRHotKeyTest::TearDown();
    }

    // The key-up that ends an assignment, and the event it was.
    KRKeyEvent keyUp(int code, KRModifierFlags modifiers) {
        // The event is returned after the manager has seen it, so the caller can check whether it
        // was consumed.
        KRKeyEvent event(code, kKRKeyEvent_Up);
        event.setModifiers(modifiers);
        mgr().onKeyEvent_DefHotKeyStep(event);
        return event;
    }

    // Read at the moment of the question, so a test can change it between two key-ups. With Yes as
    // the start value, a test that expects no question has to check that m_questions is empty.
    int m_answer = KRMessageBox::Yes;
    std::vector<std::string> m_questions;

private:
    KRMessageBox::Shower m_previousShower;
};

TEST_F(KRHotKeyMgrTest, TheUserFileIsWrittenByteForByteAndReadBack) {
    root().addHotKey(0x5A, kCtrl, KRStringC("undo"), false);
    ASSERT_TRUE(mgr().isModified());
    // An empty path stands for the user file, hotkeys.data in the test's folder. Ctrl is written
    // as the word 4 that ends kUndoFile.
    ASSERT_TRUE(mgr().saveShortCuts(KRStringW()));
    EXPECT_FALSE(mgr().isModified());
    EXPECT_EQ(readFileBytes(tempPath("hotkeys.data")), kUndoFile);

    // Emptied first, so that the "undo" found afterwards can only come from the file.
    mgr().clearShortCuts();
    ASSERT_TRUE(mgr().loadShortCuts(KRStringW()));
    EXPECT_EQ(targetOf(0x5A, kCtrl), "undo");
    EXPECT_EQ(root().getHotKeys().size(), 1);
}

TEST_F(KRHotKeyMgrTest, ADamagedFileIsRefusedWholeAndTheHotKeysStay) {
    makeCommand("keep");
    // The magic and the two words that follow it; each damaged row appends its own context count
    // and contexts.
    const std::string header = "\x79\x6B\x74\x68" + le32(1) + le32(1);
    struct Row {
        const char* what;
        std::string bytes;
    };
    const std::vector<Row> rows{
        {"truncated in its last record", kUndoFile.substr(0, kUndoFile.size() - 3)},
        {"a million contexts claimed", header + le32(1000000) + str("root-context") + le32(0)},
        {"a million hot keys claimed", header + le32(1) + str("root-context") + le32(1000000)},
        {"a name longer than the file", header + le32(1) + le32(0x7FFFFFF0) + "root"},
        {"a negative hot-key count", header + le32(1) + str("root-context") + le32(0xFFFFFFFF)},
        {"another magic", "\x79\x6B\x74\x69" + kUndoFile.substr(4)},
        {"empty", ""},
    };
    // A hot key that is in none of the files, so any partial loading or early clearing shows as a
    // changed count or target.
    root().addHotKey('K', 0, KRStringC("keep"), false);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = writeTempFile("damaged.data", row.bytes);
        // The file has to be checked to its end before anything is applied: the truncated row is
        // correct up to its last word, which lacks three bytes. The claimed counts and lengths
        // must be held against the bytes that are really there.
        EXPECT_FALSE(mgr().loadShortCuts(wide(path)));
        EXPECT_EQ(root().getHotKeys().size(), 1);
        EXPECT_EQ(targetOf('K', 0), "keep");
    }
}

TEST_F(KRHotKeyMgrTest, LoadingSkipsUnknownContextsAndRetargetsKnownCombinations) {
    makeCommand("old");
    KRBoolParam* flag = makeBoolParam("flag");
    // The same combination as the file's first root record, but with another target.
    root().addHotKey(0x5A, kCtrl, KRStringC("old"), false);
    const std::string header = "\x79\x6B\x74\x68" + le32(1) + le32(1);
    const std::string file = header + le32(2) + str("no-such-context") + le32(1) + std::string(1, '\0') + str("undo") +
                             le32('U') + le32(0) + str("root-context") + le32(3) + std::string(1, '\0') + str("undo") +
                             le32(0x5A) + le32(4) + std::string(1, '\1') + str("flag") + le32('F') + le32(0) +
                             std::string(1, '\0') + str("missing") + le32('M') + le32(0);
    // The records of the unknown context have to be read and dropped, or the root context behind
    // them would not be found. In the root context, Ctrl+Z moves from "old" to "undo", F is added
    // for the parameter (kind byte 1), and M is dropped because nothing is called "missing". That
    // leaves two hot keys.
    ASSERT_TRUE(mgr().loadShortCuts(wide(writeTempFile("mixed.data", file))));
    EXPECT_EQ(root().getHotKeys().size(), 2);
    EXPECT_EQ(targetOf(0x5A, kCtrl), "undo");
    EXPECT_EQ(root().findHotKey('F', 0)->getBoolParam(), flag);
    EXPECT_EQ(root().findHotKey('U', 0), nullptr);

    // A file whose first format word is 0 holds nothing and changes nothing.
    ASSERT_TRUE(mgr().loadShortCuts(wide(writeTempFile("none.data", "\x79\x6B\x74\x68" + le32(0)))));
    EXPECT_EQ(root().getHotKeys().size(), 2);
}

TEST_F(KRHotKeyMgrTest, AFailedSaveKeepsTheFormerFile) {
    const std::string user = writeTempFile("hotkeys.data", kUndoFile);
    // Makes the manager's state differ from the file, so an overwritten file would show.
    root().addHotKey('Q', kCtrl, KRStringC("undo"), false);
    // The temporary file cannot be made where a folder has its name.
    ASSERT_EQ(mkdir((user + ".tmp").c_str(), 0700), 0);
    EXPECT_FALSE(mgr().saveShortCuts(KRStringW()));
    // The changes are still unsaved, so the flag has to stay set for a later attempt.
    EXPECT_TRUE(mgr().isModified());
    EXPECT_EQ(readFileBytes(user), kUndoFile);
    // The folder of this path does not exist, so the save fails here as well.
    EXPECT_FALSE(mgr().saveShortCuts(wide(tempPath("no-folder/hotkeys.data"))));
    // Without a data folder nothing is written anywhere.
    KRApplication::s_app->setLocalAppDatasFolder(KRStringW());
    EXPECT_TRUE(KRHotKeyMgr::getUserShortCutFilePath().empty());
    EXPECT_FALSE(mgr().saveShortCuts(KRStringW()));
    EXPECT_FALSE(mgr().loadShortCuts(KRStringW()));
}

TEST_F(KRHotKeyMgrTest, ResetGivesExactlyTheDefaultsAndRewritesTheUserFile) {
    makeCommand("by-code");
    root().addHotKey('B', 0, KRStringC("by-code"), false);
    writeTempFile("default-hotkeys.data", kUndoFile);
    // Goes through the registered command instead of calling resetShortCuts, so the command's
    // connection to the manager is tested too.
    ASSERT_TRUE(KRCommandMgr::s_mgr->executeCommand(KRStringC("reset-hotkeys")));
    // "by-code" is gone: a reset replaces the hot keys and does not merge the defaults into them.
    EXPECT_EQ(root().getHotKeys().size(), 1);
    EXPECT_EQ(targetOf(0x5A, kCtrl), "undo");
    EXPECT_EQ(readFileBytes(tempPath("hotkeys.data")), kUndoFile);

    // A damaged default file resets nothing.
    root().addHotKey('B', 0, KRStringC("by-code"), false);
    // Twenty bytes hold the 16 byte header with the context count and the length of the first
    // name, but not the name itself.
    writeTempFile("default-hotkeys.data", kUndoFile.substr(0, 20));
    EXPECT_FALSE(mgr().resetShortCuts());
    // "undo" from the earlier reset and the "by-code" just added are both still there.
    EXPECT_EQ(root().getHotKeys().size(), 2);
}

TEST_F(KRHotKeyMgrTest, TheAssignmentTakesTheModifiersOfTheKeyUp) {
    KRCommand* target = makeCommand("target");
    // With neither a parameter nor a command there is nothing to assign to, and the step does not
    // start.
    ASSERT_FALSE(mgr().startDefineHotKeyStep(nullptr, nullptr));
    ASSERT_TRUE(mgr().startDefineHotKeyStep(nullptr, target));
    // Downs and modifier keys alone keep it waiting.
    KRKeyEvent down('K', kKRKeyEvent_Down);
    mgr().onKeyEvent_DefHotKeyStep(down);
    EXPECT_FALSE(down.isConsumed());
    EXPECT_TRUE(keyUp(kKRKey_Shift, kKRModifierShift).isConsumed());
    EXPECT_TRUE(mgr().isDefineHotKeyStepActive());
    // The mouse button flag is dropped from the stored modifiers; the hot key is found under Ctrl
    // alone.
    EXPECT_TRUE(keyUp('K', kCtrl | kKRModifierLeftButton).isConsumed());
    EXPECT_FALSE(mgr().isDefineHotKeyStepActive());
    EXPECT_EQ(targetOf('K', kCtrl), "target");
    // Written as soon as it changed.
    EXPECT_FALSE(mgr().isModified());
    EXPECT_FALSE(readFileBytes(tempPath("hotkeys.data")).empty());

    // Again with Ctrl released first: plain K, and the old binding goes.
    mgr().startDefineHotKeyStep(nullptr, target);
    // The modifiers are read when the key goes up, so a Ctrl already released does not count. A
    // target has one hot key at a time, hence the removal of Ctrl+K.
    keyUp('K', 0);
    EXPECT_EQ(targetOf('K', 0), "target");
    EXPECT_EQ(root().findHotKey('K', kCtrl), nullptr);
    // K was free or the target's own each time, and neither case asks the user.
    EXPECT_TRUE(m_questions.empty());
}

TEST_F(KRHotKeyMgrTest, EscapeKeepsAndCtrlDeleteRemovesTheTargetsHotKey) {
    KRCommand* target = makeCommand("target");
    root().addHotKey('T', 0, KRStringC("target"), false);
    mgr().startDefineHotKeyStep(nullptr, target);
    // Escape ends the step without being consumed, so others can still use the key, and the hot
    // key stays.
    EXPECT_FALSE(keyUp(kKRKey_Escape, 0).isConsumed());
    EXPECT_FALSE(mgr().isDefineHotKeyStepActive());
    EXPECT_EQ(targetOf('T', 0), "target");

    mgr().startDefineHotKeyStep(nullptr, target);
    EXPECT_TRUE(keyUp(kKRKey_Delete, kCtrl).isConsumed());
    EXPECT_FALSE(mgr().isDefineHotKeyStepActive());
    // The cast selects the findHotKey overload that searches by target instead of by key code.
    EXPECT_EQ(root().findHotKey(static_cast<KRExecutiveLayerObject*>(target)) == nullptr, true);
    // The context is written even without hot keys: 16 bytes of header, 4 + 12 for "root-context"
    // and 4 for a count of 0 make 36.
    EXPECT_EQ(readFileBytes(tempPath("hotkeys.data")).size(), 36u);
}

TEST_F(KRHotKeyMgrTest, AnsweringNoKeepsBothBindingsAndTheStepWaits) {
    KRCommand* target = makeCommand("target");
    KRCommand* other = makeCommand("other");
    // The question names the other command by its text and not by its id, so the two are made
    // different here.
    other->setTextRsc(new KRTextResource(KRStringC("other-text"), KRStringW("Other Thing")));
    root().addHotKey('T', 0, KRStringC("target"), false);
    root().addHotKey('O', 0, KRStringC("other"), false);
    // Adding the hot keys set the flag; it is cleared so that the check after the No shows whether
    // the refused assignment changed anything.
    mgr().setModified(false);

    m_answer = KRMessageBox::No;
    mgr().startDefineHotKeyStep(nullptr, target);
    EXPECT_TRUE(keyUp('O', 0).isConsumed());
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0], "HotKey (O) already assigned to 'Other Thing'. Update ?");
    EXPECT_TRUE(mgr().isDefineHotKeyStepActive());
    EXPECT_EQ(targetOf('O', 0), "other");
    EXPECT_EQ(targetOf('T', 0), "target");
    EXPECT_FALSE(mgr().isModified());

    // Yes moves the combination over and drops the target's old one.
    m_answer = KRMessageBox::Yes;
    // The step is still active after the No, so the key-up is enough and no new start is needed.
    keyUp('O', 0);
    EXPECT_FALSE(mgr().isDefineHotKeyStepActive());
    EXPECT_EQ(targetOf('O', 0), "target");
    EXPECT_EQ(root().findHotKey('T', 0), nullptr);
    // The other command loses its only hot key, because one combination has one target.
    EXPECT_EQ(root().findHotKey(static_cast<KRExecutiveLayerObject*>(other)), nullptr);
}

}  // namespace
