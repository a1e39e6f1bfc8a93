// The undo/redo stack window: the lines of a history with empty entries and
// items without handler, the memory column, and the window following pushes,
// undos and redos of the current stack (but not a clear).

#include "KRAppWindowTestEnv.h"

#include "app/KRTopWindowClass.h"
#include "app/KRTopWindowMgr.h"
#include "app/KRUndoRedoStackWindow.h"
#include "framework/app/KRTextResource.h"
#include "framework/app/KRUndoMgr.h"
#include "framework/app/KRUndoRedoHandler.h"
#include "framework/app/KRUndoRedoItem.h"
#include "framework/app/KRUndoRedoStack.h"
#include "framework/params/KRBoolParam.h"
#include "framework/ui/widgets/KRLabel.h"

#include <string>

namespace {

// Describes itself by its name and holds `memory` bytes.
class NamedItem : public virtual KRUndoRedoItem, public virtual KRUndoRedoHandler {
    KR_TYPED_DECLARE();

    NamedItem() = default;
    NamedItem(const char* itemName, long long bytes) : name(itemName), memory(bytes) {}

    KRUndoRedoHandler* getUndoRedoHandler() override { return this; }
    void onUndoRedo(KRUndoRedoEvent&) override {}
    bool onGetDesc(const KRUndoRedoItem*, KRStringW& desc) const override {
        desc = KRStringW(name.c_str());
        return true;
    }
    std::int64_t onGetMemoryUsed(KRUndoRedoItem*) const override { return memory; }

    std::string name;
    long long memory = 0;
};

// An item nobody can describe.
class BareItem : public virtual KRUndoRedoItem {
    KR_TYPED_DECLARE();

    KRUndoRedoHandler* getUndoRedoHandler() override { return nullptr; }
};

}  // namespace

KR_TYPED_DEFINE(NamedItem, KRUndoRedoItem, KRUndoRedoHandler);
KR_TYPED_DEFINE(BareItem, KRUndoRedoItem);

namespace {

// The lines as "action|info|memory", one per line.
std::string linesOf(const KRSysListView& list) {
    std::string all;
    for (const KRSysListView::Line& line : list.getLines()) {
        for (long long i = 0; i < line.cells.size(); ++i) {
            all += (i ? "|" : "") + line.cells[i].text.toUtf8();
        }
        all += "\n";
    }
    return all;
}

const char* const kSeparator = "--- Undo/Redo ---|------------|\n";

class KRUndoRedoStackWindowTest : public KRAppWindowTest {
protected:
    void SetUp() override {
        KRAppWindowTest::SetUp();
        KRUndoMgr::initSingleton();
        m_stack.setUndoRedoEnabled(true);
        KRUndoMgr::getUndoMgr()->setCurStack(&m_stack);
        KRUndoRedoStackWindow::registerTopWindowClass();
    }
    void TearDown() override {
        KRUndoRedoStackWindow::forgetTopWindowClass();
        KRUndoMgr::getUndoMgr()->setCurStack(nullptr);
        KRUndoMgr::releaseSingleton();
        KRAppWindowTest::TearDown();
    }
    static void setOpen(bool open) {
        KRUndoRedoStackWindow::m_topWindowClassStatic->getWinStateParam()->setValue(open, nullptr);
    }
    static KRUndoRedoStackWindow* window() {
        return dynamic_cast<KRUndoRedoStackWindow*>(KRUndoRedoStackWindow::m_topWindowClassStatic->getWindow());
    }
    static std::string shown() {
        KRSysListView* list = window() ? window()->getList() : nullptr;
        return list ? linesOf(*list) : "no list";
    }
    void push(const char* name) {
        m_stack.PUSH_AND_DO(new NamedItem(name, 8), nullptr);
        m_stack.defineNewUndoStep();
    }

    KRUndoRedoStack m_stack;
};

TEST_F(KRUndoRedoStackWindowTest, EmptyEntriesGetNoLineAndItemsWithoutHandlerAnEmptyOne) {
    KRUndoRedoStack::ItemBlocs undo;
    undo.items = {KRCountedPtr<KRUndoRedoItem>(new NamedItem("first", 1048576)), nullptr,
                  KRCountedPtr<KRUndoRedoItem>(new BareItem()),
                  KRCountedPtr<KRUndoRedoItem>(new NamedItem("huge", 5'000'000'000LL))};
    KRUndoRedoStack::ItemBlocs redo;
    redo.items = {KRCountedPtr<KRUndoRedoItem>(new NamedItem("undone last", 3)), nullptr,
                  KRCountedPtr<KRUndoRedoItem>(new NamedItem("undone first", 4))};
    KRSysListView list;
    KRUndoRedoStackWindow::addHistoryLines(list, undo, redo);
    EXPECT_EQ(linesOf(list), std::string("first||mem=1048576 o\n"
                                         "||mem=0 o\n"
                                         "huge||mem=5000000000 o\n") +
                                 kSeparator + "undone first||mem=4 o\nundone last||mem=3 o\n");

    KRSysListView::Line line;
    setLineContent(line, nullptr);
    ASSERT_EQ(line.cells.size(), 3);
    EXPECT_EQ(line.cells[2].text, KRStringW(L"mem=0 o"));
}

TEST_F(KRUndoRedoStackWindowTest, TheMemoryCellHasAColumnOfItsOwn) {
    push("a");
    setOpen(true);
    ASSERT_NE(window(), nullptr);
    KRSysListView* list = window()->getList();
    ASSERT_NE(list, nullptr);
    const auto& columns = list->getColumns();
    ASSERT_EQ(columns.size(), 3);
    EXPECT_EQ(columns[0].title, KRStringW(L"Action"));
    EXPECT_EQ(columns[0].width, 250);
    EXPECT_EQ(columns[1].title, KRStringW(L"Info"));
    EXPECT_EQ(columns[2].title, KRStringW(L"Memory"));
    EXPECT_GT(columns[2].width, 0);
    EXPECT_EQ(window()->getDebugString(), KRStringC("UndoRedoWindow"));
    EXPECT_EQ(window()->getKeySize(kKRKeySize_Preferred), KRPixSize(400, 400));
    EXPECT_EQ(list->getKeySize(kKRKeySize_Minimum), KRPixSize(200, 200));
}

TEST_F(KRUndoRedoStackWindowTest, TheListFollowsPushUndoAndRedoButNotAClear) {
    setOpen(true);
    EXPECT_EQ(shown(), "no list") << "an empty history shows its label";
    push("a");
    push("b");
    push("c");
    m_stack.doUndo();
    EXPECT_EQ(shown(), std::string("a||mem=8 o\nb||mem=8 o\n") + kSeparator + "c||mem=8 o\n");
    m_stack.doRedo();
    EXPECT_EQ(shown(), std::string("a||mem=8 o\nb||mem=8 o\nc||mem=8 o\n") + kSeparator);

    // A step of two items goes back and comes again at once.
    m_stack.PUSH_AND_DO(new NamedItem("d", 1), nullptr);
    m_stack.PUSH_AND_DO(new NamedItem("e", 2), nullptr);
    m_stack.defineNewUndoStep();
    m_stack.doUndo();
    EXPECT_EQ(shown(), std::string("a||mem=8 o\nb||mem=8 o\nc||mem=8 o\n") + kSeparator + "d||mem=1 o\ne||mem=2 o\n");
    m_stack.doRedo();
    EXPECT_EQ(shown(), std::string("a||mem=8 o\nb||mem=8 o\nc||mem=8 o\nd||mem=1 o\ne||mem=2 o\n") + kSeparator);

    m_stack.clearUndoRedoStack();
    EXPECT_NE(shown(), kSeparator);
    m_stack.JUST_PUSH(new NamedItem("f", 0));
    EXPECT_EQ(shown(), std::string("f||mem=0 o\n") + kSeparator);

    // Stacks still change once the program has removed the records.
    KRTopWindowMgr::getMgr()->removeAllTopWindowClasses();
    push("g");
    m_stack.doUndo();
}

// Nothing to list is said, not shown as an empty grey panel.
TEST_F(KRUndoRedoStackWindowTest, AnEmptyHistoryOrNoStackSaysNoUndoHistory) {
    auto saysEmpty = [] {
        auto* label = dynamic_cast<KRLabel*>(window()->getEmptyLabel());
        return window()->getList() == nullptr && window()->getNumChildren() == 1 && label && label->getLabel() &&
               label->getLabel()->getText() == KRStringW(L"No undo history");
    };
    setOpen(true);
    EXPECT_TRUE(saysEmpty());
    push("a");
    EXPECT_NE(window()->getList(), nullptr);
    EXPECT_EQ(window()->getEmptyLabel(), nullptr);
    KRUndoMgr::getUndoMgr()->setCurStack(nullptr);
    KRUndoRedoStackWindow::onUndoRedoStackModif();
    EXPECT_TRUE(saysEmpty());
}

}  // namespace
