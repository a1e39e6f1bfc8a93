/*
 * Runs whole jobs as a command line would and judges them by what a caller can see: the exit code,
 * the progress file, the user log and the files left behind. A test typically writes an input and
 * a settings file into the temporary job folder, picks how the test remesher behaves, then calls
 * job(). KRTestRemesher tells through received() what it was given and how often it ran, and calls
 * the afterEachStep() hook during the run, where tests read the progress or raise a signal. The
 * remesher scope has to exist before job() is called.
 */
#include "EngineJobTestEnv.h"
#include "KRBinaryFileTestSupport.h"
#include "engine/ZozedudeCmdLine.h"
#include "engine/ZozedudePipeline.h"
#include "engine/ZozedudeStartup.h"
#include "engine/Zozedude_RemeshingData.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRSystemServer.h"
#include "framework3d/io/KRZemMeshIO.h"
#include "framework3d/maps/KRMeshMaps.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>

namespace {

using Behaviour = KRTestRemesher::Behaviour;

// A native mesh file of one quad whose four vertices carry a "density" map.
std::string quadWithDensity() {
    KRTestBytes positions;
    for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 0.f, 0.f, 1.f, 0.f}) {
        positions.f32(v);
    }
    KRTestBytes bytes;
    // The number after a block's id is its size in bytes and must follow the data: 12 floats * 4 =
    // 48 for the positions, 4 values * 4 = 16 for the corners and for the densities. An end block
    // with zero fields closes the file.
    bytes.u32(KRZemMeshIO::kMagic).i32(0).i32(4).i32(4).i32(1).i32(4).i32(0).i32(0).i32(0);
    bytes.i32(KRZemMeshIO::kPositionsBlock).i32(48).i32(4).i32(0).raw(positions.bytes());
    bytes.i32(KRZemMeshIO::kCornersBlock).i32(16).i32(4).i32(0).i32(0).i32(1).i32(2).i32(3);
    bytes.i32(KRZemMeshIO::kDensityBlock).i32(16).i32(4).i32(0).f32(1.0f).f32(4.0f).f32(0.25f).f32(2.0f);
    bytes.i32(KRZemMeshIO::kEndBlock).i32(0).i32(0).i32(0);
    return bytes.bytes();
}

// One OBJ face of the given corners: a circle of that many vertices, or,
// with repeat, the three corners of a triangle over and over.
std::string hugeFaceObj(int corners, bool repeat) {
    const int vertices = repeat ? 3 : corners;
    std::string text;
    for (int v = 0; v < vertices; ++v) {
        const double a = 6.283185307179586 * v / vertices;
        // std::to_string writes six decimals. Neighbours on a circle of 20000 vertices lie about
        // 6.283 / 20000 = 0.0003 apart, so they stay distinct points in the text.
        text += "v " + std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a)) + " 0\n";
    }
    text += "f";
    for (int c = 0; c < corners; ++c) {
        // OBJ counts vertices from 1, hence the + 1. With repeat the corners run 1 2 3 1 2 3 and
        // so on, so the corner count grows while the vertex count stays 3.
        text += " " + std::to_string(c % vertices + 1);
    }
    return text + "\n";
}

class ZozedudeCmdLineTest : public EngineJobTestEnv {};

TEST_F(ZozedudeCmdLineTest, ArgumentsNameTheSettingsFile) {
    struct Case {
        std::vector<std::string> args;
        const char* settings;
        bool version;
    };
    // A value may be quoted, and the quotes are taken off; -s with nothing after it leaves the
    // path empty; the capital -S is not the option; the last -s wins; an unknown argument is
    // skipped without ending the scan.
    const Case cases[] = {
        {{"-s", "/tmp/a.txt"}, "/tmp/a.txt", false},
        {{"-s", "\"/tmp/with space.txt\""}, "/tmp/with space.txt", false},
        {{"-s"}, "", false},
        {{"-S", "/tmp/a.txt"}, "", false},
        {{"-s", "/tmp/a.txt", "-s", "/tmp/b.txt"}, "/tmp/b.txt", false},
        {{"-x", "-s", "/tmp/a.txt", "-version"}, "/tmp/a.txt", true},
        {{"-version"}, "", true},
        {{}, "", false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> all{"loftan"};
        all.insert(all.end(), c.args.begin(), c.args.end());
        // Holds pointers into the strings of all, so all must not change from here until the call
        // has returned.
        std::vector<char*> argv;
        for (std::string& arg : all) {
            argv.push_back(arg.data());
        }
        Zozedude_RemeshingData handle;
        const Zozedude::CmdLineInfo info =
            Zozedude::extractCmdLineInfo(handle, nullptr, static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(handle.settingsFilePath.toUtf8(), c.settings) << all.size();
        EXPECT_EQ(info.versionAsked, c.version) << all.size();
    }
    Zozedude_RemeshingData whole;
    // The other form of input: one wide string with the whole command line and no argv. Here the
    // quotes also keep the space from ending the path.
    Zozedude::extractCmdLineInfo(whole, L"-s \"/tmp/c d.txt\"", 0, nullptr);
    EXPECT_EQ(whole.settingsFilePath, L"/tmp/c d.txt");
}

TEST_F(ZozedudeCmdLineTest, VersionPrintsAndReturns) {
    testing::internal::CaptureStdout();
    // The version request comes before the settings: the test writes no settings file, yet the job
    // returns 0. The output is the bare number with no line end.
    EXPECT_EQ(job({"-s", "/tmp/a.txt", "-version"}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1.1");
}

TEST_F(ZozedudeCmdLineTest, WithoutReadableSettingsTheJobEndsAndReleasesTheEngine) {
    // Two failures with one code: no path at all, and a path with no file behind it. Only the log
    // text tells them apart. After both the log server must be down again, since a job that leaves
    // early still has to release what it started.
    EXPECT_EQ(job({}), Zozedude::kRunBadInput);
    EXPECT_TRUE(userLogHas("ERROR: Settings files not set in command line!"));
    EXPECT_FALSE(KRLogServer::isInitialized());

    EXPECT_EQ(job({"-s", tempPath("missing.txt")}), Zozedude::kRunBadInput);
    EXPECT_TRUE(userLogHas("ERROR: Settings files not found on the disk!"));
    EXPECT_FALSE(KRLogServer::isInitialized());
    EXPECT_EQ(Zozedude::getApp(), nullptr);
}

// A result delivered damaged: the job ends 0 with its output, and the
// progress file's success form tells the damage on its second line.
TEST_F(ZozedudeCmdLineTest, ADamagedResultIsWrittenAndItsDamageTold) {
    KRTestRemesherScope remesher(Behaviour::Damaged);
    const std::string settings = writeJob("obj", "out.obj", "");
    writeTempFile("job/in.obj", kQuadObj);
    EXPECT_EQ(job({"-s", settings}), 0);
    const std::string text = progress();
    // rfind with position 0 matches only at the very start, so this is a prefix test. The leading
    // 2 is the same figure as for an undamaged result, whose second line is empty.
    EXPECT_EQ(text.rfind("2\nWarning: the result is damaged: Part 1: 1 faces turned over; Part 2: ", 0), 0u) << text;
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_FALSE(readFileBytes(tempPath("job/out.obj")).empty());
}

// SIGTERM or SIGINT during a job asks it to stop, as a host's abort does:
// the job ends at its next check with 104 and no output, its progress file
// and its user log say it was stopped (the file's last figure would read as
// a run still going on); the signals' former handlers come back after the
// job, and its stop does not outlive it.
TEST_F(ZozedudeCmdLineTest, ASignalStopsTheJobWithoutOutput) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        struct sigaction before {};
        ASSERT_EQ(sigaction(signal, nullptr, &before), 0);
        KRTestRemesherScope remesher(Behaviour::Triangulate);
        const std::string settings = writeJob("obj", "out.obj", "");
        writeTempFile("job/in.obj", kQuadObj);
        int steps = 0;
        KRTestRemesher::afterEachStep() = [&steps, signal] {
            // raise() returns only after the handler has run in this thread, so the stop request
            // stands before the hook returns to the remesher. A count still at 2 after the job
            // shows that no third step was completed.
            if (++steps == 2) {
                std::raise(signal);
            }
        };
        EXPECT_EQ(job({"-s", settings}), Zozedude::kRunAborted);
        EXPECT_EQ(steps, 2);
        EXPECT_EQ(jobFiles(), (std::vector<std::string>{"in.obj", "progress.txt", "settings.txt"}));
        EXPECT_EQ(progress(), "-1\nRemeshing stopped. (Aborted)\n");
        EXPECT_TRUE(userLogHas("Stopped : the run was asked to stop; no output was written"));
        struct sigaction after {};
        ASSERT_EQ(sigaction(signal, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
        // A fresh bar would still see a stop left in shared state. The SIGINT round depends on
        // this too: a leftover stop could end it before its second step.
        EXPECT_FALSE(KRProgressBar().isAbortAsked());
    }
}

// The whole run through files: the progress file at each step of the
// remesher, byte for byte, then its success form, and no temporary file left.
namespace {

// A clock a second further at each reading: every refresh of the bar
// reaches the progress file.
std::time_t tickingClock() {
    // Static, so the time goes on rising from one reading to the next and no second comes twice.
    static std::time_t now = 2000000;
    return ++now;
}

}  // namespace

TEST_F(ZozedudeCmdLineTest, AnObjJobWritesItsOutputAndItsProgress) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    KRTimeServer::setClockSource(&tickingClock);
    const std::string settings = writeJob("obj", "out.obj", "UserLogFlags=3\n");
    writeTempFile("job/in.obj", kQuadObj);
    std::vector<std::string> seen;
    // Reads the progress file from inside the run, so the list holds what an outside reader would
    // have found after each step.
    KRTestRemesher::afterEachStep() = [&] { seen.push_back(progress()); };

    EXPECT_EQ(job({"-s", settings}), 0);
    // Four steps, each adding 0.2. The figure is followed by an empty second line, and the closing
    // 2 lies above every figure of the running job, so a reader can tell the end from a step.
    EXPECT_EQ(seen, (std::vector<std::string>{"0.1600\n\n", "0.3600\n\n", "0.5600\n\n", "0.7600\n\n"}));
    EXPECT_EQ(progress(), "2\n\n");
    const std::string out = readFileBytes(tempPath("job/out.obj"));
    size_t faces = 0;
    // The newline in the search text keeps the count to lines that begin with f; the one quad
    // split into triangles gives 2.
    for (size_t at = out.find("\nf "); at != std::string::npos; at = out.find("\nf ", at + 1)) {
        ++faces;
    }
    EXPECT_EQ(faces, 2u);
    EXPECT_EQ(jobFiles(), (std::vector<std::string>{"in.obj", "out.obj", "progress.txt", "settings.txt"}));
    for (const char* line : {"ReadInputTime=", "ComputeRemeshingTime=", "ExportOutputTime=", "TotalTime="}) {
        EXPECT_TRUE(userLogHas(line)) << line;
    }
    EXPECT_FALSE(s_staticDatas.libraryMode);
    EXPECT_FALSE(KRLogServer::isInitialized());
}

TEST_F(ZozedudeCmdLineTest, ANativeDensityMapBecomesTheColoursTheRemesherFollows) {
    KRTestRemesherScope remesher(Behaviour::FixedQuads);
    const std::string settings = writeJob("zmh", "out.zemmesh");
    writeTempFile("job/in.zmh", quadWithDensity());
    EXPECT_EQ(job({"-s", settings}), 0);
    EXPECT_TRUE(KRTestRemesher::received().settings.useVertexColorMap);
    const KRArray<KRColor4ub>* colors =
        KRTestRemesher::received().input.getMeshMaps().getMapArray<KRColor4ub>(KRMeshMaps::s_polypaintMapId);
    ASSERT_NE(colors, nullptr);
    ASSERT_EQ(colors->size(), 4);
    // Density 1 is white. Above it green and blue fall with the density, down to 0 at 4; for 2
    // that is 255 * (1 - (2 - 1) / 3) = 170. Below 1 red falls instead, and 0.25 leaves only green
    // and blue.
    EXPECT_EQ((*colors)[0], KRColor4ub(255, 255, 255, 255));
    EXPECT_EQ((*colors)[1], KRColor4ub(255, 0, 0, 255));
    EXPECT_EQ((*colors)[2], KRColor4ub(0, 255, 255, 255));
    EXPECT_EQ((*colors)[3], KRColor4ub(255, 170, 170, 255));

    KRMesh written;
    KRZemMeshIO reader;
    KRZemMeshImportOptions options;
    // Reads the output back through the native reader, which shows that the groups 7 and 8 of the
    // remesher's two faces survive the writing.
    ASSERT_TRUE(reader.importMesh(KRStringW(tempPath("job/out.zemmesh").c_str()), written, options));
    EXPECT_EQ(written.getNumFaces(), 2);
    EXPECT_EQ(*written.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId), (KRArray<int>{7, 8}));
}

// An output the job has no writer for ends the run as not delivered before
// any work, said on the progress file's error line, and a file already at
// the output path is never removed for it.
TEST_F(ZozedudeCmdLineTest, AnOutputThatCannotBeWrittenKeepsTheUsersFile) {
    KRTestRemesherScope remesher(Behaviour::FixedQuads);
    // The first name has an ending with no writer; the second ends in the letters obj but has no
    // dot, so it does not count as an OBJ file.
    for (const char* output : {"result.mesh", "resultobj"}) {
        const std::string settings = writeJob("obj", output, "UserLogFlags=3\n");
        writeTempFile("job/in.obj", kQuadObj);
        writeTempFile(std::string("job/") + output, "the user's own file");
        EXPECT_EQ(job({"-s", settings}), Zozedude::kRunNotDelivered) << output;
        const std::string said = "no writer for the output file \"" + jobPath(output) +
                                 "\": the job writes .obj, .fbx, .zmh and .zemmesh files";
        EXPECT_EQ(progress(), "-1\nError: Remeshing Failed. (" + said + ")\n") << output;
        EXPECT_TRUE(userLogHas("ERROR: " + said)) << output;
        EXPECT_EQ(KRTestRemesher::received().runs, 0) << output;
        EXPECT_EQ(readFileBytes(tempPath(std::string("job/") + output)), "the user's own file") << output;
    }
}

TEST_F(ZozedudeCmdLineTest, InputsThatCannotBeReadAreBadInputAndLeaveTheFormerOutput) {
    KRTestRemesherScope remesher(Behaviour::FixedQuads);
    struct Case {
        const char* ending;
        const char* content;
        const char* logged;
    };
    // Two ways to a face with too many corners: 20000 separate vertices, or 300000 corners over
    // just 3, which a limit on vertices alone would let through. The strings must outlive the
    // cases, which keep only their c_str() pointers.
    const std::string circle = hugeFaceObj(20000, false);
    const std::string repeated = hugeFaceObj(300000, true);
    // A null content means no input file at all, an empty string an empty file. The OBJ cases go
    // from unreadable to useless: a missing file, a short vertex line, no face, all vertices on
    // one point, four points on a line, then the oversized faces. The progress file says BadInput
    // for all of them; only the log names the cause.
    const Case cases[] = {{"obj", nullptr, "Warning : cannot load input file ("},
                          {"obj", "v 0 0\nf 1 2 3\n", "Warning : cannot load input file ("},
                          {"obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n", "the input mesh has no face"},
                          {"obj", "v 1 2 3\nv 1 2 3\nv 1 2 3\nf 1 2 3\nf 3 2 1\n",
                           "every vertex of the input's faces lies on one point (1, 2, 3)"},
                          {"obj", "v 0 0 0\nv 1 1 1\nv 2 2 2\nv 3 3 3\nf 1 2 3 4\n", "the input's faces have no area"},
                          {"obj", circle.c_str(), "face 1 of the input (counting from 1) has 20000 corners"},
                          {"obj", repeated.c_str(), "face 1 of the input (counting from 1) has 300000 corners"},
                          {"zemmesh", "not a mesh file", "Error while reading zemmesh file!"},
                          {"fbx", "", "refused: the file is empty"},
                          {"stl", "solid", "Unknown file format! (\""}};
    for (const Case& c : cases) {
        const std::string settings = writeJob(c.ending, "out.obj");
        // The OBJ rounds share one path, so a file left there would be read by a round that wants
        // none. Removing a path that does not exist is not an error.
        std::filesystem::remove(tempPath(std::string("job/in.") + c.ending));
        if (c.content != nullptr) {
            writeTempFile(std::string("job/in.") + c.ending, c.content);
        }
        writeTempFile("job/out.obj", "an earlier result");
        EXPECT_EQ(job({"-s", settings}), Zozedude::kRunBadInput) << c.ending;
        EXPECT_EQ(progress(), "-1\nError: Remeshing failed. (BadInput)\n") << c.ending;
        EXPECT_TRUE(userLogHas(c.logged)) << c.ending;
        EXPECT_EQ(readFileBytes(tempPath("job/out.obj")), "an earlier result") << c.ending;
    }
}

TEST_F(ZozedudeCmdLineTest, SettingsNoRemesherCouldUseAreRefused) {
    KRTestRemesherScope remesher(Behaviour::FixedQuads);
    struct Case {
        const char* lines;
        const char* logged;
    };
    // Apart from nan and inf, these values parse as numbers but lie outside what the job accepts.
    // An edge length may go up to 1e18, so 9e37 is refused though a float can hold it, and a
    // density ratio must be above 0, which rules out 0 itself.
    const Case cases[] = {{"NumPointCirc=nan\n", "the value of NumPointCirc (\"nan\") is not a number"},
                          {"NumPointCirc=0\n", "NumPointCirc (0) lies outside"},
                          {"NumPointCirc=1e30\n", "NumPointCirc (1e+30) lies outside"},
                          {"VarDensityRatio=inf\n", "the value of VarDensityRatio (\"inf\") is not a number"},
                          {"TargetQuadCount=20000000\n", "TargetQuadCount (20000000)"},
                          {"TargetEdgeLength=0.00001\n", "TargetEdgeLength"},
                          {"TargetEdgeLength=9e37\n", "the setting TargetEdgeLength (9e+37) is longer than 1e+18"},
                          {"VarDensityRatio=0\n", "the setting VarDensityRatio (0) is not above 0"},
                          {"VarDensityRatio=-1\n", "the setting VarDensityRatio (-1) is not above 0"}};
    for (const Case& c : cases) {
        const std::string settings = writeJob("obj", "out.obj", c.lines);
        writeTempFile("job/in.obj", kQuadObj);
        EXPECT_EQ(job({"-s", settings}), Zozedude::kRunBadInput) << c.lines;
        EXPECT_TRUE(userLogHas(c.logged)) << c.lines;
        EXPECT_EQ(KRTestRemesher::received().runs, 0) << c.lines;
    }
    // The added 70000 line ends hold no setting, so it is the size alone that gets the file
    // refused.
    const std::string huge = writeJob("obj", "out.obj", std::string(70000, '\n'));
    EXPECT_EQ(job({"-s", huge}), Zozedude::kRunBadInput);
    EXPECT_TRUE(userLogHas("settings file longer than 65535 bytes"));
}

// A value the setting cannot hold is refused, never read as the default; a
// path that is not UTF-8 is refused, never written under another name.
TEST_F(ZozedudeCmdLineTest, ValuesTheirKeysCannotHoldRefuseTheFile) {
    KRTestRemesherScope remesher(Behaviour::FixedQuads);
    struct Case {
        const char* lines;
        const char* logged;
    };
    // The whole text must be a number that fits. 2147483648 is one more than a 32-bit int can
    // hold, 1e38 is far beyond it, 600.5 has a fraction, and 0x258 is refused although it is 600
    // in hexadecimal. Trailing letters, a decimal comma and an empty value fail too; none is cut
    // down to the part that could be read.
    const Case cases[] = {
        {"TargetQuadCount=2147483648\n", "the value of TargetQuadCount (\"2147483648\") is not a number the setting"},
        {"MaxThreadCount=-99999999999\n", "the value of MaxThreadCount"},
        {"TargetEdgeLength=abc\n", "the value of TargetEdgeLength (\"abc\") is not a number"},
        {"CurvatureAdaptivness=\n", "the value of CurvatureAdaptivness"},
        {"TargetQuadCount=600abc\n", "the value of TargetQuadCount (\"600abc\") is not a number the setting"},
        {"TargetQuadCount=0x258\n", "the value of TargetQuadCount (\"0x258\") is not a number the setting"},
        {"TargetQuadCount=1e38\n", "the value of TargetQuadCount (\"1e38\") is not a number the setting"},
        {"TargetQuadCount=600.5\n", "the value of TargetQuadCount (\"600.5\") is not a number the setting"},
        {"TargetEdgeLength=0,5\n", "the value of TargetEdgeLength (\"0,5\") is not a number"},
        {"MaxQuadRatio=nan\n", "the value of MaxQuadRatio (\"nan\") is not a number"},
        {"SHCode=12x\n", "the value of SHCode (\"12x\") is not a number the setting"},
    };
    for (const Case& c : cases) {
        const std::string settings = writeJob("obj", "out.obj", c.lines);
        writeTempFile("job/in.obj", kQuadObj);
        EXPECT_EQ(job({"-s", settings}), Zozedude::kRunBadInput) << c.lines;
        EXPECT_TRUE(userLogHas(c.logged)) << c.lines;
        EXPECT_TRUE(userLogHas("ERROR: Settings file refused!")) << c.lines;
        EXPECT_EQ(KRTestRemesher::received().runs, 0) << c.lines;
    }
    ::mkdir(tempPath("job").c_str(), 0700);
    writeTempFile("job/in.obj", kQuadObj);
    // The bytes ff and fe occur in no valid UTF-8 text. The dot ends the second escape; a
    // hexadecimal digit in its place would be taken as part of it.
    const std::string settings = writeTempFile("job/settings.txt", "FileIn=./in.obj\nFileOut=./out\xff\xfe.obj\n");
    EXPECT_EQ(job({"-s", settings}), Zozedude::kRunBadInput);
    EXPECT_TRUE(userLogHas("the value of FileOut")) << userLog();
    EXPECT_TRUE(userLogHas("is not valid UTF-8"));
    // The rounds above used the same folder, so the list also shows that none of them left an
    // output or a progress file.
    EXPECT_EQ(jobFiles(), (std::vector<std::string>{"in.obj", "settings.txt"})) << "nothing written elsewhere";
}

// A whole number written in another form runs as that number, and the log
// says so; every value the checks let through reaches the remesher as written.
TEST_F(ZozedudeCmdLineTest, NumbersInOtherFormsRunAsTheirValues) {
    KRTestRemesherScope remesher(Behaviour::FixedQuads);
    struct Case {
        const char* lines;
        int quads;
        float edgeLength;
        const char* logged;
    };
    // A quad count may take another form as long as its value is whole: 700.0 passes where 600.5
    // is refused. The edge length is -1 when the file does not set it, and 1e18 is the limit
    // itself, still allowed. A null logged text means that no note is expected, as the quad count
    // is plain and 5e-1 is simply a float.
    const Case cases[] = {
        {"TargetQuadCount=1e+03\n", 1000, -1.0f, "the value of TargetQuadCount (\"1e+03\") is read as 1000"},
        {"TargetQuadCount=6e2\n", 600, -1.0f, "the value of TargetQuadCount (\"6e2\") is read as 600"},
        {"TargetQuadCount=700.0\n", 700, -1.0f, "is read as 700"},
        {"TargetQuadCount=800\nTargetEdgeLength=5e-1\n", 800, 0.5f, nullptr},
        {"TargetQuadCount=800\nTargetEdgeLength=1e18\n", 800, 1e18f, nullptr},
    };
    for (const Case& c : cases) {
        const std::string settings = writeJob("obj", "out.obj", c.lines);
        writeTempFile("job/in.obj", kQuadObj);
        EXPECT_EQ(job({"-s", settings}), Zozedude::kRunDone) << c.lines;
        EXPECT_EQ(KRTestRemesher::received().settings.targetQuadCount, c.quads) << c.lines;
        EXPECT_EQ(KRTestRemesher::received().settings.targetEdgeLength, c.edgeLength) << c.lines;
        if (c.logged != nullptr) {
            EXPECT_TRUE(userLogHas(c.logged)) << c.lines;
        } else {
            EXPECT_FALSE(userLogHas("is read as")) << c.lines;
        }
    }
}

// Memory that runs out ends the job with its own code, the phase named and
// nothing written in place of the output.
TEST_F(ZozedudeCmdLineTest, MemoryRunningOutEndsTheJobAsOutOfMemory) {
    KRTestRemesherScope remesher(Behaviour::ThrowBadAlloc);
    const std::string settings = writeJob("obj", "out.obj");
    writeTempFile("job/in.obj", kQuadObj);
    // The failed allocation does not leave job() as an exception; the caller gets an exit code it
    // can tell from bad input.
    EXPECT_EQ(job({"-s", settings}), Zozedude::kRunOutOfMemory);
    EXPECT_TRUE(userLogHas("ERROR: out of memory in the remesh phase"));
    EXPECT_EQ(progress(), "-1\nError: Remeshing failed. (OutOfMemory)\n");
    EXPECT_EQ(jobFiles(), (std::vector<std::string>{"in.obj", "progress.txt", "settings.txt"}));
}

// Files that are not regular files never block the job: a FIFO named as the
// settings file or as the input is refused at once.
TEST_F(ZozedudeCmdLineTest, AFifoAsSettingsOrInputIsRefusedWithoutWaiting) {
    KRTestRemesherScope remesher(Behaviour::FixedQuads);
    ::mkdir(tempPath("job").c_str(), 0700);
    // Opening a FIFO to read normally waits until something opens it to write, and nothing does
    // here. A job that opened it without checking its kind would hang the test instead of failing
    // it.
    ASSERT_EQ(::mkfifo(jobPath("fifo.txt").c_str(), 0600), 0);
    EXPECT_EQ(job({"-s", jobPath("fifo.txt")}), Zozedude::kRunBadInput);
    EXPECT_TRUE(userLogHas("ERROR: the settings file is not a regular file"));
    for (const char* ending : {"zmh", "obj", "fbx"}) {
        const std::string settings = writeJob(ending, "out.obj");
        // mkfifo fails when the path exists, so a file at the input's path has to go first.
        std::filesystem::remove(jobPath(std::string("in.") + ending));
        ASSERT_EQ(::mkfifo(jobPath(std::string("in.") + ending).c_str(), 0600), 0);
        EXPECT_EQ(job({"-s", settings}), Zozedude::kRunBadInput) << ending;
        EXPECT_TRUE(userLogHas("is not a regular file")) << ending;
    }
    EXPECT_EQ(KRTestRemesher::received().runs, 0);
}

TEST_F(ZozedudeCmdLineTest, TheThreadBoundIsKeptWithinTheMachine) {
    KRTestRemesherScope remesher(Behaviour::FixedQuads);
    const std::string settings = writeJob("obj", "out.obj", "MaxThreadCount=100000\n");
    writeTempFile("job/in.obj", kQuadObj);
    EXPECT_EQ(job({"-s", settings}), 0);
    // Too large a thread count is lowered to the machine's own and the job still runs, unlike an
    // excessive TargetQuadCount, which refuses the job.
    EXPECT_EQ(KRTestRemesher::received().settings.maxThreadCount, KRSystemServer::idealThreadCount());
}

// No output, and the progress file's last form is the stop's, not a figure
// a reader would take for a run still going on.
TEST_F(ZozedudeCmdLineTest, AnAbortedJobWritesNoOutput) {
    KRTestRemesherScope remesher(Behaviour::Abort);
    const std::string settings = writeJob("obj", "out.obj");
    writeTempFile("job/in.obj", kQuadObj);
    // Here the stop comes from the remesher, not from a signal, and ends in the same code and the
    // same progress text.
    EXPECT_EQ(job({"-s", settings}), Zozedude::kRunAborted);
    EXPECT_FALSE(std::filesystem::exists(tempPath("job/out.obj")));
    EXPECT_EQ(progress(), "-1\nRemeshing stopped. (Aborted)\n");
    EXPECT_NE(progress(), "2\n\n");
}

}  // namespace
