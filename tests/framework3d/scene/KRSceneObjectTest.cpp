/*
 * Checks what a scene object does on its own and inside a scene: ids, copies, moves, placement,
 * components and its binary record. The first tests build small trees of groups, change them, and
 * compare ids, parent links and the events counted by a recording listener. The record tests then
 * write an object to a temp file and read it into a fresh one, or lay out older records by hand,
 * so the reader is held both to the writer and to fixed byte layouts. Children travel in a record
 * as ids, so the reader's buffer must hold them before the parent's record is read.
 */
#include "framework3d/scene/KRSceneObject.h"

#include "KRBinaryFileTestSupport.h"
#include "KRSceneTestEnv.h"
#include "framework/params/KRStringParam.h"
#include "framework3d/scene/KRGroupSO.h"
#include "framework3d/scene/KRNativeFormatIO_Fmk3D.h"
#include "framework3d/scene/KRRootSO.h"
#include "framework3d/scene/KRSelectionMgr.h"

#include <gtest/gtest.h>

namespace {

class KRSceneObjectTest : public KRSceneTestEnv {
protected:
    // GoogleTest builds a new fixture for each test, so ids start again from 1 and the tests can
    // expect exact values.
    KRScene scene;
};

TEST_F(KRSceneObjectTest, InsertionHandsOutUIdsAndRemovalModesKeepOrClearThem) {
    KRCountedPtr<KRGroupSO> group(new KRGroupSO());
    // The child is attached while the group is still outside the scene. Adding the group must
    // therefore number the whole subtree, parent first: root 0, group 1, child 2.
    KRCountedPtr<KRGroupSO> child = add(group);
    EXPECT_EQ(scene.getRoot()->getUId(), 0u);
    scene.addObject(group);
    EXPECT_EQ(group->getUId(), 1u);
    EXPECT_EQ(child->getUId(), 2u);
    EXPECT_EQ(group->getScene(), &scene);

    // Mode 0 leaves id 1 written on the object but frees it in the generator. Nobody takes 1 or 2
    // in between, so the second insertion gets both ids back.
    scene.removeObject(group, 0);
    EXPECT_EQ(group->getScene(), nullptr);
    EXPECT_EQ(group->getUId(), 1u);
    EXPECT_FALSE(scene.getUIdGenerator().isUIdUsed(1));
    scene.addObject(group);
    EXPECT_EQ(group->getUId(), 1u);
    EXPECT_EQ(child->getUId(), 2u);

    // Mode 2 wipes the ids of the removed object and of its child, so a later insertion has
    // nothing to claim.
    scene.removeObject(group, 2);
    EXPECT_EQ(group->getUId(), KRSceneObject::kNoUId);
    EXPECT_EQ(child->getUId(), KRSceneObject::kNoUId);
}

TEST_F(KRSceneObjectTest, ClaimedUIdHeldByAnotherObjectGivesANewOne) {
    KRCountedPtr<KRGroupSO> first = add(scene.getRoot());
    KRCountedPtr<KRGroupSO> stranger(new KRGroupSO());
    // Gives an object outside the scene an id that is in use. The newcomer has to yield, because
    // lookup by the old id must go on finding the first object.
    stranger->setUId(first->getUId());
    scene.addObject(stranger);
    EXPECT_NE(stranger->getUId(), first->getUId());
    EXPECT_EQ(scene.findSOFromUId(first->getUId()), first.get());
    EXPECT_EQ(scene.findSOFromUId(stranger->getUId()), stranger.get());
}

TEST_F(KRSceneObjectTest, CopyIsOutsideAnyTreeAndLeavesTheSourceUIdTaken) {
    KRCountedPtr<KRGroupSO> group = add(scene.getRoot());
    KRCountedPtr<KRGroupSO> grandChild = add(group);
    group->setUserName(KRStringW("g"));
    KRRecordingSceneListener listener;
    scene.addSceneListener(&listener);
    {
        // The copy dies at the end of this block, so the checks after it also cover its
        // destruction: no 'D' event, the source's id still taken, and the source's own child still
        // under the source.
        KRCountedPtr<KRSceneObject> copy(dynamic_cast<KRSceneObject*>(group->copyClone()));
        EXPECT_EQ(copy->getParent(), nullptr);
        EXPECT_EQ(copy->getUId(), KRSceneObject::kNoUId);
        EXPECT_EQ(copy->getUserName(), KRStringW("g"));
        EXPECT_EQ(copy->getNumChildren(), 1);
    }
    EXPECT_EQ(listener.count('D'), 0);
    EXPECT_TRUE(scene.getUIdGenerator().isUIdUsed(group->getUId()));
    EXPECT_EQ(grandChild->getParent(), group.get());
}

TEST_F(KRSceneObjectTest, MoveKeepsUIdsAndSignalsOneAddingTwoChanges) {
    KRCountedPtr<KRGroupSO> a = add(scene.getRoot());
    KRCountedPtr<KRGroupSO> b = add(scene.getRoot());
    KRCountedPtr<KRGroupSO> moved = add(a);
    const unsigned int uid = moved->getUId();
    KRRecordingSceneListener listener;
    scene.addSceneListener(&listener);
    EXPECT_TRUE(a->moveChild(0, b, -1));
    EXPECT_EQ(moved->getParent(), b.get());
    EXPECT_EQ(moved->getUId(), uid);
    // A move reports one 'A' and two 'G' but no 'R', so a listener that waits for 'R' does not
    // learn that the object left its old parent.
    EXPECT_EQ(listener.count('A'), 1);
    EXPECT_EQ(listener.count('G'), 2);
    EXPECT_EQ(listener.count('R'), 0);
    // The only child has moved away, so index 3 is out of range and the call answers false.
    EXPECT_FALSE(a->moveChild(3, b, -1));
}

TEST_F(KRSceneObjectTest, VisibilitySignalsEvenWithoutChangeAndGlobalPlacementMultipliesParents) {
    KRCountedPtr<KRGroupSO> top = add(scene.getRoot());
    KRCountedPtr<KRGroupSO> low = add(top);
    KRRecordingSceneListener listener;
    scene.addSceneListener(&listener);
    top->setVisibility(true);
    // One call gives exactly one 'G', even when the value stays as it was. Listeners must cope
    // with signals that bring no change.
    EXPECT_EQ(listener.count('G'), 1);

    KRMatrix4d shift;
    // Parent and child shift along different axes, 5 in element 12 and 2 in element 13. The
    // product must show both; if the parent were left out, element 12 would read 0.
    shift.m[12] = 5.0;
    top->setPlacementMatrix(shift);
    KRMatrix4d own;
    own.m[13] = 2.0;
    low->setPlacementMatrix(own);
    KRMatrix4d global;
    EXPECT_TRUE(low->getGlobalPlacementMatrix(global));
    EXPECT_DOUBLE_EQ(global.m[12], 5.0);
    EXPECT_DOUBLE_EQ(global.m[13], 2.0);
    EXPECT_EQ(global.getMatrixType(), 6);
    EXPECT_TRUE(top->getGlobalPlacementMatrix(global));
    EXPECT_DOUBLE_EQ(global.m[12], 5.0);
    // A group outside any scene has no global placement. The false result has to be checked before
    // the matrix is used.
    KRGroupSO alone;
    EXPECT_FALSE(alone.getGlobalPlacementMatrix(global));
}

TEST_F(KRSceneObjectTest, ComponentsAndFilePath) {
    KRCountedPtr<KRGroupSO> a = add(scene.getRoot());
    KRCountedPtr<KRGroupSO> b = add(scene.getRoot());
    KRCountedPtr<KRSOComponent> component(new KRSOComponent(KRStringC("tag")));
    a->addComponent(component);
    EXPECT_EQ(a->getComponent(KRStringC("tag")), component.get());
    // A component has one owner at a time: adding it to the second group takes it out of the first
    // and redirects its owner pointer.
    b->addComponent(component);
    EXPECT_EQ(a->getNumComponents(), 0);
    EXPECT_EQ(component->owner, b.get());
    // The former owner no longer lists the component, so its removal fails. Only the removal from
    // the current owner succeeds and resets the pointer.
    EXPECT_FALSE(a->rmvComponent(component));
    EXPECT_TRUE(b->rmvComponent(component));
    EXPECT_EQ(component->owner, nullptr);

    EXPECT_FALSE(a->hasFilepath());
    a->setFilePath(KRStringW("/tmp/x.obj"));
    EXPECT_TRUE(a->hasFilepath());
    EXPECT_EQ(a->getFilePath(), KRStringW("/tmp/x.obj"));
}

// ---- Records ----

class KRSceneObjectRecordTest : public KRSceneObjectTest {
protected:
    void writeAndReopen(const KRSceneObject& object) {
        KRNativeFormatIO_Fmk3D writer;
        ASSERT_TRUE(writer.getBinaryFile().open(KRStringW(tempPath("so.bin").c_str()), "wb"));
        ASSERT_TRUE(writer.writeSerializableObject(&object));
        // Closed before anyone reopens the file, so that buffered bytes are on disk when the
        // reader starts.
        writer.getBinaryFile().close();
    }
    // Returns a bool, so it has to use EXPECT; the ASSERT macros need a function returning void.
    bool readBack(KRSceneObject& into, KRNativeFormatIO_Fmk3D& reader) {
        EXPECT_TRUE(reader.getBinaryFile().open(KRStringW(tempPath("so.bin").c_str()), "rb"));
        KRStringC className;
        // The writer puts the class name ahead of the object's fields. It must be consumed first,
        // or onDeserialize would take its bytes for the id.
        reader.getBinaryFile().readClassType(className);
        return into.onDeserialize(reader);
    }
};

TEST_F(KRSceneObjectRecordTest, RecordRoundTripWithParametersAndChildren) {
    KRCountedPtr<KRGroupSO> group = add(scene.getRoot());
    KRCountedPtr<KRGroupSO> child = add(group);
    group->setUserName(KRStringW("name"));
    group->setFilePath(KRStringW("file"));
    group->setExpanded(true);
    KRMatrix4d placement;
    placement.m[14] = 3.5;
    group->setPlacementMatrix(placement);
    writeAndReopen(*group);

    KRNativeFormatIO_Fmk3D reader;
    // The record refers to the child by id, so a new group carrying that id is buffered before
    // reading. The reader must link this very object, which the pointer comparison below confirms.
    KRCountedPtr<KRGroupSO> bufferedChild(new KRGroupSO());
    bufferedChild->setUId(child->getUId());
    reader.addSOToReadBuffer(bufferedChild);
    KRCountedPtr<KRGroupSO> read(new KRGroupSO());
    ASSERT_TRUE(readBack(*read, reader));
    EXPECT_EQ(read->getUId(), group->getUId());
    EXPECT_EQ(read->getUserName(), KRStringW("name"));
    EXPECT_EQ(read->getFilePath(), KRStringW("file"));
    EXPECT_TRUE(read->isExpanded());
    EXPECT_DOUBLE_EQ(read->getPlacementMatrix().m[14], 3.5);
    EXPECT_EQ(read->getPlacementMatrix().getMatrixType(), 6);
    ASSERT_EQ(read->getNumChildren(), 1);
    EXPECT_EQ(read->getChild(0), bufferedChild.get());
    EXPECT_EQ(bufferedChild->getParent(), read.get());
}

TEST_F(KRSceneObjectRecordTest, ChildMissingFromTheReadBufferFailsTheRecord) {
    KRCountedPtr<KRGroupSO> group = add(scene.getRoot());
    add(group);
    // The child's id is written, but the reader below gets an empty buffer. The id cannot be
    // resolved, so the whole record fails and no child is attached.
    writeAndReopen(*group);
    KRNativeFormatIO_Fmk3D reader;
    KRCountedPtr<KRGroupSO> read(new KRGroupSO());
    EXPECT_FALSE(readBack(*read, reader));
    EXPECT_EQ(read->getNumChildren(), 0);
}

TEST_F(KRSceneObjectRecordTest, OlderLayoutsHoldFewerFields) {
    struct Case {
        int version;
        bool hasName;
        bool hasParams;
    };
    // Version 0 holds the id, 16 matrix floats and an integer. Version 1 adds name, flags and a
    // closing 64-bit value; version 2 also puts a parameter count before that value.
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}}) {
        KRTestBytes bytes;
        bytes.u32(7);
        for (int i = 0; i < 16; ++i) {
            // The matrix is stored in 32-bit floats but read into doubles. 4.0 is exact in both,
            // so the comparison loses nothing.
            bytes.f32(i == 12 ? 4.0f : 0.0f);
        }
        bytes.i32(0);
        if (c.hasName) {
            bytes.str("n").u32(5);
        }
        if (c.hasParams) {
            bytes.i32(0);
        }
        if (c.version > 0) {
            bytes.u64(0);
        }
        writeTempFile("old.bin", bytes.bytes());
        KRNativeFormatIO_Fmk3D reader;
        reader.setSceneObjectVersion(c.version);
        ASSERT_TRUE(reader.getBinaryFile().open(KRStringW(tempPath("old.bin").c_str()), "rb"));
        KRGroupSO read;
        ASSERT_TRUE(read.onDeserialize(reader)) << c.version;
        EXPECT_EQ(read.getUId(), 7u);
        EXPECT_DOUBLE_EQ(read.getPlacementMatrix().m[12], 4.0);
        // Fields that a version lacks fall back to defaults: an empty name and flags of 1, against
        // "n" and 5 when they are stored.
        EXPECT_EQ(read.getUserName(), c.hasName ? KRStringW("n") : KRStringW());
        EXPECT_EQ(read.getFlags(), c.hasName ? 5u : 1u);
        // No bytes left means the reader consumed exactly this version's layout; expecting one
        // field too few would leave some over.
        EXPECT_EQ(reader.getBinaryFile().bytesLeft(), 0);
    }
}

TEST_F(KRSceneObjectRecordTest, ParameterPoolSkipsForeignBlocsAndReportsBrokenHeaders) {
    KRTestBytes bytes;
    // Two blocs are announced. Id 9 is unknown and must be skipped by its full size, otherwise the
    // parameter bloc with id 1 would be read from the wrong offset.
    bytes.i32(2).bloc(9, KRTestBytes().u32(1)).bloc(1, KRTestBytes().str("KRStringParam").str("p").str("v"));
    writeTempFile("pool.bin", bytes.bytes());
    KRBinaryFile file;
    ASSERT_TRUE(file.open(KRStringW(tempPath("pool.bin").c_str()), "rb"));
    KRParamPool pool;
    EXPECT_EQ(KRSceneObject::deserializeParamPool(file, pool), 0);
    ASSERT_NE(pool.findStringParam(KRStringC("p")), nullptr);
    EXPECT_EQ(pool.findStringParam(KRStringC("p"))->getValue(), KRStringW("v"));

    // One bloc is announced, but the data ends after its first four bytes. The header is
    // incomplete, which is reported as 5, while 0 above means success.
    writeTempFile("short.bin", KRTestBytes().i32(1).u32(1).bytes());
    KRBinaryFile shortFile;
    ASSERT_TRUE(shortFile.open(KRStringW(tempPath("short.bin").c_str()), "rb"));
    KRParamPool other;
    EXPECT_EQ(KRSceneObject::deserializeParamPool(shortFile, other), 5);
}

}  // namespace
