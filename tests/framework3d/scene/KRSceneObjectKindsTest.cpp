/*
 * Checks the group, root, camera and light objects: their description texts and default values,
 * how visibility depends on parents, and what a clone takes along. Most objects here are built
 * without a scene, which only the root test needs. Clones come back from copyClone as a base
 * pointer, are cast to their own class and then held by a counted pointer.
 */
#include "KRSceneTestEnv.h"
#include "framework3d/scene/KRCameraSO.h"
#include "framework3d/scene/KRGroupSO.h"
#include "framework3d/scene/KRLightSO.h"
#include "framework3d/scene/KRRootSO.h"

#include <gtest/gtest.h>

namespace {

class KRSceneObjectKindsTest : public KRSceneTestEnv {};

TEST_F(KRSceneObjectKindsTest, DescriptionsAndDefaults) {
    struct Case {
        KRCountedPtr<KRSceneObject> object;
        const char* text;
    };
    // Kept outside the loop because its defaults are read afterwards. The Case below makes a
    // second counted pointer from the raw one, which works only because the count lives in the
    // object.
    KRCountedPtr<KRLightSO> light(new KRLightSO());
    for (const Case& c : {Case{new KRGroupSO(), "Group: "}, Case{new KRRootSO(), "Root:"},
                          Case{new KRCameraSO(), "Camera"}, Case{light.get(), "Light: "}}) {
        KRStringW text;
        c.object->getDescriptionString(text);
        EXPECT_EQ(text, KRStringW(c.text));
    }
    EXPECT_FLOAT_EQ(light->light.floatB, 0.1f);
    EXPECT_EQ(light->light.colorC, KRColor4ub::s_WHITE);
    KRCameraSO camera;
    EXPECT_EQ(camera.camera.getPosition(), KRVec3f(0, 10, 50));
    EXPECT_FLOAT_EQ(camera.camera.getViewDirection().length(), 1.0f);
    EXPECT_FLOAT_EQ(camera.camera.getProjParam(5), 5000.0f);
}

TEST_F(KRSceneObjectKindsTest, RootIsAlwaysReallyVisibleAndItsCopyBelongsToNoScene) {
    KRScene scene;
    // Clears every flag, so the visible answer that follows cannot come from a flag on the root.
    scene.getRoot()->setFlags(0);
    EXPECT_TRUE(scene.getRoot()->isReallyVisible());
    KRCountedPtr<KRGroupSO> hidden(new KRGroupSO());
    scene.addObject(hidden);
    KRCountedPtr<KRGroupSO> inside(new KRGroupSO());
    hidden->addChild(inside);
    // Only the parent is hidden. The child's own setting is untouched, so its answer must take the
    // parent into account.
    hidden->setVisibility(false);
    EXPECT_FALSE(inside->isReallyVisible());
    // The source root belongs to a scene, so the null checks show that the clone does not inherit
    // that link.
    KRCountedPtr<KRRootSO> copy(dynamic_cast<KRRootSO*>(scene.getRoot()->copyClone()));
    EXPECT_EQ(copy->scene, nullptr);
    EXPECT_EQ(copy->getScene(), nullptr);
}

TEST_F(KRSceneObjectKindsTest, CopiesCarryTheirOwnFields) {
    KRCameraSO camera;
    camera.label = KRStringW("front");
    camera.camera.setOrthoViewSize(3.0f);
    // The cast gives null unless copyClone builds the derived class, and the next line
    // dereferences the result.
    KRCountedPtr<KRCameraSO> copy(dynamic_cast<KRCameraSO*>(camera.copyClone()));
    EXPECT_EQ(copy->label, KRStringW("front"));
    EXPECT_FLOAT_EQ(copy->camera.getOrthoViewSize(), 3.0f);
    KRLightSO light;
    light.light.lightSwitch = false;
    KRCountedPtr<KRLightSO> lightCopy(dynamic_cast<KRLightSO*>(light.copyClone()));
    EXPECT_FALSE(lightCopy->light.lightSwitch);
}

}  // namespace
