#pragma once

#include "framework/core/KRCounted.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRInstalledHooks.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

class KRBackInEventLoopEvent;
class KRContextMenu;
class KRFrame;
class KRPrefWindow;
class KRUIComponent;

// What the desktop build's application model needs of the layers above it:
// the user-interface framework and the program shell, which make and
// release their managers (the replay recorder, the components, fonts,
// skins, rooms, advanced events and hot keys), their preferences and the
// framework's top-window classes, end each unit of user-interface work,
// and answer the framework commands that show something (messages, the
// script-file dialog, menus of the main frame, the preference window).
// The program's library installs its hooks when it is loaded; without them
// (a desktop build without the shell) there is no user interface: nothing
// is made, nothing is shown, and the answers are null or false.
//
// The operations are called at fixed points of the application's start-up
// and release, in the order listed.
class KRApplicationHooks : public KRInstalledHooks<KRApplicationHooks> {
public:
    // The kinds of menu entry a script adds to the main frame's menu bar.
    enum MenuEntryKind { kSubMenu, kSwitchEntry, kCommandEntry, kSeparatorEntry };

    virtual ~KRApplicationHooks() = default;

    // ---- Start-up (init_Fmk, buildParamsAndCommands_Fmk) ----
    // Before any command can run: the replay recorder and the UI managers.
    virtual void createUIManagers() = 0;
    // After the framework's preference records.
    virtual void initUIPrefs() = 0;
    // Before the platform application exists.
    virtual void beforePlatformStart() = 0;
    // Once it exists; the default font is made outside background mode.
    virtual void afterPlatformStart(bool backgroundMode) = 0;
    // After the framework's preferences; the recorder's parameters and
    // commands after the framework's commands.
    virtual void createUIPreferences() = 0;
    virtual void buildReplayParams() = 0;
    // The framework's own top-window classes, in "Windows" menu order.
    virtual void registerFmkTopWindowClasses() = 0;
    // The framework's hot keys in the hot-key manager's root context.
    virtual void buildFmkHotKeys() = 0;

    // ---- Release (releaseParamsAndCommands_Fmk, release_Fmk) ----
    virtual void releaseUIPreferences() = 0;
    virtual void releaseReplayParams() = 0;
    virtual void forgetFmkTopWindowClasses() = 0;
    virtual void releaseUIPrefs() = 0;
    // The context menu too.
    virtual void releaseUIManagers() = 0;

    // ---- The event loop ----
    // The components manager is closing a tree-modification bracket: the
    // end of the unit of work is not handled now.
    virtual bool isEndingTreeModif() const = 0;
    // The pause point, then the components manager, hear of the end of a
    // unit of work.
    virtual void backInEventLoop(KRBackInEventLoopEvent& event) = 0;
    // The main frame's menu bar brings its system menu up to date.
    virtual void updateSystemMenu() = 0;
    // After every change of the undo stack.
    virtual void onUndoRedoStackModif() = 0;

    // ---- What the framework shows and reaches ----
    virtual KRFrame* getMainFrame() = 0;
    // Made empty on the first call, released with the UI managers.
    virtual KRContextMenu* getContextMenu() = 0;
    virtual void showMessage(const KRStringC& title, const KRStringC& text) = 0;
    virtual void resetHotKeys() = 0;
    // Of the current room only (nothing without one), or of every room.
    virtual void resetRoomLayouts(bool currentRoomOnly) = 0;
    // The open-file dialog for a script; file stays empty when cancelled.
    virtual void chooseScriptFile(KRStringW& file) = 0;
    // False without a main frame menu bar.
    virtual bool addMenuEntry(MenuEntryKind kind, const KRStringC& name, const KRStringC& parentId,
                              const KRStringC& after, const KRStringC& before) = 0;
    // The preference window the preference manager holds, made, built and
    // handed to its class on the first call.
    virtual KRPrefWindow* getPrefWindow(KRCountedPtr<KRCounted>& held) = 0;
    // The held object as a component when it is the preference window, else
    // null.
    virtual KRUIComponent* prefWindowComponent(KRCounted* held) = 0;
    // Every parameter a widget of the subtree shows becomes a preference.
    virtual void setParamsUnderAsPreference(KRUIComponent* component) = 0;
};
