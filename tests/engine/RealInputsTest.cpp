#include "EngineJobTestEnv.h"
#include "EngineResultChecks.h"
#include "engine/ZozedudeFileRun.h"
#include "engine/ZozedudePipeline.h"
#include "engine/Zozedude_RemeshingData.h"
#include "engine/Zozedude_StaticData.h"
#include "framework3d/io/KRObjIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Files that nobody here wrote, remeshed by the job as a user runs it: the
// committed Blender scenes (tests/data/blender) and the OBJ and FBX models
// of Debian's assimp-testmodels, read where the package installs them.
// Every file is remeshed into an OBJ of quads that keeps its shape, or
// refused with a message that says what is wrong; no file fails otherwise.

namespace {

constexpr int kTargetQuads = 300;
// The largest move of a box side and the largest distance of a result
// vertex from the input, as shares of the input's diagonal.
constexpr float kBoxShare = 0.05f;
constexpr float kSurfaceShare = 0.02f;
constexpr double kLeastQuadShare = 0.9;

struct RealInput {
    std::string name;
    std::string path;
    // The Blender scenes come back all quads with the parts they have. The
    // assimp models have parts too small for the quads asked (which the
    // remesher drops or leaves with a few other faces), and parts joined at
    // a vertex only (which it splits).
    bool blenderScene = false;
};

void PrintTo(const RealInput& input, std::ostream* out) { *out << input.name; }

// The files the engine refuses, each with what its message must say.
const std::map<std::string, std::string>& refusals() {
    static const std::map<std::string, std::string> expected = {
        {"assimp/FBX/transparentTest.fbx", "the header after \"Kaydara FBX Binary\" is damaged"},
        {"assimp/OBJ/box_UTF16BE.obj", "the file is UTF-16 text"},
        {"assimp/OBJ/number_formats.obj", "line 11: a vertex line holds fewer than three numbers: \"3.1+e2\""},
        {"assimp/OBJ/point_cloud.obj", "the input mesh has no face"},
        {"assimp/OBJ/testline.obj", "the input mesh has no face"},
        {"assimp/OBJ/testpoints.obj", "the input mesh has no face"},
        {"assimp/invalid/empty.obj", "the file is empty"},
        {"assimp/invalid/malformed.obj", "refused: line"},
    };
    return expected;
}

bool endsWithNoCase(std::string text, const std::string& ending) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

void addFiles(std::vector<RealInput>& inputs, const std::string& label, const std::string& folder, bool blenderScene) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        return;
    }
    std::vector<RealInput> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        const std::string path = entry.path().string();
        if (entry.is_regular_file() && (endsWithNoCase(path, ".obj") || endsWithNoCase(path, ".fbx"))) {
            found.push_back({label + "/" + path.substr(folder.size() + 1), path, blenderScene});
        }
    }
    std::sort(found.begin(), found.end(), [](const RealInput& a, const RealInput& b) { return a.name < b.name; });
    inputs.insert(inputs.end(), found.begin(), found.end());
}

std::vector<RealInput> realInputs() {
    std::vector<RealInput> inputs;
    addFiles(inputs, "blender", LOFTAN_BLENDER_DATA_DIR, true);
    addFiles(inputs, "assimp", LOFTAN_ASSIMP_MODELS_DIR, false);
    return inputs;
}

// A test name of letters, digits and underscores.
std::string testName(const RealInput& input) {
    std::string name = input.name;
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

// The mesh the job remeshes, read by the job's own reader and scaled to
// metres, as an OBJ output is: an OBJ file whole, an FBX file's first mesh
// in world space.
std::unique_ptr<KRMesh> readAsTheJobDoes(const std::string& path, const std::string& output) {
    Zozedude_RemeshingData handle;
    handle.fileInPath = KRStringW(path.c_str());
    handle.fileOutPath = KRStringW(output.c_str());
    auto mesh = std::make_unique<KRMesh>();
    if (ZozedudeFileRun::readInput(handle, *mesh) != KRRunOutcome::kDone) {
        return nullptr;
    }
    ZozedudeFileRun::scalePositions(*mesh, s_staticDatas.inputUnitInMetres);
    return mesh;
}

class RealInputsTest : public EngineJobTestEnv, public ::testing::WithParamInterface<RealInput> {};

TEST_P(RealInputsTest, IsRemeshedKeepingItsShapeOrRefusedWithItsReason) {
    const RealInput& input = GetParam();
    const std::string output = tempPath("out.obj");
    const std::string settings = writeTempFile(
        "settings.txt", "FileIn=" + input.path + "\nFileOut=" + output + "\nProgressFile=" + tempPath("progress.txt") +
                            "\nTargetQuadCount=" + std::to_string(kTargetQuads) + "\n");
    const int code = job({"-s", settings});

    const auto refused = refusals().find(input.name);
    if (refused != refusals().end()) {
        EXPECT_EQ(code, Zozedude::kRunBadInput) << userLog();
        EXPECT_TRUE(userLogHas(refused->second)) << userLog();
        EXPECT_EQ(readFileBytes(tempPath("progress.txt")), "-1\nError: Remeshing failed. (BadInput)\n");
        EXPECT_FALSE(std::filesystem::exists(output));
        return;
    }
    ASSERT_EQ(code, Zozedude::kRunDone) << userLog();
    const std::unique_ptr<KRMesh> source = readAsTheJobDoes(input.path, output);
    ASSERT_NE(source, nullptr);
    KRMesh result;
    ASSERT_TRUE(KRObjIO().importMesh(KRStringW(output.c_str()), result));
    EXPECT_TRUE(EngineResultChecks::keepsShape(result, *source, kBoxShare, kSurfaceShare));
    if (input.blenderScene) {
        EXPECT_TRUE(EngineResultChecks::allQuads(result));
        EXPECT_EQ(EngineResultChecks::partCount(result), EngineResultChecks::partCount(*source));
    } else {
        EXPECT_GE(EngineResultChecks::quadShare(result), kLeastQuadShare);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RealInputsTest, ::testing::ValuesIn(realInputs()),
                         [](const ::testing::TestParamInfo<RealInput>& test) { return testName(test.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RealInputsTest);

}  // namespace
