#pragma once

#include "app/KRTParam.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandHandler.h"
#include "framework/app/KRPixSize.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"
#include "framework/math/KRVec2i.h"
#include "framework/params/KRParamListener.h"

class KRBoolParam;
class KRClassType;
class KRTopWindow;
class KRTopWindowContainer;
class KRUIComponent;

// Where getWindowInContainer puts the window: 0 a new floating frame, 1 a
// pop-up window, 2 a parentless container for the caller to dock, 3 a new
// floating frame holding the window directly.
typedef int _KRGetTWContainerType;

// The record of one kind of top window: it makes the windows, decides where
// one goes when it opens, remembers the last place and size of its frame in
// two auto-saved preferences (id + "-pos", id + "-size"), keeps a singleton's
// window-state param in step with whether the window is open and executes
// the commands that open its windows.
class KRTopWindowClass : public virtual KRParamListener, public virtual KRCommandHandler {
public:
    static constexpr unsigned kFlagSingleton = 0x1;
    // A close keeps the window object for the next opening.
    static constexpr unsigned kFlagKeepWindow = 0x2;
    // Windows go into frames without a top-window container.
    static constexpr unsigned kFlagNoContainer = 0x4;

    // "Never placed": the built-in position and size.
    static constexpr KRVec2i kUnplacedPos{-1000, -1000};
    static constexpr KRPixSize kUnplacedSize{400, 400};

    struct GetWindowInContainerOptions {
        _KRGetTWContainerType containerType = 0;
        // 1: the room layout is not stored after placing a floating frame.
        int layoutStore = 2;
        // 0 automatic, 1 fitted to the content, 2 the remembered size.
        int popUpSizeMode = 0;
        // 2 centred in the main frame, 4 below the reference, 5 the
        // remembered position, else centred on the mouse.
        int popUpPlacementMode = 0;
        bool modal = false;
        KRUIComponent* reference = nullptr;
    };

    // Makes the position and size params named after id, in the main param
    // pool, as auto-saved preferences; the id itself is not stored.
    explicit KRTopWindowClass(KRStringC id);
    KRTopWindowClass(const KRTopWindowClass&) = delete;
    KRTopWindowClass& operator=(const KRTopWindowClass&) = delete;
    ~KRTopWindowClass() override;

    void onValueChanged(KRParamValueChangedEvent& event) override;
    // A new window of the class, linked to the record, content built; null
    // when the class makes none.
    virtual KRCountedPtr<KRTopWindow> createWindow();
    // The frame, pop-up frame, container or window the container type asks
    // for; null, changing nothing, when no window can be made.
    virtual KRCountedPtr<KRUIComponent> getWindowInContainer(GetWindowInContainerOptions& options);
    KRCountedPtr<KRUIComponent> getWindowInContainer(_KRGetTWContainerType type, int layoutStore, int sizeMode,
                                                     int placementMode);
    virtual void releaseWindow();
    // The switch command runs the switch procedure, any other command opens
    // one more window in a floating frame. Always true.
    bool onExecuteCommand(const KRCommand* cmd, KRExecuteCommandEvent& event) override;
    // Where and how big a new frame goes: the remembered place and size,
    // kept reachable on the screen; a window never placed opens cascaded
    // from the window in front (centred on the main frame when none is
    // open) at the size its kind chose or else its content's preferred
    // one. Given the content (the container or the window the frame will
    // hold), the size is never below the content's minimum.
    virtual void getCreateFramePos(KRVec2i& pos, KRPixSize& size, KRUIComponent* content);

    bool takeAlreadyBuiltWindow(KRTopWindow* window);
    void onPopUpToOpenStatus(KRTopWindow* window);
    KRTopWindow* getWindow() const { return m_window.get(); }

    // Mode 0: the switch and the state param turning false (state param
    // unchanged); 1: a close button; 2: before a room is rebuilt; negative:
    // the program's own closes. Modes 0 and 1 store the room layout; every
    // mode but 0 turns the state param false. True unless there is nothing
    // to close.
    bool closeTopWindow(int mode);
    bool closeTopWindow(KRTopWindow* window, int mode);
    static bool closeTopWindow_internal(KRTopWindow* window, int mode);

    // At quit: whether the kept window is open (its place and size
    // remembered with it), in the auto-saved preference "<id>-open" of a
    // record with a window-state param. At start: opens the window when it
    // was open at the last quit.
    void rememberWhetherOpen();
    void reopenIfOpenAtQuit();
    KRBoolParam* getOpenAtQuitParam() const { return m_openParam.get(); }

    // Remembers the place and the size of the kept window's frame.
    void savePreviousPosAndSize(bool pos, bool size);
    void setPreviousPos(const KRVec2i& pos);
    void setPreviousSize(const KRPixSize& size);
    KRVec2i getPreviousPos() const;
    KRPixSize getPreviousSize() const;
    // Only while the size is still the built-in one.
    void setDefaultSize(const KRPixSize& size);
    KRTParam<KRVec2i>* getPosParam() const { return m_posParam.get(); }
    KRTParam<KRPixSize>* getSizeParam() const { return m_sizeParam.get(); }

    void setWinStateParam(KRBoolParam* param);
    KRBoolParam* getWinStateParam() const { return m_winStateParam.get(); }
    void setSwitchWindowCmd(KRCommand* cmd);
    void setCreateWindowCmd(KRCommand* cmd);
    KRCommand* getSwitchWindowCmd() const { return m_switchCmd.get(); }
    // While recording, a window closed by its close button is recorded as
    // its switch, which closes the open window again on playback; nothing
    // for a kind without a switch (each of its windows is one more).
    void recordCloseByButton() const;
    KRCommand* getCreateWindowCmd() const { return m_createCmd.get(); }
    void setSwitchMode(int mode) { m_switchMode = mode; }
    int getSwitchMode() const { return m_switchMode; }

    void setClassType(const KRClassType* type) { m_classType = type; }
    const KRClassType* getClassType() const { return m_classType; }
    void setId(const KRStringC& id) { m_id = id; }
    const KRStringC& getId() const { return m_id; }
    unsigned getFlags() const { return m_flags; }
    void setFlags(unsigned flags) { m_flags = flags; }

private:
    void runSwitch();
    bool bringBackIntoSight();
    void switchShownWindow(KRTopWindowContainer& container);
    KRCountedPtr<KRUIComponent> placeInFloatingFrame(KRTopWindow& window, KRUIComponent* content, bool inContainer,
                                                     const GetWindowInContainerOptions& options);
    KRCountedPtr<KRUIComponent> placeInPopUp(KRTopWindow& window, KRUIComponent* content,
                                             GetWindowInContainerOptions& options);
    KRCountedPtr<KRUIComponent> wrapInContainer(KRUIComponent* windowComponent) const;
    static void storeRoomLayout();
    void attachCommand(KRCountedPtr<KRCommand>& slot, KRCommand* cmd);
    void detachCommand(KRCountedPtr<KRCommand>& slot);

    const KRClassType* m_classType = nullptr;
    KRStringC m_id;
    unsigned m_flags = 0;
    KRCountedPtr<KRTParam<KRPixSize>> m_sizeParam;
    KRCountedPtr<KRTParam<KRVec2i>> m_posParam;
    KRCountedPtr<KRBoolParam> m_winStateParam;
    KRCountedPtr<KRBoolParam> m_openParam;
    KRCountedPtr<KRTopWindow> m_window;
    int m_switchMode = 0;
    KRCountedPtr<KRCommand> m_createCmd;
    KRCountedPtr<KRCommand> m_switchCmd;
};
