// Rooms and the room-layout file: the file read and written byte for byte,
// damaged and hostile files refused, saves that fail keeping the old file,
// and the store, rebuild, reset and switch of rooms on a tree of recording
// peers with the top windows of a stand-in shell.

#include "KRUITestEnv.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRFmkParams.h"
#include "framework/app/KRResourceServer.h"
#include "framework/core/KRStringW_Qt.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/ui/layouts/KRBuildUIFromRoomLayoutEvent.h"
#include "framework/ui/layouts/KRMainFrame.h"
#include "framework/ui/layouts/KRRoom.h"
#include "framework/ui/layouts/KRRoomHooks.h"
#include "framework/ui/layouts/KRRoomLayout_BorderLayoutItem.h"
#include "framework/ui/layouts/KRRoomLayout_FrameItem.h"
#include "framework/ui/layouts/KRRoomLayout_TopWindowItem.h"
#include "framework/ui/layouts/KRRoomMgr.h"
#include "framework/ui/layouts/KRStoreRoomLayoutEvent.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <string>

// A registered item class that no room file may build: the reader must not
// even construct it.
class KRForeignRoomItem : public virtual KRRoomLayout_Item {
    // The macros here and after the class register it under its own name, so the room file in the
    // skipping test can name a class that really exists and derives from the item base.
    KR_TYPED_DECLARE();
    KRForeignRoomItem() { ++s_made; }
    // Copying leaves the counter alone; s_made counts default constructions.
    KRForeignRoomItem(const KRForeignRoomItem& other) = default;
    static int s_made;
};
int KRForeignRoomItem::s_made = 0;
KR_TYPED_DEFINE(KRForeignRoomItem, KRRoomLayout_Item);

namespace {

using Bytes = std::string;

// The file's encodings, written by hand: little-endian ints, strings as a
// length and bytes, blocks as id, total size and content.
Bytes u32(std::uint32_t v) {
    // Least significant byte first, whatever the machine's own order: 0x75696C79 becomes 79 6C 69
    // 75.
    Bytes b;
    for (int i = 0; i < 4; ++i) {
        b += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return b;
}
// No terminator is written. "main" takes 8 bytes, 04 00 00 00 and the four letters, and an empty
// string is four zero bytes.
Bytes str(const std::string& s) { return u32(static_cast<std::uint32_t>(s.size())) + s; }
Bytes vec(int x, int y) { return u32(static_cast<std::uint32_t>(x)) + u32(static_cast<std::uint32_t>(y)); }
// The size counts the block's own 8 bytes of id and size, so a block without content says 8 and
// roomsBloc(0, "") says 16.
Bytes bloc(std::uint32_t id, const Bytes& content) {
    return u32(id) + u32(static_cast<std::uint32_t>(content.size() + 8)) + content;
}
Bytes header() { return u32(0x75696C79) + u32(0); }
Bytes roomsBloc(int count, const std::string& current) {
    return bloc(2, u32(static_cast<std::uint32_t>(count)) + str(current));
}
// The item count announces the item blocks that follow this one; they stand beside the room block,
// not inside it, and so don't add to its size.
Bytes roomBloc(const std::string& id, int items) {
    return bloc(3, u32(0) + str(id) + u32(static_cast<std::uint32_t>(items)));
}
Bytes itemBloc(const std::string& cls, const Bytes& fields) { return bloc(4, str(cls) + fields); }
// The parent's id comes before the item's own: ids("main", "tools") is a "tools" window under
// "main".
Bytes ids(const std::string& parent, const std::string& id) { return u32(0) + str(parent) + str(id); }
Bytes endBloc() { return u32(0xFFFFFFFF) + u32(8); }

// A room that counts its hooks and whose default layout holds one top
// window under the main frame.
class TestRoom : public KRRoom {
public:
    explicit TestRoom(const char* id) : KRRoom(KRStringC(id)) {}
    int entered = 0;
    int left = 0;
    int defaults = 0;
    void onEnterRoom() override { ++entered; }
    void onLeaveRoom() override { ++left; }
    // Appends one item without clearing the layout, and counts the call so that tests can tell a
    // default from a loaded or stored layout. The layout takes over the item made with new.
    void buildDefaultRoomLayout(KRRoomLayout& layout) override {
        ++defaults;
        auto* item = new KRRoomLayout_TopWindowItem();
        item->m_parentComponentId = KRStringC("main");
        item->m_componentId = KRStringC("tools");
        item->m_position = KRVec2i(5, 6);
        item->m_size = KRVec2i(70, 80);
        // These three values reach the shell rather than the window, and show up in the log as
        // "state:tools-window:1:70x200" and "mode:3".
        item->m_collapsed = true;
        item->m_switchMode = 3;
        item->m_expandedSize = KRVec2i(70, 200);
        layout.addItem(item);
    }
};

// The shell's top windows: one class, "tools", whose windows are plain
// components; the customizable windows open are listed.
class StandInShell : public KRRoomHooks {
public:
    // Filled by getWindowInContainer and not trimmed by closeIfCustomizable, so the entry of a
    // closed window stays in the list.
    KRArray<KRSafeUICompPtr> open;
    // Replaces what the caller had in out and ignores the parent it is given, so the same list
    // comes back for every component.
    void getAllTopWindowsUnder(KRUIComponent*, KRArray<KRSafeUICompPtr>& out) override { out = open; }
    void closeIfCustomizable(KRUIComponent* window) override {
        // Logged before the removal, since removeChild may drop the last reference to the window
        // and the name is read from it.
        KRUITestLog::add("close:" + std::string(window->getDebugString().c_str()));
        if (window->getParent()) {
            window->getParent()->removeChild(window);
        }
    }
    bool hasTopWindowClass(const KRStringC& id) override { return id == KRStringC("tools"); }
    // Logs the type alone, which is how tests see where a window was asked to go: 2 when the
    // item's parent was found, 0 when it was not. The window is returned without a parent; placing
    // it is left to the caller.
    KRCountedPtr<KRUIComponent> getWindowInContainer(const KRStringC&, int type) override {
        KRUITestLog::add("window:" + std::to_string(type));
        KRCountedPtr<KRUIComponent> window = namedComponent("tools-window");
        open.push_back(KRSafeUICompPtr(window.get()));
        return window;
    }
    // The bool goes through std::to_string as an int, so collapsed reads 1 and expanded reads 0.
    void setContainerState(KRUIComponent* c, bool collapsed, const KRVec2i& expanded) override {
        KRUITestLog::add("state:" + std::string(c->getDebugString().c_str()) + ":" + std::to_string(collapsed) + ":" +
                         std::to_string(expanded.x) + "x" + std::to_string(expanded.y));
    }
    void setSwitchMode(const KRStringC&, int mode) override { KRUITestLog::add("mode:" + std::to_string(mode)); }
};

// An application whose local data folder is the test's, current for the
// scope.
struct AppScope {
    // Reads the former application before replacing it, so scopes can be nested as long as they
    // end in reverse order.
    explicit AppScope(const KRStringW& folder) : saved(KRApplication::s_app) {
        KRApplication::s_app = &app;
        app.setLocalAppDatasFolder(folder);
    }
    // The body runs before the members are destroyed, so s_app no longer points at app when app
    // goes away.
    ~AppScope() { KRApplication::s_app = saved; }
    // Declared before app so that it is initialised first: the old pointer is taken before the new
    // KRApplication is constructed.
    KRApplication* saved;
    KRApplication app;
};

class KRRoomMgrTest : public KRUITest {
protected:
    void SetUp() override {
        KRUITest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // install returns the hooks that were there before; TearDown puts them back so that the
        // next test doesn't call into a dead shell.
        m_previousHooks = KRRoomHooks::install(&shell);
        KRRoomMgr::initSingleton();
        rooms = KRRoomMgr::s_mgr;
        main = new KRMainFrame();
        // Layout items name their parent by component id, and "main" is the id the default layout
        // and the fixtures use. The debug string is separate and serves the log.
        main->setComponentId(KRStringC("main"));
        main->setDebugString(KRStringC("main"));
        // This position and the size below are what a store of the live UI writes into the frame
        // item, checked again as (10, 20) and (640, 480) in the switching test.
        main->setFramePosition(KRVec2i(10, 20));
        main->setSize(KRPixSize(640, 480));
        root().addChild(main.get(), -1);
        mgr().setMainFrame(main.get());
    }
    void TearDown() override {
        // The manager goes first, while the shell, the rooms and the main frame it may refer to
        // still exist. The fixture's own reference to the frame is dropped before the base class
        // takes down its environment.
        KRRoomMgr::releaseSingleton();
        KRRoomHooks::install(m_previousHooks);
        main = nullptr;
        KRUITest::TearDown();
    }

    KRStringW path(const char* name = "uilayout.data") const { return krFromQString(m_dir.filePath(name)); }
    KRStringW folder() const { return krFromQString(m_dir.path()); }
    Bytes readFile(const char* name = "uilayout.data") const {
        QFile file(m_dir.filePath(name));
        // A file that can't be opened reads as "<missing>", which keeps it apart from a file that
        // exists and is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : Bytes("<missing>");
    }
    // Opening with WriteOnly truncates an older file, and the QFile closes at the end of the
    // function, so the bytes are on disk before load reads them. A failed ASSERT leaves this
    // helper only, not the test calling it.
    void writeFile(const Bytes& bytes, const char* name = "uilayout.data") const {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    bool load(const Bytes& bytes) {
        writeFile(bytes);
        return rooms->loadRoomsLayouts(path());
    }

    // Two rooms: the first with one item of each kind, the second empty.
    static Bytes fullFixture() {
        // The block counts match the content: two rooms, four items after "modeling" and none
        // after "sculpt". The plain KRRoomLayout_Item has no fields, so its block ends after the
        // class name.
        return header() + roomsBloc(2, "") + roomBloc("modeling", 4) +
               itemBloc("KRRoomLayout_FrameItem", ids("", "main") + vec(10, 20) + vec(800, 600) + u32(2)) +
               itemBloc("KRRoomLayout_TopWindowItem",
                        ids("main", "tools") + vec(1, 2) + vec(3, 4) + Bytes(1, '\1') + u32(0) + vec(5, 6)) +
               itemBloc("KRRoomLayout_BorderLayoutItem", ids("a", "b") + u32(7) + u32(8) + u32(9) + u32(0xFFFFFFFF)) +
               itemBloc("KRRoomLayout_Item", "") + roomBloc("sculpt", 0) + endBloc();
    }

    StandInShell shell;
    KRRoomMgr* rooms = nullptr;
    KRCountedPtr<KRMainFrame> main;
    TestRoom modeling{"modeling"};
    TestRoom sculpt{"sculpt"};

private:
    QTemporaryDir m_dir;
    KRRoomHooks* m_previousHooks = nullptr;
};

// ---- The file ----

TEST_F(KRRoomMgrTest, WithoutRoomsTheSaveIsThe32ByteFileAndNothingIsStoredOrBuilt) {
    // Null is passed while there is neither a registered nor a current room; both calls must
    // return without asking the shell for a window.
    rooms->storeRoomLayoutFromUI(nullptr);
    rooms->buildUIFromRoomLayout(nullptr);
    EXPECT_TRUE(KRUITestLog::withPrefix("window:").empty());
    ASSERT_TRUE(rooms->saveRoomsLayouts(path()));
    // 8 bytes of file header, 16 of rooms block and 8 of end block. The length is given because
    // the literal holds zero bytes, at the first of which a plain C string would end.
    const Bytes expected("\x79\x6C\x69\x75\0\0\0\0\x02\0\0\0\x10\0\0\0\0\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF\x08\0\0\0", 32);
    EXPECT_EQ(readFile(), expected);
    // Ties the helpers above to the literal bytes, so the other tests can build their files from
    // them.
    EXPECT_EQ(readFile(), header() + roomsBloc(0, "") + endBloc());
    EXPECT_TRUE(rooms->loadRoomsLayouts(path()));
    // The save goes through a second file with ".tmp" added to the name; after a success that file
    // must be gone.
    EXPECT_EQ(readFile("uilayout.data.tmp"), "<missing>");
}

TEST_F(KRRoomMgrTest, NeedSaveWritesToTheApplicationsLocalDataFolder) {
    {
        // The path is derived from the current application's folder, so one must be in place.
        // Reading the file after the scope shows that needSaveRoomsLayouts wrote it at once rather
        // than leaving it for later.
        AppScope app(folder());
        EXPECT_EQ(KRRoomMgr::getRoomsLayoutsFilePath(), path());
        EXPECT_TRUE(rooms->needSaveRoomsLayouts());
    }
    EXPECT_EQ(readFile().size(), 32u);
    EXPECT_FALSE(rooms->saveRoomsLayouts(KRStringW())) << "no folder, no file";
}

TEST_F(KRRoomMgrTest, TheFixtureIsReadFieldForFieldAndWrittenBackByteForByte) {
    // Rooms are registered before the load, because blocks of a room the manager doesn't know are
    // skipped.
    rooms->addRoom(&modeling);
    rooms->addRoom(&sculpt);
    ASSERT_TRUE(load(fullFixture()));
    const KRArray<KRRoomLayout_Item*>& items = modeling.getRoomLayout().getItems();
    ASSERT_EQ(items.size(), 4);
    // Valid means that the layout came from a file or from the live UI. A room read with no items
    // is valid too, as "sculpt" shows.
    EXPECT_TRUE(modeling.getRoomLayout().isValid());
    EXPECT_TRUE(sculpt.getRoomLayout().isValid());
    // The cast also checks that the class name in the block decided which type was built.
    auto* frame = dynamic_cast<KRRoomLayout_FrameItem*>(items[0]);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_componentId, KRStringC("main"));
    EXPECT_EQ(frame->m_size, KRVec2i(800, 600));
    EXPECT_EQ(frame->m_windowState, 2);
    auto* window = dynamic_cast<KRRoomLayout_TopWindowItem*>(items[1]);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->m_parentComponentId, KRStringC("main"));
    EXPECT_EQ(window->m_componentId, KRStringC("tools"));
    EXPECT_EQ(window->m_position, KRVec2i(1, 2));
    EXPECT_TRUE(window->m_collapsed);
    EXPECT_EQ(window->m_expandedSize, KRVec2i(5, 6));
    auto* border = dynamic_cast<KRRoomLayout_BorderLayoutItem*>(items[2]);
    ASSERT_NE(border, nullptr);
    // The fourth value is written as 0xFFFFFFFF and must come back signed.
    EXPECT_EQ(border->m_values[3], -1);
    EXPECT_STREQ(items[3]->getClassType()->getName(), "KRRoomLayout_Item");

    // Saved under another name so that the comparison can't read the file that was loaded. The
    // bytes match because the rooms were added in the order in which the file lists them.
    ASSERT_TRUE(rooms->saveRoomsLayouts(path("again.data")));
    EXPECT_EQ(readFile("again.data"), fullFixture());
}

TEST_F(KRRoomMgrTest, ItemsOfUnknownRoomsAndOfOtherClassesAreSkippedWithoutBeingMade) {
    rooms->addRoom(&sculpt);
    // The counter is static and outlives a test, so it starts again from zero here.
    KRForeignRoomItem::s_made = 0;
    // "gone" is not registered, so its item must be passed over without being given to the next
    // room. "sculpt" announces three items, of which two have classes that are refused; the count
    // is of blocks in the file, not of items kept.
    const Bytes file = header() + roomsBloc(2, "") + roomBloc("gone", 1) + itemBloc("KRRoomLayout_Item", "") +
                       roomBloc("sculpt", 3) + itemBloc("KRForeignRoomItem", "") + itemBloc("KRMainFrame", "") +
                       itemBloc("KRRoomLayout_TopWindowItem",
                                ids("x", "y") + vec(0, 0) + vec(0, 0) + Bytes(1, '\0') + u32(0) + vec(0, 0)) +
                       endBloc();
    ASSERT_TRUE(load(file));
    EXPECT_EQ(KRForeignRoomItem::s_made, 0);
    ASSERT_EQ(sculpt.getRoomLayout().getItems().size(), 1);
    EXPECT_EQ(sculpt.getRoomLayout().getItems()[0]->m_componentId, KRStringC("y"));
}

TEST_F(KRRoomMgrTest, DamagedFilesAreRefused) {
    rooms->addRoom(&modeling);
    // The first item block starts at byte 52, after 8 bytes of header, 16 of rooms block and 28 of
    // room block, and ends at 122. A cut at 60 leaves just its id and size, one at 120 takes two
    // bytes off its last int, and the longest cut loses one byte of the end block.
    const Bytes full = fullFixture();
    // Cut anywhere: in the magic, a header, a string, an item's fields, the
    // end block.
    for (size_t cut : {size_t(3), size_t(10), size_t(30), size_t(60), size_t(120), full.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(load(full.substr(0, cut)));
    }
    EXPECT_FALSE(load(u32(0x12345678) + u32(0) + roomsBloc(0, "") + endBloc())) << "foreign magic";
    // The block's size does include the extra byte, so the block structure is sound; the refusal
    // comes from content left over once the item has been read.
    EXPECT_FALSE(load(header() + roomsBloc(0, "") + roomBloc("modeling", 1) +
                      itemBloc("KRRoomLayout_Item", Bytes(1, 'x')) + endBloc()))
        << "an item block one byte longer than its fields";
    EXPECT_FALSE(load(header() + roomsBloc(0, "") + u32(3) + u32(4) + endBloc())) << "a block smaller than its header";
    // Three bytes follow a length close to the largest signed 32-bit int. Adding that length to an
    // offset of 16 or more would overflow such an int.
    EXPECT_FALSE(load(header() + roomsBloc(0, "") + bloc(3, u32(0) + u32(0x7FFFFFF0) + "abc") + endBloc()))
        << "a string longer than the file";
}

TEST_F(KRRoomMgrTest, AHugeItemCountIsRefusedBeforeAnythingIsReserved) {
    rooms->addRoom(&modeling);
    // Gives the room one item before the load, so that a refusal which had already cleared the
    // layout would show.
    modeling.buildDefaultRoomLayout(modeling.getRoomLayout());
    EXPECT_FALSE(load(header() + roomsBloc(1, "") + roomBloc("modeling", 1000000) + endBloc()));
    EXPECT_EQ(modeling.getRoomLayout().getItems().size(), 1) << "the room keeps what it had";
}

TEST_F(KRRoomMgrTest, AnUnknownBlockEndsTheLoadAndInvalidatesTheRoomReadBeforeIt) {
    rooms->addRoom(&modeling);
    rooms->addRoom(&sculpt);
    EXPECT_FALSE(
        load(header() + roomsBloc(2, "") + roomBloc("modeling", 0) + bloc(7, "") + roomBloc("sculpt", 0) + endBloc()));
    // "modeling" was read without error and still loses its valid flag, so a half-read file
    // doesn't count as a stored state. The block of "sculpt" lies behind the unknown one and is
    // not reached.
    EXPECT_FALSE(modeling.getRoomLayout().isValid());
    EXPECT_FALSE(sculpt.getRoomLayout().isValid());
}

TEST_F(KRRoomMgrTest, AFailedSaveKeepsTheOldFile) {
    writeFile("old contents");
    // The temporary file cannot be made where a folder stands.
    ASSERT_TRUE(QDir(krToQString(folder())).mkdir("uilayout.data.tmp"));
    EXPECT_FALSE(rooms->saveRoomsLayouts(path()));
    EXPECT_EQ(readFile(), "old contents");
    // Nor can a file be renamed over a folder that holds something.
    ASSERT_TRUE(QDir(krToQString(folder())).mkpath("blocked/inside"));
    // Here the temporary file can be written and the rename fails, so the save also has to remove
    // "blocked.tmp".
    EXPECT_FALSE(rooms->saveRoomsLayouts(path("blocked")));
    EXPECT_EQ(readFile("blocked.tmp"), "<missing>");
    // A missing folder is not created on the way; the save just fails.
    EXPECT_FALSE(rooms->saveRoomsLayouts(path("no-such-folder/uilayout.data")));
}

// ---- Rooms in the live UI ----

TEST_F(KRRoomMgrTest, AddAndRemoveRooms) {
    EXPECT_TRUE(rooms->addRoom(&modeling));
    EXPECT_FALSE(rooms->addRoom(&modeling));
    // Removing a room that was never added reports success and leaves the others registered.
    EXPECT_TRUE(rooms->removeRoom(&sculpt));
    EXPECT_EQ(rooms->findRoomFromId(KRStringC("modeling")), &modeling);
    // The id has to match as a whole; the beginning of one is not enough.
    EXPECT_EQ(rooms->findRoomFromId(KRStringC("model")), nullptr);
    EXPECT_EQ(rooms->getRooms().size(), 1);
}

TEST_F(KRRoomMgrTest, SwitchingBuildsTheDefaultEntersAndStoresTheRoomLeft) {
    rooms->addRoom(&modeling);
    rooms->addRoom(&sculpt);
    rooms->setCurrentRoom_internal(&modeling);
    EXPECT_EQ(rooms->getCurrentRoom(), &modeling);
    // The room's layout was not valid, so its default was built once before the UI was made from
    // it.
    EXPECT_EQ(modeling.defaults, 1);
    EXPECT_EQ(modeling.entered, 1);
    EXPECT_FALSE(rooms->isChangingRoom());
    // The default's top window was put under its parent, in its place.
    EXPECT_EQ(KRUITestLog::withPrefix("window:"), std::vector<std::string>{"window:2"});
    EXPECT_EQ(KRUITestLog::withPrefix("state:"), std::vector<std::string>{"state:tools-window:1:70x200"});
    EXPECT_EQ(KRUITestLog::withPrefix("mode:"), std::vector<std::string>{"mode:3"});
    ASSERT_EQ(main->getNumChildren(), 1);
    EXPECT_EQ(main->getChild(0)->getPosition(), KRVec2i(5, 6));
    EXPECT_EQ(main->getChild(0)->getSize(), KRPixSize(70, 80));

    // Emptied so that any line found afterwards comes from the second call.
    KRUITestLog::clear();
    rooms->setCurrentRoom_internal(&modeling);
    EXPECT_TRUE(KRUITestLog::lines().empty()) << "the current room is not rebuilt";

    // Leaving: the live UI is stored (the main frame's item only: the stand-in
    // windows store nothing), the room's open windows close.
    rooms->setCurrentRoom_internal(KRStringC("sculpt"));
    EXPECT_EQ(modeling.left, 1);
    EXPECT_TRUE(modeling.getRoomLayout().isValid());
    // Storing replaces the list: the default's "tools" item is gone and the frame item stands
    // alone.
    ASSERT_EQ(modeling.getRoomLayout().getItems().size(), 1);
    auto* frame = dynamic_cast<KRRoomLayout_FrameItem*>(modeling.getRoomLayout().getItems()[0]);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_componentId, KRStringC("main"));
    EXPECT_EQ(frame->m_parentComponentId, KRStringC());
    EXPECT_EQ(frame->m_position, KRVec2i(10, 20));
    EXPECT_EQ(frame->m_size, KRVec2i(640, 480));
    EXPECT_EQ(KRUITestLog::count("close:tools-window"), 1);
    EXPECT_EQ(rooms->getCurrentRoom(), &sculpt);
}

TEST_F(KRRoomMgrTest, RebuildAppliesTheFrameItemToTheMainFrameOnly) {
    rooms->addRoom(&modeling);
    auto* frame = new KRRoomLayout_FrameItem();
    frame->m_componentId = KRStringC("main");
    frame->m_position = KRVec2i(30, 40);
    frame->m_size = KRVec2i(300, 200);
    modeling.getRoomLayout().addItem(frame);
    auto* orphan = new KRRoomLayout_TopWindowItem();
    orphan->m_parentComponentId = KRStringC("gone");
    orphan->m_componentId = KRStringC("tools");
    modeling.getRoomLayout().addItem(orphan);
    // The shell doesn't know this class, so no window is asked for; the single "window:" line
    // expected at the end belongs to the orphan.
    auto* unknown = new KRRoomLayout_TopWindowItem();
    unknown->m_componentId = KRStringC("no-such-class");
    modeling.getRoomLayout().addItem(unknown);
    // The room is passed explicitly and was never made current, so a rebuild doesn't depend on a
    // switch.
    rooms->buildUIFromRoomLayout(&modeling);
    EXPECT_EQ(main->getPosition(), KRVec2i(30, 40));
    EXPECT_EQ(main->getSize(), KRPixSize(300, 200));
    EXPECT_EQ(main->getNumChildren(), 0) << "the frame item made no window";
    // The window whose parent is gone goes where its class puts it.
    EXPECT_EQ(KRUITestLog::withPrefix("window:"), std::vector<std::string>{"window:0"});
}

TEST_F(KRRoomMgrTest, ResetPutsEveryRoomBackToItsDefaultRebuildsAndSaves) {
    // The reset saves the layouts, and the save takes its path from the current application.
    AppScope app(folder());
    rooms->addRoom(&modeling);
    rooms->addRoom(&sculpt);
    rooms->setCurrentRoom_internal(&modeling);
    rooms->storeRoomLayoutFromUI(nullptr);
    // Marked valid by hand, since "sculpt" was never entered; the reset has to rebuild a room's
    // default even when its layout counts as stored.
    sculpt.getRoomLayout().setValid(true);
    KRUITestLog::clear();

    EXPECT_TRUE(rooms->resetLayoutingToDefault(nullptr));
    EXPECT_EQ(KRUITestLog::count("close:tools-window"), 1);
    // One default from the switch and one from the reset; "sculpt" has just the latter.
    EXPECT_EQ(modeling.defaults, 2);
    EXPECT_EQ(sculpt.defaults, 1);
    EXPECT_FALSE(modeling.getRoomLayout().isValid()) << "a default is not a stored state";
    EXPECT_EQ(KRUITestLog::withPrefix("window:"), std::vector<std::string>{"window:2"}) << "the current room rebuilt";
    // 32 bytes is the size of a file without rooms, so anything larger shows that rooms were
    // written.
    EXPECT_GT(readFile().size(), 32u);

    KRUITestLog::clear();
    // With a room given, that room alone goes back to its default: "modeling" stays at 2 while
    // "sculpt" goes from 1 to 2.
    EXPECT_TRUE(rooms->resetLayoutingToDefault(&sculpt));
    EXPECT_EQ(modeling.defaults, 2);
    EXPECT_EQ(sculpt.defaults, 2);
}

// ---- The "cur-room" parameter ----

class KRRoomParamTest : public KRRoomMgrTest {
protected:
    // The order counts: the manager exists before the params, createParams runs before the param
    // is fetched, and both rooms are added before onAfterAppInitRooms publishes them as the
    // param's items.
    void SetUp() override {
        KRRoomMgrTest::SetUp();
        KRParamMgr::initSingleton();
        KRFmkParams::initFmkParams();
        KRFmkParams::s_fmkParams->createParams();
        param = KRFmkParams::s_fmkParams->getCurRoomParam();
        ASSERT_NE(param, nullptr);
        rooms->addRoom(&modeling);
        rooms->addRoom(&sculpt);
        rooms->onAfterAppInitRooms(KRStringC("sculpt"));
    }
    // Undone in reverse: the manager lets go of the rooms and the param while the params still
    // exist, and the base class releases the manager last.
    void TearDown() override {
        rooms->onReleaseRooms();
        KRFmkParams::releaseFmkParams();
        KRParamMgr::releaseSingleton();
        KRResourceServer::releaseAllTextRsc();
        KRRoomMgrTest::TearDown();
    }
    KREnumParam* param = nullptr;
};

TEST_F(KRRoomParamTest, TheRoomsArePublishedAndSelectingOneSwitchesOnce) {
    ASSERT_EQ(param->getNumItems(), 2);
    EXPECT_EQ(param->getItemIdFromIndex(0), KRStringC("modeling"));
    // Index -1 means no selection. The id given at start-up sets the default, index 1, but neither
    // selects nor enters that room.
    EXPECT_EQ(param->getSelectedItemIndex(), -1);
    EXPECT_EQ(param->getDefaultSelectedItemIndex(), 1);
    EXPECT_EQ(rooms->getCurrentRoom(), nullptr);

    EXPECT_TRUE(rooms->setCurrentRoom(KRStringC("sculpt")));
    EXPECT_EQ(rooms->getCurrentRoom(), &sculpt);
    EXPECT_EQ(sculpt.entered, 1);
    param->setSelectedItem(KRStringC("sculpt"), nullptr);
    EXPECT_EQ(sculpt.entered, 1) << "the current room is not rebuilt";
    // The overload taking an index; 0 is "modeling", the room added first.
    param->setSelectedItem(0, nullptr);
    EXPECT_EQ(rooms->getCurrentRoom(), &modeling);
    EXPECT_EQ(sculpt.left, 1);
}

TEST_F(KRRoomParamTest, TheSavedCurrentRoomIsEnteredAfterALoadAndSavedAgain) {
    // The rooms block names "modeling" as the current room, and both rooms have no items.
    const Bytes file =
        header() + roomsBloc(2, "modeling") + roomBloc("modeling", 0) + roomBloc("sculpt", 0) + endBloc();
    ASSERT_TRUE(load(file));
    EXPECT_EQ(rooms->getCurrentRoom(), &modeling);
    EXPECT_EQ(modeling.entered, 1);
    EXPECT_EQ(modeling.defaults, 0) << "a loaded layout is valid";
    // Equal bytes also show that a save writes the layouts as they are held. Storing the live UI
    // first would have put a frame item for the main frame into "modeling".
    ASSERT_TRUE(rooms->saveRoomsLayouts(path("again.data")));
    EXPECT_EQ(readFile("again.data"), file);
}

}  // namespace
