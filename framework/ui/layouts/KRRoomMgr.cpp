/*
 * Keeps the list of rooms, switches between them, and moves their layouts between the live UI,
 * memory and a block file. A switch normally starts as a selection in the parameter, returns
 * through onValueChanged and ends in setCurrentRoom_internal. Storing walks the component tree
 * with one event; rebuilding goes through the layout's items in order. Saving writes the layouts
 * as they were last stored, without asking the live UI. Rooms must be added before
 * onAfterAppInitRooms publishes them and before a load, which drops the items of unlisted rooms.
 */
#include "framework/ui/layouts/KRRoomMgr.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRFmkParams.h"
#include "framework/core/KRBinaryFile.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRParamValueChangedEvent.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/layouts/KRBuildUIFromRoomLayoutEvent.h"
#include "framework/ui/layouts/KRFrame.h"
#include "framework/ui/layouts/KRRoom.h"
#include "framework/ui/layouts/KRRoomHooks.h"
#include "framework/ui/layouts/KRRoomLayout_Item.h"
#include "framework/ui/layouts/KRRoomLayout_TopWindowItem.h"
#include "framework/ui/layouts/KRStoreRoomLayoutEvent.h"

#include <cstring>
#include <exception>

KRRoomMgr* KRRoomMgr::s_mgr = nullptr;
const char* const KRRoomMgr::s_fileName = "uilayout.data";

namespace {

// These ids are part of the file format: with a changed value, readRoomsLayouts would stop at the
// old id in existing files.
constexpr unsigned int kRoomsBloc = 2;
constexpr unsigned int kRoomBloc = 3;
constexpr unsigned int kItemBloc = 4;
constexpr unsigned int kEndBloc = 0xFFFFFFFF;
// The least an item block can hold: its header and an empty class name.
constexpr long long kMinItemBlocBytes = 12;

// The only classes the file may name: a room file never builds anything
// else, whatever else is registered.
const char* const kItemClassNames[] = {"KRRoomLayout_Item", "KRRoomLayout_FrameItem", "KRRoomLayout_TopWindowItem",
                                       "KRRoomLayout_BorderLayoutItem"};

bool isItemClassName(const KRStringC& name) {
    for (const char* known : kItemClassNames) {
        if (std::strcmp(known, name.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

KREnumParam* curRoomParam() { return KRFmkParams::s_fmkParams ? KRFmkParams::s_fmkParams->getCurRoomParam() : nullptr; }

// Initialised and running: the window furniture stores and saves only then.
bool appIsRunning() { return KRApplication::s_app && KRApplication::s_app->getStartUpStep() == 0; }

KRUIComponent* rootComponent() {
    return KRUIComponentsMgr::s_mgr ? KRUIComponentsMgr::s_mgr->getRootComponent() : nullptr;
}

// Puts the window of one top-window item in place: under its parent when
// that exists, else where its class puts it.
void buildTopWindowItem(KRRoomHooks& hooks, KRUIComponentsMgr& mgr, KRRoomLayout_Item& item) {
    const KRStringC& classId = item.m_componentId;
    if (!hooks.hasTopWindowClass(classId)) {
        return;
    }
    // The parent is looked up now, so it must already exist. If window B names parent P and P is
    // created by a later item, B is placed as if it had no parent.
    KRUIComponent* parent =
        item.m_parentComponentId.empty() ? nullptr : mgr.findComponent(item.m_parentComponentId, nullptr);
    KRCountedPtr<KRUIComponent> window = hooks.getWindowInContainer(classId, parent ? 2 : 0);
    if (!window) {
        return;
    }
    KRUIComponent* container = window.get();
    if (parent) {
        parent->addChild(window.get(), -1);
    } else {
        container = window->getMainComponent();
    }
    // A static_cast cannot go down from a virtual base, hence the dynamic_cast. For an item of
    // another kind the window stays as it was put.
    auto* topWindowItem = dynamic_cast<KRRoomLayout_TopWindowItem*>(&item);
    if (!topWindowItem) {
        return;
    }
    window->setPosition(topWindowItem->m_position);
    window->setSize(KRPixSize(topWindowItem->m_size.x, topWindowItem->m_size.y));
    if (container) {
        hooks.setContainerState(container, topWindowItem->m_collapsed, topWindowItem->m_expandedSize);
    }
    hooks.setSwitchMode(classId, topWindowItem->m_switchMode);
}

}  // namespace

void storeRoomLayoutFromUI_Rec(KRStoreRoomLayoutEvent& event, KRUIComponent* component) {
    if (!component) {
        return;
    }
    // Cleared for each component because one event serves the whole walk; otherwise an earlier
    // component's request would also open the children of this one.
    event.storeChildren = false;
    component->onStoreRoomLayout(event);
    if (event.storeChildren) {
        KRRoomMgr::callStoreRoomLayoutFromUIOnChildren(event, component);
    }
}

// ---- Singleton and rooms ---------------------------------------------------------

void KRRoomMgr::initSingleton() {
    if (!s_mgr) {
        s_mgr = new KRRoomMgr();
    }
}

void KRRoomMgr::releaseSingleton() {
    delete s_mgr;
    s_mgr = nullptr;
}

KRRoomMgr::~KRRoomMgr() { onReleaseRooms(); }

bool KRRoomMgr::addRoom(KRRoom* room) {
    if (!room) {
        return false;
    }
    for (KRRoom* listed : m_rooms) {
        if (listed == room) {
            return false;
        }
    }
    m_rooms.push_back(room);
    return true;
}

bool KRRoomMgr::removeRoom(KRRoom* room) {
    for (long long i = 0; i < m_rooms.size(); ++i) {
        if (m_rooms[i] == room) {
            m_rooms.erase(m_rooms.begin() + i);
            break;
        }
    }
    return true;
}

KRRoom* KRRoomMgr::findRoomFromId(const KRStringC& id) const {
    for (KRRoom* room : m_rooms) {
        if (room->getId() == id) {
            return room;
        }
    }
    return nullptr;
}

void KRRoomMgr::onAfterAppInitRooms(const KRStringC& defaultRoomId) {
    KREnumParam* param = curRoomParam();
    if (!param) {
        return;
    }
    KRArray<KRStringC> ids;
    for (KRRoom* room : m_rooms) {
        ids.push_back(room->getId());
    }
    param->setAllItems(ids, false);
    param->setSelectedItem(-1, nullptr);
    if (!defaultRoomId.empty()) {
        param->setDefaultSelectedItem(defaultRoomId, false);
    }
    // Listening starts last, so on the first call the cleared selection above does not reach
    // onValueChanged, and no room is switched or saved during the set-up.
    param->addListener(this, true);
    m_listening = true;
}

void KRRoomMgr::onReleaseRooms() {
    // The destructor comes here too, when the parameter may already be gone, so both the parameter
    // and a registration are needed to remove the listener.
    if (KREnumParam* param = curRoomParam(); param && m_listening) {
        param->removeListener(this);
    }
    m_listening = false;
    m_rooms.clear();
}

// ---- Switching -------------------------------------------------------------------

bool KRRoomMgr::setCurrentRoom(const KRStringC& id) {
    KREnumParam* param = curRoomParam();
    // With the parameter in place, the selection does the work through onValueChanged, which keeps
    // the selected item and the current room in step. Before listening starts, the room is
    // switched here.
    if (param && m_listening) {
        param->setSelectedItem(id, nullptr);
    } else {
        setCurrentRoom_internal(id);
    }
    return true;
}

void KRRoomMgr::onValueChanged(KRParamValueChangedEvent& event) {
    KREnumParam* param = curRoomParam();
    if (!param || event.getParam() != param) {
        return;
    }
    const KRStringC id = param->getItemIdFromIndex(param->getSelectedItemIndex());
    if (KRRoom* room = findRoomFromId(id)) {
        setCurrentRoom_internal(room);
    }
    // During start-up a switch does not rewrite the file.
    if (appIsRunning()) {
        saveRoomsLayouts();
    }
}

void KRRoomMgr::setCurrentRoom_internal(KRRoom* room) {
    if (room == m_currentRoom) {
        return;
    }
    // The order matters: the tool is left while its room is still current, the layout is taken
    // from the UI before onLeaveRoom and the rebuild can change it, and getCurrentRoom already
    // gives the new room while its UI is built.
    m_changingRoom = true;
    if (KRApplication::s_app) {
        KRApplication::s_app->leaveCurrentTool();
    }
    if (m_currentRoom) {
        storeRoomLayoutFromUI(m_currentRoom);
        m_currentRoom->onLeaveRoom();
    }
    m_currentRoom = room;
    if (room) {
        // A room whose layout is not valid, for instance because the reader met an unknown block
        // after it, fills in its default first.
        if (!room->getRoomLayout().isValid()) {
            room->buildDefaultRoomLayout(room->getRoomLayout());
        }
        buildUIFromRoomLayout(room);
        room->onEnterRoom();
        if (KRApplication::s_app) {
            KRApplication::s_app->enteredCurrentRoom();
        }
    }
    m_changingRoom = false;
}

void KRRoomMgr::setCurrentRoom_internal(const KRStringC& id) {
    if (KRRoom* room = findRoomFromId(id)) {
        setCurrentRoom_internal(room);
    }
}

// ---- Storing and rebuilding ------------------------------------------------------

void KRRoomMgr::storeRoomLayoutFromUI(KRRoom* room) {
    KRRoom* target = room ? room : m_currentRoom;
    KRUIComponent* root = rootComponent();
    if (!target) {
        return;
    }
    KRRoomLayout& layout = target->getRoomLayout();
    layout.clear();
    KRStoreRoomLayoutEvent event;
    event.layout = &layout;
    if (root) {
        root->onStoreRoomLayout(event);
        if (event.storeChildren) {
            callStoreRoomLayoutFromUIOnChildren(event, root);
        }
    }
    // Valid even when no component stored anything, so the next entry rebuilds an empty layout
    // instead of the default.
    layout.setValid(true);
}

void KRRoomMgr::callStoreRoomLayoutFromUIOnChildren(KRStoreRoomLayoutEvent& event, KRUIComponent* component) {
    for (int i = 0; i < component->getNumChildren(); ++i) {
        KRCountedPtr<KRUIComponent> child = component->getChild(i);
        storeRoomLayoutFromUI_Rec(event, child.get());
    }
}

void KRRoomMgr::buildUIFromRoomLayout(KRRoom* room) {
    KRRoom* source = room ? room : m_currentRoom;
    KRUIComponentsMgr* mgr = KRUIComponentsMgr::s_mgr;
    if (!source) {
        return;
    }
    // Opened before the windows close and ended on every return, so closing and rebuilding form
    // one change of the tree.
    KRAutoStartEndComponentTreeModif bracket;
    closeAllCustomizableTopWindows();
    if (!mgr || !mgr->getMainFrame()) {
        return;
    }
    KRRoomLayout& layout = source->getRoomLayout();
    KRBuildUIFromRoomLayoutEvent event;
    event.layout = &layout;
    for (long long i = 0; i < layout.getItems().size(); ++i) {
        KRRoomLayout_Item* item = layout.getItems()[i];
        event.item = item;
        if (item->m_componentId.empty()) {
            continue;
        }
        // An existing component applies the item itself; only an id not found is tried as a window
        // class to open. Items go in list order, so a parent must come before the windows placed
        // in it.
        if (KRCountedPtr<KRUIComponent> component = mgr->findComponent(item->m_componentId, nullptr)) {
            component->onBuildFromRoomLayout(event);
            continue;
        }
        if (KRRoomHooks* hooks = KRRoomHooks::get()) {
            buildTopWindowItem(*hooks, *mgr, *item);
        }
    }
}

void KRRoomMgr::closeAllCustomizableTopWindows() {
    KRRoomHooks* hooks = KRRoomHooks::get();
    KRUIComponent* root = rootComponent();
    if (!hooks || !root) {
        return;
    }
    // Collected before the first one closes, since closing changes the tree being searched.
    // Closing one may also destroy another, whose safe pointer then gives null.
    KRArray<KRSafeUICompPtr> windows;
    hooks->getAllTopWindowsUnder(root, windows);
    for (KRSafeUICompPtr& window : windows) {
        if (KRUIComponent* alive = window.get()) {
            hooks->closeIfCustomizable(alive);
        }
    }
}

bool KRRoomMgr::resetLayoutingToDefault(KRRoom* room) {
    closeAllCustomizableTopWindows();
    for (KRRoom* listed : m_rooms) {
        if (room && listed != room) {
            continue;
        }
        listed->getRoomLayout().clear();
        listed->buildDefaultRoomLayout(listed->getRoomLayout());
    }
    // The current room is rebuilt whichever room was reset, because the windows were closed above.
    buildUIFromRoomLayout(nullptr);
    return saveRoomsLayouts();
}

// ---- The file --------------------------------------------------------------------

KRStringW KRRoomMgr::getRoomsLayoutsFilePath() {
    if (!KRApplication::s_app) {
        return KRStringW();
    }
    const KRStringW& folder = KRApplication::s_app->getLocalAppDatasFolder();
    return folder.empty() ? KRStringW() : KRDiskServer::concatPathAndFileName(folder, KRStringC(s_fileName));
}

bool KRRoomMgr::saveRoomsLayouts() { return saveRoomsLayouts(getRoomsLayoutsFilePath()); }

bool KRRoomMgr::saveRoomsLayouts(const KRStringW& path) {
    m_saveNeeded = false;
    if (path.empty()) {
        return false;
    }
    // Beside the target, so the rename stays on one volume and does not turn into a copy.
    const KRStringW temporary = path + L".tmp";
    KRBinaryFile file;
    if (!file.open(temporary, "wb")) {
        return false;
    }
    // The close counts as a write: buffered bytes can still fail to reach the disk there, and the
    // rename must not follow.
    const bool written = writeRoomsLayouts(file) && file.close();
    if (!written || !KRDiskServer::renameFile(temporary, path)) {
        file.close();
        KRDiskServer::deleteFile(temporary);
        return false;
    }
    return true;
}

// The file is the magic, an int 0, the rooms block, each room's block followed directly by its
// item blocks, and the end block. Two rooms with three items and none give the ids 2, 3, 4, 4, 4,
// 3 and the end. Items carry no room id, so their place after the room block is what ties them to
// it.
bool KRRoomMgr::writeRoomsLayouts(KRBinaryFile& file) {
    const KRStringC currentId = m_currentRoom ? m_currentRoom->getId() : KRStringC();
    if (!file.writeUInt(kFileMagic) || !file.writeInt(0)) {
        return false;
    }
    if (!file.writeBlocHeader(KRBinFileBlocHeader(kRoomsBloc)) || !file.writeInt(static_cast<int>(m_rooms.size())) ||
        !file.writeStringC(currentId) || !file.endWriteBloc(true)) {
        return false;
    }
    for (KRRoom* room : m_rooms) {
        const KRArray<KRRoomLayout_Item*>& items = room->getRoomLayout().getItems();
        if (!file.writeBlocHeader(KRBinFileBlocHeader(kRoomBloc)) || !file.writeInt(0) ||
            !file.writeStringC(room->getId()) || !file.writeInt(static_cast<int>(items.size())) ||
            !file.endWriteBloc(true)) {
            return false;
        }
        for (KRRoomLayout_Item* item : items) {
            if (!file.writeBlocHeader(KRBinFileBlocHeader(kItemBloc)) || !file.writeClassType(item) ||
                !item->onSerialize(file) || !file.endWriteBloc(true)) {
                return false;
            }
        }
    }
    // The reader succeeds only on reaching this block, which is how a file cut short is told from
    // a whole one.
    return file.writeEmptyBloc(static_cast<int>(kEndBloc));
}

bool KRRoomMgr::needSaveRoomsLayouts() {
    m_saveNeeded = true;
    return saveRoomsLayouts();
}

void KRRoomMgr::saveRoomsLayoutsIfNeeded() {
    if (m_saveNeeded) {
        saveRoomsLayouts();
    }
}

bool KRRoomMgr::loadRoomsLayouts() { return loadRoomsLayouts(getRoomsLayoutsFilePath()); }

bool KRRoomMgr::loadRoomsLayouts(const KRStringW& path) {
    KRStringC savedCurrentRoomId;
    {
        // The file object ends with this scope, before the selection below, which can reach
        // onValueChanged and, in a running application, save over the same file.
        KRBinaryFile file;
        if (!file.open(path, "rb")) {
            return false;
        }
        bool read = false;
        try {
            read = readRoomsLayouts(file, savedCurrentRoomId);
        } catch (const std::exception&) {
            read = false;
        }
        if (!read) {
            KRLogServer::userLog("room layouts: \"%s\" is damaged or foreign; not loaded", s_fileName);
            return false;
        }
    }
    // Selected last, once all the layouts are in place, since the switch rebuilds the UI from
    // them.
    if (!savedCurrentRoomId.empty()) {
        if (KREnumParam* param = curRoomParam()) {
            param->setSelectedItem(savedCurrentRoomId, nullptr);
        }
    }
    return true;
}

bool KRRoomMgr::readRoomsLayouts(KRBinaryFile& file, KRStringC& savedCurrentRoomId) {
    unsigned int magic = 0;
    int version = 0;
    if (!file.readUInt(magic) || magic != kFileMagic || !file.readInt(version)) {
        return false;
    }
    // The room of the last room block, carried over to the item blocks that follow. It is null
    // before the first one and when the id is not listed; the items are then read and dropped.
    KRRoom* reading = nullptr;
    for (;;) {
        KRBinFileBlocHeader header;
        KRBinaryFile::ReadBlocData data;
        if (!file.readBlocHeader(header, data)) {
            return false;
        }
        bool read = false;
        int roomCount = 0;
        switch (header.id) {
            case kRoomsBloc:
                read = file.readInt(roomCount) && file.readStringC(savedCurrentRoomId);
                break;
            case kRoomBloc:
                read = readRoomBloc(file, reading);
                break;
            case kItemBloc:
                read = readItemBloc(file, reading);
                break;
            case kEndBloc:
                read = true;
                break;
            default:
                // An unknown block means that the room's items may be incomplete. Marking its
                // layout not valid makes the next entry build the default.
                if (reading) {
                    reading->getRoomLayout().setValid(false);
                }
                return false;
        }
        if (!read || !file.endReadBloc(header, data)) {
            return false;
        }
        if (header.id == kEndBloc) {
            return true;
        }
    }
}

bool KRRoomMgr::readRoomBloc(KRBinaryFile& file, KRRoom*& reading) {
    int ignored = 0;
    KRStringC id;
    // With at least 12 bytes for an item block, a count of 1000 needs 12000 more bytes in the
    // file. A larger claim is refused before reserveItems could allocate for it.
    int itemCount = 0;
    if (!file.readInt(ignored) || !file.readStringC(id) || !file.readInt(itemCount)) {
        return false;
    }
    // Every item is a block of its own after this one.
    if (itemCount > 0 && !file.countFits(itemCount, kMinItemBlocBytes)) {
        return false;
    }
    reading = findRoomFromId(id);
    if (!reading) {
        return true;
    }
    KRRoomLayout& layout = reading->getRoomLayout();
    // Reached only after the block's fields were read, so a broken room block leaves the former
    // layout alone. A second block for the same room replaces the first.
    layout.clear();
    layout.setValid(true);
    if (itemCount > 0) {
        layout.reserveItems(itemCount);
    }
    return true;
}

bool KRRoomMgr::readItemBloc(KRBinaryFile& file, KRRoom* reading) {
    KRStringC className;
    if (!file.readClassType(className)) {
        return false;
    }
    // Another class is skipped with its block, never built.
    if (!isItemClassName(className)) {
        return true;
    }
    // Owned by this method until addItem hands it to the layout, so a return without adding it
    // must delete it.
    KRRoomLayout_Item* item = KRTyped::createInstanceByName<KRRoomLayout_Item>(className.c_str());
    if (!item) {
        return true;
    }
    if (!item->onDeserialize(file)) {
        delete item;
        return false;
    }
    if (reading) {
        reading->getRoomLayout().addItem(item);
    } else {
        delete item;
    }
    return true;
}
