/*
 * Drives the library's C interface the way a host program would: start, open a handle, give it a
 * mesh, curves and settings, run, end the handle, end the engine. What comes back is read from the
 * recorders of HostCallbacks, from the user log in the test's temporary folder and, through
 * KRTestRemesher, from the settings that arrived at the remesher. The recorders and the engine's
 * static data are shared by the whole process, so the fixture resets them around each test.
 * Handles and the engine have an order to keep, and several tests check that a call made out of
 * that order is refused.
 */
#include "EngineTestEnv.h"
#include "engine/ZozedudeApp.h"
#include "engine/ZozedudeStartup.h"
#include "engine/Zozedude_PBarListener.h"
#include "engine/Zozedude_RemeshingData.h"
#include "framework/app/KRFourCharCode.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRSystemServer.h"
#include "framework3d/scene/KRScene.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Behaviour = KRTestRemesher::Behaviour;

// The engine is not started by this fixture, since some tests need it stopped or need to set the
// log flags first. A test that wants it running calls startAsHost itself, and the base class ends
// it in TearDown.
class TSLibInterfaceTest : public EngineTestEnv {
protected:
    // A new handle whose input is the two-quad square.
    void* openTwoQuadsRun() {
        // Needs a started engine, as before the start this call hands out null. The results are
        // not checked here, so a failure shows up in the calling test's first run.
        void* handle = TSLib_startOneRemeshing(nullptr);
        const TSLib_Mesh record = host.record();
        TSLib_setInputMesh(&record, handle);
        return handle;
    }

    // Const, so a test that needs a damaged mesh changes a copy.
    const HostMesh host = HostMesh::twoQuads();
};

// Walks through the interface with no engine running: the calls with a result must answer 0, null
// or false.
TEST_F(TSLibInterfaceTest, CallsBeforeTheStartAreRefused) {
    TSLib_Mesh mesh{};
    TSLib_Curve curve{};
    TSLib_RemeshSettings settings = Zozedude_RemeshingData::defaultInputSettings();
    // Its address stands in for a handle. It is not null, so the refusals below are not merely
    // null checks.
    int anything = 0;
    EXPECT_EQ(TSLib_isStarted(), 0);
    // TearDown relies on this: it calls TSLib_end whether or not the test started the engine.
    EXPECT_EQ(TSLib_end(), 0);
    EXPECT_EQ(TSLib_startOneRemeshing(nullptr), nullptr);
    EXPECT_EQ(TSLib_setInputMesh(&mesh, &anything), 0);
    EXPECT_EQ(TSLib_addCurve(&curve, &anything), 0);
    EXPECT_EQ(TSLib_setRemeshSettings(&settings, &anything), 0);
    EXPECT_EQ(TSLib_setHashCode(1, &anything), 0);
    EXPECT_EQ(TSLib_doQuadRemeshing(&anything), 0);
    EXPECT_EQ(TSLib_readSettings("s.txt", &settings, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(TSLib_saveCurrentMeshAndSettings("s.txt", nullptr, &anything), 0);
    // Code 9 answers true once the engine runs, so the false here comes from the engine being
    // stopped.
    EXPECT_FALSE(TSLib_InternalDebug(9, nullptr, 0));
    EXPECT_EQ(TSLib_runSavedRemeshingCase(nullptr), 0);
    TSLib_endOneRemeshing(&anything);
}

TEST_F(TSLibInterfaceTest, StartAndEndBuildAndReleaseTheEngine) {
    // The flags are set before the start: with 0 the started engine has its user log off and the
    // log text stays empty.
    TSLib_setUserLogFlags(0);
    ASSERT_EQ(TSLib_start(nullptr), 1);
    EXPECT_EQ(TSLib_isStarted(), 1);
    EXPECT_TRUE(s_staticDatas.libraryMode);
    EXPECT_TRUE(s_staticDatas.hostAppName.empty());
    ASSERT_NE(Zozedude::getApp(), nullptr);
    EXPECT_EQ(Zozedude::getApp()->getAppInternalId(), krFourCharCode("lftn"));
    EXPECT_FALSE(KRLogServer::isUserLogEnabled());
    EXPECT_TRUE(readFileBytes(tempPath("_UserLog_Remesher.txt")).empty());
    // A second start while running is refused and must not take over the new host name either.
    EXPECT_EQ(TSLib_start("Other"), 0);
    EXPECT_TRUE(s_staticDatas.hostAppName.empty());

    EXPECT_EQ(TSLib_end(), 1);
    EXPECT_EQ(TSLib_isStarted(), 0);
    EXPECT_EQ(Zozedude::getApp(), nullptr);

    // A new start after an end works in the same process, and the changed flag takes effect with
    // it.
    TSLib_setUserLogFlags(1);
    ASSERT_EQ(TSLib_start("Maya"), 1);
    EXPECT_TRUE(KRLogServer::isUserLogEnabled());
    EXPECT_EQ(TSLib_end(), 1);
    // The host name outlives the engine, which is why resetProcessState clears it between tests.
    EXPECT_EQ(s_staticDatas.hostAppName, "Maya");
}

TEST_F(TSLibInterfaceTest, NullAndForeignHandlesAndRecordsAreRefused) {
    startAsHost();
    void* handle = TSLib_startOneRemeshing(nullptr);
    ASSERT_NE(handle, nullptr);
    int foreign = 0;
    TSLib_Mesh mesh{};
    TSLib_Curve curve{};
    TSLib_RemeshSettings settings = Zozedude_RemeshingData::defaultInputSettings();
    // The casts give both entries the type void*, which the braced list needs to have a single
    // element type.
    for (void* bad : {static_cast<void*>(nullptr), static_cast<void*>(&foreign)}) {
        EXPECT_EQ(TSLib_setInputMesh(&mesh, bad), 0);
        EXPECT_EQ(TSLib_addCurve(&curve, bad), 0);
        EXPECT_EQ(TSLib_setRemeshSettings(&settings, bad), 0);
        EXPECT_EQ(TSLib_setHashCode(1, bad), 0);
        EXPECT_EQ(TSLib_doQuadRemeshing(bad), 0);
        // A save to this folder succeeds with a real handle, so only the handle can be the cause
        // of the refusal.
        EXPECT_EQ(TSLib_saveCurrentMeshAndSettings(tempPath("s.txt").c_str(), nullptr, bad), 0);
        TSLib_endOneRemeshing(bad);
    }
    // From here the handle is good and the record is null, so the other argument is tested alone.
    EXPECT_EQ(TSLib_setInputMesh(nullptr, handle), 0);
    EXPECT_EQ(TSLib_addCurve(nullptr, handle), 0);
    EXPECT_EQ(TSLib_setRemeshSettings(nullptr, handle), 0);
    EXPECT_EQ(TSLib_readSettings(tempPath("s.txt").c_str(), nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    TSLib_endOneRemeshing(handle);
    // Ended: no longer a handle.
    EXPECT_EQ(TSLib_setHashCode(1, handle), 0);
}

// The other two arguments stay the same throughout, so the code alone decides the answer.
TEST_F(TSLibInterfaceTest, InternalDebugAnswersByCode) {
    startAsHost();
    for (int code : {10, 11, 12}) {
        EXPECT_FALSE(TSLib_InternalDebug(code, nullptr, 0)) << code;
    }
    // 9 and 13 are the direct neighbours of the range 10 to 12 and pin down both of its ends.
    for (int code : {9, 13, 0, -1}) {
        EXPECT_TRUE(TSLib_InternalDebug(code, nullptr, 0)) << code;
    }
    EXPECT_EQ(TSLib_runSavedRemeshingCase(nullptr), 1);
}

TEST_F(TSLibInterfaceTest, ARunDeliversToTheOutputCallbackOnly) {
    KRTestRemesherScope remesher(Behaviour::FixedQuads);
    startAsHost();
    int userData = 0;
    void* handle = TSLib_startOneRemeshing(&userData);
    const TSLib_Mesh record = host.record();
    TSLib_RemeshSettings settings = Zozedude_RemeshingData::defaultInputSettings();
    // Arrives with the opposite sense: adaptive off becomes exactQuadCount on.
    settings.AdaptiveQuadCount = false;
    // Given in lower case to show that both places that receive the axes get them in upper case.
    settings.SymAxis = "xz";
    settings.TargetQuadCount = 321;
    // Far more threads than a machine is expected to have; the run must lower it to the ideal
    // count at most.
    settings.MaxThreadCount = 100000;
    ASSERT_EQ(TSLib_setInputMesh(&record, handle), 1);
    ASSERT_EQ(TSLib_setRemeshSettings(&settings, handle), 1);

    ASSERT_EQ(TSLib_doQuadRemeshing(handle), 1);
    ASSERT_EQ(HostCallbacks::outputs().size(), 1u);
    const HostCallbacks::Output& out = HostCallbacks::outputs()[0];
    EXPECT_EQ(out.numVertices, 6);
    EXPECT_EQ(out.numCorners, 8);
    EXPECT_FALSE(out.hasPolygonStarts);
    // Without a table of polygon starts this field holds the corners per face: 8 corners / 4 gives
    // the 2 faces that onOutput counts.
    EXPECT_EQ(out.numPolygonStarts, 4);
    EXPECT_EQ(out.polygroups, (std::vector<int>{7, 8}));
    EXPECT_TRUE(out.materialIds.empty());
    EXPECT_FALSE(out.hasNormals);
    EXPECT_FALSE(out.hasColors);
    EXPECT_EQ(out.userData, &userData);
    EXPECT_TRUE(HostCallbacks::errors().empty());
    ASSERT_FALSE(HostCallbacks::progress().empty());
    for (float value : HostCallbacks::progress()) {
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 1.0f);
    }
    // The bar has to end on exactly 1, so a host can take that value as the end of the run.
    EXPECT_EQ(HostCallbacks::progress().back(), 1.0f);

    const KRAutoRetopoSettings& given = KRTestRemesher::received().settings;
    EXPECT_EQ(given.symmetryMode, "XZ");
    EXPECT_EQ(given.refMeshBuilder.symAxis, "XZ");
    EXPECT_TRUE(given.exactQuadCount);
    EXPECT_EQ(given.targetQuadCount, 321);
    EXPECT_LE(given.maxThreadCount, KRSystemServer::idealThreadCount());
    // Not set by this test, so 16 is what a run uses by default.
    EXPECT_EQ(given.numPointCirc, 16);
    TSLib_endOneRemeshing(handle);
}

// The settings only a settings file can give still reach the remesher in
// their remesher form.
TEST_F(TSLibInterfaceTest, RunFieldsReachTheRemesherConverted) {
    KRTestRemesherScope remesher(Behaviour::FixedQuads);
    startAsHost();
    void* handle = openTwoQuadsRun();
    // The handle is the run's data object itself, which gives access to fields that the settings
    // record lacks.
    auto* run = static_cast<Zozedude_RemeshingData*>(handle);
    // A percentage: 50 reaches the remesher as 0.5.
    run->DenoiseStrength = 50.0f;
    // In degrees here and in radians at the remesher: 30 * pi / 180 = 0.5235988.
    run->AutoDetectHardEdges_Angle = 30.0f;
    const float coefs[] = {2.0f, 0.0f, -1.0f};
    // The remesher gets the inverse, 1 / 2 = 0.5, but 0 and negative coefficients have none that
    // is usable and give the neutral 1.
    const float inverses[] = {0.5f, 1.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        run->FreezeBordersCoef = coefs[i];
        // The same handle is run again after each change, so the fields must be converted anew for
        // every run.
        ASSERT_EQ(TSLib_doQuadRemeshing(handle), 1);
        const KRAutoRetopoSettings& given = KRTestRemesher::received().settings;
        EXPECT_FLOAT_EQ(given.freezeBordersCoefInv, inverses[i]) << coefs[i];
        EXPECT_FLOAT_EQ(given.refMeshBuilder.denoiseStrength, 0.5f);
        EXPECT_FLOAT_EQ(given.refMeshBuilder.hardEdgeAngle, 0.5235988f);
    }
    TSLib_endOneRemeshing(handle);
}

TEST_F(TSLibInterfaceTest, GuideCurvesAndPercentageReachTheRemesher) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    startAsHost();
    void* handle = TSLib_startOneRemeshing(nullptr);
    const TSLib_Mesh record = host.record();
    const float points[] = {0, 0, 0, 1, 1, 0};
    // The strength is a percentage as well: 50 arrives as 0.5.
    const TSLib_Curve curve{points, 2, 2, 50.0f};
    TSLib_RemeshSettings settings = Zozedude_RemeshingData::defaultInputSettings();
    settings.TargetQuadCountAsInputPercentage = 150.0f;
    settings.UsePolygonGroups = true;
    TSLib_setInputMesh(&record, handle);
    TSLib_addCurve(&curve, handle);
    TSLib_setRemeshSettings(&settings, handle);
    ASSERT_EQ(TSLib_doQuadRemeshing(handle), 1);

    const KRTestRemesher::Received& received = KRTestRemesher::received();
    EXPECT_EQ(received.numCurves, 1);
    EXPECT_FLOAT_EQ(received.firstCurveStrength, 0.5f);
    EXPECT_EQ(received.firstCurveType, 2);
    EXPECT_EQ(received.settings.targetQuadCount, 3);  // 2 faces x 150 %
    ASSERT_EQ(HostCallbacks::outputs().size(), 1u);
    EXPECT_EQ(HostCallbacks::outputs()[0].numPolygonStarts, 3);
    // The two quads become four triangles, and both triangles of a pair carry the same group.
    EXPECT_EQ(HostCallbacks::outputs()[0].polygroups, (std::vector<int>{3, 3, 4, 4}));
    TSLib_endOneRemeshing(handle);
}

TEST_F(TSLibInterfaceTest, ASecondRunReusesTheBarAndReplacesTheRemesher) {
    KRTestRemesherScope remesher(Behaviour::FixedQuads);
    startAsHost();
    void* handle = openTwoQuadsRun();
    auto* run = static_cast<Zozedude_RemeshingData*>(handle);
    ASSERT_EQ(TSLib_doQuadRemeshing(handle), 1);
    // Kept only to compare addresses after the second run; the run still owns both objects.
    const KRProgressBar* bar = run->progressBar.get();
    const Zozedude_PBarListener* listener = run->progressListener.get();
    ASSERT_NE(bar, nullptr);
    // The working mesh is gone with the run: the remesher holds no pointer to it.
    EXPECT_EQ(static_cast<KRTestRemesher*>(run->algo.get())->getInputMesh(), nullptr);

    ASSERT_EQ(TSLib_doQuadRemeshing(handle), 1);
    EXPECT_EQ(run->progressBar.get(), bar);
    EXPECT_EQ(run->progressListener.get(), listener);
    // A second run that added its object without removing the first one's would leave 2.
    EXPECT_EQ(run->scene->getNumObjects(true), 1);
    EXPECT_EQ(KRTestRemesher::received().runs, 2);
    EXPECT_EQ(HostCallbacks::outputs().size(), 2u);
    TSLib_endOneRemeshing(handle);
}

TEST_F(TSLibInterfaceTest, WithoutAnOutputCallbackTheResultIsDroppedWithAWarning) {
    KRTestRemesherScope remesher(Behaviour::FixedQuads);
    startAsHost();
    // Must follow startAsHost, which installs the output callback.
    TSLib_setOutputCallback(nullptr);
    void* handle = openTwoQuadsRun();
    ASSERT_EQ(TSLib_doQuadRemeshing(handle), 1);
    EXPECT_TRUE(HostCallbacks::errors().empty());
    // Compared letter for letter, so the message and this text can only change together.
    EXPECT_TRUE(userLogHas(" WARNING: Remeshing succeded but there is no outputCB() defined!"));
    TSLib_endOneRemeshing(handle);
}

TEST_F(TSLibInterfaceTest, AnAbortFromTheProgressCallbackEndsTheRunSilently) {
    KRTestRemesherScope remesher(Behaviour::FixedQuads);
    startAsHost();
    void* handle = openTwoQuadsRun();
    // onProgress counts a call before it decides: calls 1 and 2 answer true, and call 3 finds 3 >
    // 2 and answers false. Hence the three recorded values below.
    HostCallbacks::abortFromCall() = 2;
    // An aborted run still returns 1; the host can tell it only by the output that never comes.
    ASSERT_EQ(TSLib_doQuadRemeshing(handle), 1);
    EXPECT_TRUE(HostCallbacks::outputs().empty());
    EXPECT_TRUE(HostCallbacks::errors().empty());
    EXPECT_EQ(HostCallbacks::progress().size(), 3u);  // nothing refreshes once the abort is asked

    // The next run starts afresh.
    HostCallbacks::clear();
    // clear() has set abortFromCall back to -1, so the same handle now runs to its end.
    ASSERT_EQ(TSLib_doQuadRemeshing(handle), 1);
    EXPECT_EQ(HostCallbacks::outputs().size(), 1u);
    TSLib_endOneRemeshing(handle);
}

TEST_F(TSLibInterfaceTest, ThePipelineRefusesDllLinuxMainWhileStarted) {
    startAsHost();
    // Writable arrays, because the entries of argv are char* and a string literal does not convert
    // to that.
    char program[] = "loftan";
    char option[] = "-version";
    char* argv[] = {program, option};
    EXPECT_NE(dllLinuxMain(2, argv), 0);
    // The refusal must leave the running engine as it was, still in library mode.
    EXPECT_EQ(TSLib_isStarted(), 1);
    EXPECT_NE(Zozedude::getApp(), nullptr);
    EXPECT_TRUE(s_staticDatas.libraryMode);
}

TEST_F(TSLibInterfaceTest, AReadOnlyLogFolderNeverFailsARun) {
    KRTestRemesherScope remesher(Behaviour::FixedQuads);
    // Replaces the folder set in SetUp, before the start. Nothing can be created under /proc, not
    // even by root, so the log cannot be written whatever rights the test has.
    KRProcessServer::setCachedProcessFileName(KRStringW(L"/proc/no-such-folder/host-program"));
    startAsHost();
    void* handle = openTwoQuadsRun();
    TSLib_setOutputCallback(nullptr);  // the run logs a warning
    ASSERT_EQ(TSLib_doQuadRemeshing(handle), 1);
    TSLib_setOutputCallback(&HostCallbacks::onOutput);
    // A run with the callback back in place shows that the failed log write left nothing behind
    // that stops a delivery.
    ASSERT_EQ(TSLib_doQuadRemeshing(handle), 1);
    EXPECT_EQ(HostCallbacks::outputs().size(), 1u);
    TSLib_endOneRemeshing(handle);
}

TEST_F(TSLibInterfaceTest, EndReleasesTheHandlesStillOpen) {
    KRTestRemesherScope remesher(Behaviour::FixedQuads);
    startAsHost();
    void* handle = openTwoQuadsRun();
    ASSERT_EQ(TSLib_doQuadRemeshing(handle), 1);
    // The handle is left open on purpose, after a run has filled it with a bar, a scene and a
    // remesher.
    ASSERT_EQ(TSLib_end(), 1);
    // The handle went with the engine; ending it again touches nothing.
    TSLib_endOneRemeshing(handle);
    startAsHost();
    // The new engine has opened no handle yet, so the old address cannot match one by chance.
    EXPECT_EQ(TSLib_setHashCode(1, handle), 0);
}

TEST_F(TSLibInterfaceTest, ReadSettingsHandsOutTextsOfOneBuffer) {
    startAsHost();
    // The quotes around the path are dropped on reading, and the axis number 2 comes out as the
    // text "Z".
    const std::string first =
        writeTempFile("a.txt", "FileIn=\"./a.obj\"\nTargetQuadCount=700\nSymAxis=2\nHostApp=Modo\n");
    const std::string second = writeTempFile("b.txt", "FileIn=./b.obj\n");
    TSLib_RemeshSettings out{};
    const char* fileIn = nullptr;
    const char* hostApp = nullptr;
    ASSERT_EQ(TSLib_readSettings(first.c_str(), &out, &fileIn, nullptr, nullptr, &hostApp), 1);
    EXPECT_STREQ(fileIn, "./a.obj");
    EXPECT_STREQ(hostApp, "Modo");
    EXPECT_STREQ(out.SymAxis, "Z");
    EXPECT_EQ(out.TargetQuadCount, 700);
    // Points into the engine's buffer. The next read overwrites it, so this pointer then shows the
    // second file's text; a host must copy what it wants to keep.
    const char* firstText = fileIn;

    ASSERT_EQ(TSLib_readSettings(second.c_str(), &out, &fileIn, nullptr, nullptr, nullptr), 1);
    EXPECT_STREQ(firstText, "./b.obj");
    EXPECT_EQ(out.TargetQuadCount, 700);  // the buffer keeps what the second file does not set

    // A marker whose address is compared below: a failed read must not write to the text pointers.
    const char* untouched = "unchanged";
    fileIn = untouched;
    EXPECT_EQ(TSLib_readSettings(tempPath("none.txt").c_str(), &out, &fileIn, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(fileIn, untouched);
    EXPECT_EQ(TSLib_readSettings(nullptr, &out, nullptr, nullptr, nullptr, nullptr), 0);

    // Numbers the run would refuse are refused here too, the record left as
    // it was.
    for (const char* line : {"NumPointCirc=nan\n", "TargetEdgeLength=inf\n", "TargetQuadCount=9999999999\n",
                             "TargetQuadCount=600abc\n", "TargetQuadCount=0x258\n", "TargetQuadCount=1e38\n",
                             "TargetEdgeLength=0,5\n", "TargetEdgeLength=9e37\n", "VarDensityRatio=0\n"}) {
        const std::string bad = writeTempFile("bad.txt", line);
        // Set anew for each line, so that any value written by a refused read would show.
        out.TargetQuadCount = 700;
        // A number must be read whole and fit its field: 9999999999 is above the largest int,
        // 2147483647, while 600abc and 0x258 begin with digits that a lenient reader would accept.
        EXPECT_EQ(TSLib_readSettings(bad.c_str(), &out, nullptr, nullptr, nullptr, nullptr), 0) << line;
        EXPECT_EQ(out.TargetQuadCount, 700) << line;
        EXPECT_TRUE(userLogHas("settings file refused")) << line;
    }
    // What a refused file held is forgotten: the next file is read alone.
    const std::string good = writeTempFile("good.txt", "TargetQuadCount=321\n");
    EXPECT_EQ(TSLib_readSettings(good.c_str(), &out, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(out.TargetQuadCount, 321);
    // A whole number in an exponent form is taken at its value.
    const std::string exponent = writeTempFile("exp.txt", "TargetQuadCount=1e+06\nTargetEdgeLength=5e-1\n");
    EXPECT_EQ(TSLib_readSettings(exponent.c_str(), &out, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(out.TargetQuadCount, 1000000);
    // An exact comparison is fine, as 0.5 has an exact binary form.
    EXPECT_EQ(out.TargetEdgeLength, 0.5f);
    EXPECT_TRUE(userLogHas("the value of TargetQuadCount (\"1e+06\") is read as 1000000"));
}

TEST_F(TSLibInterfaceTest, ASavedCaseIsWrittenWholeOrReportedAsNotSaved) {
    startAsHost();
    void* handle = openTwoQuadsRun();
    // With no mesh path given, the mesh is named after the settings file: plain.txt gives
    // plain_inputMesh.zemmesh beside it.
    ASSERT_EQ(TSLib_saveCurrentMeshAndSettings(tempPath("plain.txt").c_str(), nullptr, handle), 1);
    // The code line is written only once a hash code has been set, as it is below.
    EXPECT_EQ(readFileBytes(tempPath("plain.txt")).find("SHCode"), std::string::npos);
    EXPECT_FALSE(readFileBytes(tempPath("plain_inputMesh.zemmesh")).empty());

    TSLib_setHashCode(123, handle);
    // The folder has to exist first: a save into a missing one fails, as shown further down.
    std::filesystem::create_directory(tempPath("case"));
    // The mesh path counts from the settings file's folder, so ../given.zemmesh leads from case
    // back to the temporary folder. The output name adds _retopo before the extension.
    ASSERT_EQ(TSLib_saveCurrentMeshAndSettings(tempPath("case/coded.txt").c_str(), "../given.zemmesh", handle), 1);
    const std::string coded = readFileBytes(tempPath("case/coded.txt"));
    EXPECT_NE(coded.find("SHCode=123\n"), std::string::npos);
    EXPECT_NE(coded.find("FileIn=../given.zemmesh\nFileOut=../given_retopo.zemmesh\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(tempPath("given.zemmesh")));

    // A bare file name without a folder is refused.
    EXPECT_EQ(TSLib_saveCurrentMeshAndSettings("s.txt", nullptr, handle), 0);
    EXPECT_TRUE(userLogHas("bad settings path"));
    EXPECT_EQ(TSLib_saveCurrentMeshAndSettings(tempPath("missing/s.txt").c_str(), nullptr, handle), 0);

    HostMesh broken = host;
    // Two quads use at most eight vertices, so 40 points past the end of the vertex list.
    broken.corners[0] = 40;
    const TSLib_Mesh record = broken.record();
    TSLib_setInputMesh(&record, handle);
    EXPECT_EQ(TSLib_saveCurrentMeshAndSettings(tempPath("broken.txt").c_str(), nullptr, handle), 0);
    // The bad mesh must be noticed before the settings are left on disk, or a case would remain
    // that cannot be run.
    EXPECT_FALSE(std::filesystem::exists(tempPath("broken.txt")));
    TSLib_endOneRemeshing(handle);
}

}  // namespace
