#pragma once

#include "HostMesh.h"
#include "KRMeshTestFixtures.h"
#include "KRTestRemesher.h"
#include "LoftanLib.h"
#include "LoftanTestEnv.h"
#include "engine/Zozedude_StaticData.h"
#include "framework/core/KRProcessServer.h"
#include "framework/core/KRStringW.h"
#include "framework/core/KRTimeServer.h"
#include "framework3d/mesh/KRMesh.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// What the host callbacks received.
struct HostCallbacks {
    struct Error {
        std::string message;
        float value;
    };
    struct Output {
        int numVertices = 0;
        int numCorners = 0;
        int numPolygonStarts = 0;
        bool hasPolygonStarts = false;
        bool hasNormals = false;
        bool hasColors = false;
        std::vector<int> polygroups;
        std::vector<int> materialIds;
        // Corners per face.
        std::vector<int> faceSizes;
        // Three per vertex, and the vertex of every corner.
        std::vector<float> vertices;
        std::vector<int> corners;
        void* userData = nullptr;

        // The delivered mesh as an engine mesh, for the topology checks.
        std::unique_ptr<KRMesh> mesh() const {
            KRArray<KRVec3f> positions;
            for (size_t v = 0; v + 2 < vertices.size(); v += 3) {
                positions.push_back(KRVec3f(vertices[v], vertices[v + 1], vertices[v + 2]));
            }
            KRArray<int> starts{0};
            for (const int size : faceSizes) {
                starts.push_back(starts.back() + size);
            }
            auto built = std::make_unique<KRMesh>();
            KRMeshTestFixtures::setMesh(*built, positions, starts, KRArray<int>(corners.begin(), corners.end()));
            return built;
        }
    };

    static std::vector<float>& progress() {
        static std::vector<float> values;
        return values;
    }
    static std::vector<Error>& errors() {
        static std::vector<Error> values;
        return values;
    }
    static std::vector<Output>& outputs() {
        static std::vector<Output> values;
        return values;
    }
    // The progress call from which on the callback answers false (-1: never).
    static int& abortFromCall() {
        static int call = -1;
        return call;
    }

    // The callback also answers false at a ratio strictly inside this
    // range (an empty range: never).
    static std::pair<float, float>& abortInside() {
        static std::pair<float, float> range{1.0f, 0.0f};
        return range;
    }

    static void clear() {
        progress().clear();
        errors().clear();
        outputs().clear();
        abortFromCall() = -1;
        abortInside() = {1.0f, 0.0f};
    }

    static bool onProgress(const char* message, int, float value) {
        if (message != nullptr) {
            errors().push_back({message, value});
            return true;
        }
        progress().push_back(value);
        if (value > abortInside().first && value < abortInside().second) {
            return false;
        }
        return abortFromCall() < 0 || static_cast<int>(progress().size()) <= abortFromCall();
    }

    static void onOutput(const TSLib_Mesh* result, void* userData) {
        Output out;
        out.numVertices = result->numVertices;
        out.numCorners = result->numCorners;
        out.numPolygonStarts = result->numPolygonStarts;
        out.hasPolygonStarts = result->polygonStarts != nullptr;
        out.hasNormals = result->normals != nullptr || result->numNormals != 0;
        out.hasColors = result->vertexColors != nullptr;
        out.vertices.assign(result->vertices, result->vertices + 3 * result->numVertices);
        out.corners.assign(result->cornerVertexIndices, result->cornerVertexIndices + result->numCorners);
        const int faces =
            out.hasPolygonStarts ? result->numPolygonStarts - 1 : result->numCorners / result->numPolygonStarts;
        for (int f = 0; f < faces; ++f) {
            out.faceSizes.push_back(out.hasPolygonStarts ? result->polygonStarts[f + 1] - result->polygonStarts[f]
                                                         : result->numPolygonStarts);
        }
        if (result->polygroups != nullptr) {
            out.polygroups.assign(result->polygroups, result->polygroups + faces);
        }
        if (result->materialIds != nullptr) {
            out.materialIds.assign(result->materialIds, result->materialIds + faces);
        }
        out.userData = userData;
        outputs().push_back(out);
    }
};

// Each test in its own temporary folder, which the engine takes for the
// folder of the running executable (the user log goes there), with the
// application clock stopped so that the progress bar refreshes only on its
// ratio jumps. Leaves the engine stopped and the process-wide settings back
// at their defaults.
class EngineTestEnv : public LoftanTempEnvTest {
protected:
    void SetUp() override {
        LoftanTempEnvTest::SetUp();
        KRProcessServer::setCachedProcessFileName(KRStringW((tempDir() + "/host-program").c_str()));
        KRTimeServer::setClockSource(&stoppedClock);
        resetProcessState();
    }

    void TearDown() override {
        TSLib_end();
        resetProcessState();
        KRTimeServer::setClockSource(nullptr);
        KRProcessServer::setCachedProcessFileName(KRStringW());
        LoftanTempEnvTest::TearDown();
    }

    std::string userLog() const { return readFileBytes(tempPath("_UserLog_Remesher.txt")); }
    bool userLogHas(const std::string& text) const { return userLog().find(text) != std::string::npos; }

    // The names of the files in a folder, sorted.
    static std::vector<std::string> filesIn(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Starts the engine as a host does, with the recording callbacks.
    void startAsHost() {
        TSLib_setProgressCallback(&HostCallbacks::onProgress);
        TSLib_setOutputCallback(&HostCallbacks::onOutput);
        ASSERT_EQ(TSLib_start("TestHost"), 1);
    }

private:
    static std::time_t stoppedClock() { return 1000000; }

    static void resetProcessState() {
        HostCallbacks::clear();
        s_staticDatas.progressCallback = nullptr;
        s_staticDatas.outputCallback = nullptr;
        s_staticDatas.userLogFlags = 1;
        s_staticDatas.hostAppName.clear();
        s_staticDatas.hostAppPath.clear();
    }
};
