/*
 * Exercises the four parameters that the framework singleton adds to the main pool. The fixture
 * brings up the managers and the singleton but creates no parameters, so a test calls
 * createParams() when it needs them, for instance after setting an undo stack or removing a
 * manager. Changes then travel from a parameter to the undo stack, or through KRPrefMgr to files
 * that are read back into a separate pool. The singletons are global state, so TearDown has to
 * undo what SetUp did before the next test.
 */
#include "framework/app/KRFmkParams.h"

#include "LoftanTestEnv.h"
#include "framework/app/KRPrefMgr.h"
#include "framework/app/KRUndoMgr.h"
#include "framework/app/KRUndoRedoStack.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kConstruction = KRParam::kConstructionFlags;

// The parameter, undo and preference managers and the framework parameters'
// singleton, all released afterwards.
class KRFmkParamsTest : public LoftanTempEnvTest {
protected:
    void SetUp() override {
        LoftanTempEnvTest::SetUp();
        KRParamMgr::initSingleton();
        KRUndoMgr::initSingleton();
        KRPrefMgr::initPrefMgr();
        KRFmkParams::initFmkParams();
    }
    // Releases in the reverse order of SetUp. Some tests have already released a singleton
    // themselves, so a second release has to do no harm.
    void TearDown() override {
        KRFmkParams::releaseFmkParams();
        KRPrefMgr::releasePrefMgr();
        KRUndoMgr::releaseSingleton();
        KRParamMgr::releaseSingleton();
        LoftanTempEnvTest::TearDown();
    }

    // Dereferences the singleton pointer unchecked, so call it only between initFmkParams() and
    // releaseFmkParams().
    static KRFmkParams& fmk() { return *KRFmkParams::s_fmkParams; }
    static KRParamPool& mainPool() { return KRParamMgr::s_mgr->getMainPool(); }

    std::vector<std::string> idsInFile(const std::string& name) const {
        // A fresh pool filled from the file alone keeps the main pool's parameters out of the
        // result. The check uses EXPECT because ASSERT needs a function that returns void.
        KRParamPool read;
        KRPrefMgr::LoadPrefOptions options(KRPrefMgr::kSelectAll);
        EXPECT_EQ(KRPrefMgr::loadPreferences(KRStringW(tempPath(name).c_str()), read, options), KRPrefMgr::kDone);
        std::vector<std::string> ids;
        int index = read.startGetParams();
        while (const KRParam* param = read.getNextParam(index)) {
            ids.push_back(param->getId());
        }
        return ids;
    }
    // The main pool goes to both files, and the selection mask decides what lands in which. A
    // failed ASSERT leaves this method but not the test that called it.
    void saveBothFiles() const {
        KRPrefMgr::SavePrefOptions mainMask(KRPrefMgr::kSelectPrefs);
        KRPrefMgr::SavePrefOptions autoMask(KRPrefMgr::kSelectAutoSavePrefs);
        ASSERT_EQ(KRPrefMgr::savePreferences(KRStringW(tempPath("main.pref").c_str()), mainPool(), mainMask),
                  KRPrefMgr::kDone);
        ASSERT_EQ(KRPrefMgr::savePreferences(KRStringW(tempPath("auto.pref").c_str()), mainPool(), autoMask),
                  KRPrefMgr::kDone);
    }
};

TEST_F(KRFmkParamsTest, CreatesTheFourParametersInOrder) {
    fmk().createParams();
    struct Row {
        const char* id;
        int flags;
    };
    const Row rows[] = {
        {"undo-redo-enabled", kConstruction | KRParam::kPreference},
        {"cur-room", kConstruction},
        {"tools-returns-at-tap", kConstruction | KRParam::kPreference | KRParam::kAutoSavePreference},
        {"enable-internal-features", kConstruction},
    };
    ASSERT_EQ(mainPool().getNumParams(), 4);
    // index is the cursor of the walk and getNextParam() moves it on, so the rows must stand in
    // creation order.
    int index = mainPool().startGetParams();
    for (const Row& row : rows) {
        const KRParam* param = mainPool().getNextParam(index);
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(param->getId(), KRStringC(row.id));
        EXPECT_EQ(param->getFlags(), row.flags) << row.id;
        EXPECT_TRUE(param->isAtDefaultValue()) << row.id;
    }
    EXPECT_EQ(fmk().getUndoRedoEnabledParam(), mainPool().findBoolParam("undo-redo-enabled"));
    KREnumParam* room = mainPool().findEnumParam("cur-room");
    ASSERT_EQ(fmk().getCurRoomParam(), room);
    EXPECT_EQ(room->getWidgetStyle(), 3);
    EXPECT_EQ(room->getWidgetOrientation(), 0);
    EXPECT_FALSE(mainPool().findBoolParam("tools-returns-at-tap")->isButtonStyle());
}

TEST_F(KRFmkParamsTest, UndoSwitchStartsAsTheCurrentStackAndDrivesIt) {
    // No current stack at creation: off, and switching it on reaches nothing.
    fmk().createParams();
    KRBoolParam* undo = fmk().getUndoRedoEnabledParam();
    EXPECT_FALSE(undo->getValue());
    undo->setValue(true, nullptr);

    KRUndoRedoStack stack;
    KRUndoMgr::s_mgr->setCurStack(&stack);
    // The switch is already on from the call above, so it goes off first to make the second call a
    // real change.
    undo->setValue(false, nullptr);
    undo->setValue(true, nullptr);
    EXPECT_TRUE(stack.isUndoRedoEnabled());

    // A recording stack at creation gives a switch that starts on; the
    // replaced switch no longer drives the stack.
    fmk().createParams();
    EXPECT_TRUE(fmk().getUndoRedoEnabledParam()->getValue());
    EXPECT_TRUE(fmk().getUndoRedoEnabledParam()->getDefaultValue());
    undo->setValue(false, nullptr);
    EXPECT_TRUE(stack.isUndoRedoEnabled());

    // releaseParams() drops the singleton's pointer and its listening, yet the pool keeps the
    // parameter, which can still be found and changed without reaching the stack.
    fmk().releaseParams();
    EXPECT_EQ(fmk().getUndoRedoEnabledParam(), nullptr);
    KRBoolParam* released = mainPool().findBoolParam("undo-redo-enabled");
    ASSERT_NE(released, nullptr);
    released->setValue(false, nullptr);
    EXPECT_TRUE(stack.isUndoRedoEnabled());
    // The stack is a local and dies before TearDown runs, so the manager must let go of it here.
    KRUndoMgr::s_mgr->setCurStack(nullptr);
}

TEST_F(KRFmkParamsTest, InternalFeaturesSwitch) {
    EXPECT_FALSE(fmk().mustAddPseudoInternalFeatures());
    fmk().createParams();
    EXPECT_FALSE(fmk().mustAddPseudoInternalFeatures());
    fmk().createPseudoInternalFeaturesParam();
    // createParams() has made this parameter already; creating it again leaves the count at 4.
    EXPECT_EQ(mainPool().getNumParams(), 4);
    fmk().getEnableInternalFeaturesParam()->setValue(true, nullptr);
    EXPECT_TRUE(fmk().mustAddPseudoInternalFeatures());
    EXPECT_FALSE(KRFmkParams::mustShowPref_enablePseudoInternalFeatures());
}

TEST_F(KRFmkParamsTest, HeldParametersOutliveTheirRemovalFromThePool) {
    fmk().createParams();
    // On is the telling value: a singleton that had lost its parameter would answer false, as it
    // does before createParams().
    fmk().getEnableInternalFeaturesParam()->setValue(true, nullptr);
    mainPool().removeAllParams();
    EXPECT_TRUE(fmk().mustAddPseudoInternalFeatures());
}

TEST_F(KRFmkParamsTest, OnlyPreferencesReachTheFilesAndOnlyWhenChanged) {
    fmk().createParams();
    saveBothFiles();
    EXPECT_TRUE(idsInFile("main.pref").empty());
    EXPECT_TRUE(idsInFile("auto.pref").empty());

    fmk().getUndoRedoEnabledParam()->setValue(true, nullptr);
    fmk().getToolsReturnsAtTapParam()->setValue(true, nullptr);
    fmk().getEnableInternalFeaturesParam()->setValue(true, nullptr);
    saveBothFiles();
    // tools-returns-at-tap carries both preference flags but is written to the auto-save file
    // alone, and enable-internal-features has neither flag, so its change reaches no file.
    EXPECT_EQ(idsInFile("main.pref"), (std::vector<std::string>{"undo-redo-enabled"}));
    EXPECT_EQ(idsInFile("auto.pref"), (std::vector<std::string>{"tools-returns-at-tap"}));
}

TEST_F(KRFmkParamsTest, NothingIsCreatedWithoutParameterManager) {
    KRParamMgr::releaseSingleton();
    fmk().createParams();
    EXPECT_EQ(fmk().getUndoRedoEnabledParam(), nullptr);
    EXPECT_EQ(fmk().getEnableInternalFeaturesParam(), nullptr);
    EXPECT_FALSE(fmk().mustAddPseudoInternalFeatures());
}

TEST_F(KRFmkParamsTest, SingletonLife) {
    KRFmkParams* first = KRFmkParams::s_fmkParams;
    KRFmkParams::initFmkParams();
    EXPECT_EQ(KRFmkParams::s_fmkParams, first);
    fmk().createParams();
    // Fetched before the release, because fmk() has nothing to dereference afterwards; the pool
    // still holds the parameter.
    KRBoolParam* undo = fmk().getUndoRedoEnabledParam();
    KRFmkParams::releaseFmkParams();
    EXPECT_EQ(KRFmkParams::s_fmkParams, nullptr);
    // The deleted singleton no longer listens.
    EXPECT_EQ(undo->getListeners().size(), 0);
    undo->setValue(true, nullptr);
    // Releasing with no singleton left must do nothing; TearDown then does it once more.
    KRFmkParams::releaseFmkParams();
}

}  // namespace
