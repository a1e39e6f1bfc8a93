/*
 * Runs whole remeshing jobs on a handle of the C interface and checks what reaches the host: the
 * result code, the messages, the delivered mesh and the user log. setMesh gives the handle an
 * input, and run copies the settings and calls the pipeline directly, so that the code it returns
 * can be compared. Every test but one first opens a KRTestRemesherScope, which picks the
 * remesher's behaviour and lets the test look at what the remesher received. Without a scope, the
 * engine's own remesher does the work.
 */
#include "EngineTestEnv.h"
#include "engine/ZozedudePipeline.h"
#include "engine/Zozedude_RemeshingData.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/scene/KRScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using Behaviour = KRTestRemesher::Behaviour;

// Library-mode runs on a handle of the interface, with the run's result
// code read from the pipeline itself.
class ZozedudePipelineTest : public EngineTestEnv {
protected:
    // The handle is opened only after the base set-up and startAsHost. It is given the two-quad
    // mesh at once, so a test that calls nothing but run() has valid input.
    void SetUp() override {
        EngineTestEnv::SetUp();
        startAsHost();
        handle = static_cast<Zozedude_RemeshingData*>(TSLib_startOneRemeshing(nullptr));
        setMesh(HostMesh::twoQuads());
    }
    void TearDown() override {
        // Reverse order of SetUp: the handle is closed while the base environment still stands.
        TSLib_endOneRemeshing(handle);
        EngineTestEnv::TearDown();
    }

    void setMesh(const HostMesh& mesh) {
        // The record is taken from the member, not from the argument, so whatever it refers to
        // lives as long as the fixture and not just for this call.
        host = mesh;
        const TSLib_Mesh record = host.record();
        TSLib_setInputMesh(&record, handle);
    }

    // Clearing the callbacks first means that later checks see this run alone. Settings given
    // through TSLib_setRemeshSettings count only once copyTSLibInputSettings has taken them over,
    // so that call has to come before the pipeline.
    int run() {
        HostCallbacks::clear();
        handle->copyTSLibInputSettings();
        return Zozedude::_doRetopo_MAIN(*handle);
    }

    // Exactly one error report, the one given.
    void expectOneError(const char* message) {
        // The size is asserted so that errors()[0] is not read from an empty list. A failed ASSERT
        // leaves only this helper; the calling test goes on.
        ASSERT_EQ(HostCallbacks::errors().size(), 1u);
        EXPECT_EQ(HostCallbacks::errors()[0].message, message);
        EXPECT_EQ(HostCallbacks::errors()[0].value, -1.0f);
        EXPECT_TRUE(HostCallbacks::outputs().empty());
    }

    HostMesh host;
    Zozedude_RemeshingData* handle = nullptr;
};

TEST_F(ZozedudePipelineTest, RemesherOutcomesBecomeResultCodesAndMessages) {
    // A null message means the host must hear no error. That holds for a finished run and also for
    // an aborted one, which ends silently.
    struct Case {
        Behaviour behaviour;
        int code;
        const char* message;
    };
    // FailCode and Empty give the host the same text, so only the result code tells a failed
    // remesher from a result that could not be delivered.
    const Case cases[] = {
        {Behaviour::FixedQuads, Zozedude::kRunDone, nullptr},
        {Behaviour::Abort, Zozedude::kRunAborted, nullptr},
        {Behaviour::ThrowBadAlloc, Zozedude::kRunOutOfMemory, "Error: Remeshing failed. (OutOfMemory)"},
        {Behaviour::FailCode, Zozedude::kRunFailed, "Error: Remeshing Failed."},
        {Behaviour::Empty, Zozedude::kRunNotDelivered, "Error: Remeshing Failed."},
    };
    for (const Case& c : cases) {
        KRTestRemesherScope remesher(c.behaviour);
        EXPECT_EQ(run(), c.code) << static_cast<int>(c.behaviour);
        if (c.message != nullptr) {
            expectOneError(c.message);
        } else {
            EXPECT_TRUE(HostCallbacks::errors().empty());
        }
        // An aborted run sends neither an error nor a mesh; only kRunDone comes with an output,
        // and with exactly one.
        EXPECT_EQ(HostCallbacks::outputs().size(), c.code == Zozedude::kRunDone ? 1u : 0u);
    }
}

namespace {

// What the host learns of a result delivered with twelve damaged parts: the
// first ten, and how many more.
const char* const kDamageText =
    "Warning: the result is damaged: Part 1: 1 faces turned over; Part 2: 2 faces turned over; Part 3: 3 faces "
    "turned over; Part 4: 4 faces turned over; Part 5: 5 faces turned over; Part 6: 6 faces turned over; Part 7: 7 "
    "faces turned over; Part 8: 8 faces turned over; Part 9: 9 faces turned over; Part 10: 10 faces turned over; "
    "and 2 more damaged part(s)";

}  // namespace

// A damaged result is still delivered; then the host hears, as a message of
// the delivered value 2 (never the error value -1), which parts are damaged.
TEST_F(ZozedudePipelineTest, ADamagedResultIsDeliveredAndThenTold) {
    KRTestRemesherScope remesher(Behaviour::Damaged);
    EXPECT_EQ(run(), Zozedude::kRunDone);
    ASSERT_EQ(HostCallbacks::outputs().size(), 1u);
    // The error callback carries this warning too. expectOneError does not fit here, as it demands
    // the value -1 and no output.
    ASSERT_EQ(HostCallbacks::errors().size(), 1u);
    EXPECT_EQ(HostCallbacks::errors()[0].message, kDamageText);
    EXPECT_EQ(HostCallbacks::errors()[0].value, 2.0f);
    EXPECT_TRUE(userLogHas(kDamageText));
}

// Without a test remesher the run goes through the engine's own remesher
// and the host receives a mesh of quads only.
TEST_F(ZozedudePipelineTest, TheBuiltInRemesherDeliversAQuadMesh) {
    EXPECT_EQ(run(), Zozedude::kRunDone);
    EXPECT_TRUE(HostCallbacks::errors().empty());
    ASSERT_EQ(HostCallbacks::outputs().size(), 1u);
    const HostCallbacks::Output& out = HostCallbacks::outputs()[0];
    // An empty list would let the loop below pass without checking a single face.
    ASSERT_FALSE(out.faceSizes.empty());
    for (const int size : out.faceSizes) {
        EXPECT_EQ(size, 4);
    }
}

TEST_F(ZozedudePipelineTest, AnErrorComesAfterTheProgressReports) {
    KRTestRemesherScope remesher(Behaviour::ThrowBadAlloc);
    // Checked from inside the run: an error sent too early fails here, while the checks after the
    // run could only see that one was sent.
    KRTestRemesher::afterEachStep() = [] { EXPECT_TRUE(HostCallbacks::errors().empty()); };
    EXPECT_EQ(run(), Zozedude::kRunOutOfMemory);
    // With no progress report at all, the order would not have been tested.
    EXPECT_FALSE(HostCallbacks::progress().empty());
    expectOneError("Error: Remeshing failed. (OutOfMemory)");
}

// Every record or setting a host could get wrong ends its run as bad input,
// with a user-log line saying why; nothing leaks and the handle runs again.
TEST_F(ZozedudePipelineTest, HostileRecordsAndSettingsAreBadInput) {
    // This behaviour succeeds on good input, so a failing run below is due to the spoiled record
    // or setting.
    KRTestRemesherScope remesher(Behaviour::FixedQuads);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // spoil damages a valid mesh or default settings in one way, and logged is a piece of the
    // user-log line that must name the cause.
    struct Case {
        const char* name;
        std::function<void(HostMesh&, TSLib_RemeshSettings&)> spoil;
        const char* logged;
    };
    // The two quads have 6 vertices and 8 corners, numbered 0 to 7, so 99 at corner 5 points past
    // the last vertex.
    const Case cases[] = {
        {"corner beyond the vertices", [](HostMesh& m, TSLib_RemeshSettings&) { m.corners[5] = 99; },
         "vertex index of corner 5 is 99"},
        {"NaN position", [=](HostMesh& m, TSLib_RemeshSettings&) { m.vertices[0] = nan; }, "not a finite point"},
        {"polygon table short of the corners",
         [](HostMesh& m, TSLib_RemeshSettings&) {
             // The last entry has to equal the corner count: 7 stands here where 8 is needed.
             m.polygonStarts = {0, 4, 7};
         },
         "instead of the corner count"},
        {"normal index out of range",
         [](HostMesh& m, TSLib_RemeshSettings&) {
             // Three floats make one normal, so 0 is the only valid index; the 3 below, at corner
             // 7, is out of range.
             m.normals = {0, 0, 1};
             m.normalIndices = {0, 0, 0, 0, 0, 0, 0, 3};
         },
         "normal index of corner 7"},
        {"quad count above the bound", [](HostMesh&, TSLib_RemeshSettings& s) { s.TargetQuadCount = 20000000; },
         "TargetQuadCount"},
        {"tiny target edge length", [](HostMesh&, TSLib_RemeshSettings& s) { s.TargetEdgeLength = 1e-6f; },
         "TargetEdgeLength"},
        {"NaN target edge length", [=](HostMesh&, TSLib_RemeshSettings& s) { s.TargetEdgeLength = nan; },
         "TargetEdgeLength"},
        {"huge percentage", [](HostMesh&, TSLib_RemeshSettings& s) { s.TargetQuadCountAsInputPercentage = 1e12f; },
         "TargetQuadCountAsInputPercentage"},
        {"NaN percentage", [=](HostMesh&, TSLib_RemeshSettings& s) { s.TargetQuadCountAsInputPercentage = nan; },
         "TargetQuadCountAsInputPercentage"},
        {"infinite adaptivness", [=](HostMesh&, TSLib_RemeshSettings& s) { s.CurvatureAdaptivness = inf; },
         "CurvatureAdaptivness"},
        {"NaN adaptivness", [=](HostMesh&, TSLib_RemeshSettings& s) { s.CurvatureAdaptivness = nan; },
         "CurvatureAdaptivness"},
        {"vertices and no face",
         [](HostMesh& m, TSLib_RemeshSettings&) {
             // The vertices stay, so this is a mesh without faces and not an empty record.
             m.corners.clear();
             m.polygonStarts.clear();
         },
         "the input mesh has no face"},
    };
    for (const Case& c : cases) {
        // Mesh and settings are made afresh for each case, so one case's damage cannot make the
        // next one fail.
        HostMesh mesh = HostMesh::twoQuads();
        TSLib_RemeshSettings settings = Zozedude_RemeshingData::defaultInputSettings();
        c.spoil(mesh, settings);
        setMesh(mesh);
        TSLib_setRemeshSettings(&settings, handle);
        EXPECT_EQ(run(), Zozedude::kRunBadInput) << c.name;
        expectOneError("Error: Remeshing failed. (BadInput)");
        EXPECT_TRUE(userLogHas(c.logged)) << c.name;
        // Bad input has to be found before the remesher is started, not by it.
        EXPECT_EQ(KRTestRemesher::received().runs, 0) << c.name;
    }
    EXPECT_TRUE(userLogHas("Failed while loading and preparing the mesh!"));

    // The handle has refused twelve inputs in a row by now; with valid ones it must deliver again.
    const TSLib_RemeshSettings defaults = Zozedude_RemeshingData::defaultInputSettings();
    TSLib_setRemeshSettings(&defaults, handle);
    setMesh(HostMesh::twoQuads());
    EXPECT_EQ(run(), Zozedude::kRunDone);
    EXPECT_EQ(HostCallbacks::outputs().size(), 1u);
}

TEST_F(ZozedudePipelineTest, ExcludedMapsAreDroppedBeforeTheRemesher) {
    KRTestRemesherScope remesher(Behaviour::FixedQuads);
    HostMesh mesh = HostMesh::twoQuads();
    mesh.materialIds = {1, 2};
    setMesh(mesh);
    EXPECT_EQ(run(), Zozedude::kRunDone);
    // These are the maps of the mesh as the remesher got it, after the pipeline has dropped what
    // the default settings exclude.
    const KRMeshMaps& maps = KRTestRemesher::received().input.getMeshMaps();
    EXPECT_EQ(maps.findMap(KRMeshMaps::s_materialIdsMapId), nullptr);
    EXPECT_EQ(maps.findMap(KRMeshMaps::s_polygroupMapId), nullptr);

    TSLib_RemeshSettings settings = Zozedude_RemeshingData::defaultInputSettings();
    // The mesh is the same as in the first run, so this setting alone decides whether the
    // polygroup map gets through.
    settings.UsePolygonGroups = true;
    TSLib_setRemeshSettings(&settings, handle);
    EXPECT_EQ(run(), Zozedude::kRunDone);
    EXPECT_NE(KRTestRemesher::received().input.getMeshMaps().findMap(KRMeshMaps::s_polygroupMapId), nullptr);
}

TEST_F(ZozedudePipelineTest, TheLoadedMeshMovesIntoTheRemesher) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    EXPECT_EQ(run(), Zozedude::kRunDone);
    const KRMesh& given = KRTestRemesher::received().input;
    // Two quads that share an edge: 4 + 4 - 2 = 6 vertices.
    EXPECT_EQ(given.getNumVertices(), 6);
    EXPECT_EQ(given.getNumFaces(), 2);
    ASSERT_EQ(handle->scene->getNumObjects(true), 1);
    // The object is still in the scene but its mesh is empty. The data was moved, not copied, so
    // code that runs after the remesher cannot read the input from the scene.
    EXPECT_EQ(handle->scene->getMeshFromSO(handle->scene->getObject(0), 0, -1)->getNumVertices(), 0);
}

}  // namespace
