#include "EngineJobTestEnv.h"
#include "KRTestFullDisk.h"
#include "engine/ZozedudeFileRun.h"
#include "engine/ZozedudeResultCode.h"
#include "engine/Zozedude_RemeshingData.h"
#include "engine/Zozedude_StaticData.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

namespace {

using Behaviour = KRTestRemesher::Behaviour;

// Two quads of two materials, each named in the material file beside it.
const char* const kTwoMaterialObj =
    "mtllib in.mtl\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\n"
    "usemtl red\nf 1 2 3 4\n"
    "usemtl blue\nf 2 5 6 3\n";
const char* const kTwoMaterialMtl = "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n";

class ZozedudeFileRunTest : public EngineJobTestEnv {
protected:
    // A job whose settings name the paths as given (absolute, or relative
    // to the settings file's folder with a leading ".").
    std::string writeJobNaming(const std::string& input, const std::string& output, const std::string& extra = "") {
        ::mkdir(tempPath("job").c_str(), 0700);
        return writeTempFile("job/settings.txt",
                             "FileIn=" + input + "\nFileOut=" + output + "\nProgressFile=./progress.txt\n" + extra);
    }
    void writeTwoMaterialInput() {
        writeTempFile("job/in.obj", kTwoMaterialObj);
        writeTempFile("job/in.mtl", kTwoMaterialMtl);
    }
    // The progress file's error line of a write failure, with its reason.
    static std::string failedWith(const std::string& reason) {
        return "-1\nError: Remeshing Failed. (" + reason + ")\n";
    }
};

// Whatever keeps the output from being written is found before the input is
// read: the run ends 103 without remeshing, and the user log and the
// progress file name the file and the reason. Nothing is left behind, and a
// file already there stays.
TEST_F(ZozedudeFileRunTest, AnOutputThatCannotBeWrittenIsToldBeforeAnyWork) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    ::mkdir(tempPath("job").c_str(), 0700);
    writeTempFile("job/blocker", "a file where a folder should be");
    ::mkdir(tempPath("job/folder.obj").c_str(), 0700);
    ::mkdir(tempPath("job/out.mtl").c_str(), 0700);
    struct Case {
        std::string output;
        std::string extra;
        std::string failing;  // the file the reason is about
        std::string reason;
    };
    const std::string folder = tempPath("job/");
    const Case cases[] = {
        {"./result.mesh", "", folder + "result.mesh", "no writer for the output file \""},
        {"./resultobj", "", folder + "resultobj", "no writer for the output file \""},
        {"./blocker/sub/out.obj", "", folder + "blocker/sub/out.obj", "Not a directory"},
        {"./blocker/out.fbx", "", folder + "blocker/out.fbx", "Not a directory"},
        {"./folder.obj", "", folder + "folder.obj", "Is a directory"},
        {"./out.obj", "UseMaterialIds=TRUE\n", folder + "out.mtl", "Is a directory"},
        {"/proc/loftan-output.obj", "", "/proc/loftan-output.obj", ""},
        {"/sys/loftan-output.fbx", "", "/sys/loftan-output.fbx", ""},
    };
    for (const Case& c : cases) {
        const std::string settings = writeJobNaming("./in.obj", c.output, c.extra);
        writeTwoMaterialInput();
        writeTempFile("job/result.mesh", "the user's own file");
        const std::vector<std::string> before = jobFiles();
        EXPECT_EQ(job({"-s", settings}), Zozedude::kRunNotDelivered) << c.output;
        EXPECT_EQ(KRTestRemesher::received().runs, 0) << c.output;
        const std::string log = userLog();
        const size_t line = log.find("ERROR: ");
        ASSERT_NE(line, std::string::npos) << c.output;
        const std::string said = log.substr(line + 7, log.find('\n', line) - line - 7);
        EXPECT_NE(said.find(c.failing), std::string::npos) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_EQ(progress(), failedWith(said)) << c.output;
        EXPECT_EQ(readFileBytes(tempPath("job/result.mesh")), "the user's own file");
        std::vector<std::string> after = before;
        after.push_back("progress.txt");
        std::sort(after.begin(), after.end());
        after.erase(std::unique(after.begin(), after.end()), after.end());
        EXPECT_EQ(jobFiles(), after) << c.output;
    }
}

// On a full disk an OBJ output and its material file go together: with an
// older pair in place both stay as they were, without one nothing is left;
// an FBX output likewise. The folders made for the output go
// again.
TEST_F(ZozedudeFileRunTest, AFullDiskLeavesNoOutputAndAnOlderPairWhole) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    struct Case {
        const char* output;
        const char* fullEnding;
        bool olderPair;
    };
    const Case cases[] = {{"out.obj", ".obj", true},
                          {"out.obj", ".obj", false},
                          {"out.obj", ".mtl", true},
                          {"new/out.obj", ".obj", false},
                          {"new/out.fbx", ".fbx", false}};
    for (const Case& c : cases) {
        std::filesystem::remove_all(tempPath("job"));
        const std::string settings = writeJob("obj", c.output, "UseMaterialIds=TRUE\n");
        writeTwoMaterialInput();
        if (c.olderPair) {
            writeTempFile("job/out.obj", "an older obj");
            writeTempFile("job/out.mtl", "an older mtl");
        }
        const std::vector<std::string> before = jobFiles();
        {
            KRTestFullDisk full(c.fullEnding);
            EXPECT_EQ(job({"-s", settings}), Zozedude::kRunNotDelivered) << c.output << c.fullEnding;
        }
        EXPECT_TRUE(userLogHas("No space left on device")) << c.output << c.fullEnding;
        EXPECT_NE(progress().find("No space left on device)\n"), std::string::npos) << progress();
        std::vector<std::string> after = before;
        after.push_back("progress.txt");
        std::sort(after.begin(), after.end());
        EXPECT_EQ(jobFiles(), after) << c.output << c.fullEnding;
        if (c.olderPair) {
            EXPECT_EQ(readFileBytes(jobPath("out.obj")), "an older obj");
            EXPECT_EQ(readFileBytes(jobPath("out.mtl")), "an older mtl");
        }
    }
}

// A missing output folder is made, whatever the output's format.
TEST_F(ZozedudeFileRunTest, AMissingOutputFolderIsMadeForEveryFormat) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    for (const char* output : {"made/deeper/out.obj", "made/deeper/out.fbx", "made/deeper/out.zmh"}) {
        std::filesystem::remove_all(tempPath("job"));
        const std::string settings = writeJob("obj", output, "UseMaterialIds=TRUE\n");
        writeTwoMaterialInput();
        EXPECT_EQ(job({"-s", settings}), Zozedude::kRunDone) << output;
        EXPECT_EQ(progress(), "2\n\n") << output;
        EXPECT_TRUE(std::filesystem::is_regular_file(jobPath(output))) << output;
    }
    std::filesystem::remove_all(tempPath("job"));
    const std::string settings = writeJob("obj", "made/deeper/out.obj", "UseMaterialIds=TRUE\n");
    writeTwoMaterialInput();
    EXPECT_EQ(job({"-s", settings}), Zozedude::kRunDone);
    EXPECT_TRUE(std::filesystem::is_regular_file(jobPath("made/deeper/out.mtl")));
}

// An output that is the input, by any path to it, is refused before any
// work, and the input stays as it was; so is an OBJ output whose material
// file would replace the input.
TEST_F(ZozedudeFileRunTest, TheInputIsNeverOverwritten) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    ::mkdir(tempPath("job").c_str(), 0700);
    ::mkdir(tempPath("job/sub").c_str(), 0700);
    struct Case {
        const char* output;
        const char* link;  // a symbolic link to the input, made first
        const char* hardLink;
    };
    const Case cases[] = {{"./in.obj", nullptr, nullptr},
                          {"./sub/../in.obj", nullptr, nullptr},
                          {"./link.obj", "job/link.obj", nullptr},
                          {"./hard.obj", nullptr, "job/hard.obj"},
                          {"./other.obj", "job/other.mtl", nullptr}};
    for (const Case& c : cases) {
        const std::string settings = writeJobNaming("./in.obj", c.output);
        writeTwoMaterialInput();
        if (c.link != nullptr) {
            std::filesystem::remove(tempPath(c.link));
            std::filesystem::create_symlink(jobPath("in.obj"), tempPath(c.link));
        }
        if (c.hardLink != nullptr) {
            std::filesystem::remove(tempPath(c.hardLink));
            std::filesystem::create_hard_link(jobPath("in.obj"), tempPath(c.hardLink));
        }
        EXPECT_EQ(job({"-s", settings}), Zozedude::kRunBadInput) << c.output;
        EXPECT_EQ(readFileBytes(jobPath("in.obj")), kTwoMaterialObj) << c.output;
        EXPECT_TRUE(userLogHas("is the input file")) << c.output;
        EXPECT_EQ(KRTestRemesher::received().runs, 0) << c.output;
    }
}

// What an input that cannot be read is, named with its path: a folder, a
// file of no format the job reads, an empty FBX file.
TEST_F(ZozedudeFileRunTest, AnUnreadableInputIsNamedWithWhatIsWrong) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    ::mkdir(tempPath("job").c_str(), 0700);
    ::mkdir(tempPath("job/scans").c_str(), 0700);
    writeTempFile("job/in.stl", "solid");
    writeTempFile("job/in.fbx", "");
    struct Case {
        const char* input;
        std::string logged;
    };
    const std::string formats = "the job reads OBJ (.obj), FBX (.fbx) and native mesh files (.zmh, .zemmesh)";
    const Case cases[] = {
        {"./scans", "Unknown file format! (\"" + jobPath("scans") + "\" is a folder; " + formats},
        {"./in.stl", "Unknown file format! (\"" + jobPath("in.stl") + "\" has none of their endings; " + formats},
        {"./in.fbx", "FBX file \"" + jobPath("in.fbx") + "\" refused: the file is empty"},
    };
    for (const Case& c : cases) {
        const std::string settings = writeJobNaming(c.input, "./out.obj");
        EXPECT_EQ(job({"-s", settings}), Zozedude::kRunBadInput) << c.input;
        EXPECT_TRUE(userLogHas(c.logged)) << userLog();
    }
}

// An OBJ file cut at a line end reads as a whole file; the vertices its lost
// faces used are what tells it.
TEST_F(ZozedudeFileRunTest, VerticesNoFaceUsesAreCounted) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    const std::string settings = writeJob("obj", "out.obj");
    writeTempFile("job/in.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\nf 1 2 3\n");
    EXPECT_EQ(job({"-s", settings}), Zozedude::kRunDone);
    EXPECT_TRUE(userLogHas("Input mesh: 3 of its 6 vertices are used by no face")) << userLog();

    writeTempFile("job/in.obj", kQuadObj);
    EXPECT_EQ(job({"-s", settings}), Zozedude::kRunDone);
    EXPECT_FALSE(userLogHas("used by no face"));
}

// What a read leaves for its writer (unit, placement, mesh name) is the
// file's own, whatever was read before it in the process: an OBJ read after
// a Blender FBX (in centimetres) counts in metres, as it does alone.
TEST_F(ZozedudeFileRunTest, AReadLeavesNothingOfAnEarlierRead) {
    const std::string blender = LOFTAN_BLENDER_DATA_DIR;
    const auto read = [](const std::string& path) {
        Zozedude_RemeshingData handle;
        handle.fileInPath = KRStringW(path.c_str());
        handle.fileOutPath = KRStringW("out.obj");
        KRMesh mesh;
        return ZozedudeFileRun::readInput(handle, mesh);
    };
    ASSERT_EQ(read(blender + "/ring_autosmooth.obj"), KRRunOutcome::kDone);
    const KRStringW objName = s_staticDatas.inputMeshName;
    ASSERT_EQ(read(blender + "/ring_autosmooth_edge.fbx"), KRRunOutcome::kDone);
    ASSERT_NE(s_staticDatas.inputUnitInMetres, 1.0) << "the FBX must state a unit of its own";
    ASSERT_EQ(read(blender + "/ring_autosmooth.obj"), KRRunOutcome::kDone);
    EXPECT_EQ(s_staticDatas.inputUnitInMetres, 1.0);
    EXPECT_TRUE(s_staticDatas.inputPlacement.equals(KRMatrix4d::s_identity));
    EXPECT_FALSE(s_staticDatas.fbxInputFlag);
    EXPECT_TRUE(s_staticDatas.inputMeshName == objName);
}

}  // namespace
