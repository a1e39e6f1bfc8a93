#pragma once

#include "LoftanLib.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework3d/maps/KRMeshMapServer.h"
#include "remesher/core/KRAutoRetopoRunner.h"
#include "remesher/core/KRSplitOptions.h"

#include <memory>

class KRProgressBar;
class KRScene;
class Zozedude_PBarListener;
class ZozedudeInputShading;

// Everything of one remeshing run: the settings as the run uses them (named
// like the settings-file keys), the paths of a file-based run, the host's
// mesh record, guide curves and settings record, the host's user data, and
// the objects the run builds (its scene, the remesher, the progress bar and
// its listener). A host holds one as the opaque handle of the C interface;
// the command-line job, TSLib_readSettings and
// TSLib_saveCurrentMeshAndSettings make their own.
//
// The handle owns its objects; it never owns the arrays behind inputMesh,
// curves or the SymAxis text of inputSettings.
class Zozedude_RemeshingData {
public:
    // The settings record of a new handle.
    static TSLib_RemeshSettings defaultInputSettings();
    // The mirror-axes text as a run takes it: one pair of surrounding
    // quotes removed, "0", "1" and "2" read as X, Y and Z, upper case.
    static void normaliseSymAxis(KRStringC& axes);

    Zozedude_RemeshingData();
    Zozedude_RemeshingData(const Zozedude_RemeshingData&) = delete;
    Zozedude_RemeshingData& operator=(const Zozedude_RemeshingData&) = delete;
    ~Zozedude_RemeshingData();

    // The objects released, the paths emptied and every setting from
    // MaxThreadCount on back to its default. Keeps RetopoNodeName and the
    // host's records and user data.
    void clearAll();
    // Before a settings file is read: the paths and every setting from
    // MaxThreadCount on back to their defaults. Keeps settingsFilePath,
    // SHCode, the objects and the host's records.
    void clearSettingsFileStuff();
    void createSceneIfNeeded();
    // NumPointCirc and VarDensityRatio from CurvatureAdaptivness.
    void calcLowLevelAdaptiveSizeValues();
    // The host's settings record into the run fields (SymAxis normalised),
    // then the derived values. The first form copies the handle's own
    // record.
    void copyTSLibInputSettings();
    void copyTSLibInputSettings(const TSLib_RemeshSettings& settings);
    // The run fields into a record whose SymAxis points at this handle's
    // text.
    void copyInternalInputSettingsToTSLib(TSLib_RemeshSettings& out) const;

    // Reads the file at settingsFilePath; false when it was read. A file
    // that cannot be opened, is not a regular file (it is opened without
    // waiting) or is longer than kMaxSettingsFileBytes changes nothing and
    // answers true (with a user-log line for the last two). So does, with a
    // user-log line, a file holding a value that cannot be what its key
    // asks: a number no field of its kind holds (or not a number at all), a
    // path that is not valid UTF-8. With hostAppOut the HostApp key goes
    // there instead of the process-wide name.
    bool loadSettingsFile(KRStringC* hostAppOut);
    // Writes the settings as a settings file at settingsPath (through a
    // temporary file); each non-empty path replaces the handle's own for the
    // writing. True when the file could not be written whole, or when a
    // value holds a line break (it would read back as other keys).
    bool exportSettingsFile(const KRStringW& settingsPath, const KRStringW& fileIn, const KRStringW& fileOut,
                            const KRStringW& progressFile, bool writeSHCode) const;

    static constexpr int kMaxSettingsFileBytes = 65535;

    KRStringW settingsFilePath;
    KRStringW fileInPath;
    KRStringW fileOutPath;
    KRStringW progressFilePath;
    KRStringC fileInText;
    KRStringC fileOutText;
    KRStringC progressFileText;
    KRStringC RetopoNodeName;
    int importOptionOverride = -1;
    // -1 none recognised, 0 FBX, 1 native mesh file, 2 OBJ.
    int inputFileFormat = -1;
    int outputFileFormat = -1;

    int MaxThreadCount = -1;
    int TargetQuadCount = kDefaultTargetQuadCount;
    float TargetQuadCountAsInputPercentage = -1.0f;
    float TargetEdgeLength = -1.0f;
    bool ExactQuadCount = false;
    KRStringC SymAxis;
    bool SymLocal = true;
    bool KeepVertexColors = false;
    bool UseMaterialIds = false;
    bool UsePolygonGroups = false;
    bool UseSmoothingGroups = false;
    bool UseHardEdgeFlags = false;
    bool UseIndexedNormals = false;
    bool UseFacesSelections = false;
    bool UseEdgesSelections = false;
    bool AutoDetectHardEdges = true;
    float AutoDetectHardEdges_Angle = 30.0f;
    float DenoiseStrength = 50.0f;
    bool FollowBorders = true;
    bool FreezeBorders = false;
    float FreezeBordersCoef = 1.0f;
    bool SmartMergeCADFacesGroups = false;
    bool PreProcess_WeldPoints = false;
    bool PostProcess_SplitPointsOnCreasedNormals = false;
    float CurvatureAdaptivness = 50.0f;
    float MaxQuadRatio = 4.0f;
    float VarDensityRatio = 4.0f;
    float NumPointCirc = 16.0f;
    bool UseVertexColorMap = false;
    float remesherIntArgument = 0.0f;
    // An opaque code of the host, carried into saved cases only.
    int SHCode = 0;
    bool hasSHCode = false;

    TSLib_Mesh inputMesh{};
    KRArray<TSLib_Curve> curves;
    TSLib_RemeshSettings inputSettings;
    void* userData = nullptr;

    // Declared so that the remesher goes first and the bar before its
    // listener.
    std::unique_ptr<KRScene> scene;
    std::unique_ptr<Zozedude_PBarListener> progressListener;
    std::unique_ptr<KRProgressBar> progressBar;
    std::unique_ptr<KRAutoRetopoRunner> algo;
    std::unique_ptr<KRMeshMapServer::KRPolygroupsBindings> polygroupsBindings;
    bool polygroupsBuilt = false;
    // The shading of a file run's input, which the result takes.
    std::unique_ptr<ZozedudeInputShading> inputShading;
    // Why a file run's output was not written ("cannot write "<file>": <the
    // system's reason>"), for the progress file's error line; empty
    // otherwise. Cleared at the start of every run.
    KRStringC outputFailure;

private:
    void resetSettingsToDefaults();
    void clearPaths();
};
