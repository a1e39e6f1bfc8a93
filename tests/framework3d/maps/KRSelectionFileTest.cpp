/*
 * Checks the bytes that selections and selection lists are stored as, and what reading makes of
 * old, cut or damaged input. The tests either write objects and compare or reread the bytes, or
 * compose records by hand and feed them to the reader. A single selection is its class name
 * followed by its record. A list is the id of the current selection, one bloc per selection and a
 * closing pair of numbers. Reading a list is all or nothing, whereas a failed read into an
 * existing selection can leave the slots that were read before the error.
 */
#include "KRBinaryFileTestSupport.h"
#include "KRMeshTestFixtures.h"
#include "LoftanTestEnv.h"
#include "framework/app/KRNativeFormatIO.h"
#include "framework/core/KRStringW.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/mesh/KRMesh.h"

#include "KRSelectionTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using KRSelectionTestHelpers::item;

namespace {

// A selection record as the bytes a file holds (64-bit size fields).
KRTestBytes selectionRecord(int version, const KRArray<KRArray<int>>& slots, int mainType, bool mainOnUVs, bool autoSet,
                            const std::string& id) {
    // The order is version, slots, main channel type, two flag bytes and, from version 1 on, the
    // id. Each slot is a 64-bit count followed by 32-bit indices. The number of slots is not
    // stored, so the caller must pass exactly as many as the reader expects.
    KRTestBytes bytes;
    bytes.i32(version);
    for (const KRArray<int>& slot : slots) {
        bytes.u64(static_cast<std::uint64_t>(slot.size()));
        for (int i : slot) {
            bytes.i32(i);
        }
    }
    bytes.i32(mainType).u8(mainOnUVs ? 1 : 0).u8(autoSet ? 1 : 0);
    if (version > 0) {
        bytes.str(id);
    }
    return bytes;
}

// A record has six slots, and the first holds the vertices. The other five stay empty but still
// write a count of 0 each.
KRArray<KRArray<int>> slotsWithVertices(const KRArray<int>& vertices) {
    KRArray<KRArray<int>> slots(6);
    slots[0] = vertices;
    return slots;
}

// Gives each test a temporary folder and short ways to turn objects into bytes and back. Failures
// to open a file are reported here, while the result of reading is returned, because many tests
// expect it to fail.
class KRSelectionFileTest : public LoftanTempEnvTest {
protected:
    KRStringW pathW(const std::string& name) const { return KRStringW(KRStringC(tempPath(name))); }

    std::string writeSelection(const KRSelection& selection, const std::string& name) {
        KRNativeFormatIO io;
        EXPECT_TRUE(io.getBinaryFile().open(pathW(name), "wb"));
        EXPECT_TRUE(io.writeSerializableObject(&selection));
        // The file is closed before it is read back, so that buffered data has reached the disk.
        io.getBinaryFile().close();
        return readFileBytes(tempPath(name));
    }
    // The selection read from a file holding bytes; null when refused.
    std::unique_ptr<KRSelection> readSelection(const std::string& bytes) {
        const std::string path = writeTempFile("in.bin", bytes);
        KRNativeFormatIO io;
        EXPECT_TRUE(io.getBinaryFile().open(pathW("in.bin"), "rb"));
        std::unique_ptr<KRSerializable> read(io.readSerializableObject());
        KRSelection* selection = dynamic_cast<KRSelection*>(read.get());
        // Ownership moves only after the cast has succeeded. An object of another class stays with
        // the first pointer and is freed there.
        if (selection != nullptr) {
            read.release();
        }
        return std::unique_ptr<KRSelection>(selection);
    }
    // Reads a bare record, without the class name, into an object that already exists. This lets a
    // test see what a refused record leaves behind.
    bool readRecordInto(KRSelection& selection, const std::string& bytes) {
        writeTempFile("record.bin", bytes);
        KRBinaryFile file;
        EXPECT_TRUE(file.open(pathW("record.bin"), "rb"));
        return selection.onDeserialize(file);
    }

    std::string writeList(const KRMeshSelections& list, const std::string& name) {
        KRNativeFormatIO io;
        EXPECT_TRUE(io.getBinaryFile().open(pathW(name), "wb"));
        EXPECT_TRUE(list.writeSelectionsRecord(io));
        io.getBinaryFile().close();
        return readFileBytes(tempPath(name));
    }
    bool readList(KRMeshSelections& list, const std::string& bytes, int meshVersion = 9) {
        writeTempFile("list.bin", bytes);
        KRNativeFormatIO io;
        // The version has to be set before reading, because it decides whether two extra strings
        // are expected after the current id. The default of 9 stands for the layout without them.
        io.setMeshFormatVersion(meshVersion);
        EXPECT_TRUE(io.getBinaryFile().open(pathW("list.bin"), "rb"));
        return list.readSelectionsRecord(io);
    }
};

}  // namespace

TEST_F(KRSelectionFileTest, RecordLayout) {
    KRSelection selection;
    selection.setId("v");
    // The indices are given out of order to show that the file keeps the order of selection and
    // does not sort.
    selection.selectItems(kKRTopoItemVertex, KRArray<int>({7, 1}), KRSelection::kReplace, false);
    const std::string bytes = writeSelection(selection, "selection.bin");
    const KRTestBytes expected = KRTestBytes()
                                     .str("KRSelection")
                                     .raw(selectionRecord(1, slotsWithVertices({7, 1}), 1, false, true, "v").bytes());
    EXPECT_EQ(bytes, expected.bytes());
}

TEST_F(KRSelectionFileTest, RoundTripThroughTheNativeStream) {
    KRSelection selection;
    selection.setId("borders");
    selection.selectItems(kKRTopoItemFace, KRArray<int>({4, 2, 9}), KRSelection::kReplace, false);
    selection.selectItem(item(kKRTopoItemEdge, 12), true);
    // Selecting by flags stores the indices of the set bits, so three true flags come back as 0,
    // 1, 2.
    selection.selectItems(kKRTopoItemVertex, KRBoolArray(3, true), KRSelection::kReplace, false);
    // The main channel is set after the items, since selecting items can change it while automatic
    // setting is on.
    selection.setMainChannel(kKRTopoItemEdge, true);
    selection.setAutoSetMainChannel(false);
    std::unique_ptr<KRSelection> read = readSelection(writeSelection(selection, "round.bin"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getId(), "borders");
    EXPECT_EQ(read->getSelectedItemsIndices(kKRTopoItemFace), KRArray<int>({4, 2, 9}));
    EXPECT_EQ(read->getSelectedItemsIndicesOnUVs(kKRTopoItemEdge), KRArray<int>({12}));
    EXPECT_EQ(read->getSelectedItemsIndices(kKRTopoItemVertex), KRArray<int>({0, 1, 2}));
    EXPECT_EQ(read->getMainChannelItemType(), kKRTopoItemEdge);
    EXPECT_TRUE(read->isMainChannelOnUVs());
    EXPECT_FALSE(read->getAutoSetMainChannel());
}

TEST_F(KRSelectionFileTest, VersionZeroRecordsHaveNoId) {
    KRSelection selection;
    selection.setId("old");
    // The record holds no id in version 0, so the object keeps the one it had. A newly built
    // object, as read below, has an empty one.
    ASSERT_TRUE(readRecordInto(selection, selectionRecord(0, slotsWithVertices({3}), 4, false, true, "").bytes()));
    EXPECT_EQ(selection.getId(), "old") << "the id is not read";
    EXPECT_EQ(selection.getSelectedItemsIndices(kKRTopoItemVertex), KRArray<int>({3}));
    std::unique_ptr<KRSelection> fresh =
        readSelection(KRTestBytes()
                          .str("KRSelection")
                          .raw(selectionRecord(0, slotsWithVertices({3}), 4, false, true, "").bytes())
                          .bytes());
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->getId().empty());
}

TEST_F(KRSelectionFileTest, BrokenRecordsAreRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        KRArray<int> vertices;
    };
    KRTestBytes hugeCount;
    // The slot claims a million million indices, but only four bytes follow. The count has to be
    // checked against what is left in the file before it is used.
    hugeCount.i32(1).u64(1000000000000ULL).i32(1);
    const Case cases[] = {
        {"count beyond the bytes left", hugeCount.bytes(), {}},
        {"negative index", selectionRecord(1, slotsWithVertices({2, -4}), 1, false, true, "x").bytes(), {}},
        {"main channel of no slot", selectionRecord(1, slotsWithVertices({1}), 8, false, true, "x").bytes(), {1}},
        {"main channel 0", selectionRecord(1, slotsWithVertices({1}), 0, false, true, "x").bytes(), {1}},
    };
    for (const Case& c : cases) {
        KRSelection selection;
        // The face selected beforehand sets the main channel and gives the read something to
        // clear. Afterwards the face must be gone while the main channel is still the face type.
        selection.selectItem(item(kKRTopoItemFace, 5), false);
        EXPECT_FALSE(readRecordInto(selection, c.bytes)) << c.name;
        // A slot is kept whole or not at all: in 2, -4 the valid 2 is dropped along with the bad
        // index. The last two cases fail only after the slots, so their vertex 1 remains.
        EXPECT_EQ(selection.getSelectedItemsIndices(kKRTopoItemVertex), c.vertices) << c.name << ": no half-read slot";
        EXPECT_EQ(selection.getMainChannelItemType(), kKRTopoItemFace) << c.name << ": main channel kept";
        EXPECT_TRUE(selection.getSelectedItemsIndices(kKRTopoItemFace).empty()) << c.name;
    }
}

TEST_F(KRSelectionFileTest, TruncatedRecordsAreRefusedAtEveryByte) {
    KRSelection selection;
    selection.setId("cut");
    selection.selectItems(kKRTopoItemFace, KRArray<int>({1, 3}), KRSelection::kReplace, false);
    selection.selectItem(item(kKRTopoItemVertex, 6), true);
    const std::string whole = writeSelection(selection, "whole.bin");
    // Each length from 0 to one byte short of the whole is tried, so the cut falls inside the
    // class name, counts, indices, flags and id in turn.
    for (size_t n = 0; n < whole.size(); ++n) {
        EXPECT_EQ(readSelection(whole.substr(0, n)), nullptr) << n << " bytes";
    }
    // The uncut bytes must be accepted, which shows that the refusals above come from the missing
    // end.
    EXPECT_NE(readSelection(whole), nullptr);
}

// ---- The list of a mesh ----

TEST_F(KRSelectionFileTest, ListRoundTrip) {
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    KRMeshSelections& list = mesh->getMeshSelectionsForModif();
    KRSelection* first = new KRSelection();
    first->setId("first");
    first->selectItem(item(kKRTopoItemFace, 1), false);
    KRSelection* second = new KRSelection();
    second->setId("second");
    second->selectItem(item(kKRTopoItemVertex, 2), false);
    list.addSelection(first);
    list.addSelection(second);
    // The second entry is made current because the first is also the fallback, and so would not
    // show that the stored id was used.
    list.setCurrentSelection(second);

    auto other = KRMeshTestFixtures::makeGridWithBorder();
    KRMeshSelections& read = other->getMeshSelectionsForModif();
    ASSERT_TRUE(readList(read, writeList(list, "list.bin")));
    ASSERT_EQ(read.getNumSelections(), 2);
    EXPECT_EQ(read.getSelection(0)->getId(), "first");
    EXPECT_EQ(read.getSelection(1)->getSelectedItemsIndices(kKRTopoItemVertex), KRArray<int>({2}));
    EXPECT_EQ(read.getCurrentSelectionIndex(), 1);
    // The file stores no mesh, so the target has to be set to the mesh that owns the list being
    // read.
    EXPECT_EQ(read.getSelection(0)->getTarget(), other.get());
}

TEST_F(KRSelectionFileTest, ListWithoutMatchingCurrentIdTakesTheFirst) {
    KRTestBytes bytes;
    // No selection in this list has this id, so the reader falls back to position 0 instead of
    // leaving the current selection unset.
    bytes.str("gone");
    bytes.bloc(
        11,
        KRTestBytes().str("KRSelection").raw(selectionRecord(1, slotsWithVertices({1}), 1, false, true, "a").bytes()));
    bytes.u32(0xFFFFFFFFu).u32(8);
    KRMeshSelections list;
    ASSERT_TRUE(readList(list, bytes.bytes()));
    EXPECT_EQ(list.getCurrentSelectionIndex(), 0);

    // Old files carry two more strings after the current id.
    KRTestBytes old;
    old.str("a").str("skipped").str("skipped too");
    old.bloc(
        11,
        KRTestBytes().str("KRSelection").raw(selectionRecord(1, slotsWithVertices({1}), 1, false, true, "a").bytes()));
    old.u32(0xFFFFFFFFu).u32(8);
    KRMeshSelections oldList;
    // Version 4 makes the reader pass over both extra strings; otherwise they would be taken for
    // the start of the blocs.
    ASSERT_TRUE(readList(oldList, old.bytes(), 4));
    EXPECT_EQ(oldList.getCurrentSelectionId(), "a");
}

TEST_F(KRSelectionFileTest, ListBlocsOfOtherClassesAreSkippedUnbuilt) {
    KRTestBytes bytes;
    bytes.str("");
    // The bloc number is the one used for selections, but the class name inside is another. The
    // reader leaves out this entry and goes on with the next bloc, so one selection remains.
    bytes.bloc(11, KRTestBytes().str("KRMeshSelections").u32(77));
    bytes.bloc(
        11,
        KRTestBytes().str("KRSelection").raw(selectionRecord(1, slotsWithVertices({4}), 1, false, true, "s").bytes()));
    bytes.u32(0xFFFFFFFFu).u32(8);
    KRMeshSelections list;
    ASSERT_TRUE(readList(list, bytes.bytes()));
    ASSERT_EQ(list.getNumSelections(), 1);
    EXPECT_EQ(list.getSelection(0)->getId(), "s");
}

TEST_F(KRSelectionFileTest, BrokenListsAddNothing) {
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    KRMeshSelections& list = mesh->getMeshSelectionsForModif();
    for (int i = 0; i < 2; ++i) {
        KRSelection* selection = new KRSelection();
        selection->setId(i == 0 ? "x" : "y");
        selection->selectItems(kKRTopoItemFace, KRArray<int>({i, 3}), KRSelection::kReplace, false);
        list.addSelection(selection);
    }
    list.setCurrentSelectionIndex(1);
    const std::string whole = writeList(list, "whole.bin");
    for (size_t n = 0; n < whole.size(); ++n) {
        // Each cut gets a new list, so a selection left by an earlier failure cannot go unnoticed
        // or spoil the count.
        KRMeshSelections read;
        EXPECT_FALSE(readList(read, whole.substr(0, n))) << n << " bytes";
        // A cut inside the second selection leaves the first one complete in the file, yet it must
        // not be added either.
        EXPECT_EQ(read.getNumSelections(), 0) << n << " bytes";
    }
    KRTestBytes wrongBloc;
    // An unexpected bloc number makes the whole read fail, unlike a foreign class inside a bloc of
    // the right number, which is only skipped.
    wrongBloc.str("").bloc(12, KRTestBytes().u32(0));
    KRMeshSelections read;
    EXPECT_FALSE(readList(read, wrongBloc.bytes()));
}
