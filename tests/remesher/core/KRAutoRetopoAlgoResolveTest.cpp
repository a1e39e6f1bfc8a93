#include "KRAutoRetopoTestSupport.h"
#include "framework/app/KRProgressBar.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/core/KRPartResolveWays.h"
#include "remesher/core/KRPartResultReport.h"
#include "remesher/meshing/KRMeshingTriangleSplit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KRAutoRetopoTestSupport;

namespace {

// A report of the given number of turned faces (0: whole).
KRPartResultReport turned(int faces) {
    KRPartResultReport report;
    report.checked = true;
    report.inputPieces = report.resultPieces = 1;
    report.turnedFaces = faces;
    return report;
}

// One 4 x 4 grid, remeshed by scripted phases whose quad extraction gives
// the report the test asks for its n-th call.
class RemesherResolve : public ::testing::Test {
protected:
    void SetUp() override {
        algo.progressBar = &bar;
        input = triangleGrid(4, 4, 1.0f, KRVec3f(0, 0, 0));
        algo.setInputRefMesh(input.get(), true);
        algo.splitOptions.targetQuadCount = 1000;
        phases.hook = [this](const std::string& phase, ARA_SubMeshData* part) {
            if (phase == "uvs") {
                // A solve adds a singular vertex: the next way must start
                // without it.
                singularsAtSolve.push_back(part->singularVertices.size());
                part->singularVertices.push_back(0);
                part->uvNormalMatrixEntries = normalEntries;
            }
            if (phase != "meshing") {
                return;
            }
            targets.push_back(part->targetQuadCount);
            const long long n = targets.size() - 1;
            part->resultReport = turned(n < reports.size() ? reports[n] : 0);
            if (damage) {
                damage(part->resultReport);
            }
            if (abortAtMeshing == n) {
                bar.askAbort();
            }
        };
    }

    long long count(const std::string& call) const {
        return std::count(phases.calls.begin(), phases.calls.end(), call);
    }

    KRProgressBar bar;
    ScriptedPhases phases;
    ScriptedAlgo algo{phases};
    std::unique_ptr<KRMesh> input;
    // The turned faces of each extraction, in call order.
    KRArray<int> reports;
    KRArray<int> targets;
    KRArray<long long> singularsAtSolve;
    long long abortAtMeshing = -1;
    long long normalEntries = 1000;
    // Further damage every extraction's report gets.
    void (*damage)(KRPartResultReport&) = nullptr;
};

bool allQuads(const KRMesh& mesh) {
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        if (mesh.getFaceSize(f) != 4) {
            return false;
        }
    }
    return mesh.getNumFaces() > 0;
}

// Damage in the topology that no way of the grid mends; only a result that
// lost much of the part's surface is traded for the split.
const struct {
    const char* name;
    void (*damage)(KRPartResultReport&);
    bool split;
} kTopologyDamage[] = {
    {"the piece lost",
     [](KRPartResultReport& r) {
         r.resultPieces = 0;
         r.missedShare = 1.0;
     },
     true},
    {"37 % of the surface missed", [](KRPartResultReport& r) { r.missedShare = 0.37; }, true},
    {"a border loop gained", [](KRPartResultReport& r) { r.resultLoops = r.inputLoops + 1; }, false},
    {"a non-manifold edge", [](KRPartResultReport& r) { r.newNonManifoldEdges = 1; }, false},
};

TEST_F(RemesherResolve, AWholeResultIsNotSolvedAgain) {
    reports = {0};
    ASSERT_EQ(algo.doComputeRemesh(), KRRunOutcome::kDone);
    EXPECT_EQ(count("meshing:0"), 1);
    EXPECT_TRUE(algo.damagedParts.empty());
}

TEST_F(RemesherResolve, ADamagedPartIsSolvedAgainFromItsCuttingUntilAWayLeavesItWhole) {
    reports = {4, 0};
    ASSERT_EQ(algo.doComputeRemesh(), KRRunOutcome::kDone);
    EXPECT_EQ(count("cutting:0"), 2);
    EXPECT_EQ(count("tel:0"), 2);
    EXPECT_EQ(count("uvs:0"), 2);
    EXPECT_EQ(count("meshing:0"), 2);
    EXPECT_EQ(count("smooth:0"), 1) << "the cross field is kept";
    ASSERT_EQ(targets.size(), 2);
    EXPECT_GT(targets[1], targets[0]) << "the first way asks for a finer grid";
    EXPECT_EQ(singularsAtSolve, (KRArray<long long>{0, 0}));
    EXPECT_TRUE(algo.damagedParts.empty());
}

TEST_F(RemesherResolve, WhenNoWayLeavesThePartWholeItKeepsTheResultWithTheFewestProblems) {
    reports = {5, 3};
    ASSERT_EQ(algo.doComputeRemesh(), KRRunOutcome::kDone);
    EXPECT_EQ(algo.damagedParts, (KRArray<KRStringC>{"Part 0: 3 faces turned over"}));
    reports = {3, 5};
    targets.clear();
    ASSERT_EQ(algo.doComputeRemesh(), KRRunOutcome::kDone);
    EXPECT_EQ(algo.damagedParts, (KRArray<KRStringC>{"Part 0: 3 faces turned over"}));
}

// The ways of a run solve its parts' triangles again once at the most (the
// last way may pass that by one part): of two equal parts always damaged,
// the first is solved again both ways, the second not at all.
TEST_F(RemesherResolve, TheRunsBoundOnSolvingAgainIsShared) {
    auto second = triangleGrid(4, 4, 1.0f, KRVec3f(10, 0, 0));
    input = joined({input.get(), second.get()});
    algo.setInputRefMesh(input.get(), true);
    reports = {5, 4, 3, 6};
    ASSERT_EQ(algo.doComputeRemesh(), KRRunOutcome::kDone);
    EXPECT_EQ(count("meshing:0"), 1 + KRPartResolveWays::all().size());
    EXPECT_EQ(count("meshing:1"), 1);
    ASSERT_GE(targets.size(), 3);
    EXPECT_LT(targets[2], targets[0]) << "the second way asks for a coarser grid";
    EXPECT_EQ(algo.damagedParts, (KRArray<KRStringC>{"Part 0: 3 faces turned over", "Part 1: 6 faces turned over"}));
}

// A large part spends the run's bound by itself; a small part after it is
// still solved again, on the small parts' own bound.
TEST_F(RemesherResolve, SmallPartsAreSolvedAgainAfterALargePartSpentTheBound) {
    auto large = triangleGrid(16, 16, 1.0f, KRVec3f(0, 0, 0));
    auto small = triangleGrid(1, 1, 1.0f, KRVec3f(20, 0, 0));
    input = joined({large.get(), small.get()});
    algo.setInputRefMesh(input.get(), true);
    reports = {5, 4, 3, 6, 0};
    ASSERT_EQ(algo.doComputeRemesh(), KRRunOutcome::kDone);
    EXPECT_EQ(count("meshing:0"), 1 + KRPartResolveWays::all().size());
    EXPECT_EQ(count("meshing:1"), 2);
    EXPECT_EQ(algo.damagedParts, (KRArray<KRStringC>{"Part 0: 3 faces turned over"}));
}

// The finer grid of a part that lost border loops is also sized to the
// strips between them; the first solve is not, nor the finer grid of a
// part whose damage lies elsewhere (the run's bound allows one way here).
TEST_F(RemesherResolve, TheFinerGridOfAPartThatLostLoopsIsSizedToItsStrips) {
    KRArray<bool> sizedAtTEL;
    const auto script = phases.hook;
    phases.hook = [&](const std::string& phase, ARA_SubMeshData* part) {
        if (phase == "tel") {
            sizedAtTEL.push_back(part->sizeToBorderStrips);
        }
        script(phase, part);
    };
    const struct {
        const char* name;
        void (*damage)(KRPartResultReport&);
        KRArray<bool> sized;
    } cases[] = {
        {"two loops lost",
         [](KRPartResultReport& r) {
             r.inputLoops = 5;
             r.resultLoops = 3;
         },
         {false, true}},
        {"a loop gained", [](KRPartResultReport& r) { r.resultLoops = r.inputLoops + 1; }, {false, false}},
        {"faces turned only", nullptr, {false, false}},
    };
    for (const auto& c : cases) {
        damage = c.damage;
        reports = {5, 5, 5};
        targets.clear();
        sizedAtTEL.clear();
        ASSERT_EQ(algo.doComputeRemesh(), KRRunOutcome::kDone) << c.name;
        EXPECT_EQ(sizedAtTEL, c.sized) << c.name;
    }
}

// A square sheet of 5 x 5 unit cells without its middle cell (a hole four
// units round) at origin.
std::unique_ptr<KRMesh> sheetWithUnitHole(const KRVec3f& origin) {
    KRArray<KRVec3f> positions;
    for (int r = 0; r <= 5; ++r) {
        for (int c = 0; c <= 5; ++c) {
            positions.push_back(origin + KRVec3f(static_cast<float>(c), static_cast<float>(r), 0.0f));
        }
    }
    KRArray<int> corners;
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            if (r == 2 && c == 2) {
                continue;
            }
            const int v = r * 6 + c;
            for (const int k : {v, v + 1, v + 7, v, v + 7, v + 6}) {
                corners.push_back(k);
            }
        }
    }
    return triangleMesh(positions, corners);
}

// The holed sheet beside a large grid gets the least count, 10 quads, whose
// cells of about 1.5 units go under three times round its hole: when it
// comes back with the hole closed, its finer grid asks for cells a unit
// long (2.4 times the cells) within the quads the run lets a part add
// (half a percent of 1,000: 1.5 times the cells). A sheet that is the whole run, or that
// lost no loop, keeps the step of the finer grid (11 quads for 10): the
// sheet alone asked for 10 quads may not double them.
TEST_F(RemesherResolve, TheFinerGridOfASmallPartThatLostAHoleGoesFourTimesRoundIt) {
    auto large = triangleGrid(10, 10, 10.0f, KRVec3f(0, 0, 0));
    auto sheet = sheetWithUnitHole(KRVec3f(200, 0, 0));
    const struct {
        const char* name;
        bool besideTheGrid;
        bool holeClosed;
        int runTarget;
        int finerTarget;
    } cases[] = {
        {"beside the grid, its hole closed", true, true, 1000, 15},
        {"beside the grid, faces turned only", true, false, 1000, 11},
        {"the whole run, its hole closed", false, true, 10, 11},
    };
    for (const auto& c : cases) {
        algo.splitOptions.targetQuadCount = c.runTarget;
        input = c.besideTheGrid ? joined({large.get(), sheet.get()}) : joined({sheet.get()});
        algo.setInputRefMesh(input.get(), true);
        const int sheetPart = c.besideTheGrid ? 1 : 0;
        KRArray<int> sheetTargets;
        const auto script = phases.hook;
        phases.hook = [&](const std::string& phase, ARA_SubMeshData* part) {
            script(phase, part);
            if (phase != "meshing") {
                return;
            }
            if (part->partIndex != sheetPart) {
                part->resultReport = turned(0);
                return;
            }
            sheetTargets.push_back(part->targetQuadCount);
            part->resultReport = turned(sheetTargets.size() == 1 ? 2 : 1);
            part->resultReport.inputLoops = 2;
            part->resultReport.resultLoops = c.holeClosed ? 1 : 2;
        };
        ASSERT_EQ(algo.doComputeRemesh(), KRRunOutcome::kDone) << c.name;
        phases.hook = script;
        ASSERT_GE(sheetTargets.size(), 2) << c.name;
        EXPECT_EQ(sheetTargets[0], 10) << c.name;
        EXPECT_EQ(sheetTargets[1], c.finerTarget) << c.name;
    }
}

TEST_F(RemesherResolve, APartTooLargeToSolveTwiceIsOnlyToldDamaged) {
    reports = {5, 0};
    normalEntries = 20000000;
    ASSERT_EQ(algo.doComputeRemesh(), KRRunOutcome::kDone);
    EXPECT_EQ(count("meshing:0"), 1);
    EXPECT_EQ(algo.damagedParts, (KRArray<KRStringC>{"Part 0: 5 faces turned over"}));
}

TEST_F(RemesherResolve, AnAbortWhileSolvingAgainEndsTheRun) {
    reports = {5, 3};
    abortAtMeshing = 1;
    EXPECT_EQ(algo.doComputeRemesh(), KRRunOutcome::kAborted);
    EXPECT_EQ(count("meshing:0"), 2);
}

// After the ways of the grid, a part that lost much of its surface is the
// split of its own triangles, which the real check finds whole; other
// damage in the topology keeps the grid's result and is told.
TEST_F(RemesherResolve, APartThatLostItsSurfaceComesBackWholeAsTheSplitOfItsTriangles) {
    for (const auto& c : kTopologyDamage) {
        damage = c.damage;
        targets.clear();
        phases.calls.clear();
        ASSERT_EQ(algo.doComputeRemesh(), KRRunOutcome::kDone) << c.name;
        EXPECT_GE(count("meshing:0"), 2) << c.name << ": the grid is solved again first";
        if (!c.split) {
            EXPECT_EQ(algo.damagedParts.size(), 1) << c.name;
            EXPECT_EQ(algo.outputMesh.getNumFaces() % input->getNumFaces(), 0)
                << c.name << ": the scripted extraction's copy of the part stays";
            continue;
        }
        EXPECT_TRUE(algo.damagedParts.empty()) << c.name << ": " << algo.damagedParts[0].c_str();
        EXPECT_TRUE(allQuads(algo.outputMesh)) << c.name;
        EXPECT_EQ(algo.outputMesh.getNumFaces(), KRMeshingTriangleSplit::kQuadsPerTriangle * input->getNumFaces())
            << c.name << ": the 4 x 4 grid is already coarser than its target";
    }
}

// A mirrored run's part gets the split too (taken down as its own mirror
// image where it reaches across the plane: the split's own tests show it).
TEST_F(RemesherResolve, InAMirroredRunAPartThatLostItsSurfaceComesBackWholeAsTheSplit) {
    algo.setSymmetryMode("X");
    damage = kTopologyDamage[0].damage;
    ASSERT_EQ(algo.doComputeRemesh(), KRRunOutcome::kDone);
    EXPECT_TRUE(algo.damagedParts.empty()) << algo.damagedParts[0].c_str();
    EXPECT_TRUE(allQuads(algo.outputMesh));
}

// Only turned faces: the grid's result stays. A symmetric run without a
// mirror of its output and frozen borders: the split cannot keep the run's
// promise (a mirror image across the part's own plane, the border's
// spacing), the part stays damaged.
TEST_F(RemesherResolve, TheSplitIsNotTriedForTurnedFacesNorWhereItCannotKeepTheRunsPromise) {
    struct Case {
        const char* name;
        void (*damage)(KRPartResultReport&);
        void (*setUp)(KRAutoRetopoAlgo&);
    };
    const Case cases[] = {
        {"turned faces only", nullptr, [](KRAutoRetopoAlgo&) {}},
        {"a symmetric run without a mirror", kTopologyDamage[0].damage,
         [](KRAutoRetopoAlgo& a) { a.setSymmetryMode("P"); }},
        {"frozen borders", kTopologyDamage[0].damage, [](KRAutoRetopoAlgo& a) { a.freezeBorders = true; }},
    };
    for (const Case& c : cases) {
        ScriptedPhases script;
        script.hook = phases.hook;
        ScriptedAlgo run{script};
        run.progressBar = &bar;
        run.setInputRefMesh(input.get(), true);
        run.splitOptions.targetQuadCount = 1000;
        c.setUp(run);
        reports = {5, 5, 5};
        targets.clear();
        damage = c.damage;
        ASSERT_EQ(run.doComputeRemesh(), KRRunOutcome::kDone) << c.name;
        EXPECT_EQ(run.damagedParts.size(), 1) << c.name;
        EXPECT_EQ(run.outputMesh.getNumFaces() % input->getNumFaces(), 0)
            << c.name << ": the scripted extraction's copy of the part stays";
    }
}

TEST(KRPartResultReport, CountsAndTellsWhatDiffersFromThePart) {
    struct Case {
        const char* name;
        KRPartResultReport report;
        long long problems;
        const char* text;
    };
    KRPartResultReport holes = turned(0);
    holes.inputLoops = 3;
    holes.resultLoops = 2;
    holes.turnedFaces = 4;
    KRPartResultReport pieces = turned(0);
    pieces.resultPieces = 2;
    pieces.inputGenus = {1};
    pieces.resultGenus = {0, 0};
    pieces.newNonManifoldEdges = 1;
    pieces.newDegenerateFaces = 2;
    KRPartResultReport moved = turned(0);
    moved.resultPieces = 2;
    moved.inputGenus = {0, 2};
    moved.resultGenus = {1, 1};
    KRPartResultReport far = turned(0);
    far.missedShare = 0.121;
    far.offSurfaceShare = 0.001;
    KRPartResultReport folds = turned(0);
    folds.flippedUVTriangles = 12;
    const Case cases[] = {
        {"whole", turned(0), 0, ""},
        {"not checked", KRPartResultReport(), 0, ""},
        {"UV folds alone", folds, 0, ""},
        {"a lost loop and turned faces", holes, 5, "2 border loops for 3, 4 faces turned over"},
        {"a handle lost in a new piece", pieces, 5,
         "2 pieces for 1, genus 0 for 1, 1 non-manifold edge, 2 degenerate faces"},
        {"handles moved between pieces", moved, 3, "2 pieces for 1, handles moved between pieces"},
        {"surface missed and off", far, 14, "13 % of the surface missed, 1 % of the result off the surface"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.report.problemCount(), c.problems) << c.name;
        EXPECT_EQ(c.report.isDamaged(), c.problems > 0) << c.name;
        EXPECT_EQ(c.report.describe(), c.text) << c.name;
    }
}

}  // namespace
