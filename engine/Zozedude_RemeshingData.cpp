/*
 * Keeps the settings of one remeshing run and the lifetime of the objects built for it. Settings
 * start from the reset helpers, which construction, clearAll and clearSettingsFileStuff share. A
 * host's record then comes in through copyTSLibInputSettings, which normalises the axes and ends
 * by deriving the density values from CurvatureAdaptivness; copyInternalInputSettingsToTSLib goes
 * the other way.
 */
#include "engine/Zozedude_RemeshingData.h"

#include "engine/ZozedudeInputShading.h"
#include "engine/Zozedude_PBarListener.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRStringServer.h"
#include "framework3d/scene/KRScene.h"

TSLib_RemeshSettings Zozedude_RemeshingData::defaultInputSettings() {
    // Value-initialised, so fields not set below are zero, false or null. The values must agree
    // with resetSettingsToDefaults, where AdaptiveQuadCount appears inverted as ExactQuadCount.
    TSLib_RemeshSettings settings{};
    settings.TargetQuadCount = kDefaultTargetQuadCount;
    settings.TargetQuadCountAsInputPercentage = -1.0f;
    settings.TargetEdgeLength = -1.0f;
    settings.AdaptiveQuadCount = true;
    settings.CurvatureAdaptivness = 50.0f;
    settings.SymLocal = true;
    settings.MaxThreadCount = -1;
    settings.AutoDetectHardEdges = true;
    return settings;
}

void Zozedude_RemeshingData::normaliseSymAxis(KRStringC& axes) {
    KRStringServer::removeSurroundingQuotes(axes, false, true, true);
    // A digit counts only as the whole text: a quoted "1" becomes Y and "xz" becomes XZ, but "02"
    // stays "02".
    if (axes == "0") {
        axes = "X";
    } else if (axes == "1") {
        axes = "Y";
    } else if (axes == "2") {
        axes = "Z";
    }
    axes.toUpper();
}

Zozedude_RemeshingData::Zozedude_RemeshingData() : inputSettings(defaultInputSettings()) { clearAll(); }

// Defined here because the unique_ptr members need their types complete to delete them, and the
// header only forward-declares several.
Zozedude_RemeshingData::~Zozedude_RemeshingData() = default;

void Zozedude_RemeshingData::clearAll() {
    // The same order as the members' destruction: the remesher goes first, the bar before its
    // listener, and the scene after them.
    algo.reset();
    progressBar.reset();
    progressListener.reset();
    scene.reset();
    // Replaced rather than just released, so the pointer is not null after construction or a
    // clear.
    polygroupsBindings = std::make_unique<KRMeshMapServer::KRPolygroupsBindings>();
    polygroupsBuilt = false;
    importOptionOverride = -1;
    SHCode = 0;
    hasSHCode = false;
    settingsFilePath.clear();
    clearPaths();
    resetSettingsToDefaults();
}

void Zozedude_RemeshingData::clearSettingsFileStuff() {
    clearPaths();
    importOptionOverride = -1;
    resetSettingsToDefaults();
}

void Zozedude_RemeshingData::clearPaths() {
    fileInPath.clear();
    fileOutPath.clear();
    progressFilePath.clear();
    fileInText.clear();
    fileOutText.clear();
    progressFileText.clear();
}

void Zozedude_RemeshingData::resetSettingsToDefaults() {
    MaxThreadCount = -1;
    TargetQuadCount = kDefaultTargetQuadCount;
    TargetQuadCountAsInputPercentage = -1.0f;
    TargetEdgeLength = -1.0f;
    ExactQuadCount = false;
    SymAxis.clear();
    SymLocal = true;
    KeepVertexColors = false;
    UseMaterialIds = false;
    UsePolygonGroups = false;
    UseSmoothingGroups = false;
    UseHardEdgeFlags = false;
    UseIndexedNormals = false;
    UseFacesSelections = false;
    UseEdgesSelections = false;
    AutoDetectHardEdges = true;
    AutoDetectHardEdges_Angle = 30.0f;
    DenoiseStrength = 50.0f;
    FollowBorders = true;
    FreezeBorders = false;
    FreezeBordersCoef = 1.0f;
    SmartMergeCADFacesGroups = false;
    PreProcess_WeldPoints = false;
    PostProcess_SplitPointsOnCreasedNormals = false;
    CurvatureAdaptivness = 50.0f;
    // The next three belong to the curvature default above: VarDensityRatio and NumPointCirc are
    // what calcLowLevelAdaptiveSizeValues gives for 50, and it is not called here. MaxQuadRatio is
    // not derived.
    MaxQuadRatio = 4.0f;
    VarDensityRatio = 4.0f;
    NumPointCirc = 16.0f;
    UseVertexColorMap = false;
    remesherIntArgument = 0.0f;
}

void Zozedude_RemeshingData::createSceneIfNeeded() {
    // An existing scene is kept with its content; clearAll is what drops it.
    if (!scene) {
        scene = std::make_unique<KRScene>();
    }
}

// Two linear pieces meeting at the defaults (a = 50: 16 points, ratio 4),
// constant outside [0, 100]. A NaN falls through to the second piece and
// stays NaN, which the run's checks refuse.
void Zozedude_RemeshingData::calcLowLevelAdaptiveSizeValues() {
    // For example, 25 gives 12 * 25 / 50 + 4 = 10 points and ratio 2.5; 75 gives 25 * 16 / 50 + 16
    // = 24 points and ratio 8.
    const float a = CurvatureAdaptivness;
    if (a < 0.0f) {
        NumPointCirc = 4.0f;
        VarDensityRatio = 1.0f;
    } else if (a < 50.0f) {
        NumPointCirc = 12.0f * a / 50.0f + 4.0f;
        VarDensityRatio = a * 3.0f / 50.0f + 1.0f;
    } else if (a > 100.0f) {
        NumPointCirc = 32.0f;
        VarDensityRatio = 12.0f;
    } else {
        NumPointCirc = (a - 50.0f) * 16.0f / 50.0f + 16.0f;
        VarDensityRatio = (a - 50.0f) * 8.0f / 50.0f + 4.0f;
    }
}

void Zozedude_RemeshingData::copyTSLibInputSettings() { copyTSLibInputSettings(inputSettings); }

// Run fields the record has no part in, such as DenoiseStrength, keep their values. The derivation
// must stay after CurvatureAdaptivness is copied, and it overwrites any VarDensityRatio and
// NumPointCirc set before.
void Zozedude_RemeshingData::copyTSLibInputSettings(const TSLib_RemeshSettings& settings) {
    TargetQuadCount = settings.TargetQuadCount;
    TargetQuadCountAsInputPercentage = settings.TargetQuadCountAsInputPercentage;
    TargetEdgeLength = settings.TargetEdgeLength;
    ExactQuadCount = !settings.AdaptiveQuadCount;
    // A null SymAxis is taken as an empty text.
    SymAxis = settings.SymAxis != nullptr ? KRStringC(settings.SymAxis) : KRStringC();
    normaliseSymAxis(SymAxis);
    SymLocal = settings.SymLocal;
    MaxThreadCount = settings.MaxThreadCount;
    UseMaterialIds = settings.UseMaterialIds;
    UsePolygonGroups = settings.UsePolygonGroups;
    UseSmoothingGroups = settings.UseSmoothingGroups;
    UseHardEdgeFlags = settings.UseHardEdgeFlags;
    UseIndexedNormals = settings.UseIndexedNormals;
    CurvatureAdaptivness = settings.CurvatureAdaptivness;
    AutoDetectHardEdges = settings.AutoDetectHardEdges;
    calcLowLevelAdaptiveSizeValues();
}

void Zozedude_RemeshingData::copyInternalInputSettingsToTSLib(TSLib_RemeshSettings& out) const {
    out.TargetQuadCount = TargetQuadCount;
    out.TargetQuadCountAsInputPercentage = TargetQuadCountAsInputPercentage;
    out.TargetEdgeLength = TargetEdgeLength;
    out.AdaptiveQuadCount = !ExactQuadCount;
    // A borrowed pointer: it is good only while this handle lives and SymAxis is not changed, so
    // the record must not outlast either.
    out.SymAxis = SymAxis.c_str();
    out.SymLocal = SymLocal;
    out.MaxThreadCount = MaxThreadCount;
    out.UseMaterialIds = UseMaterialIds;
    out.UsePolygonGroups = UsePolygonGroups;
    out.UseSmoothingGroups = UseSmoothingGroups;
    out.UseHardEdgeFlags = UseHardEdgeFlags;
    out.UseIndexedNormals = UseIndexedNormals;
    out.CurvatureAdaptivness = CurvatureAdaptivness;
    out.AutoDetectHardEdges = AutoDetectHardEdges;
}
