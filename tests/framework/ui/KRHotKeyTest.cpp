/*
 * Feeds synthetic key events to the hot-key manager and checks which commands and bool parameters
 * react, and what is recorded on the way. A test first creates its targets, then binds them in a
 * context by id or by pointer, and then sends events with press(), which goes through
 * KRHotKeyMgr::s_mgr. The order matters, because binding an id that has no target yet is refused.
 * Lookup starts at the manager's current context and climbs through the parents to the root
 * context. The manager, the command manager and the parameter manager are all reached through
 * static pointers, so the tests act on shared state.
 */
#include "KRHotKeyTestEnv.h"
#include "app/KRReplayMgr.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/ui/KRHotKey.h"
#include "framework/ui/KRHotKeyContext.h"
#include "framework/ui/KRHotKeyEvent.h"
#include "framework/ui/KRHotKeyMgr.h"
#include "framework/ui/KRHotKeyScopeInterface.h"
#include "framework/ui/KRKeyEvent.h"

#include <string>
#include <vector>

namespace {

// 90 is the character code of 'Z'. Letter keys are identified by their uppercase codes, which is
// why other tests pass 'O' or 'F' directly.
constexpr int kZ = 90;
constexpr int kCtrl = kKRModifierControl;

KRKeyEvent key(int code, KRModifierFlags modifiers, _KRKeyEventType type = kKRKeyEvent_Down, bool repeat = false) {
    KRKeyEvent event(code, type);
    event.setModifiers(modifiers);
    event.setAutoRepeat(repeat);
    return event;
}

// Returns whether the manager took the event, and checks on each call that this answer agrees with
// the event's own consumed state. The event is built anew per call, so consumption cannot carry
// over from one press to the next.
bool press(int code, KRModifierFlags modifiers, _KRKeyEventType type = kKRKeyEvent_Down, bool repeat = false) {
    KRKeyEvent event = key(code, modifiers, type, repeat);
    const bool ran = KRHotKeyMgr::s_mgr->doKeyEvent(event);
    EXPECT_EQ(ran, event.isConsumed());
    return ran;
}

KRHotKeyContext& root() { return *KRHotKeyMgr::s_mgr->getRootContext(); }

// A command that sees its hot key's events first and records their kinds.
class KRScopedCommand : public KRCommand, public KRHotKeyScopeInterface {
    KR_TYPED_DECLARE();

    KRScopedCommand() = default;
    explicit KRScopedCommand(const char* id) : KRCommand(KRStringC(id)) {}
    // Runs for each event of the bound key, before the command itself. Consuming the event here
    // makes doKeyEvent() report it as taken without running the command.
    void onHotKeyEvent(KRHotKeyEvent& event) override {
        kinds.push_back(event.getKeyEvent()->getKeyEventType());
        event.setShowText(true);
        if (consume) {
            event.getKeyEvent()->consume();
        }
    }
    std::vector<int> kinds;
    bool consume = false;
};

KR_TYPED_DEFINE(KRScopedCommand, KRCommand, KRHotKeyScopeInterface);

TEST_F(KRHotKeyTest, AHotKeyMatchesItsWholeModifierWordOnly) {
    makeCommand("my-undo");
    // Asserted rather than expected: without the binding, the three rows that must not run would
    // pass for the wrong reason.
    ASSERT_TRUE(root().addHotKey(kZ, kCtrl, KRStringC("my-undo"), false));
    struct Row {
        KRModifierFlags modifiers;
        bool runs;
    };
    // The exact match stands last. The rows before it each differ by an added or a missing bit,
    // and even a held mouse button counts as a difference, so the single run counted at the end
    // can come from {kCtrl} alone.
    const Row rows[] = {
        {kCtrl | kKRModifierLeftButton, false}, {kCtrl | kKRModifierShift, false}, {0, false}, {kCtrl, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.modifiers));
        EXPECT_EQ(press(kZ, row.modifiers), row.runs);
    }
    EXPECT_EQ(runsOf("my-undo"), 1);
}

TEST_F(KRHotKeyTest, ModifierKeysAloneNeverRunAHotKey) {
    makeCommand("cmd");
    for (int code : {int(kKRKey_Tab), int(kKRKey_Shift), int(kKRKey_CapsLock)}) {
        // The key is bound with the very word it is pressed with, so a run here could not be ruled
        // out by a modifier mismatch.
        root().addHotKey(code, 0, KRStringC("cmd"), false);
        EXPECT_FALSE(press(code, 0)) << code;
    }
    EXPECT_EQ(runsOf("cmd"), 0);
}

TEST_F(KRHotKeyTest, HeldKeysRepeatOnlyCommandsThatAskForIt) {
    makeCommand("once");
    // The construction flags are kept and the repeat flag is added to them; passing the repeat
    // flag alone would drop the defaults.
    makeCommand("again", KRCommand::kConstructionFlags | KRCommand::kRepeatOnHeldKeys);
    KRBoolParam* flag = makeBoolParam("flag");
    root().addHotKey('O', 0, KRStringC("once"), false);
    root().addHotKey('A', 0, KRStringC("again"), false);
    root().addHotKey('F', 0, KRStringC("flag"), false);
    // Each key gets one physical press and two auto-repeats. "once" reacts to the first event only
    // and ends at 1, while "again" reacts to all three and ends at 3.
    for (int code : {'O', 'A', 'F'}) {
        press(code, 0);
        press(code, 0, kKRKeyEvent_Down, true);
        press(code, 0, kKRKeyEvent_Down, true);
    }
    EXPECT_EQ(runsOf("once"), 1);
    EXPECT_EQ(runsOf("again"), 3);
    // Toggled once per physical press, through "SetParamValue".
    EXPECT_TRUE(flag->getValue());
    press('F', 0);
    EXPECT_FALSE(flag->getValue());
}

TEST_F(KRHotKeyTest, OtherKindsOfKeyEventReachTheScopeButRunNothing) {
    KRCountedPtr<KRScopedCommand> command(new KRScopedCommand("scoped"));
    root().addHotKey('S', 0, command.get(), false);
    // With consume still false, the scope sees the event but leaves it unconsumed, so press()
    // returns false for all four kinds.
    for (_KRKeyEventType type : {kKRKeyEvent_Up, kKRKeyEvent_Typed, kKRKeyEvent_DoubleKey, kKRKeyEvent_LongKeyStart}) {
        EXPECT_FALSE(press('S', 0, type));
    }
    // The numbers are the enum values of Up, Typed, DoubleKey and LongKeyStart in the order sent.
    // Changing the values of that enum breaks this line.
    EXPECT_EQ(command->kinds, (std::vector<int>{2, 3, 4, 5}));
    // Only the long-press start was recorded among the hits.
    EXPECT_EQ(KRHotKeyMgr::s_mgr->getLastHotKeysText(), KRStringC("  'S'"));
    // A scope that takes the event over stops the command from running.
    command->consume = true;
    EXPECT_TRUE(press('S', 0));
}

TEST_F(KRHotKeyTest, ChainedContextsShadowTheirParentsHotKeys) {
    makeCommand("in-root");
    makeCommand("in-view");
    makeCommand("root-only");
    KRHotKeyMgr& mgr = *KRHotKeyMgr::s_mgr;
    // A null parent means the root context, giving the chain tool, view, root. Creating a context
    // does not make it current.
    KRHotKeyContext* view = mgr.createHotKeyContext(KRStringC("view"), nullptr);
    KRHotKeyContext* tool = mgr.createHotKeyContext(KRStringC("tool"), view);
    EXPECT_EQ(view->getParent(), &root());
    EXPECT_EQ(mgr.getCurrentContext(), &root());
    root().addHotKey(kZ, kCtrl, KRStringC("in-root"), false);
    root().addHotKey('R', 0, KRStringC("root-only"), false);
    view->addHotKey(kZ, kCtrl, KRStringC("in-view"), false);

    mgr.setCurrentContext(KRStringC("tool"));
    EXPECT_EQ(mgr.getCurrentContext(), tool);
    KRHotKeyContext* found = nullptr;
    // "tool" has no hot keys of its own, so the search climbs to "view" and stops there, before it
    // reaches the root's binding for the same keys. The out parameter reports the context that
    // held the match, not the one where the search began.
    EXPECT_EQ(mgr.findHotKey(kZ, kCtrl, &found)->getCommand()->getId(), KRStringC("in-view"));
    EXPECT_EQ(found, view);
    EXPECT_TRUE(press(kZ, kCtrl));
    EXPECT_TRUE(press('R', 0));
    // Searching by command climbs the same chain, so a root binding is found while "tool" is
    // current.
    EXPECT_NE(mgr.findHotKey(KRCommandMgr::s_mgr->findCommand(KRStringC("root-only")), &found), nullptr);
    EXPECT_EQ(found, &root());

    // An unknown id leaves the current context as it was instead of falling back to the root.
    mgr.setCurrentContext(KRStringC("no-such-context"));
    EXPECT_EQ(mgr.getCurrentContext(), tool);
    mgr.setCurrentContext(KRStringC("root-context"));
    // The same keys now run "in-root", since a search from the root does not look down into child
    // contexts. Each command therefore ends with exactly one run.
    EXPECT_TRUE(press(kZ, kCtrl));
    EXPECT_EQ(runsOf("in-view"), 1);
    EXPECT_EQ(runsOf("in-root"), 1);
    EXPECT_EQ(runsOf("root-only"), 1);
}

TEST_F(KRHotKeyTest, TheLookupCacheNeverAnswersARemovedHotKey) {
    makeCommand("first");
    makeCommand("second");
    makeCommand("other");
    root().addHotKey('X', 0, KRStringC("other"), false);
    root().addHotKey(kZ, kCtrl, KRStringC("first"), false);
    // A second binding for the same keys is kept behind the first. Lookup answers with the earlier
    // one until it is removed.
    root().addHotKey(kZ, kCtrl, KRStringC("second"), false);
    KRHotKey* cached = root().findHotKey(kZ, kCtrl);
    EXPECT_EQ(cached->getCommand()->getId(), KRStringC("first"));
    // The lookup above has primed the cache with this hot key. Removal must discard that answer,
    // or the next lookup would return a removed hot key instead of "second".
    ASSERT_TRUE(root().rmvShortCut(cached));
    EXPECT_EQ(root().findHotKey(kZ, kCtrl)->getCommand()->getId(), KRStringC("second"));
    root().rmvShortCut(root().findHotKey(kZ, kCtrl));
    EXPECT_EQ(root().findHotKey(kZ, kCtrl), nullptr);
    // This hot key was not added to any context, so removal must report false.
    KRHotKey outside;
    EXPECT_FALSE(root().rmvShortCut(&outside));
}

TEST_F(KRHotKeyTest, AddingRefusesMissingTargetsAndMarksOnlyRealChanges) {
    KRHotKeyMgr& mgr = *KRHotKeyMgr::s_mgr;
    makeBoolParam("flag");
    // The id exists, but an int parameter has nothing to toggle or run, so it is refused just like
    // an unknown id.
    KRParamMgr::s_mgr->getMainPool().createIntParam(nullptr, KRStringC("number"), KRStringC("number"));
    EXPECT_FALSE(root().addHotKey('N', 0, KRStringC("number"), false));
    EXPECT_FALSE(root().addHotKey('N', 0, KRStringC("nothing"), false));
    // The command-only variant does not fall back to parameters, so "flag" is refused here
    // although addHotKey_Param() accepts it below.
    EXPECT_FALSE(root().addHotKey_Cmd('N', 0, KRStringC("flag"), false));
    // The cast selects the overload that takes an object pointer.
    EXPECT_FALSE(root().addHotKey('N', 0, static_cast<KRExecutiveLayerObject*>(nullptr), false));
    EXPECT_FALSE(mgr.isModified());
    EXPECT_TRUE(root().addHotKey_Param('F', 0, KRStringC("flag"), false));
    EXPECT_TRUE(mgr.isModified());
    // The flag is reset by hand so that the next check shows the effect of clearing alone:
    // clearShortCuts() removes the hot key without marking the manager as modified.
    mgr.setModified(false);
    mgr.clearShortCuts();
    EXPECT_FALSE(mgr.isModified());
    EXPECT_EQ(root().getLastAddedShorCut(), nullptr);
}

TEST_F(KRHotKeyTest, HotKeyTexts) {
    struct Row {
        int code;
        KRModifierFlags modifiers;
        const char* text;
    };
    // Names are written in the order Ctrl, Shift, key. Meta and mouse-button bits are left out of
    // the text, although they do count when a hot key is matched. Function keys are consecutive,
    // so F1 + 3 reads "F4".
    const Row rows[] = {
        {kKRKey_Delete, kCtrl | kKRModifierShift, "Ctrl+Shift+Del"},
        {kKRKey_Delete, 0, "Del"},
        {kZ, kCtrl, "Ctrl+Z"},
        {kZ, kCtrl | kKRModifierShift | kKRModifierMeta | kKRModifierLeftButton, "Ctrl+Shift+Z"},
        {kKRKey_F1 + 3, 0, "F4"},
    };
    for (const Row& row : rows) {
        KRHotKey hotKey(row.code, row.modifiers, nullptr);
        EXPECT_EQ(hotKey.toString().toUtf8(), row.text);
    }
}

TEST_F(KRHotKeyTest, TheRingKeepsTheLastFiveHitsOldestFirst) {
    const char* letters = "ABCDEFGH";
    KRHotKeyMgr& mgr = *KRHotKeyMgr::s_mgr;
    for (int i = 0; i < 3; ++i) {
        KRHotKeyMgr::recordHit(KRStringC("'") + KRStringC(1, letters[i]) + KRStringC("'"));
    }
    // Entries are joined by two spaces. While the ring holds fewer than five hits the text also
    // starts with two spaces; once it is full, as below, it does not.
    EXPECT_EQ(mgr.getLastHotKeysText(), KRStringC("  'A'  'B'  'C'"));
    // Five more hits make eight in all, so A, B and C are pushed out and D to H remain.
    for (int i = 3; i < 8; ++i) {
        KRHotKeyMgr::recordHit(KRStringC("'") + KRStringC(1, letters[i]) + KRStringC("'"));
    }
    EXPECT_EQ(mgr.getLastHotKeysText(), KRStringC("'D'  'E'  'F'  'G'  'H'"));
}

TEST_F(KRHotKeyTest, ABoolParamHotKeyIsRecordedForReplay) {
    // The apostrophe in the id forces the recorder to escape it inside the single-quoted script
    // string.
    KRBoolParam* flag = makeBoolParam("it's");
    flag->addFlags(KRParam::kUndoSensitive);
    root().addHotKey('F', kCtrl, KRStringC("it's"), false);
    KRReplayMgr::s_mgr = new KRReplayMgr();
    // The recording parameter is created here, so this must come before getRecordingParam(). The
    // file is set before recording is switched on, and read only after it is switched off.
    KRReplayMgr::s_mgr->buildParams();
    KRReplayMgr::s_mgr->setReplayFile(KRStringW(tempPath("replay.py").c_str()));
    KRReplayMgr::s_mgr->getRecordingParam()->setValue(true, nullptr);
    EXPECT_TRUE(press('F', kCtrl));
    KRReplayMgr::s_mgr->getRecordingParam()->setValue(false, nullptr);
    KRReplayMgr::s_mgr->releaseParams();
    KRReplayMgr::s_mgr = nullptr;
    EXPECT_TRUE(flag->getValue());
    const std::string lines = readFileBytes(tempPath("replay.py"));
    // 70 is 'F' and 4 is the control modifier; the final 1 is the flag's new value. The hit is
    // written first, then the value change, then the undo step.
    EXPECT_NE(lines.find("kr.ShowKeyboardShortCutHit(70, 4)\nkr.SetParamValue('it\\'s', 1)\nkr.DefineNewUndoStep()\n"),
              std::string::npos)
        << lines;
}

TEST_F(KRHotKeyTest, TheFrameworksHotKeysGoToTheRootContext) {
    KRApplication::buildHotKeys_Fmk();
    struct Row {
        int code;
        KRModifierFlags modifiers;
        const char* id;
    };
    // "redo" has two bindings, so these four rows cover three targets and account for all the hot
    // keys counted at the end.
    const Row rows[] = {{kZ, kCtrl, "undo"},
                        {kZ, kCtrl | kKRModifierShift, "redo"},
                        {'Y', kCtrl, "redo"},
                        {kKRKey_F1 + 3, 0, "repeat"}};
    for (const Row& row : rows) {
        const KRHotKey* hotKey = root().findHotKey(row.code, row.modifiers);
        ASSERT_NE(hotKey, nullptr) << row.id;
        EXPECT_EQ(hotKey->getTarget()->getId(), KRStringC(row.id));
    }
    // No "pref-window" command exists here: its hot key is skipped.
    EXPECT_EQ(root().getHotKeys().size(), 4);
}

}  // namespace
