#pragma once

#include "framework/app/KRApplicationHooks.h"

// The program's answers to the application model below it: the replay
// recorder and the user-interface managers it makes and releases, the UI
// preferences, the framework's own top-window classes and hot keys, the end
// of each unit of work (the pause point and the components manager), and
// what the framework commands show (message boxes, the script-file dialog,
// the main frame's menus, the preference window). Installed when the
// program's library is loaded (it is linked whole wherever it is), so that
// every application object of the desktop build, the program's and the
// tests', gets the same user interface.
class KRAppFmkHooks : public KRApplicationHooks {
public:
    void createUIManagers() override;
    void initUIPrefs() override;
    void beforePlatformStart() override;
    void afterPlatformStart(bool backgroundMode) override;
    void createUIPreferences() override;
    void buildReplayParams() override;
    void registerFmkTopWindowClasses() override;
    void buildFmkHotKeys() override;

    void releaseUIPreferences() override;
    void releaseReplayParams() override;
    void forgetFmkTopWindowClasses() override;
    void releaseUIPrefs() override;
    void releaseUIManagers() override;

    bool isEndingTreeModif() const override;
    void backInEventLoop(KRBackInEventLoopEvent& event) override;
    void updateSystemMenu() override;
    void onUndoRedoStackModif() override;

    KRFrame* getMainFrame() override;
    KRContextMenu* getContextMenu() override;
    void showMessage(const KRStringC& title, const KRStringC& text) override;
    void resetHotKeys() override;
    void resetRoomLayouts(bool currentRoomOnly) override;
    void chooseScriptFile(KRStringW& file) override;
    bool addMenuEntry(MenuEntryKind kind, const KRStringC& name, const KRStringC& parentId, const KRStringC& after,
                      const KRStringC& before) override;
    KRPrefWindow* getPrefWindow(KRCountedPtr<KRCounted>& held) override;
    KRUIComponent* prefWindowComponent(KRCounted* held) override;
    void setParamsUnderAsPreference(KRUIComponent* component) override;

    static KRAppFmkHooks& instance();

private:
    KRContextMenu* m_contextMenu = nullptr;
};
