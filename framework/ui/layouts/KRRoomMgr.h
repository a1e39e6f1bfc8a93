#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/params/KRParamListener.h"

class KRBinaryFile;
class KRRoom;
class KRUIComponent;
class KRStoreRoomLayoutEvent;

// The rooms of the program (not owned) and the current one. It keeps the
// current room's layout up to date from the live UI, rebuilds the UI from a
// room's layout when the room changes, resets layouts to the rooms'
// defaults, and saves every layout to "uilayout.data" in the application's
// local data folder and reads them back. It listens to the framework
// parameter "cur-room", whose items are the room ids: selecting an item
// switches the room.
//
// The save never truncates the file in place: it writes a temporary file
// beside it, checks every write and renames it over the old one, which
// survives any failure. The reader makes only the file's own item classes
// and refuses counts and lengths the rest of the file cannot hold.
//
// Main thread only.
class KRRoomMgr : public virtual KRParamListener {
public:
    static KRRoomMgr* s_mgr;
    static constexpr unsigned int kFileMagic = 0x75696C79;
    static const char* const s_fileName;

    // Makes the manager once; later calls do nothing.
    static void initSingleton();
    static void releaseSingleton();

    KRRoomMgr() = default;
    KRRoomMgr(const KRRoomMgr&) = delete;
    KRRoomMgr& operator=(const KRRoomMgr&) = delete;
    // Stops listening to "cur-room"; the rooms are not deleted.
    ~KRRoomMgr() override;

    KRRoom* getCurrentRoom() const { return m_currentRoom; }
    bool isChangingRoom() const { return m_changingRoom; }
    const KRArray<KRRoom*>& getRooms() const { return m_rooms; }
    // False when the room is listed already (or null).
    bool addRoom(KRRoom* room);
    // True whether or not it was listed; the current room stays.
    bool removeRoom(KRRoom* room);
    // The first room whose id equals id byte for byte; null when none.
    KRRoom* findRoomFromId(const KRStringC& id) const;
    // Publishes the rooms as the items of "cur-room" (none selected, the
    // default room as default item when given) and listens to it.
    void onAfterAppInitRooms(const KRStringC& defaultRoomId);
    // Stops listening and forgets the rooms.
    void onReleaseRooms();
    // Selects the room's item of "cur-room", which switches the room; the
    // room is switched directly when there is no such parameter.
    bool setCurrentRoom(const KRStringC& id);
    void onValueChanged(KRParamValueChangedEvent& event) override;
    // The switch: the old room's layout is stored and it is left, the new
    // room's layout (its default when not valid) is rebuilt and it is
    // entered. Nothing when the room is current already.
    void setCurrentRoom_internal(KRRoom* room);
    void setCurrentRoom_internal(const KRStringC& id);

    // Fills the room's layout (null: the current room's) from the live UI.
    void storeRoomLayoutFromUI(KRRoom* room);
    static void callStoreRoomLayoutFromUIOnChildren(KRStoreRoomLayoutEvent& event, KRUIComponent* component);
    // Rebuilds the UI from the room's layout (null: the current room's), in
    // one tree-modification bracket.
    void buildUIFromRoomLayout(KRRoom* room);
    void closeAllCustomizableTopWindows();
    // The room's layout (every room's with null) back to its default, the
    // UI rebuilt from the current room and the layouts saved; the save's
    // result.
    bool resetLayoutingToDefault(KRRoom* room);

    // "uilayout.data" in the application's local data folder; empty without
    // an application or folder.
    static KRStringW getRoomsLayoutsFilePath();
    // False when the file could not be written whole; the former file then
    // stays as it was.
    bool saveRoomsLayouts();
    bool saveRoomsLayouts(const KRStringW& path);
    bool needSaveRoomsLayouts();
    void saveRoomsLayoutsIfNeeded();
    // False for a missing, foreign or damaged file; what was read before
    // the damage stays, and a file that opened but could not be read is
    // noted in the user log.
    bool loadRoomsLayouts();
    bool loadRoomsLayouts(const KRStringW& path);

private:
    bool writeRoomsLayouts(KRBinaryFile& file);
    bool readRoomsLayouts(KRBinaryFile& file, KRStringC& savedCurrentRoomId);
    bool readRoomBloc(KRBinaryFile& file, KRRoom*& reading);
    bool readItemBloc(KRBinaryFile& file, KRRoom* reading);

    KRArray<KRRoom*> m_rooms;
    KRRoom* m_currentRoom = nullptr;
    bool m_saveNeeded = false;
    bool m_changingRoom = false;
    bool m_listening = false;
};

// The store walk from any component: the component itself, then its
// children when it asks for them.
void storeRoomLayoutFromUI_Rec(KRStoreRoomLayoutEvent& event, KRUIComponent* component);
