/*
 * Checks the text settings file in both directions: loadSettingsFile fills a handle and the
 * process-wide s_staticDatas, and exportSettingsFile writes a handle's settings out. Both return
 * false on success, so a good call is checked with EXPECT_FALSE or ASSERT_FALSE, while the read
 * helper turns the result round. Tests of the reader write a text into the temporary folder, load
 * it and compare the fields. Tests of the writer compare the file's bytes or load the file into a
 * second handle.
 */
#include "EngineTestEnv.h"
#include "engine/Zozedude_RemeshingData.h"
#include "framework/core/KRLogServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class ZozedudeSettingsFileTest : public EngineTestEnv {
protected:
    void SetUp() override {
        EngineTestEnv::SetUp();
        // The tests of refused files look for the reason with userLogHas, so the user log is on
        // during each test and off again before the base class tears down.
        KRLogServer::enableUserLog(true);
    }
    void TearDown() override {
        KRLogServer::enableUserLog(false);
        EngineTestEnv::TearDown();
    }

    // Reads the text as the settings file "run/settings.txt" of the test's folder.
    bool read(Zozedude_RemeshingData& handle, const std::string& text) {
        ::mkdir(tempPath("run").c_str(), 0700);
        // The result of mkdir is not looked at, because a test that reads several texts finds the
        // folder there already. Each call overwrites the same file. The file has a folder of its
        // own so that "./" and "../" lead to different places.
        handle.settingsFilePath = KRStringW(writeTempFile("run/settings.txt", text).c_str());
        // loadSettingsFile returns true when it fails; this helper returns true when the file was
        // read.
        return !handle.loadSettingsFile(nullptr);
    }
};

TEST_F(ZozedudeSettingsFileTest, SymmetryAxesAreNormalised) {
    struct Case {
        const char* line;
        const char* axes;
    };
    // Letters become upper case and quotes are dropped. A lone 1 is read as the axis Y, while 12
    // is kept as it stands. Without the key the text stays empty.
    const Case cases[] = {{"SymAxis=1\n", "Y"},
                          {"SymAxis=xz\n", "XZ"},
                          {"SymAxis=\"xz\"\n", "XZ"},
                          {"SymAxis=12\n", "12"},
                          {"TargetQuadCount=10\n", ""}};
    for (const Case& c : cases) {
        // A new handle for each case, so the last one shows the default and not the axes of the
        // case before.
        Zozedude_RemeshingData handle;
        ASSERT_TRUE(read(handle, c.line));
        EXPECT_EQ(handle.SymAxis, c.axes) << c.line;
    }
}

TEST_F(ZozedudeSettingsFileTest, ExplicitLowLevelValuesWinWhereverTheyStand) {
    Zozedude_RemeshingData derived;
    // At 100 the adaptivness alone sets both low-level values, to 32 and 12.
    ASSERT_TRUE(read(derived, "CurvatureAdaptivness=100\n"));
    EXPECT_EQ(derived.NumPointCirc, 32.0f);
    EXPECT_EQ(derived.VarDensityRatio, 12.0f);

    Zozedude_RemeshingData overridden;
    // NumPointCirc stands before the key that derives it and still keeps its 20, so the reader
    // cannot simply apply the lines in file order. VarDensityRatio is not given and still gets the
    // derived 12.
    ASSERT_TRUE(read(overridden, "NumPointCirc=20\nCurvatureAdaptivness=100\n"));
    EXPECT_EQ(overridden.NumPointCirc, 20.0f);
    EXPECT_EQ(overridden.VarDensityRatio, 12.0f);
}

TEST_F(ZozedudeSettingsFileTest, BooleansAndKeysReadAsTheFormatSays) {
    struct Case {
        const char* value;
        bool read;
    };
    // A value that is none of the words for false counts as true, such as 2, and so does an empty
    // one: "ExactQuadCount=" switches the setting on.
    const Case cases[] = {{"no", false}, {"#F", false}, {"0", false}, {"FALSE", false},
                          {"yes", true}, {"2", true},   {"", true}};
    for (const Case& c : cases) {
        Zozedude_RemeshingData handle;
        ASSERT_TRUE(read(handle, std::string("ExactQuadCount=") + c.value + "\n"));
        EXPECT_EQ(handle.ExactQuadCount, c.read) << c.value;
    }
    Zozedude_RemeshingData blanks;
    // The blank before the equals sign makes the first line's key a different one, so 100 is
    // passed over. 200 is taken, and 300 comes too late.
    ASSERT_TRUE(read(blanks, "TargetQuadCount = 100\r\nTargetQuadCount=200\nTargetQuadCount=300\n"));
    EXPECT_EQ(blanks.TargetQuadCount, 200);  // the first exact key wins
}

TEST_F(ZozedudeSettingsFileTest, RelativePathsJoinTheSettingsFolder) {
    Zozedude_RemeshingData handle;
    ASSERT_TRUE(read(handle, "FileIn=\"./in.obj\"\nFileOut=../out/result.obj\nProgressFile=/abs/progress.txt\n"));
    // The settings file lies in this folder, so "./in.obj" becomes run/in.obj, and
    // "../out/result.obj" goes one level up with no ".." left in the path. The absolute path is
    // kept.
    const std::string run = tempPath("run");
    EXPECT_EQ(handle.fileInPath.toUtf8(), run + "/in.obj");
    EXPECT_EQ(handle.fileOutPath.toUtf8(), tempDir() + "/out/result.obj");
    EXPECT_EQ(handle.progressFilePath.toUtf8(), "/abs/progress.txt");
    // The text fields keep the value as written, only without its quotes, beside the resolved
    // paths.
    EXPECT_EQ(handle.fileInText, "./in.obj");
    EXPECT_EQ(handle.fileOutText, "../out/result.obj");
}

TEST_F(ZozedudeSettingsFileTest, HostKeysGoToTheProcessState) {
    Zozedude_RemeshingData handle;
    ASSERT_TRUE(read(handle, "HostAppPath=/opt/host\nHostApp=Maya\nUserLogFlags=3\nSHCode=77\n"));
    // These values belong to the process and not to the handle, so they outlive it.
    EXPECT_EQ(s_staticDatas.hostAppName, "Maya");
    EXPECT_EQ(s_staticDatas.hostAppPath, L"/opt/host");
    EXPECT_EQ(s_staticDatas.userLogFlags, 3);
    EXPECT_TRUE(handle.hasSHCode);
    EXPECT_EQ(handle.SHCode, 77);

    // Given a string to fill, loadSettingsFile puts the host name there and leaves the process
    // state alone: Maya stays although the file says Blender.
    KRStringC host;
    handle.settingsFilePath = KRStringW(writeTempFile("other.txt", "HostApp=Blender\n").c_str());
    EXPECT_FALSE(handle.loadSettingsFile(&host));
    EXPECT_EQ(host, "Blender");
    EXPECT_EQ(s_staticDatas.hostAppName, "Maya");
}

// A file cut at the reader's limit could end in the middle of a line and be
// read as other values: it is refused whole.
TEST_F(ZozedudeSettingsFileTest, AFileBeyondTheReadersLimitIsRefused) {
    const std::string head = "TargetQuadCount=1234\n";
    // Padded with line breaks to exactly the limit: the head takes 21 bytes, and 65535 - 21 leaves
    // 65514. A file of just this size must still be read.
    std::string fits = head + std::string(Zozedude_RemeshingData::kMaxSettingsFileBytes - head.size(), '\n');
    Zozedude_RemeshingData handle;
    EXPECT_TRUE(read(handle, fits));
    EXPECT_EQ(handle.TargetQuadCount, 1234);

    Zozedude_RemeshingData refused;
    // These 18 bytes go past the limit. The handle keeps the default 5000, so not even the 1234
    // from the part that fits is taken.
    EXPECT_FALSE(read(refused, fits + "TargetQuadCount=9\n"));
    EXPECT_EQ(refused.TargetQuadCount, 5000);
    EXPECT_TRUE(userLogHas("settings file longer than 65535 bytes"));

    Zozedude_RemeshingData missing;
    missing.settingsFilePath = KRStringW(tempPath("none.txt").c_str());
    // A missing file is reported as a failure too, not read as an empty one.
    EXPECT_TRUE(missing.loadSettingsFile(nullptr));
}

// A value its key cannot hold refuses the file before any value is taken:
// nothing of it reaches the handle or the process.
TEST_F(ZozedudeSettingsFileTest, AValueItsKeyCannotHoldRefusesTheWholeFile) {
    // In turn: no number at all; 2^32, one more than 32 bits can hold; and a byte that opens a
    // two-byte UTF-8 character but is followed by a dot.
    const char* const bad[] = {"TargetEdgeLength=abc\n", "MaxThreadCount=4294967296\n", "FileOut=./a\xc3.obj\n"};
    for (const char* line : bad) {
        Zozedude_RemeshingData handle;
        // The good lines stand before the bad one, so a reader that stored values as it went would
        // have set them by the time it met the error.
        EXPECT_FALSE(read(handle, std::string("TargetQuadCount=777\nHostApp=Maya\nFileIn=./in.obj\n") + line)) << line;
        EXPECT_EQ(handle.TargetQuadCount, 5000) << line;
        EXPECT_TRUE(handle.fileInText.empty()) << line;
        EXPECT_TRUE(s_staticDatas.hostAppName.empty()) << line;
        EXPECT_TRUE(userLogHas("ERROR: settings file refused: the value of ")) << line;
    }
}

TEST_F(ZozedudeSettingsFileTest, TheWriterDerivesMissingPathsAndWritesTheKeysItOwns) {
    Zozedude_RemeshingData handle;
    handle.SymAxis = "X";
    handle.SymLocal = false;
    handle.FreezeBorders = true;
    handle.FreezeBordersCoef = 2.0f;
    handle.MaxThreadCount = 3;
    handle.SHCode = 123;
    handle.hasSHCode = true;
    s_staticDatas.hostAppName = "3dsMax";
    const std::string path = tempPath("written.txt");
    // The two empty paths are derived from the input: /data/in.obj gives /data/in_retopo.obj and
    // /data/in_progress.txt. The last argument decides whether the SHCode line is written.
    ASSERT_FALSE(
        handle.exportSettingsFile(KRStringW(path.c_str()), KRStringW(L"/data/in.obj"), KRStringW(), KRStringW(), true));
    // Comparing the bytes fixes the order of the keys, the spelling of TRUE and FALSE, and whole
    // floats without decimals. An empty HostAppPath still gets its line, while TargetEdgeLength,
    // which is not set here, gets none.
    EXPECT_EQ(readFileBytes(path),
              "HostAppPath=\n"
              "HostApp=3dsMax\n"
              "SHCode=123\n"
              "FileIn=/data/in.obj\n"
              "FileOut=/data/in_retopo.obj\n"
              "ProgressFile=/data/in_progress.txt\n"
              "TargetQuadCount=5000\n"
              "SymAxis=X\n"
              "SymLocal=FALSE\n"
              "UseMaterialIds=FALSE\n"
              "UsePolygonGroups=FALSE\n"
              "UseSmoothingGroups=FALSE\n"
              "UseHardEdgeFlags=FALSE\n"
              "UseIndexedNormals=FALSE\n"
              "AutoDetectHardEdges=TRUE\n"
              "UseFacesSelections=FALSE\n"
              "UseEdgesSelections=FALSE\n"
              "DenoiseStrength=50\n"
              "FreezeBorders=TRUE\n"
              "FreezeBordersCoef=2\n"
              "MaxThreadCount=3\n"
              "ExactQuadCount=FALSE\n"
              "CurvatureAdaptivness=50\n"
              "UseVertexColorMap=FALSE\n"
              "KeepVertexColors=FALSE\n");

    // Written over the same path, so the SHCode line of the first export must be gone as well.
    ASSERT_FALSE(handle.exportSettingsFile(KRStringW(path.c_str()), KRStringW(L"/data/in.obj"), KRStringW(),
                                           KRStringW(), false));
    EXPECT_EQ(readFileBytes(path).find("SHCode"), std::string::npos);

    Zozedude_RemeshingData back;
    back.settingsFilePath = KRStringW(path.c_str());
    ASSERT_FALSE(back.loadSettingsFile(nullptr));
    EXPECT_EQ(back.SymAxis, "X");
    EXPECT_FALSE(back.SymLocal);
    EXPECT_EQ(back.FreezeBordersCoef, 2.0f);
    EXPECT_EQ(back.MaxThreadCount, 3);
    // The handle never had an output path set, so this is the derived one, read back from the
    // file.
    EXPECT_EQ(back.fileOutText, "/data/in_retopo.obj");
}

// A saved case must run with the settings of the run it saves: floats are
// written so that they read back exactly (a target edge length below 5e-7
// once came back as 0, "not given").
TEST_F(ZozedudeSettingsFileTest, FloatSettingsReadBackExactly) {
    Zozedude_RemeshingData handle;
    // With six fixed decimals this would be written as 0.000000. Nine significant digits are
    // enough to bring any float back exactly.
    handle.TargetEdgeLength = 1e-7f;
    handle.TargetQuadCountAsInputPercentage = 12.3456789f;
    handle.DenoiseStrength = 1.0f / 3.0f;
    handle.FreezeBordersCoef = 1e-30f;
    handle.CurvatureAdaptivness = 99.99999f;
    const std::string path = tempPath("exact.txt");
    ASSERT_FALSE(handle.exportSettingsFile(KRStringW(path.c_str()), KRStringW(L"/data/in.obj"), KRStringW(),
                                           KRStringW(), false));
    Zozedude_RemeshingData back;
    back.settingsFilePath = KRStringW(path.c_str());
    ASSERT_FALSE(back.loadSettingsFile(nullptr));
    // Compared with the handle's fields and not with the literals, and with no tolerance: what
    // counts is that the same float comes back.
    EXPECT_EQ(back.TargetEdgeLength, handle.TargetEdgeLength);
    EXPECT_EQ(back.TargetQuadCountAsInputPercentage, handle.TargetQuadCountAsInputPercentage);
    EXPECT_EQ(back.DenoiseStrength, handle.DenoiseStrength);
    EXPECT_EQ(back.FreezeBordersCoef, handle.FreezeBordersCoef);
    EXPECT_EQ(back.CurvatureAdaptivness, handle.CurvatureAdaptivness);
}

// A value the reader would not read back as written (a line break would
// make other keys of it, blanks at its ends are trimmed) is not written.
TEST_F(ZozedudeSettingsFileTest, AValueWithALineBreakOrAnUnwritableFileLeavesTheFormerFile) {
    const std::string path = writeTempFile("kept.txt", "TargetQuadCount=1\n");
    Zozedude_RemeshingData handle;
    for (const char* value : {"X\nFileIn=/etc/passwd", "X ", "\tX"}) {
        handle.SymAxis = value;
        // True means that the export was refused.
        EXPECT_TRUE(
            handle.exportSettingsFile(KRStringW(path.c_str()), KRStringW(L"/in.obj"), KRStringW(), KRStringW(), false))
            << value;
        // The old text has to survive byte for byte, so the values must be checked before the
        // existing file is touched.
        EXPECT_EQ(readFileBytes(path), "TargetQuadCount=1\n") << value;
    }

    // The axis is valid again, so the next export can fail only because of its path: the folder
    // does not exist, and the writer does not create it.
    handle.SymAxis = "X";
    EXPECT_TRUE(handle.exportSettingsFile(KRStringW(tempPath("missing/s.txt").c_str()), KRStringW(L"/in.obj"),
                                          KRStringW(), KRStringW(), false));
}

}  // namespace
