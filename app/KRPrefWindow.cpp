/*
 * Keeps preference panels in groups and sub-groups and shows one at a time, picked through two
 * enum params: the groups along the top and the shown group's sub-groups in the left column. A
 * choice arrives in onValueChanged(), which refills the sub-group list when the group changed and
 * then swaps the panel in the middle line. Panels may be added before or after buildContent(),
 * since the update methods do nothing until the params and the middle line exist. Four commands
 * load, save, reset and close.
 */
#include "app/KRPrefWindow.h"

#include "app/KRDefaultTexts.h"
#include "app/KRHandledCommand.h"
#include "app/KRPrefOutcome.h"
#include "app/KRTopWindowClass.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRPrefMgr.h"
#include "framework/app/KRResourceServer.h"
#include "framework/math/KRColor3ub.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/params/KRParamValueChangedEvent.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRPaintDriver.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/layouts/KRFlowLayout.h"
#include "framework/ui/layouts/KRFrame.h"
#include "framework/ui/layouts/KRParentLayoutOption.h"
#include "framework/ui/widgets/KREnumParamWidget.h"

KR_TYPED_DEFINE(KRPrefWindow, KRTopWindow, KRUIComponent, KRCommandHandler);

// The class id and the four command ids double as text-resource ids, so changing one here also
// changes which text is looked up.
const char* const KRPrefWindow::s_classId = "pref-window";
const char* const KRPrefWindow::s_groupsParamId = "pref-win-groups";
const char* const KRPrefWindow::s_subGroupsParamId = "pref-win-subgroups";
const char* const KRPrefWindow::s_closeCmdId = "pref-win-close";
const char* const KRPrefWindow::s_resetCmdId = "pref-reset-all";
const char* const KRPrefWindow::s_loadCmdId = "pref-win-load";
const char* const KRPrefWindow::s_saveCmdId = "pref-win-save";

KRTopWindowClass* KRPrefWindow::m_topWindowClassStatic = nullptr;

namespace {

// The bars' heights and the column's width at scale 1; the painted lines
// frame them at these unscaled positions.
constexpr int kBarHeight = 20;
constexpr int kColumnWidth = 100;

// A missing text matches no id, so a panel added without a sub-group name can't be found by id.
bool sameId(const KRTextResource* rsc, const KRStringC& id) { return rsc && rsc->getId() == id; }

// A row (0) or a column (1), with the debug text when one is given.
KRCountedPtr<KRFlowLayout> makeLine(int orientation, const char* debugString) {
    KRCountedPtr<KRFlowLayout> line(new KRFlowLayout());
    line->setOrientation(orientation);
    if (debugString) {
        line->setDebugString(KRStringC(debugString));
    }
    return line;
}

// The first panel, over the groups that match in order, whose sub-group
// name matches.
template <class GroupMatch, class NameMatch>
KRUIComponent* findPanel(const KRArray<KRPrefWindow::PrefGroup>& groups, GroupMatch inGroup, NameMatch named) {
    // subGroupNames and panels run in parallel: index i means the same panel in both. With y in
    // group A and again in group B, a search by sub-group alone answers A's, as A was added first.
    // The pointer returned is borrowed; the group keeps the panel.
    for (const KRPrefWindow::PrefGroup& entry : groups) {
        if (!inGroup(entry)) {
            continue;
        }
        for (long long i = 0; i < entry.panels.size(); ++i) {
            if (named(entry.subGroupNames[i].get())) {
                return entry.panels[i].get();
            }
        }
    }
    return nullptr;
}

void setHeightBounds(KRUIComponent& component, int height) {
    // The same height as minimum and maximum leaves the layout no room to stretch or squeeze the
    // component.
    component.setKeySize(kKRKeySize_Minimum, KRPixSize(-1, height), true, true);
    component.setKeySize(kKRKeySize_Maximum, KRPixSize(-1, height), true, true);
}

void setHAlign(KRUIComponent& component, KRAlignmentEnum align) {
    component.getParentLayoutOptions(true)->setHAlign(align);
}

void addWidget(KRUIComponent& line, KRUIComponent* widget, const char* debugString) {
    if (!widget) {
        return;
    }
    // Holds the new widget during the call, so that it is freed and not leaked if the line doesn't
    // keep it.
    KRCountedPtr<KRUIComponent> held(widget);
    widget->setDebugString(KRStringC(debugString));
    line.addChild(widget, -1);
}

void repaintMainFrame() {
    KRUIComponentsMgr* mgr = KRUIComponentsMgr::s_mgr;
    if (KRFrame* main = mgr ? mgr->getMainFrame() : nullptr) {
        main->askRepaint();
    }
}

}  // namespace

void KRPrefWindow::registerTopWindowClass() {
    // Has to run before a window is made: the constructor looks up the title text by the id given
    // here.
    KRDefaultTexts::ensure({{s_classId, "Preferences"},
                            {"pref-window-title", "Preferences"},
                            {s_closeCmdId, "Close"},
                            {s_resetCmdId, "Reset All"},
                            {s_loadCmdId, "Load"},
                            {s_saveCmdId, "Save"}});
    m_topWindowClassStatic = buildTopWindowClassForSingleton(*getClassTypeStatic(), KRStringC(s_classId));
    // Added to the flags already there, so that those set by the class builder stay.
    m_topWindowClassStatic->setFlags(m_topWindowClassStatic->getFlags() | KRTopWindowClass::kFlagKeepWindow);
}

KRPrefWindow::KRPrefWindow() { setTitle(KRResourceServer::findTextRsc(KRStringC("pref-window-title"))); }

KRPrefWindow::~KRPrefWindow() {
    // Cleared first: from here on updateCurrentPrefPanel() does nothing, even if a list still
    // reports a change.
    m_middleLine = nullptr;
    for (KRCountedPtr<KREnumParam>* list : {&m_groupsParam, &m_subGroupsParam}) {
        // The param pool was given these lists too, so they can outlive the window; a listener
        // left in place would be called after its destruction.
        if (*list) {
            (*list)->removeListener(this);
        }
        *list = nullptr;
    }
    for (KRCountedPtr<KRCommand>* slot : {&m_saveCmd, &m_loadCmd, &m_closeCmd, &m_resetCmd}) {
        KRHandledCommand::release(*slot, this);
    }
}

// ---- Panels ------------------------------------------------------------------------

void KRPrefWindow::addPrefPanel(KRUIComponent* panel, KRTextResource* group, KRTextResource* subGroup) {
    // A panel needs a group, but the sub-group may be null; such a panel is then found by passing
    // a null sub-group pointer.
    if (!panel || !group) {
        return;
    }
    PrefGroup* target = findGroup(group);
    if (!target) {
        PrefGroup added;
        added.name = group;
        added.currentSubGroup = 0;
        m_groups.push_back(added);
        // Taken after the push_back, because growing the array can move its entries. For the same
        // reason the pointer must not be kept past the next added group.
        target = &m_groups.back();
    }
    // Both arrays must grow together. A sub-group added twice gets two entries, and lookups answer
    // the first.
    target->subGroupNames.push_back(KRCountedPtr<KRTextResource>(subGroup));
    target->panels.push_back(KRCountedPtr<KRUIComponent>(panel));
    updateGroupsEnumParam();
    updateSubGroupsEnumParam();
    // One child means that the middle line holds just the sub-groups list and no panel yet. With
    // two, a panel is on show and a newly added one doesn't replace it.
    if (m_middleLine && m_middleLine->getNumChildren() == 1) {
        updateCurrentPrefPanel();
    }
}

void KRPrefWindow::addPrefPanel(KRUIComponent* panel, const KRStringC& groupId, const KRStringC& subGroupId) {
    // The texts must be registered before this call: if the lookup of the group answers null, the
    // panel isn't added.
    addPrefPanel(panel, KRResourceServer::findTextRsc(groupId), KRResourceServer::findTextRsc(subGroupId));
}

// Compares resource pointers, not ids: another resource with the same id doesn't match.
KRUIComponent* KRPrefWindow::getPrefPanel(const KRTextResource* group, const KRTextResource* subGroup) const {
    return findPanel(
        m_groups, [group](const PrefGroup& entry) { return entry.name.get() == group; },
        [subGroup](const KRTextResource* name) { return name == subGroup; });
}

KRUIComponent* KRPrefWindow::getPrefPanel(const KRTextResource* subGroup) const {
    return findPanel(
        m_groups, [](const PrefGroup&) { return true; },
        [subGroup](const KRTextResource* name) { return name == subGroup; });
}

KRUIComponent* KRPrefWindow::getPrefPanel(const KRStringC& groupId, const KRStringC& subGroupId) const {
    return findPanel(
        m_groups, [&groupId](const PrefGroup& entry) { return sameId(entry.name.get(), groupId); },
        [&subGroupId](const KRTextResource* name) { return sameId(name, subGroupId); });
}

KRUIComponent* KRPrefWindow::getPrefPanel(const KRStringC& subGroupId) const {
    return findPanel(
        m_groups, [](const PrefGroup&) { return true; },
        [&subGroupId](const KRTextResource* name) { return sameId(name, subGroupId); });
}

// A group is identified by its text resource's pointer; -1 means that no panel has been added
// under it.
int KRPrefWindow::findGroupIndex(KRTextResource* group) const {
    for (long long i = 0; i < m_groups.size(); ++i) {
        if (m_groups[i].name.get() == group) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

KRPrefWindow::PrefGroup* KRPrefWindow::findGroup(KRTextResource* group) const {
    const int index = findGroupIndex(group);
    // The cast gives callers a writable entry from a const method: addPrefPanel() appends to it
    // and onValueChanged() stores the chosen sub-group in it.
    return index < 0 ? nullptr : const_cast<PrefGroup*>(&m_groups[index]);
}

KRPrefWindow::PrefGroup* KRPrefWindow::shownGroup() const {
    if (m_groups.empty()) {
        return nullptr;
    }
    // Falls back to the first group when the list doesn't exist yet or has no valid selection:
    // with three groups, an index of -1 or 3 gives group 0. The answer is null just when there are
    // no groups.
    const int index = m_groupsParam ? m_groupsParam->getSelectedItemIndex() : -1;
    const bool inRange = index >= 0 && index < static_cast<int>(m_groups.size());
    return const_cast<PrefGroup*>(&m_groups[inRange ? index : 0]);
}

// ---- Lists and the shown panel -----------------------------------------------------

void KRPrefWindow::updateGroupsEnumParam() {
    if (!m_groupsParam) {
        return;
    }
    // Refilled in the order of m_groups, because shownGroup() uses the selected item's index
    // directly as an index into that array.
    m_groupsParam->clearItems(false);
    for (const PrefGroup& entry : m_groups) {
        m_groupsParam->addItem(entry.name.get(), nullptr, false);
    }
    m_groupsParam->endAddItems();
}

void KRPrefWindow::updateSubGroupsEnumParam() {
    PrefGroup* group = shownGroup();
    if (!group || !m_subGroupsParam) {
        return;
    }
    m_subGroupsParam->clearItems(false);
    for (const KRCountedPtr<KRTextResource>& name : group->subGroupNames) {
        m_subGroupsParam->addItem(name.get(), nullptr, false);
    }
    m_subGroupsParam->endAddItems();
    // Brings back the sub-group last chosen in this group. If group A was left at 2 and B at 0,
    // going from A to B and back selects 2 again.
    m_subGroupsParam->setSelectedItem(group->currentSubGroup, nullptr);
}

void KRPrefWindow::updateCurrentPrefPanel() {
    PrefGroup* group = m_middleLine ? shownGroup() : nullptr;
    if (!group || !m_subGroupsParam) {
        return;
    }
    const int index = m_subGroupsParam->getSelectedItemIndex();
    // An index outside the group's panels leaves the panel on show as it is.
    if (index < 0 || index >= static_cast<int>(group->panels.size())) {
        return;
    }
    // A counted copy, so that the panel stays alive while the children change.
    KRCountedPtr<KRUIComponent> panel = group->panels[index];
    if (!panel) {
        return;
    }
    // Opened after the early returns, so a call that changes nothing starts no tree modification;
    // the destructor ends it.
    KRAutoStartEndComponentTreeModif bracket;
    panel->setDebugString(KRStringC("cur-pref-panel"));
    // Child 0 is the sub-groups list and child 1 the panel. The first panel is added, a later one
    // replaces child 1, and the one already on show is left alone.
    if (m_middleLine->getNumChildren() == 1) {
        m_middleLine->addChild(panel.get(), -1);
    } else if (m_middleLine->getChild(1) != panel.get()) {
        m_middleLine->setChild(panel.get(), 1);
    }
}

void KRPrefWindow::onValueChanged(KRParamValueChangedEvent& event) {
    KRParam* param = event.getParam();
    if (!param) {
        return;
    }
    if (param == m_groupsParam.get()) {
        // The order matters: the panel is picked by the sub-group list's selection, which must
        // belong to the new group first.
        updateSubGroupsEnumParam();
        updateCurrentPrefPanel();
        return;
    }
    if (param != m_subGroupsParam.get()) {
        return;
    }
    if (PrefGroup* group = shownGroup()) {
        // Remembered in the group itself, so that updateSubGroupsEnumParam() can restore it when
        // the user comes back to this group.
        group->currentSubGroup = m_subGroupsParam->getSelectedItemIndex();
    }
    updateCurrentPrefPanel();
}

// ---- Building ----------------------------------------------------------------------

void KRPrefWindow::buildContent() {
    // The middle line doubles as the mark that the content exists; without this check a second
    // call would build the lists, commands and widgets again.
    if (m_middleLine) {
        return;
    }
    // Lists and commands come first, since buildComponents() makes its widgets from them.
    buildLists();
    buildCommands();
    buildComponents();
}

void KRPrefWindow::buildLists() {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    m_groupsParam = new KREnumParam(KRStringC(s_groupsParamId));
    m_groupsParam->setWidgetStyle(3);
    m_groupsParam->setWidgetOrientation(0);
    // The chosen group is an auto-saved preference. The sub-groups list gets no such flags; its
    // choice is remembered per group in m_groups.
    m_groupsParam->addFlags(KRParam::kPreference | KRParam::kAutoSavePreference);
    m_subGroupsParam = new KREnumParam(KRStringC(s_subGroupsParamId));
    m_subGroupsParam->setWidgetStyle(2);
    m_subGroupsParam->setWidgetOrientation(1);
    for (KREnumParam* list : {m_groupsParam.get(), m_subGroupsParam.get()}) {
        list->addListener(this, true);
        // Without a pool the lists still work in this window; they just aren't registered there.
        if (pool) {
            pool->addParam(list);
        }
    }
    // Panels registered before the content was built.
    updateGroupsEnumParam();
    updateSubGroupsEnumParam();
}

void KRPrefWindow::buildCommands() {
    m_closeCmd = KRHandledCommand::create(this, s_closeCmdId);
    m_resetCmd = KRHandledCommand::create(this, s_resetCmdId);
    m_loadCmd = KRHandledCommand::create(this, s_loadCmdId);
    m_saveCmd = KRHandledCommand::create(this, s_saveCmdId);
}

void KRPrefWindow::buildComponents() {
    // Covers the whole build; the bracket that updateCurrentPrefPanel() opens at the end nests
    // inside it.
    KRAutoStartEndComponentTreeModif bracket;
    KRCountedPtr<KRFlowLayout> column = makeLine(1, "pref-main-vert-FL");
    column->setFlowLayoutMode(kKRFlowLayout_Proportional);
    column->setGap(8);
    addChild(column.get(), -1);

    // The row is bounded like its bar, so that the column gives the bar its
    // height and no more: the painted line under it stays in place.
    KRCountedPtr<KRFlowLayout> groupsRow = makeLine(0, nullptr);
    setHAlign(*groupsRow, kKRAlign_HCenter);
    setHeightBounds(*groupsRow, kBarHeight);
    if (KRUIComponent* groups = KRUIServer::createEnumParamWidget(m_groupsParam.get())) {
        KRCountedPtr<KRUIComponent> held(groups);
        setHeightBounds(*groups, kBarHeight);
        groupsRow->addChild(groups, -1);
    }
    column->addChild(groupsRow.get(), -1);

    KRCountedPtr<KRFlowLayout> middle = makeLine(0, "pref-middle-line");
    middle->setKeySize(kKRKeySize_Minimum, KRPixSize(300, 150), true, true);
    column->addChild(middle.get(), -1);
    // Set before the list is added, and the list must go in first: updateCurrentPrefPanel() counts
    // on finding it as child 0.
    m_middleLine = middle.get();
    if (KRUIComponent* subGroups = KRUIServer::createEnumParamWidget(m_subGroupsParam.get())) {
        KRCountedPtr<KRUIComponent> held(subGroups);
        subGroups->setDebugString(KRStringC("subgroups-enumPrmWidget"));
        if (auto* widget = dynamic_cast<KREnumParamWidget*>(subGroups)) {
            widget->setGap(2);
            widget->setMarginX(3);
            widget->setMarginY(3);
        }
        // Minimum, maximum and preferred width are all 100, which holds the column to the vertical
        // line that onPaint() draws at x = 100.
        for (KRKeySizeTypesEnum type : {kKRKeySize_Minimum, kKRKeySize_Maximum, kKRKeySize_Preferred}) {
            subGroups->setKeySize(type, KRPixSize(kColumnWidth, -1), true, true);
        }
        setHAlign(*subGroups, kKRAlign_Right);
        middle->addChild(subGroups, -1);
    }

    KRCountedPtr<KRFlowLayout> bottom = makeLine(0, "pref-bottom-line");
    bottom->setGap(8);
    setHeightBounds(*bottom, kBarHeight);
    setHAlign(*bottom, kKRAlign_HCenter);
    column->addChild(bottom.get(), -1);
    addWidget(*bottom, KRUIServer::createWidget(m_loadCmd.get()), "load-prefs-button");
    addWidget(*bottom, KRUIServer::createWidget(m_saveCmd.get()), "save-prefs-button");
    addWidget(*bottom, KRUIServer::createWidget(m_resetCmd.get()), "reset-all-prefs-button");
    addWidget(*bottom, KRUIServer::createWidget(m_closeCmd.get()), "close-prefs-button");

    // A panel registered before the content was built shows at once.
    updateCurrentPrefPanel();
}

// ---- Component ---------------------------------------------------------------------

void KRPrefWindow::layout() { KRUIComponent::layout(); }

bool KRPrefWindow::computeKeySize(KRPixSize& size, KRKeySizeTypesEnum type, int dimensions) {
    if (type == kKRKeySize_Minimum || type == kKRKeySize_Maximum) {
        // The limits come from the content through the base class; just the preferred size is
        // fixed here. Any other type answers true with the size untouched.
        return KRUIComponent::computeKeySize(size, type, dimensions);
    }
    if (type == kKRKeySize_Preferred) {
        size = KRPixSize(500, 350);
    }
    return true;
}

void KRPrefWindow::onPaint(KRPaintDriver& driver, KRPaintEvent&) {
    const int w = getSize().width;
    const int h = getSize().height;
    driver.setColor(KRColor3ub(10, 10, 10));
    // The lines fall in the gaps between the bars and the middle. At scale 1 and a height of 350,
    // the top bar ends at 20 and the gap of 8 at 28, with the line at 22; the lower gap runs from
    // 322 to 330, with the line at 324.
    driver.drawLine(KRVec2i(0, 22), KRVec2i(w, 22));
    driver.drawLine(KRVec2i(0, h - 26), KRVec2i(w, h - 26));
    driver.drawLine(KRVec2i(100, 22), KRVec2i(100, h - 26));
}

bool KRPrefWindow::onExecuteCommand(const KRCommand* cmd, KRExecuteCommandEvent&) {
    // Without a command manager the slots are null, and a null command would otherwise match the
    // first one and close the window.
    if (!cmd) {
        return false;
    }
    KRPrefMgr* prefs = KRPrefMgr::s_prefMgr;
    if (cmd == m_closeCmd.get()) {
        if (KRUIComponentsMgr::s_mgr) {
            // Nothing of the window is used after this call, as it may drop the last reference to
            // it.
            KRUIComponentsMgr::s_mgr->removeComponent(this);
        }
        return true;
    }
    if (cmd == m_saveCmd.get()) {
        // Without a preferences manager the command still counts as handled, but nothing is saved
        // and no message appears.
        if (prefs) {
            KRPrefOutcome::tellSave(prefs->savePreferences(), prefs->getMainPrefFile());
        }
        askRepaint();
        return true;
    }
    if (cmd == m_loadCmd.get() || cmd == m_resetCmd.get()) {
        if (prefs && cmd == m_loadCmd.get()) {
            KRPrefOutcome::tellLoad(prefs->loadPreferences(), prefs->getMainPrefFile());
        } else if (prefs) {
            prefs->resetAllPreferences();
        }
        askRepaint();
        // Loading or resetting can change values that the main frame shows, so it is repainted
        // too; saving changes none and repaints just this window.
        repaintMainFrame();
        return true;
    }
    return false;
}
