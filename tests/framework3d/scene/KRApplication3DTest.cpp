/*
 * Follows the 3D application from start to release and checks the parameters it publishes. The
 * life tests build their own application, since they watch the framework state go from 1 when
 * running to 2 when released, with the scene made on first request in between. The remaining tests
 * use the application of the scene fixture and look parameters up by id in the framework
 * singleton, the main pool or a scene object. The last large test moves symmetry settings from
 * parameters to the selected mesh and back again.
 */
#include "KRMeshTestFixtures.h"
#include "KRSceneTestEnv.h"
#include "framework/app/KRUndoMgr.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRStringParam.h"
#include "framework3d/io/KRIOFormatMgr.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMeshSceneHooks.h"
#include "framework3d/scene/KR3DShapeSO.h"
#include "framework3d/scene/KRApplication3D.h"
#include "framework3d/scene/KRFmk3DParams.h"
#include "framework3d/scene/KRMaterialMgr.h"
#include "framework3d/scene/KRRootSO.h"

#include <gtest/gtest.h>

namespace {

using KRApplication3DLifeTest = LoftanTempEnvTest;

TEST_F(KRApplication3DLifeTest, CurrentSceneIsMadeOnceAndDrivesTheUndoManager) {
    KRApplication3D app;
    app.init_Fmk3D();
    EXPECT_EQ(KRApplication3D::getFmk3DInitState(), 1);
    // peekCurScene reports the scene without making one, whereas getCurScene creates it on the
    // first call and returns the same one afterwards.
    EXPECT_EQ(app.peekCurScene(), nullptr);
    KRScene* scene = app.getCurScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(app.getCurScene(), scene);
    // Creating the scene also makes its undo stack the current one, so undo acts on this scene.
    EXPECT_EQ(KRUndoMgr::getUndoMgr()->getCurStack(), scene->getUndoRedoStack());
    EXPECT_EQ(KRApplication3D::getAppCurScene(), scene);
    app.release_Fmk3D();
    EXPECT_EQ(KRApplication3D::getFmk3DInitState(), 2);
    EXPECT_EQ(app.peekCurScene(), nullptr);
    EXPECT_EQ(KRFmk3DParams::s_obj, nullptr);
    EXPECT_EQ(KRMaterialMgr::getMgr(), nullptr);
}

TEST_F(KRApplication3DLifeTest, ReleaseWithoutSceneMakesNone) {
    KRApplication3D app;
    app.init_Fmk3D();
    app.release_Fmk3D();
    // Release has to look for the scene with the peeking call; asking through getCurScene would
    // create one just to destroy it.
    EXPECT_EQ(app.peekCurScene(), nullptr);
    EXPECT_EQ(KRMeshSceneHooks::get(), nullptr);
    EXPECT_EQ(KRIOFormatMgr::getMgr(), nullptr);
}

TEST_F(KRApplication3DLifeTest, DestructorReleasesOnlyWhatIsStillRunning) {
    {
        KRApplication3D app;
        app.init_Fmk3D();
        app.getCurScene();
    }
    // Leaving the block without an explicit release must still take down the 3D framework and the
    // parameter manager.
    EXPECT_EQ(KRApplication3D::getFmk3DInitState(), 2);
    EXPECT_EQ(KRFmk3DParams::s_obj, nullptr);
    EXPECT_EQ(KRParamMgr::s_mgr, nullptr);
    {
        KRApplication3D app;
        app.init_Fmk3D();
        app.release_Fmk3D();
        // Made again by hand after the release, as a marker: a second release in the destructor
        // would clear s_obj and the check below would notice.
        KRFmk3DParams::initSingleton();
    }
    // The second application's destructor did not release the 3D framework
    // a second time.
    EXPECT_NE(KRFmk3DParams::s_obj, nullptr);
    // The application is gone, so the marker singleton has to be released here by hand.
    KRFmk3DParams::releaseSingleton();
}

TEST_F(KRApplication3DLifeTest, CopySharesTheSceneWithoutOwningIt) {
    KRApplication3D app;
    app.init_Fmk3D();
    KRScene* scene = app.getCurScene();
    {
        auto* copy = dynamic_cast<KRApplication3D*>(app.copyClone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->peekCurScene(), scene);
        // The copy runs the same destructor as the original, yet it must not release the framework
        // or the shared scene; the three checks below fail if it does.
        delete copy;
    }
    EXPECT_EQ(KRApplication3D::getFmk3DInitState(), 1);
    EXPECT_EQ(app.getCurScene(), scene);
    EXPECT_EQ(KRApplication::s_app, &app);
    app.release_Fmk3D();
}

class KRApplication3DTest : public KRSceneTestEnv {};

TEST_F(KRApplication3DTest, DisplayParamsLiveInTheMainPool) {
    for (KRStringParam* param : {app->getFpsParam(), app->getSelInfoParam(), app->getSelInfoUVParam()}) {
        ASSERT_NE(param, nullptr);
        EXPECT_TRUE(param->hasFlags(KRParam::kDisplayHint));
        EXPECT_EQ(KRParamMgr::s_mgr->getMainPool().findParam(param->getId()), param);
    }
    // Releasing also clears the application's own pointers, so the getter returns null and not a
    // stale parameter.
    app->releaseParamsAndCommands_Fmk3D();
    EXPECT_EQ(app->getSelInfoParam(), nullptr);
}

TEST_F(KRApplication3DTest, ObjectParamComesFromTheObjectOrTheFramework) {
    KRCountedPtr<KRGroupSO> object = add(app->getCurScene()->getRoot());
    KRBoolParam* own = object->getParams().createBoolParam(nullptr, KRStringC(), KRStringC("own"), false);
    EXPECT_EQ(app->getObjectParam(object->getUId(), KRStringC("own")), own);
    // A known object is searched on its own: sym-enable exists in the framework, but there is no
    // fallback when the object lacks it.
    EXPECT_EQ(app->getObjectParam(object->getUId(), KRStringC("sym-enable")), nullptr);
    // An unknown object falls back to the framework's main pool.
    EXPECT_EQ(app->getObjectParam(12345, KRStringC("sym-enable")),
              KRFmk3DParams::s_obj->getParam(KRFmk3DParams::s_symEnableId));
}

class KRFmk3DParamsTest : public KRSceneTestEnv {
protected:
    // Returns null both for an unknown id and for a parameter of another type, since dynamic_cast
    // passes null through. Tests that use the result without a check depend on the id and T
    // matching.
    template <typename T>
    static T* param(const char* id) {
        return dynamic_cast<T*>(KRFmk3DParams::s_obj->getParam(KRStringC(id)));
    }
};

TEST_F(KRFmk3DParamsTest, EveryParamIsInThePoolWithItsDefault) {
    struct BoolCase {
        const char* id;
        bool value;
    };
    const BoolCase bools[] = {{"sel-obj-only", false},
                              {"sym-enable", false},
                              {"sym-local", false},
                              {"sym-topo", true},
                              {"snapedg-ec", true},
                              {"snapedg-pg", true},
                              {"cam-headup", true},
                              {"read-camera-param", true},
                              {"save-undo-redo-param", false},
                              {"import-mesh-clean-bad-faces-param", true}};
    for (const BoolCase& c : bools) {
        KRBoolParam* p = param<KRBoolParam>(c.id);
        ASSERT_NE(p, nullptr) << c.id;
        EXPECT_EQ(p->getValue(), c.value) << c.id;
        // The singleton and the main pool must hand out the same instance, otherwise a value set
        // through one would not show in the other.
        EXPECT_EQ(KRParamMgr::s_mgr->getMainPool().findParam(KRStringC(c.id)), p) << c.id;
    }
    EXPECT_FLOAT_EQ(param<KRFloatParam>("cam-zoomspeed")->getValue(), 1.8f);
    // EXPECT_FLOAT_EQ tolerates four units in the last place and this literal is one unit below
    // 0.6f, so either spelling passes.
    EXPECT_FLOAT_EQ(param<KRFloatParam>("cam-V-dollyspeed")->getMinValue(), 0.59999996f);
    EXPECT_EQ(param<KRIntParam>("as-num-files")->getValue(), 5);
    EXPECT_NE(param<KREnumParam>("sym-xyz"), nullptr);
    EXPECT_NE(param<KRFloatParam>("as-density")->getHelpTextRsc(), nullptr);
}

TEST_F(KRFmk3DParamsTest, CameraNavigationDefaultsToTheMixedScheme) {
    KREnumParam* nav = param<KREnumParam>("cam-nav");
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->getSelectedItemUserID(), 3);
    KRStringC item;
    // The item's id is checked as well as its user number, which catches a reordering that keeps
    // the number but changes the scheme.
    ASSERT_TRUE(nav->getValueAsStringC(item));
    EXPECT_EQ(item, KRStringC("cam-ZB-3dsMax"));
}

TEST_F(KRFmk3DParamsTest, RangesClampAndFlagsSayWhatIsSaved) {
    KRFloatParam* angle = param<KRFloatParam>("cam-keydollyangle");
    // Values beyond the range are pulled to the nearest limit and not rejected: 1.0 ends at the
    // upper bound 0.34906584, and 50 files below becomes 40.
    angle->setValue(1.0f, nullptr);
    EXPECT_FLOAT_EQ(angle->getValue(), 0.34906584f);
    KRIntParam* files = param<KRIntParam>("as-num-files");
    files->setValue(50, nullptr);
    EXPECT_EQ(files->getValue(), 40);
    EXPECT_FALSE(param<KRBoolParam>("goz-points-only-param")->hasFlags(KRParam::kPreference));
    EXPECT_FALSE(param<KRBoolParam>("goz-colors-only-param")->hasFlags(KRParam::kPreference));
    EXPECT_TRUE(param<KRBoolParam>("save-camera-param")->hasFlags(KRParam::kPreference | KRParam::kAutoSavePreference));
    EXPECT_TRUE(param<KRBoolParam>("sym-enable")->hasFlags(0x29));
}

TEST_F(KRFmk3DParamsTest, ReleaseThenDestroyLetsGoOfEachParamOnce) {
    // These counted pointers keep both parameters alive after the framework lets go, so their
    // counts can still be read. Their own references are part of the numbers compared below.
    KRCountedPtr<KRParam> watched(param<KRBoolParam>("read-camera-param"));
    KRCountedPtr<KRParam> kept(param<KRFloatParam>("cam-zoomspeed"));
    const int before = watched->getRefCount();
    KRFmk3DParams::s_obj->releaseParams();
    EXPECT_EQ(watched->getRefCount(), before - 1);
    EXPECT_EQ(KRFmk3DParams::s_obj->getParam(KRStringC("read-camera-param")), nullptr);
    // releaseParams does not cover this parameter; it stays registered until the singleton itself
    // is destroyed.
    EXPECT_NE(KRFmk3DParams::s_obj->getParam(KRFmk3DParams::s_camZoomSpeedId), nullptr);
    const int keptBefore = kept->getRefCount();
    KRFmk3DParams::releaseSingleton();
    // The count must stay at one less than before. A second drop would mean the destructor
    // released a parameter that releaseParams had already given up.
    EXPECT_EQ(watched->getRefCount(), before - 1);
    EXPECT_EQ(kept->getRefCount(), keptBefore - 1);
    // The fixture's application is still running, so the singleton is put back before tear-down.
    KRFmk3DParams::initSingleton();
}

TEST_F(KRFmk3DParamsTest, SymmetrySettingsFollowTheSelectedMesh) {
    KRScene* scene = app->getCurScene();
    KR3DShapeSO* object = scene->addMesh(*KRMeshTestFixtures::makeGridWithBorder());
    KRMeshSymmetryCache& symmetry = *object->getBaseMesh(-1)->getSymmetryCache(false);
    KRBoolParam* enable = param<KRBoolParam>("sym-enable");
    KRBoolParam* topo = param<KRBoolParam>("sym-topo");

    // No selected mesh, or another parameter: nothing changes.
    enable->setValue(true, nullptr);
    updateSceneObjectSymmetryOption(enable);
    EXPECT_FALSE(symmetry.isSymmetryEnabled());
    scene->getSelectionMgr().selectObject_Internal(object);
    updateSceneObjectSymmetryOption(param<KRBoolParam>("snap-middle"));
    EXPECT_FALSE(symmetry.isSymmetryEnabled());

    updateSceneObjectSymmetryOption(enable);
    EXPECT_TRUE(symmetry.isSymmetryEnabled());
    topo->setValue(false, nullptr);
    updateSceneObjectSymmetryOption(topo);
    EXPECT_FALSE(symmetry.getInputTopologicalFlag());
    KREnumParam* axis = param<KREnumParam>("sym-xyz");
    axis->setSelectedItem(2, nullptr);
    updateSceneObjectSymmetryOption(axis);
    EXPECT_EQ(symmetry.getInputSymmetryPlaneAxis(), 2);

    // The other way, once the parameters follow the scene's selection.
    symmetry.setSymmetryEnabled(false);
    symmetry.setInputTopologicalFlag(true);
    symmetry.setInputSymmetryPlaneAxis(1);
    KRFmk3DParams::s_obj->appInitialized();
    // Clearing the selection first makes the next call a real change; selecting an object that is
    // already selected might not notify the listeners.
    scene->getSelectionMgr().selectObject_Internal(nullptr);
    scene->getSelectionMgr().selectObject_Internal(object);
    EXPECT_FALSE(enable->getValue());
    EXPECT_TRUE(topo->getValue());
    EXPECT_EQ(axis->getSelectedItemIndex(), 1);
    // Detaches the parameters from the scene so that they no longer follow its selection when the
    // test ends.
    scene->removeSceneListener(KRFmk3DParams::s_obj);
}

}  // namespace

TEST_F(KRApplication3DTest, TheFormatRegistryLivesWithThe3DFramework) { EXPECT_NE(nullptr, KRIOFormatMgr::getMgr()); }
