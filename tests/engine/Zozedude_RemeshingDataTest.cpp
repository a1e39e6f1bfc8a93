#include "EngineTestEnv.h"
#include "engine/Zozedude_PBarListener.h"
#include "engine/Zozedude_RemeshingData.h"
#include "framework/app/KRProgressBar.h"
#include "framework3d/scene/KRScene.h"

#include <gtest/gtest.h>

namespace {

TEST(Zozedude_RemeshingDataTest, AdaptiveSizeValuesFollowCurvatureAdaptivness) {
    struct Case {
        float adaptivness;
        float numPointCirc;
        float varDensityRatio;
    };
    const Case cases[] = {{0, 4, 1},     {25, 10, 2.5f}, {50, 16, 4},   {75, 24, 8},
                          {100, 32, 12}, {-5, 4, 1},     {150, 32, 12}, {49.99f, 15.9976f, 3.9994f}};
    for (const Case& c : cases) {
        Zozedude_RemeshingData handle;
        handle.CurvatureAdaptivness = c.adaptivness;
        handle.calcLowLevelAdaptiveSizeValues();
        EXPECT_FLOAT_EQ(handle.NumPointCirc, c.numPointCirc) << c.adaptivness;
        EXPECT_FLOAT_EQ(handle.VarDensityRatio, c.varDensityRatio) << c.adaptivness;
    }
}

TEST(Zozedude_RemeshingDataTest, ANewHandleHoldsTheDefaultRecord) {
    Zozedude_RemeshingData handle;
    const TSLib_RemeshSettings& s = handle.inputSettings;
    EXPECT_EQ(s.TargetQuadCount, 5000);
    EXPECT_EQ(s.TargetQuadCountAsInputPercentage, -1.0f);
    EXPECT_EQ(s.TargetEdgeLength, -1.0f);
    EXPECT_TRUE(s.AdaptiveQuadCount);
    EXPECT_EQ(s.CurvatureAdaptivness, 50.0f);
    EXPECT_EQ(s.SymAxis, nullptr);
    EXPECT_TRUE(s.SymLocal);
    EXPECT_EQ(s.MaxThreadCount, -1);
    EXPECT_TRUE(s.AutoDetectHardEdges);
    EXPECT_FALSE(s.UseMaterialIds || s.UsePolygonGroups || s.UseSmoothingGroups || s.UseHardEdgeFlags ||
                 s.UseIndexedNormals);
    EXPECT_EQ(handle.inputMesh.vertices, nullptr);
    EXPECT_TRUE(handle.curves.empty());
    EXPECT_FALSE(handle.hasSHCode);
}

TEST(Zozedude_RemeshingDataTest, ClearingKeepsWhatEachFormPromises) {
    Zozedude_RemeshingData handle;
    const float points[] = {0, 0, 0};
    int userData = 0;
    handle.RetopoNodeName = "node";
    handle.inputMesh.numVertices = 3;
    handle.curves.push_back({points, 1, 1, 50.0f});
    handle.inputSettings.TargetQuadCount = 12;
    handle.userData = &userData;
    handle.settingsFilePath = L"/s.txt";
    handle.fileInPath = L"/in.obj";
    handle.SHCode = 5;
    handle.hasSHCode = true;
    handle.TargetQuadCount = 9;
    handle.DenoiseStrength = 3;
    handle.createSceneIfNeeded();

    handle.clearSettingsFileStuff();
    EXPECT_EQ(handle.settingsFilePath, L"/s.txt");
    EXPECT_TRUE(handle.hasSHCode);
    EXPECT_NE(handle.scene, nullptr);
    EXPECT_TRUE(handle.fileInPath.empty());
    EXPECT_EQ(handle.TargetQuadCount, 5000);
    EXPECT_EQ(handle.DenoiseStrength, 50.0f);

    handle.clearAll();
    EXPECT_EQ(handle.RetopoNodeName, "node");
    EXPECT_EQ(handle.inputMesh.numVertices, 3);
    EXPECT_EQ(handle.curves.size(), 1);
    EXPECT_EQ(handle.inputSettings.TargetQuadCount, 12);
    EXPECT_EQ(handle.userData, &userData);
    EXPECT_TRUE(handle.settingsFilePath.empty());
    EXPECT_FALSE(handle.hasSHCode);
    EXPECT_EQ(handle.scene, nullptr);
}

TEST(Zozedude_RemeshingDataTest, TheHostRecordReachesTheRunFields) {
    Zozedude_RemeshingData handle;
    TSLib_RemeshSettings settings = Zozedude_RemeshingData::defaultInputSettings();
    settings.AdaptiveQuadCount = false;
    settings.TargetQuadCount = 800;
    settings.CurvatureAdaptivness = 75.0f;
    settings.UseMaterialIds = true;
    handle.copyTSLibInputSettings(settings);
    EXPECT_TRUE(handle.ExactQuadCount);
    EXPECT_TRUE(handle.SymAxis.empty());
    EXPECT_EQ(handle.TargetQuadCount, 800);
    EXPECT_TRUE(handle.UseMaterialIds);
    EXPECT_FLOAT_EQ(handle.NumPointCirc, 24.0f);

    TSLib_RemeshSettings back{};
    handle.copyInternalInputSettingsToTSLib(back);
    EXPECT_FALSE(back.AdaptiveQuadCount);
    EXPECT_EQ(back.TargetQuadCount, 800);
    EXPECT_EQ(back.SymAxis, handle.SymAxis.c_str());
}

// The host's axis texts are read as the settings file's are.
TEST(Zozedude_RemeshingDataTest, SymmetryAxesAreNormalisedFromEitherSource) {
    struct Case {
        const char* given;
        const char* read;
    };
    const Case cases[] = {{"1", "Y"},       {"0", "X"},   {"2", "Z"},   {"xz", "XZ"},
                          {"\"xz\"", "XZ"}, {"'y'", "Y"}, {"12", "12"}, {"", ""}};
    for (const Case& c : cases) {
        Zozedude_RemeshingData handle;
        TSLib_RemeshSettings settings = Zozedude_RemeshingData::defaultInputSettings();
        settings.SymAxis = c.given;
        handle.copyTSLibInputSettings(settings);
        EXPECT_EQ(handle.SymAxis, c.read) << c.given;
    }
}

TEST(Zozedude_RemeshingDataTest, TheOwnedObjectsGoWithTheHandle) {
    auto handle = std::make_unique<Zozedude_RemeshingData>();
    handle->progressListener = std::make_unique<Zozedude_PBarListener>(handle.get());
    handle->progressBar = std::make_unique<KRProgressBar>();
    handle->progressBar->setRefreshListener(handle->progressListener.get());
    handle->createSceneIfNeeded();
    handle.reset();  // the sanitizers report anything left behind
}

}  // namespace
