#pragma once

#include "framework/app/KRBackInEventLoopListener.h"
#include "framework/app/KRCommandHandler.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"
#include "framework/params/KRParamListener.h"
#include "framework/ui/KRUIComponent.h"
#include "framework/ui/layouts/KRTopWindow.h"

class KRCommand;
class KREnumParam;
class KRFlowLayout;
class KRTopWindowClass;

// The window of the program's preferences: code that owns preferences
// registers a panel (any component, usually a layout of param widgets) under
// a group and a sub-group name. The groups are a bar of buttons across the
// top, the sub-groups of the shown group a column of buttons on the left,
// the shown panel beside it, and four buttons at the bottom load, save and
// reset the preferences and close the window. Each group remembers the panel
// it showed last.
//
// The singleton top-window class "pref-window" keeps the window when it is
// closed, so its groups and panels come back at the next opening. Main
// thread only.
class KRPrefWindow : public virtual KRTopWindow,
                     public virtual KRUIComponent,
                     public virtual KRParamListener,
                     public virtual KRCommandHandler,
                     public virtual KRBackInEventLoopListener {
    KR_TYPED_DECLARE();

public:
    // One group: its name is its identity (compared by pointer); one
    // sub-group name (null allowed) per panel, in registration order.
    struct PrefGroup {
        KRCountedPtr<KRTextResource> name;
        KRArray<KRCountedPtr<KRTextResource>> subGroupNames;
        KRArray<KRCountedPtr<KRUIComponent>> panels;
        int currentSubGroup = -1;
    };

    static const char* const s_classId;           // "pref-window"
    static const char* const s_groupsParamId;     // "pref-win-groups"
    static const char* const s_subGroupsParamId;  // "pref-win-subgroups"
    static const char* const s_closeCmdId;        // "pref-win-close"
    static const char* const s_resetCmdId;        // "pref-reset-all"
    static const char* const s_loadCmdId;         // "pref-win-load"
    static const char* const s_saveCmdId;         // "pref-win-save"

    // The record registered at start, null before and after.
    static KRTopWindowClass* m_topWindowClassStatic;
    // Registers the class record "pref-window" (keeps its window on close).
    static void registerTopWindowClass();
    static void forgetTopWindowClass() { m_topWindowClassStatic = nullptr; }

    // Empty; titled with the text resource "pref-window-title".
    KRPrefWindow();
    // The groups (names and panels shared), the commands, the two lists and
    // the middle line shared; the copy is not their listener or handler.
    KRPrefWindow(const KRPrefWindow& other) = default;
    KRPrefWindow& operator=(const KRPrefWindow&) = delete;
    // Stops listening to the lists; the commands this window handles leave
    // the command manager, so running one by id afterwards finds nothing.
    // The lists stay in the param pool.
    ~KRPrefWindow() override;

    // A null panel or a null group does nothing; a null sub-group is
    // allowed.
    void addPrefPanel(KRUIComponent* panel, KRTextResource* group, KRTextResource* subGroup);
    // The text resources found by id (none when absent).
    void addPrefPanel(KRUIComponent* panel, const KRStringC& groupId, const KRStringC& subGroupId);

    // By pointer; null when none.
    KRUIComponent* getPrefPanel(const KRTextResource* group, const KRTextResource* subGroup) const;
    // The first panel of any group under that sub-group name.
    KRUIComponent* getPrefPanel(const KRTextResource* subGroup) const;
    // The same by the resources' ids; a name without resource never
    // matches.
    KRUIComponent* getPrefPanel(const KRStringC& groupId, const KRStringC& subGroupId) const;
    KRUIComponent* getPrefPanel(const KRStringC& subGroupId) const;

    int findGroupIndex(KRTextResource* group) const;
    PrefGroup* findGroup(KRTextResource* group) const;
    const KRArray<PrefGroup>& getGroups() const { return m_groups; }

    // The group list's items from the groups.
    void updateGroupsEnumParam();
    // The sub-group list's items from the shown group, its remembered
    // panel selected.
    void updateSubGroupsEnumParam();
    // The shown group's selected panel into the middle line.
    void updateCurrentPrefPanel();

    KREnumParam* getGroupsParam() const { return m_groupsParam.get(); }
    KREnumParam* getSubGroupsParam() const { return m_subGroupsParam.get(); }
    KRFlowLayout* getMiddleLine() const { return m_middleLine; }
    KRCommand* getSaveCmd() const { return m_saveCmd.get(); }
    KRCommand* getLoadCmd() const { return m_loadCmd.get(); }
    KRCommand* getCloseCmd() const { return m_closeCmd.get(); }
    KRCommand* getResetCmd() const { return m_resetCmd.get(); }

    void onValueChanged(KRParamValueChangedEvent& event) override;
    // The lists, the commands and the components, once.
    void buildContent() override;
    void layout() override;
    // Preferred 500 by 350; minimum and maximum as any component.
    bool computeKeySize(KRPixSize& size, KRKeySizeTypesEnum type, int dimensions) override;
    // The three dividing lines, unscaled, under the children.
    void onPaint(KRPaintDriver& driver, KRPaintEvent& event) override;
    bool canBeDrawnInWindow3D() const override { return false; }
    void onBackInEventLoop(KRBackInEventLoopEvent&) override {}
    // True for the window's four commands, false for any other.
    bool onExecuteCommand(const KRCommand* cmd, KRExecuteCommandEvent& event) override;

private:
    // The group at the group list's selection, the first one when that is
    // out of range; null without groups.
    PrefGroup* shownGroup() const;
    void buildLists();
    void buildCommands();
    void buildComponents();

    KRArray<PrefGroup> m_groups;
    KRCountedPtr<KRCommand> m_saveCmd;
    KRCountedPtr<KRCommand> m_loadCmd;
    KRCountedPtr<KRCommand> m_closeCmd;
    KRCountedPtr<KRCommand> m_resetCmd;
    KRCountedPtr<KREnumParam> m_groupsParam;
    KRCountedPtr<KREnumParam> m_subGroupsParam;
    // Owned by the component tree.
    KRFlowLayout* m_middleLine = nullptr;
};
