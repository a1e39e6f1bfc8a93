// The form builder without a platform: lines, blank lines, components by
// object and by id, titled separators and groups with their auto-save ids,
// and the heights of a form whose group folds and unfolds.

#include "KRUITestEnv.h"

#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/ui/KRUIWidgetFactory.h"
#include "framework/ui/layouts/KRFlowFlowLayout.h"
#include "framework/ui/layouts/KRUIGroup.h"
#include "framework/ui/widgets/KREmptyWidget.h"
#include "framework/ui/widgets/KRSeparatorWidget.h"

#include <utility>
#include <vector>

namespace {

using Ptr = KRCountedPtr<KRUIComponent>;

// Gives a component a preferred size and nothing else. The counted pointer keeps it alive in the
// test even when a form does not take it.
Ptr leaf(int width, int height) {
    Ptr c(new KRUIComponent());
    c->setKeySize(kKRKeySize_Preferred, KRPixSize(width, height), true, false);
    return c;
}

// Makes a plain component for every object, remembering the last one.
class MakingFactory : public KRUIWidgetFactory {
public:
    // No object gives no component, so a failed lookup passed on to the factory yields null. The
    // last object is kept for tests that check what the form looked up.
    KRUIComponent* createWidget(KRExecutiveLayerObject* object) override {
        if (!object) {
            return nullptr;
        }
        lastObject = object;
        return new KRUIComponent();
    }
    // Every component it made counts as a param widget.
    bool setParamWidgetObjectId(KRUIComponent* component, unsigned objectId) override {
        // Calls are kept in order, so a test sees which component got which id and when.
        objectIds.emplace_back(component, objectId);
        return true;
    }
    KRExecutiveLayerObject* lastObject = nullptr;
    std::vector<std::pair<KRUIComponent*, unsigned>> objectIds;
};

class KRFlowFlowLayoutTest : public KRUITest {
protected:
    // The group's static paint values, the param manager and the factory are all in place before
    // the form is created, as forms and groups in these tests make use of them.
    void SetUp() override {
        KRUITest::SetUp();
        KRUIGroup::initUIGroupStaticPaintValues();
        KRParamMgr::initSingleton();
        // The factory in place before is remembered, so TearDown can put it back.
        m_previous = KRUIWidgetFactory::install(&m_factory);
        m_form = new KRFlowFlowLayout();
    }
    // Runs in reverse: the form is released while the factory and the param manager still exist.
    // The previous factory must return before m_factory, a member of this fixture, is destroyed.
    void TearDown() override {
        m_form = nullptr;
        KRUIWidgetFactory::install(m_previous);
        KRParamMgr::releaseSingleton();
        KRUITest::TearDown();
    }

    KRFlowFlowLayout& form() { return *m_form; }
    MakingFactory m_factory;

private:
    KRUIWidgetFactory* m_previous = nullptr;
    KRCountedPtr<KRFlowFlowLayout> m_form;
};

TEST_F(KRFlowFlowLayoutTest, ANewFormIsASequentialColumn) {
    // Orientation 1 stacks the lines from top to bottom; a line itself has orientation 0. The gap
    // of 2 comes back in the height sums of the last test.
    EXPECT_EQ(form().getOrientation(), 1);
    EXPECT_EQ(form().getGap(), 2);
    EXPECT_EQ(form().getFlowLayoutMode(), kKRFlowLayout_Sequential);
    EXPECT_STREQ(form().getClassType()->getName(), "KRFlowFlowLayout");
}

TEST_F(KRFlowFlowLayoutTest, NextLineMovesOnOnlyPastAMadeLine) {
    EXPECT_EQ(form().goToNextLine(0), 0);
    EXPECT_EQ(form().getNumChildren(), 0);
    Ptr a = leaf(10, 10);
    form().addComponent(a.get());
    KRFlowLayout* line = form().getLineLayout(0, false);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getFlowLayoutMode(), kKRFlowLayout_Templated);
    EXPECT_EQ(line->getOrientation(), 0);
    EXPECT_EQ(line->getGap(), 3);
    EXPECT_EQ(a->getParent(), line);
    EXPECT_EQ(form().goToNextLine(0), 1);
    // Moving to a line that does not exist yet does not lose the last component.
    EXPECT_EQ(form().getLastComponent(), a.get());
}

TEST_F(KRFlowFlowLayoutTest, ASpacedNextLineSkipsItsSpacer) {
    // The spacer becomes child 0, and the returned 2 is the index of the next line, not the number
    // of children, which is 1.
    EXPECT_EQ(form().goToNextLine(8), 2);
    ASSERT_EQ(form().getNumChildren(), 1);
    auto* spacer = dynamic_cast<KREmptyWidget*>(form().getChild(0));
    ASSERT_NE(spacer, nullptr);
    // The width is left at -1; the height alone is set, and fixed.
    EXPECT_EQ(spacer->getKeySize(kKRKeySize_Preferred), KRPixSize(-1, 8));
    EXPECT_TRUE(spacer->isKeySizeFixed(kKRKeySize_Preferred, 1));

    Ptr a = leaf(10, 10);
    form().addComponent(a.get(), 0.5f);
    ASSERT_EQ(form().getNumChildren(), 3);
    EXPECT_NE(form().getLineLayout(1, false), nullptr);
    EXPECT_EQ(a->getParent(), form().getLineLayout(2, false));
    EXPECT_FLOAT_EQ(a->getParentSizeRatio(), 0.5f);
}

TEST_F(KRFlowFlowLayoutTest, ABlankLineIsNoLineForComponents) {
    Ptr a = leaf(10, 10), b = leaf(10, 10), c = leaf(10, 10);
    form().addComponent(a.get());
    form().addBlankLine(5);
    // A blank line is added as a child, but the current line does not move.
    EXPECT_EQ(form().getCurLine(), 0);
    ASSERT_EQ(form().getNumChildren(), 2);
    EXPECT_NE(dynamic_cast<KREmptyWidget*>(form().getChild(1)), nullptr);

    // Index 1 is the blank line's spacer. A component added there finds no line: it gets no
    // parent, and its ratio of 0.3 is not stored.
    EXPECT_EQ(form().goToNextLine(0), 1);
    form().addComponent(b.get(), 0.3f);
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_FLOAT_EQ(b->getParentSizeRatio(), -1.0f);
    EXPECT_EQ(form().getLastLineLayout(), nullptr);
    EXPECT_EQ(form().getLastComponent(), nullptr);

    EXPECT_EQ(form().goToNextLine(0), 2);
    form().addComponent(c.get());
    EXPECT_EQ(c->getParent(), form().getLineLayout(2, false));
    // An earlier line can still be filled by its index, and the component that was turned away
    // before is placed here with its ratio.
    form().addComponentInLine(b.get(), 0, 0.3f);
    EXPECT_EQ(b->getParent(), form().getLineLayout(0, false));
    EXPECT_FLOAT_EQ(b->getParentSizeRatio(), 0.3f);
}

TEST_F(KRFlowFlowLayoutTest, ComponentsByObjectAndById) {
    KRParamPool& pool = KRParamMgr::s_mgr->getMainPool();
    KRBoolParam* param = pool.createBoolParam(nullptr, "", "show-grid", false);

    EXPECT_EQ(form().addParamComponent("no-such-param", 1.0f), nullptr);
    EXPECT_EQ(form().addCommandComponent("no-such-command", 1.0f), nullptr);
    EXPECT_EQ(form().addComponent(KRStringC("nothing"), 1.0f), nullptr);
    // The failed calls must not leave an empty line behind.
    EXPECT_EQ(form().getNumChildren(), 0);

    KRUIComponent* widget = form().addParamComponent("show-grid", 0.25f);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(m_factory.lastObject, param);
    EXPECT_EQ(widget->getParent(), form().getLineLayout(0, false));
    EXPECT_FLOAT_EQ(widget->getParentSizeRatio(), 0.25f);
    KRUIComponent* byId = form().addComponent(KRStringC("show-grid"), 0.75f);
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(form().getLastComponent(), byId);
    KRUIComponent* inLine = form().addComponentInLine(param, 3, 1.0f);
    ASSERT_NE(inLine, nullptr);
    EXPECT_EQ(inLine->getParent(), form().getLineLayout(3, false));

    // Object ids reach the widget before it is placed, and the last
    // component of the last line.
    KRUIComponent* withId = form().addObjectComponent(param, 7, 1.0f);
    ASSERT_NE(withId, nullptr);
    KRUIComponent* inLineWithId = form().addObjectComponentInLine(param, 9, 1, 1.0f);
    ASSERT_NE(inLineWithId, nullptr);
    EXPECT_EQ(inLineWithId->getParent(), form().getLineLayout(1, false));
    form().setLastCompObjectId(11);
    const std::vector<std::pair<KRUIComponent*, unsigned>> ids = {{withId, 7}, {inLineWithId, 9}, {inLine, 11}};
    EXPECT_EQ(m_factory.objectIds, ids);

    // A widget that no line takes is not kept.
    form().addBlankLine(4);
    EXPECT_EQ(form().addComponentInLine(param, 4, 1.0f), nullptr);
}

TEST_F(KRFlowFlowLayoutTest, SeparatorsTakeTheirHeightTitleAndAutoSaveId) {
    KRAddCollapsableItemData data;
    KRSeparatorWidget* untitled = form().addSeparator(-1, KRStringW(), data);
    // A height of -1 asks for the default, which is 10 without a title and 12 with one.
    EXPECT_EQ(untitled->getKeySize(kKRKeySize_Preferred), KRPixSize(-1, 10));
    EXPECT_EQ(untitled->getCollapseParam(), nullptr);

    KRSeparatorWidget* titled = form().addSeparator(-1, KRStringW(L"Look"), data);
    EXPECT_EQ(titled->getKeySize(kKRKeySize_Preferred), KRPixSize(-1, 12));
    ASSERT_NE(titled->getTitle(), nullptr);
    // The title's text serves as the id of its text resource too.
    EXPECT_EQ(titled->getTitle()->getId(), KRStringC("Look"));
    EXPECT_EQ(titled->getTitle()->getText(), KRStringW(L"Look"));

    // From here on the form's id is put in front of the title: "prefs." and "View" give
    // "prefs.View".
    form().setIdForAutoSaveCollapsed("prefs.");
    data.collapsable = false;
    data.defaultCollapsed = true;
    KRSeparatorWidget* saved = form().addSeparator(7, KRStringW(L"View"), data);
    EXPECT_EQ(saved->getKeySize(kKRKeySize_Preferred, 1), 7);
    // A separator that cannot be folded by the user still gets its collapse param and starts
    // folded, as the data asks.
    EXPECT_FALSE(saved->isCollapsable());
    ASSERT_NE(saved->getCollapseParam(), nullptr);
    EXPECT_EQ(saved->getCollapseParam()->getId(), KRStringC("prefs.View"));
    EXPECT_TRUE(saved->isCollapsed());

    // An id given in the data is used as it is, without the form's "prefs." in front.
    data.autoSaveId = "own-id";
    EXPECT_EQ(form().addSeparator(-1, KRStringW(L"Other"), data)->getCollapseParam()->getId(), KRStringC("own-id"));
    // The four separators are direct children of the form, yet the current line is still 0, as
    // with blank lines.
    EXPECT_EQ(form().getNumChildren(), 4);
    EXPECT_EQ(form().getCurLine(), 0);
}

TEST_F(KRFlowFlowLayoutTest, AGroupTakesTheLayoutsIdFollowedByItsTitle) {
    form().setIdForAutoSaveCollapsed("win.");
    KRAddCollapsableItemData data;
    KRFlowFlowLayout* nested = form().createAndAddGroupAndFFLayout(KRStringW(L"Options"), data);
    ASSERT_NE(nested, nullptr);
    // The data object works in both directions: it takes the settings in and hands the new group
    // out.
    ASSERT_NE(data.group, nullptr);
    EXPECT_TRUE(data.group->isCollapsable());
    EXPECT_EQ(data.group->getGroupName()->getText(), KRStringW(L"Options"));
    EXPECT_EQ(data.group->getMainComponent(), nested);
    EXPECT_EQ(data.group->getParent(), form().getLineLayout(0, false));
    ASSERT_NE(data.group->getCollapseParam(), nullptr);
    EXPECT_EQ(data.group->getCollapseParam()->getId(), KRStringC("win.Options"));
    // The nested form receives the joined id, so folding items inside it would continue from
    // "win.Options". No separator is put in between; the dot comes from the caller's id.
    EXPECT_EQ(nested->getIdForAutoSaveCollapsed(), KRStringC("win.Options"));

    // Without ids nothing is saved; the short form hands the group out.
    KRCountedPtr<KRFlowFlowLayout> plain(new KRFlowFlowLayout());
    KRCountedPtr<KRUIGroup> group;
    KRFlowFlowLayout* inner = plain->createAndAddGroupAndFFLayout(KRStringW(L"G"), &group);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getMainComponent(), inner);
    EXPECT_EQ(group->getCollapseParam(), nullptr);
    EXPECT_TRUE(inner->getIdForAutoSaveCollapsed().empty());

    // No line for the group: nothing made, nothing handed out.
    plain->addBlankLine(3);
    plain->goToNextLine(0);
    EXPECT_EQ(plain->createAndAddGroupAndFFLayout(KRStringW(L"H"), data), nullptr);
    // The data still held the first group. It is reset on failure, so a caller cannot take the old
    // group for a new one.
    EXPECT_EQ(data.group, nullptr);
}

// Three lines, a separator between the first two and a folded group in the
// second: the heights of the lines before and after the group opens.
TEST_F(KRFlowFlowLayoutTest, AFoldedGroupOpensAndTheLinesBelowMoveDown) {
    Ptr a = leaf(50, 20), b = leaf(40, 30), c = leaf(50, 20);
    form().addComponent(a.get());
    form().goToNextLine(0);
    form().addSeparator(10);
    form().goToNextLine(0);
    KRAddCollapsableItemData data;
    data.defaultCollapsed = true;
    // The name of the bool param that stores the folded state, read back after the group opens.
    data.autoSaveId = "form-group";
    KRFlowFlowLayout* nested = form().createAndAddGroupAndFFLayout(KRStringW(L"Group"), data);
    ASSERT_NE(nested, nullptr);
    nested->addComponent(b.get());
    form().goToNextLine(0);
    form().addComponent(c.get());
    ASSERT_EQ(form().getNumChildren(), 4);
    ASSERT_TRUE(data.group->isCollapsed());

    // Higher than the form needs, and the lines below still keep their preferred heights.
    form().setSize(KRPixSize(200, 300));
    form().callLayouting_Rec(false);
    auto lineY = [&](int i) { return form().getChild(i)->getPosition().y; };
    auto lineH = [&](int i) { return form().getChild(i)->getSize().height; };
    EXPECT_EQ(lineH(0), 20);
    EXPECT_EQ(lineY(1), 22);
    EXPECT_EQ(lineH(1), 10);
    // Each line starts after the one above plus the gap of 2: 20 + 2 = 22, 22 + 10 + 2 = 34, and
    // 34 + 16 + 2 = 52 with a folded group of 16.
    EXPECT_EQ(lineY(2), 34);
    EXPECT_EQ(lineH(2), KRUIGroup::COLLAPSED_YSIZE);
    EXPECT_EQ(lineY(3), 52);
    // Four gaps for four lines, so the last one counts its gap too: 66 + 8 = 74.
    EXPECT_EQ(form().getKeySize(kKRKeySize_Preferred, 1), 20 + 10 + 16 + 20 + 4 * 2);
    // The component itself was never hidden; the folded group above it makes it invisible.
    EXPECT_FALSE(b->isReallyVisible());

    data.group->setCollapsed(false);
    // The param holds the folded state and follows at once, before the next layout.
    EXPECT_FALSE(KRParamMgr::s_mgr->getMainPool().findBoolParam("form-group")->getValue());
    // Positions change just with a layout pass, so it has to run again after the group opens.
    form().callLayouting_Rec(false);
    // The nested form: one line of 30 and its gap; the frame adds 28.
    EXPECT_EQ(lineH(2), 30 + 2 + 28);
    // The open group is 60 high instead of 16, so the last line moves from 52 to 96, and the
    // preferred height of the form grows by the same 44, from 74 to 118.
    EXPECT_EQ(lineY(3), 34 + 60 + 2);
    EXPECT_EQ(form().getKeySize(kKRKeySize_Preferred, 1), 20 + 10 + 60 + 20 + 4 * 2);
    EXPECT_TRUE(b->isReallyVisible());
    EXPECT_EQ(b->getSize().height, 30);
}

}  // namespace
