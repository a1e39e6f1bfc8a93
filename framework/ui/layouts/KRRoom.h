#pragma once

#include "framework/core/KRStringC.h"
#include "framework/core/KRTyped.h"
#include "framework/ui/layouts/KRRoomLayout.h"

class KRTool;
class KRTopWindow;
class KRUIComponent;

// A named workspace: an arrangement of windows (its room layout) the room
// manager stores, rebuilds and saves, and the hooks a room kind overrides.
// The program shell's rooms derive from it. A copy owns copies of the
// layout's items: changing one room never touches the other.
class KRRoom : public virtual KRTyped {
    KR_TYPED_DECLARE();

    KRRoom() = default;
    explicit KRRoom(const KRStringC& id) : m_id(id) {}
    KRRoom(const KRRoom& other) = default;
    KRRoom& operator=(const KRRoom&) = delete;
    ~KRRoom() override = default;

    // After the room became current and the UI was rebuilt from its layout.
    virtual void onEnterRoom() {}
    // When the room stops being current, after its layout was stored.
    virtual void onLeaveRoom() {}
    // Lets a room fill a top window it shows; nothing calls it yet.
    virtual void onFillTopWindow(KRTopWindow*) {}
    // The tool that gets the input when no other is active.
    virtual KRTool* getBaseTool() const { return nullptr; }
    virtual KRRoomLayout& getRoomLayout() { return m_layout; }
    // Fills the layout with the room's default arrangement.
    virtual void buildDefaultRoomLayout(KRRoomLayout&) {}

    // Closes, through its class (mode 2: no room layout stored), the top
    // window of every top-window container among the parent's children,
    // then removes all of the parent's children. Needs the shell's room
    // hooks to close anything; the children go in any case.
    static void removeAllTopWindowsFromLayout(KRUIComponent* parent);
    // Removes every floating frame (pop-up windows too) from the root; the
    // main frame stays.
    static void removeAllTopWindowsInFloatingFrames();

    const KRStringC& getId() const { return m_id; }
    void setId(const KRStringC& id) { m_id = id; }

private:
    KRStringC m_id;
    KRRoomLayout m_layout;
};
