#pragma once

#include "KRRoomLayout.h"
#include "KRStringC.h"
#include "KRTyped.h"

class KRTool;

// A named workspace: an arrangement of windows (its room layout) the room
// manager stores, rebuilds and saves, and the hooks a room kind overrides.
// The program shell's rooms derive from it.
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
    // The tool that gets the input when no other is active.
    virtual KRTool* getBaseTool() const { return nullptr; }
    virtual KRRoomLayout& getRoomLayout() { return m_layout; }
    // Fills the layout with the room's default arrangement.
    virtual void buildDefaultRoomLayout(KRRoomLayout&) {}

    const KRStringC& getId() const { return m_id; }
    void setId(const KRStringC& id) { m_id = id; }

private:
    KRStringC m_id;
    KRRoomLayout m_layout;
};
