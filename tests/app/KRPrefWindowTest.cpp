// The preferences window on recording peers, its widgets made by a
// recording factory: groups and sub-groups as pages, the panel shown and
// remembered per group, the four commands, the painted frame, a preference
// changed through its widget as one undoable step, and the window the
// preference manager builds once and hands to its class.

#include "KRTopWindowTestEnv.h"

#include "KRRecordingPaintDriver.h"
#include "app/KREULAWindow.h"
#include "app/KRPrefWindow.h"
#include "app/KRTopWindowClass.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRCommandServer.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRPrefMgr.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRUndoMgr.h"
#include "framework/app/KRUndoRedoStack.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/ui/KRMessageBox.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/KRUIWidgetFactory.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/layouts/KRFlowLayout.h"
#include "framework/ui/layouts/KRMainFrame.h"
#include "framework/ui/widgets/KREnumParamWidget.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The temporary stream is destroyed at the end of the statement, which flushes and closes it, so a
// command run next reads all the bytes. Opening it this way also empties a file that was there
// before.
void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A missing file and an empty one both come back as an empty string; a test that must tell them
// apart has to check that the file exists.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A button standing for its command; a press runs it as a widget would.
class CommandButton : public virtual KRWidget {
public:
    explicit CommandButton(KRCommand* command) : m_command(command) {}
    // The factory's getWidgetObject goes through this override to get from a button back to its
    // command.
    KRExecutiveLayerObject* getExecutiveLayerObject() const override { return m_command; }
    // The button names itself as the event's source, so the command arrives with a widget behind
    // it. runCommand, used elsewhere in these tests, starts from an id instead.
    void press() {
        KRExecuteCommandEvent event;
        event.setSource(this);
        KRCommandMgr::s_mgr->executeCommand(m_command, event);
    }

private:
    // Held as a plain pointer and never deleted here, so the command must outlive each press.
    KRCommand* m_command;
};

// An int field: what the user types reaches the param as a widget's
// change, through the framework's parameter-modification command.
class IntField : public virtual KRParamWidget {
public:
    explicit IntField(KRIntParam* param) : KRParamWidget(param) {}
    // getParam gives the general param type, hence the cast. It yields null once the field has
    // been unbound, so call this only while an int param is attached.
    void userTypes(int value) {
        KRExecuteCommandEvent event;
        event.setSource(this);
        KRCommandServer::executeIntParamModifCommand(dynamic_cast<KRIntParam*>(getParam()), value, event);
    }
};

// Makes the enum widgets and the buttons, and knows every KRWidget as a
// widget; logs what it made.
class RecordingWidgetFactory : public KRUIWidgetFactory {
public:
    // A null object and one that is no command both fail the cast: the answer is null and nothing
    // is logged. Only a button really made gets an entry.
    KRUIComponent* createWidget(KRExecutiveLayerObject* object) override {
        auto* command = dynamic_cast<KRCommand*>(object);
        if (!command) {
            return nullptr;
        }
        made.push_back("button:" + std::string(command->getId().c_str()));
        return new CommandButton(command);
    }
    // The widget is bound to its param before it is handed out, so a caller never sees an unbound
    // one. A null param makes no widget and no log entry.
    KRUIComponent* createEnumParamWidget(KREnumParam* param) override {
        if (!param) {
            return nullptr;
        }
        made.push_back("enum:" + std::string(param->getId().c_str()));
        auto* widget = new KREnumParamWidget();
        widget->setParam(param, KRParamWidget::kNoObjectId);
        return widget;
    }
    // Gives two answers: the return value says whether the component is a widget at all, and
    // object says what it stands for. A widget bound to nothing therefore gives true with a null
    // object, while a plain component gives false. The out parameter is written in both cases.
    bool getWidgetObject(const KRUIComponent* component, KRExecutiveLayerObject*& object) const override {
        auto* widget = dynamic_cast<const KRWidget*>(component);
        object = widget ? widget->getExecutiveLayerObject() : nullptr;
        return widget != nullptr;
    }
    // Entries stand in order of creation, as "button:" or "enum:" followed by the id. Tests
    // compare the whole list to check the order, or count one entry to check that the content was
    // built once.
    std::vector<std::string> made;
};

// Surrounds each test with the recording factory, an undo manager with its own stack, the
// preference manager and a message box that only notes its text. All but the stack are global to
// the process, so whatever SetUp installs has to be taken out again in TearDown.
class KRPrefWindowTest : public KRTopWindowTest {
protected:
    void SetUp() override {
        KRTopWindowTest::SetUp();
        // install hands back the factory it replaces, which TearDown puts back.
        m_previousFactory = KRUIWidgetFactory::install(&factory);
        // Each id serves as its own text. Only these five exist as resources: "missing", used
        // further down, is left out on purpose so that looking it up finds nothing.
        for (const char* id : {"G", "H", "S1", "S2", "S3"}) {
            KRResourceServer::addTextRsc_PRIVATE(id, id);
        }
        KRUndoMgr::initSingleton();
        // The undo test counts the items on this very stack, so it must be both enabled and made
        // current before any param changes.
        m_stack.setUndoRedoEnabled(true);
        KRUndoMgr::s_mgr->setCurStack(&m_stack);
        KRPrefMgr::initPrefMgr();
        // The window says in a box what its buttons did: the test reads it.
        KRMessageBox::setShower([this](const KRMessageBox::Request& request) {
            boxes.push_back(request.text.toUtf8());
            return 0;
        });
    }
    void TearDown() override {
        // The lambda captures this fixture, so it may not stay installed after the fixture is
        // gone.
        KRMessageBox::setShower(nullptr);
        KRPrefMgr::releasePrefMgr();
        // The class record is reached through a static, which would otherwise carry over from one
        // test into the next.
        KRPrefWindow::forgetTopWindowClass();
        // The manager points at a member of this fixture, so the stack is detached while both
        // still exist.
        KRUndoMgr::s_mgr->setCurStack(nullptr);
        KRUndoMgr::releaseSingleton();
        KRResourceServer::releaseAllTextRsc();
        KRUIWidgetFactory::install(m_previousFactory);
        KRTopWindowTest::TearDown();
    }

    static KRTextResource* text(const char* id) { return KRResourceServer::findTextRsc(KRStringC(id)); }
    // The middle line holds the sub-group list as child 0 and the shown panel as child 1. Null
    // means that there is no content yet, or that the list stands alone.
    static KRUIComponent* shownPanel(const KRPrefWindow& window) {
        KRFlowLayout* middle = window.getMiddleLine();
        return middle && middle->getNumChildren() > 1 ? middle->getChild(1) : nullptr;
    }
    // Copies the ids in the order of the list, so a comparison checks the order as well as the
    // content.
    static std::vector<std::string> itemIds(const KREnumParam& list) {
        std::vector<std::string> ids;
        for (int i = 0; i < list.getNumItems(); ++i) {
            ids.push_back(list.getItemIdFromIndex(i).c_str());
        }
        return ids;
    }

    RecordingWidgetFactory factory;
    KRUndoRedoStack m_stack;
    std::vector<std::string> boxes;

private:
    KRUIWidgetFactory* m_previousFactory = nullptr;
};

using Ids = std::vector<std::string>;

TEST_F(KRPrefWindowTest, GroupsAndSubGroupsArePagesAndEachGroupRemembersItsPanel) {
    // The window is made directly, without its class or the preference manager, so the test itself
    // has to call buildContent.
    KRCountedPtr<KRPrefWindow> window(new KRPrefWindow());
    KRCountedPtr<KRUIComponent> p1 = namedComponent("P1");
    KRCountedPtr<KRUIComponent> p2 = namedComponent("P2");
    KRCountedPtr<KRUIComponent> p3 = namedComponent("P3");
    // Registered before the content exists: shown once it is built.
    window->addPrefPanel(p1.get(), KRStringC("G"), KRStringC("S1"));
    window->buildContent();
    // This panel comes after the content was built, so the list on show has to grow by itself. It
    // also uses the overload taking resources, where the first panel used ids.
    window->addPrefPanel(p2.get(), text("G"), text("S2"));
    KREnumParam& groups = *window->getGroupsParam();
    KREnumParam& subGroups = *window->getSubGroupsParam();
    EXPECT_EQ(itemIds(groups), Ids({"G"}));
    EXPECT_EQ(itemIds(subGroups), Ids({"S1", "S2"}));
    // Adding S2 does not move the selection: index 0 is still S1, so P1 stays on show.
    EXPECT_EQ(subGroups.getSelectedItemIndex(), 0);
    EXPECT_EQ(shownPanel(*window), p1.get());
    // Showing a panel overwrites its debug text, "P1" here. That is why the checks compare
    // pointers and not names.
    EXPECT_EQ(p1->getDebugString(), KRStringC("cur-pref-panel"));

    // Index 1 is S2. This is also the choice that group G has to remember when the test comes back
    // to it below.
    subGroups.setSelectedItem(1, nullptr);
    EXPECT_EQ(shownPanel(*window), p2.get());
    // A new group goes to the end; the shown group stays.
    window->addPrefPanel(p3.get(), text("H"), text("S3"));
    EXPECT_EQ(itemIds(groups), Ids({"G", "H"}));
    EXPECT_EQ(shownPanel(*window), p2.get());
    // Changing the group refills the sub-group list: S1 and S2 go, S3 alone remains and its panel
    // is shown.
    groups.setSelectedItem(1, nullptr);
    EXPECT_EQ(itemIds(subGroups), Ids({"S3"}));
    EXPECT_EQ(shownPanel(*window), p3.get());
    // Back in G the remembered index 1 wins over the first entry, so P2 is shown and not P1.
    groups.setSelectedItem(0, nullptr);
    EXPECT_EQ(itemIds(subGroups), Ids({"S1", "S2"}));
    EXPECT_EQ(shownPanel(*window), p2.get());
    // A selection past the end shows the first group, and no new panel
    // where the sub-group names none.
    groups.setSelectedItem(7, nullptr);
    EXPECT_EQ(shownPanel(*window), p2.get());
    // Two children are the sub-group list and one panel, so the repeated showing of P2 replaced
    // the panel and did not add a second one.
    EXPECT_EQ(window->getMiddleLine()->getNumChildren(), 2);
}

TEST_F(KRPrefWindowTest, PanelsAreFoundByResourceAndById) {
    // buildContent is never called here: registration and lookup work on the groups alone, without
    // any widget.
    KRPrefWindow window;
    KRCountedPtr<KRUIComponent> p1 = namedComponent("P1");
    KRCountedPtr<KRUIComponent> p2 = namedComponent("P2");
    KRCountedPtr<KRUIComponent> twin = namedComponent("twin");
    KRCountedPtr<KRUIComponent> unnamed = namedComponent("unnamed");
    window.addPrefPanel(p1.get(), text("G"), text("S1"));
    window.addPrefPanel(p2.get(), text("G"), text("S2"));
    // S2 now stands in both groups, so a lookup has to take the group into account to tell p2 from
    // twin.
    window.addPrefPanel(twin.get(), text("H"), text("S2"));
    // A missing sub-group is accepted, unlike a missing group. The panel is then found by passing
    // null again.
    window.addPrefPanel(unnamed.get(), text("H"), nullptr);
    // Refused: no panel, or no group.
    window.addPrefPanel(nullptr, text("G"), text("S3"));
    window.addPrefPanel(p1.get(), nullptr, text("S3"));
    // S3 is a known text but "missing" is not, so the group cannot be resolved and the call is
    // refused.
    window.addPrefPanel(p1.get(), KRStringC("missing"), KRStringC("S3"));
    // Only G and H count: none of the three refused calls left a group behind.
    ASSERT_EQ(window.getGroups().size(), 2);

    EXPECT_EQ(window.getPrefPanel(text("G"), text("S2")), p2.get());
    EXPECT_EQ(window.getPrefPanel(text("H"), text("S2")), twin.get());
    // Without a group the first match in order of registration wins: S2 is found in G before H is
    // looked at.
    EXPECT_EQ(window.getPrefPanel(text("S2")), p2.get());
    EXPECT_EQ(window.getPrefPanel(KRStringC("S2")), p2.get());
    EXPECT_EQ(window.getPrefPanel(KRStringC("H"), KRStringC("S2")), twin.get());
    EXPECT_EQ(window.getPrefPanel(text("H"), nullptr), unnamed.get());
    // An empty id is not the same as a null sub-group, so it does not find the unnamed panel.
    EXPECT_EQ(window.getPrefPanel(KRStringC("H"), KRStringC("")), nullptr);
    // S3 exists as a text, but the calls that named it were refused, so no panel is kept under it.
    EXPECT_EQ(window.getPrefPanel(KRStringC("S3")), nullptr);
    EXPECT_EQ(window.findGroupIndex(text("H")), 1);
    // S1 is a sub-group only, and findGroup searches the groups alone.
    EXPECT_EQ(window.findGroup(text("S1")), nullptr);
}

TEST_F(KRPrefWindowTest, AnEmptyWindowShowsTheBarsAndTheFourButtonsAndItsFrameLines) {
    KRPrefWindow::registerTopWindowClass();
    KRTopWindowClass* record = KRPrefWindow::m_topWindowClassStatic;
    ASSERT_NE(record, nullptr);
    // This flag is what the end of the test relies on, where the closed window is still held by
    // its class.
    EXPECT_NE(record->getFlags() & KRTopWindowClass::kFlagKeepWindow, 0u);
    // Setting the state param to true opens the window, so the window can be fetched from the
    // record afterwards.
    record->getWinStateParam()->setValue(true, nullptr);
    auto* window = dynamic_cast<KRPrefWindow*>(record->getWindow());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->getTitle(), nullptr);
    EXPECT_EQ(window->getTitle()->getId(), KRStringC("pref-window-title"));
    // The order is that of creation: both lists first, then the four buttons from left to right as
    // they stand in the bottom line.
    EXPECT_EQ(factory.made, Ids({"enum:pref-win-groups", "enum:pref-win-subgroups", "button:pref-win-load",
                                 "button:pref-win-save", "button:pref-reset-all", "button:pref-win-close"}));
    // The group bar's row and widget carry no debug text.
    EXPECT_EQ(describeTree(window->getChild(0)),
              "pref-main-vert-FL[[] pref-middle-line[subgroups-enumPrmWidget] pref-bottom-line[load-prefs-button "
              "save-prefs-button reset-all-prefs-button close-prefs-button]]");
    EXPECT_TRUE(window->getGroupsParam()->hasFlags(KRParam::kPreference | KRParam::kAutoSavePreference));
    // The group list is a preference and the sub-group list is not. Comparing the masked bits with
    // zero makes the check fail if even one of the two flags is set.
    EXPECT_EQ(window->getSubGroupsParam()->getFlags() & (KRParam::kPreference | KRParam::kAutoSavePreference), 0);
    EXPECT_EQ(KRParamMgr::s_mgr->getMainPool().findParam(KRStringC("pref-win-groups")), window->getGroupsParam());
    // Selecting in the empty lists does nothing.
    window->getGroupsParam()->setSelectedItem(2, nullptr);
    window->getSubGroupsParam()->setSelectedItem(1, nullptr);
    // The single child is the sub-group list itself, so no panel has appeared.
    EXPECT_EQ(window->getMiddleLine()->getNumChildren(), 1);

    // Clearing the log leaves only the lines drawn by the paint call below.
    KRUITestLog::clear();
    KRRecordingPaintDriver driver(KRPixSize(500, 350));
    KRPaintEvent paint;
    window->setSize(KRPixSize(500, 350));
    window->onPaint(driver, paint);
    // At a size of 500 by 350 the upper line lies at y 22 and the lower at 350 - 26 = 324. The
    // column line at x 100 runs between these two and not over the full height.
    EXPECT_EQ(KRUITestLog::withPrefix("line:"), Ids({"line:0,22-500,22", "line:0,324-500,324", "line:100,22-100,324"}));
    KRPixSize preferred;
    EXPECT_TRUE(window->computeKeySize(preferred, kKRKeySize_Preferred, 3));
    EXPECT_EQ(preferred, KRPixSize(500, 350));

    // Close takes the window out of the tree; its class keeps it.
    KRExecuteCommandEvent other;
    // The window answers false for a command that is not one of its four.
    EXPECT_FALSE(window->onExecuteCommand(record->getSwitchWindowCmd(), other));
    EXPECT_TRUE(runCommand("pref-win-close"));
    EXPECT_EQ(root().getNumChildren(), 0);
    EXPECT_EQ(record->getWindow(), window);
}

TEST_F(KRPrefWindowTest, APreferenceChangedThroughItsWidgetIsOneUndoableStepAndTheButtonsSaveAndReset) {
    // The default 2 and the typed 7 differ, so each later step flips the value: undo gives 2, redo
    // 7, reset 2 and load 7. No step can pass just because nothing happened.
    KRIntParam* level = new KRIntParam(KRStringC("level"), 2);
    level->setDefaultValue(2, true);
    // Marks the param so that its changes go onto the undo stack, which the checks below count.
    level->addFlags(KRParam::kUndoSensitive);
    KRParamMgr::s_mgr->getMainPool().addParam(level);
    KRCountedPtr<IntField> field(new IntField(level));
    field->setDebugString(KRStringC("level-field"));

    KRPrefWindow* window = KRPrefMgr::s_prefMgr->getPrefWindow();
    ASSERT_NE(window, nullptr);
    // The manager's window already has its content, so this first panel is on show at once.
    window->addPrefPanel(field.get(), text("G"), text("S1"));
    EXPECT_EQ(shownPanel(*window), field.get());
    // Everything bound to a widget of the window becomes a preference.
    EXPECT_FALSE(level->hasFlags(KRParam::kPreference));
    // Params are found through the widgets in the window, so the field has to be added before this
    // call.
    KRPrefMgr::s_prefMgr->autoSetAllParamsInWindowAsPreference();
    EXPECT_TRUE(level->hasFlags(KRParam::kPreference));

    field->userTypes(7);
    EXPECT_EQ(level->getValue(), 7);
    // One item holding one entry: the typed change is a single step, and one undo takes all of it
    // back.
    EXPECT_EQ(m_stack.getUndoItems().getNumItems(), 1);
    EXPECT_EQ(m_stack.getLastUndoBlockSize(), 1);
    KRUndoMgr::s_mgr->doUndo();
    EXPECT_EQ(level->getValue(), 2);
    KRUndoMgr::s_mgr->doRedo();
    EXPECT_EQ(level->getValue(), 7);

    // Save writes it, reset brings the default back, load the saved value.
    auto* save = dynamic_cast<CommandButton*>(KRUIServer::findUICompFromELO(window->getSaveCmd(), window));
    ASSERT_NE(save, nullptr);
    // Save goes through its button, from widget to command manager to window, while the other two
    // commands are run by id.
    save->press();
    EXPECT_TRUE(std::filesystem::exists(folder() + "/preferences.pref"));
    // Reset has to come between save and load. With the value back at 2, the 7 seen after loading
    // can only have come from the file.
    EXPECT_TRUE(runCommand("pref-reset-all"));
    EXPECT_EQ(level->getValue(), 2);
    EXPECT_TRUE(runCommand("pref-win-load"));
    EXPECT_EQ(level->getValue(), 7);
    window->addPrefPanel(nullptr, text("G"), text("S2"));
    // Unbinds the field while the param is still alive; userTypes must not be called on it after
    // this.
    field->setParam(nullptr, KRParamWidget::kNoObjectId);
}

// Load and Save say what they did, a damaged file names its kept copy, and
// Reset All leaves the licence agreement as the user gave it.
TEST_F(KRPrefWindowTest, LoadAndSaveSayWhatTheyDidAndResetKeepsTheAgreement) {
    // Creates the "EULA-agreed" param in the main pool, which the fixture does not do by itself.
    KREULAWindow::buildParamsAndCommands();
    KRBoolParam* agreed = KRParamMgr::s_mgr->getMainPool().findBoolParam(KRStringC("EULA-agreed"));
    ASSERT_NE(agreed, nullptr);
    agreed->setValue(true, nullptr);
    KRIntParam* level = new KRIntParam(KRStringC("level"), 7);
    // No widget shows this param, so the flag that autoSetAllParamsInWindowAsPreference would set
    // is given by hand.
    level->addFlags(KRParam::kPreference);
    KRParamMgr::s_mgr->getMainPool().addParam(level);
    KRCountedPtr<KRPrefWindow> window(new KRPrefWindow());
    window->buildContent();
    const std::string file = folder() + "/preferences.pref";

    struct Case {
        const char* command;
        const char* before;  // the main file's bytes first; null: no file
        // Pieces of text to be found in the boxes, one for each box and in the same order.
        std::vector<std::string> said;
    };
    // The order of the cases matters. A null before removes the file, "" leaves it as the last
    // case left it, and other text overwrites it. The third case therefore loads what the second
    // one saved, and the fourth damages that same file.
    const Case cases[] = {
        {"pref-win-load", nullptr, {"No preferences to load: \"" + file + "\" does not exist yet"}},
        {"pref-win-save", nullptr, {"Preferences saved to \"" + file + "\"."}},
        {"pref-win-load", "", {"Preferences loaded from \"" + file + "\"."}},
        {"pref-win-load", "pref", {file + "\" is damaged. It is kept as \"" + file + ".damaged\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.before ? std::string(" over \"") + c.before + "\"" : ""));
        if (!c.before) {
            std::filesystem::remove(file);
        } else if (*c.before) {
            writeFile(file, c.before);
        }
        boxes.clear();
        EXPECT_TRUE(runCommand(c.command));
        // Must stop the test on a mismatch, because the loop below uses the index of a box to read
        // said.
        ASSERT_EQ(boxes.size(), c.said.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_NE(boxes[i].find(c.said[i]), std::string::npos) << boxes[i];
        }
    }
    // The kept copy holds the damaged bytes unchanged, so nothing of the user's file is lost.
    EXPECT_EQ(readFile(file + ".damaged"), "pref");

    boxes.clear();
    EXPECT_TRUE(runCommand("pref-reset-all"));
    // This param was given no default of its own, so reset takes it from 7 to 0.
    EXPECT_EQ(level->getValue(), 0);
    EXPECT_TRUE(agreed->getValue());
    // Reset is the one command here that opens no box.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(KRPrefWindowTest, LoadAndResetRepaintTheMainFrameTooAndTheBarsFitTheFrameLines) {
    // The factor is shared by the whole process, so it is kept here and put back on the last line
    // of the test.
    const float scaling = KRUIComponentsInternal::s_UIScalingFactor;
    KRUIComponentsInternal::s_UIScalingFactor = 1.0f;
    KRCountedPtr<KRMainFrame> main(new KRMainFrame());
    main->setDebugString(KRStringC("main"));
    root().addChild(main.get(), -1);
    mgr().setMainFrame(main.get());
    KRCountedPtr<KRPrefWindow> window(new KRPrefWindow());
    window->buildContent();
    window->setDebugString(KRStringC("prefs"));
    KRFloatingFrame* frame = mgr().addInFloatingFrame(window.get(), true, false);
    frame->setSize(KRPixSize(500, 350));
    // Positions and sizes are read further down, so the layouts have to be settled first.
    mgr().validateAllLayouts(false);

    struct Case {
        const char* command;
        Ids repaints;
    };
    // Save changes no value, so only the preferences window repaints. Load and reset may change
    // what the main frame shows, so it repaints too, after the window.
    for (const Case& c :
         {Case{"pref-win-save", {"repaint:prefs"}}, Case{"pref-win-load", {"repaint:prefs", "repaint:main"}},
          Case{"pref-reset-all", {"repaint:prefs", "repaint:main"}}}) {
        KRUITestLog::clear();
        EXPECT_TRUE(runCommand(c.command));
        EXPECT_EQ(KRUITestLog::withPrefix("repaint:"), c.repaints) << c.command;
    }

    // At scale 1 the bars are 20 high and the column 100 wide, inside the
    // lines painted at y 22, y H - 26 and x 100.
    KRUIComponent* column = window->getChild(0);
    // The three children are the group bar's row, the middle line and the bottom line, read below
    // as 0, 1 and 2.
    ASSERT_EQ(column->getNumChildren(), 3);
    // Taken from the window and not from the frame's 350, since the bottom line is placed by the
    // window's own height.
    const int h = window->getSize().height;
    KRUIComponent* groupBar = column->getChild(0)->getChild(0);
    ASSERT_NE(groupBar, nullptr);
    EXPECT_EQ(groupBar->getSize().height, 20);
    EXPECT_LE(column->getChild(0)->getPosition().y + column->getChild(0)->getSize().height, 22);
    KRUIComponent* bottom = column->getChild(2);
    EXPECT_EQ(bottom->getSize().height, 20);
    // With a height of 350, for example, the bar must start between 324 and 330: below the painted
    // line, and with its 20 pixels still inside the window.
    EXPECT_GE(bottom->getPosition().y, h - 26);
    EXPECT_LE(bottom->getPosition().y + 20, h);
    EXPECT_EQ(window->getMiddleLine()->getChild(0)->getSize().width, 100);
    // The manager holds a pointer to a frame owned by this test, so it is cleared before the frame
    // goes.
    mgr().setMainFrame(nullptr);
    KRUIComponentsInternal::s_UIScalingFactor = scaling;
}

TEST_F(KRPrefWindowTest, ThePreferenceManagerBuildsTheWindowOnceAndItsCommandsGoWithIt) {
    KRPrefWindow::registerTopWindowClass();
    KRTopWindowClass* record = KRPrefWindow::m_topWindowClassStatic;
    KRPrefWindow* window = KRPrefMgr::s_prefMgr->getPrefWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(KRPrefMgr::s_prefMgr->getPrefWindow(), window);
    // The window built by the manager is handed to the class as well, so both hold the same
    // object.
    EXPECT_EQ(record->getWindow(), window);
    EXPECT_EQ(window->getTopWinClass(), record);
    EXPECT_EQ(std::count(factory.made.begin(), factory.made.end(), "enum:pref-win-groups"), 1);
    // Opening through the class shows that very window, built once.
    record->getWinStateParam()->setValue(true, nullptr);
    EXPECT_EQ(record->getWindow(), window);
    EXPECT_EQ(std::count(factory.made.begin(), factory.made.end(), "enum:pref-win-groups"), 1);
    record->closeTopWindow(1);
    // Closing does not make the class let go of the window; only releaseWindow below does that.
    EXPECT_EQ(record->getWindow(), window);

    // The last holders let go: the window's commands leave the manager, so
    // a run by id reaches no freed window.
    record->releaseWindow();
    // The class and the manager both hold the window, so both must release it before its commands
    // go. The local window pointer must not be used from here on.
    KRPrefMgr::s_prefMgr->releaseObjects();
    for (const char* id : {"pref-win-close", "pref-win-save", "pref-win-load", "pref-reset-all"}) {
        // Looking up and running are checked apart: the id is unknown, and a run by that id
        // reports false.
        EXPECT_EQ(KRCommandMgr::s_mgr->findCommand(KRStringC(id)), nullptr) << id;
        EXPECT_FALSE(runCommand(id)) << id;
    }
}

}  // namespace
