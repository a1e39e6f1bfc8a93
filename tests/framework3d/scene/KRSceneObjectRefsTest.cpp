/*
 * Covers three ways to point at a scene object without keeping it alive: a safe pointer, a
 * reference by UId and a pick result. Each must answer null once the object is deleted, which they
 * learn of by listening to it. A UId reference first needs setUId and then validatePtr, which
 * looks the object up in the application's current scene. The last test writes such a reference to
 * a file and reads it back.
 */
#include "KRMeshTestFixtures.h"
#include "KRSceneTestEnv.h"
#include "framework3d/scene/KRCameraSO.h"
#include "framework3d/scene/KRNativeFormatIO_Fmk3D.h"
#include "framework3d/scene/KRPickResult.h"
#include "framework3d/scene/KRRootSO.h"
#include "framework3d/scene/KRSafeSOPtr.h"
#include "framework3d/scene/KRSceneObjectRef.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Stands for an unrelated listener on the same object, to show that the safe pointer's reaction to
// a deletion does not cost others their call.
struct CountingListener : KRSOListener {
    int deletions = 0;
    void onSODeleted(KRSODeletedEvent&) override { ++deletions; }
};

class KRSceneObjectRefsTest : public KRSceneTestEnv {};

TEST_F(KRSceneObjectRefsTest, SafePointerClearsItselfAndOthersStillHear) {
    CountingListener other;
    KRSafeSOPtr pointer;
    {
        // The only owner of the object, so the end of this block deletes it while pointer and
        // other live on.
        KRCountedPtr<KRGroupSO> object(new KRGroupSO());
        object->addSOListener(&other);
        pointer.setSceneObject(object);
        EXPECT_EQ(pointer.getSceneObject(), object.get());
    }
    EXPECT_EQ(pointer.getSceneObject(), nullptr);
    // Exactly one call: the listener was neither skipped nor told twice.
    EXPECT_EQ(other.deletions, 1);
}

TEST_F(KRSceneObjectRefsTest, SafePointerDestroyedFirstIsNotCalledLater) {
    KRCountedPtr<KRGroupSO> object(new KRGroupSO());
    {
        // Goes away while the object lives, so its destructor has to take it off the listener
        // list.
        KRSafeSOPtr pointer;
        pointer.setSceneObject(object);
    }
    // A copy of the object takes none of its listeners either.
    KRCountedPtr<KRGroupSO> copy(dynamic_cast<KRGroupSO*>(object->copyClone()));
    EXPECT_EQ(object->getSOListeners().size(), 0);
    EXPECT_EQ(copy->getSOListeners().size(), 0);
    // Under ASan, a call on the destroyed pointer would be reported here.
    object = nullptr;
    copy = nullptr;
}

TEST_F(KRSceneObjectRefsTest, ReferenceResolvesInTheCurrentSceneAndDropsDeletedObjects) {
    KRScene* scene = app->getCurScene();
    KRSceneObjectRef ref;
    ref.validatePtr();
    EXPECT_EQ(ref.getSceneObject(), nullptr);
    // The UId is reserved but no object carries it yet, so the lookup fails. That failure is not
    // final: the same reference resolves further down, once an object with this UId is in the
    // scene.
    const unsigned int uid = scene->getNewUId();
    ref.setUId(uid);
    ref.validatePtr();
    EXPECT_EQ(ref.getSceneObject(), nullptr);

    KRCountedPtr<KRGroupSO> object(new KRGroupSO());
    object->setUId(uid);
    scene->getRoot()->insertChild(object, -1, 1);
    ref.validatePtr();
    ASSERT_EQ(ref.getSceneObject(), object.get());
    // The one listener is the reference itself, registered when it resolved.
    EXPECT_EQ(object->getSOListeners().size(), 1);
    // The same UId keeps the cache and the registration.
    ref.setUId(uid);
    EXPECT_EQ(ref.getSceneObject(), object.get());
    EXPECT_EQ(object->getSOListeners().size(), 1);

    // A deleted object is never answered.
    scene->getRoot()->rmvChild(object, 0);
    // The scene has already let go, so this drops the last owner and deletes the object. The next
    // check runs without validatePtr, so the reference must have cleared itself on the deletion.
    object = nullptr;
    EXPECT_EQ(ref.getSceneObject(), nullptr);
    ref.validatePtr();
    EXPECT_EQ(ref.getSceneObject(), nullptr);
}

TEST_F(KRSceneObjectRefsTest, AnotherUIdUnregistersFromTheCachedObject) {
    KRCountedPtr<KRGroupSO> a = add(app->getCurScene()->getRoot());
    KRCountedPtr<KRGroupSO> b = add(app->getCurScene()->getRoot());
    KRSceneObjectRef ref;
    ref.setUId(a->getUId());
    ref.validatePtr();
    // Changing the UId is enough to unregister from the old object; the check on a comes before
    // the next validatePtr.
    ref.setUId(b->getUId());
    EXPECT_EQ(a->getSOListeners().size(), 0);
    ref.validatePtr();
    EXPECT_EQ(ref.getSceneObject(), b.get());
}

TEST_F(KRSceneObjectRefsTest, PickResultsFallBackToEmptyWhenTheirObjectGoes) {
    KRPickResult copy;
    {
        KRCountedPtr<KR3DShapeSO> object(app->getCurScene()->addMesh(*KRMeshTestFixtures::makeCube()));
        KRPickResult pick;
        pick.pickedObject.setSceneObject(object);
        // Values unlike the empty state, so that the reset after deletion can be seen.
        pick.faceIndex = 3;
        pick.vertexIndex = 4;
        pick.edgeIndex = 5;
        pick.pickFlag = true;
        pick.pickVector1 = KRVec3f(1, 2, 3);
        pick.pickedItem = KRTopoItem{kKRTopoItemCorner, 7};
        // Derives the mesh pointer from the picked object, so the object has to be set first.
        pick.validateMeshPointerFromSO();
        ASSERT_NE(pick.getMesh(), nullptr);
        EXPECT_EQ(pick.getAsTopoItem(kKRTopoItemFace), (KRTopoItem{kKRTopoItemFace, 3}));
        EXPECT_EQ(pick.getAsTopoItem(kKRTopoItemVertex), (KRTopoItem{kKRTopoItemVertex, 4}));
        // Face and vertex are answered from faceIndex and vertexIndex, here 3 and 4, while the
        // corner comes from pickedItem with index 7.
        EXPECT_EQ(pick.getAsTopoItem(kKRTopoItemCorner), (KRTopoItem{kKRTopoItemCorner, 7}));
        // A copy has to listen to the object on its own account, or it would keep a dangling
        // pointer when the object goes. The loop below therefore checks both.
        KRPickResult second(pick);
        EXPECT_EQ(second.pickedObject.getSceneObject(), object.get());
        EXPECT_EQ(second.getMesh(), pick.getMesh());
        app->getCurScene()->getRoot()->rmvChild(object, 0);
        object = nullptr;
        for (const KRPickResult* p : {&pick, &second}) {
            EXPECT_EQ(p->pickedObject.getSceneObject(), nullptr);
            EXPECT_EQ(p->getMesh(), nullptr);
            EXPECT_EQ(p->faceIndex, -1);
            EXPECT_EQ(p->edgeIndex, -1);
            EXPECT_FALSE(p->pickFlag);
            EXPECT_EQ(p->pickedItem, KRTopoItem());
            // The vector is a plain value that does not refer to the object, so it survives the
            // reset.
            EXPECT_EQ(p->pickVector1, KRVec3f(1, 2, 3));
        }
    }
    // A camera object has no shape.
    KRCountedPtr<KRCameraSO> camera(new KRCameraSO());
    copy.pickedObject.setSceneObject(camera);
    copy.validateMeshPointerFromSO();
    EXPECT_EQ(copy.get3DShape(), nullptr);
}

}  // namespace

TEST_F(KRSceneObjectRefsTest, AReferenceIsStoredAsItsUId) {
    const std::string file = tempPath("ref.bin");
    {
        KRNativeFormatIO_Fmk3D writer;
        ASSERT_TRUE(writer.getBinaryFile().open(KRStringW(file.c_str()), "wb"));
        KRSceneObjectRef ref;
        ref.setUId(42);
        EXPECT_TRUE(KRNativeFormatIO_Fmk3D::writeSceneObjectRef(writer, ref));
        EXPECT_TRUE(writer.getBinaryFile().close());
    }
    // 42 is 0x2a, stored as four bytes with the lowest first. The length is given because a plain
    // C string would end at the first zero.
    EXPECT_EQ(std::string("\x2a\0\0\0", 4), readFileBytes(file));
    KRNativeFormatIO_Fmk3D reader;
    ASSERT_TRUE(reader.getBinaryFile().open(KRStringW(file.c_str()), "rb"));
    KRSceneObjectRef back;
    EXPECT_TRUE(KRNativeFormatIO_Fmk3D::readSceneObjectRef(reader, back));
    EXPECT_EQ(42u, back.getUId());
    // The first read used up all four bytes. A failed read must also leave the UId as it was,
    // hence 42 again below.
    EXPECT_FALSE(KRNativeFormatIO_Fmk3D::readSceneObjectRef(reader, back)) << "nothing left to read";
    EXPECT_EQ(42u, back.getUId());
}
