#include "KRSolverTestSystems.h"
#include "KRThreadBound.h"
#include "KRWorkerAllocationsHeld.h"
#include "remesher/param/KRConstrainedSolver.h"
#include "remesher/param/KRConstrainedSolverRounding.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace KRSolverTestSystems;

namespace {

typedef KRConstrainedSolver<double> Solver;

// Records the chosen unknowns of every round and lets a test act on the
// choose event.
struct RecordingDriver : public KRConstrainedSolverDriver<double> {
    std::function<void(KRChooseVarsToRoundEvent<double>&)> choose;
    std::vector<std::vector<int>> chosenVars;
    std::vector<std::vector<double>> chosenValues;
    int doneEvents = 0;
    int iterativeDone = 0;

    void onChooseVarsToRound(KRChooseVarsToRoundEvent<double>& event) override {
        if (choose) {
            choose(event);
        }
    }
    void onStartRoundingVar(KRStartRoundingVarEvent<double>& event) override {
        chosenVars.emplace_back(event.chooseEvent->chosenVars.begin(), event.chooseEvent->chosenVars.end());
        chosenValues.emplace_back(event.chooseEvent->chosenValues.begin(), event.chooseEvent->chosenValues.end());
    }
    void onRoundingDone(KRRoundingDoneEvent<double>& event) override {
        ++doneEvents;
        iterativeDone += event.iterativeUpdate ? 1 : 0;
    }
};

// A chain of n unknowns whose ends are pulled towards 0.3 and 4.6: once the
// ends are rounded to 0 and 5 the optimum is the line between them.
TEST(ConstrainedSolver, AChainWithTwoIntegerEndsEndsOnTheLineBetweenTheirRoundings) {
    for (const int mode : {Solver::kUpdateDirect, Solver::kUpdateLocalCG, Solver::kUpdateFullCG}) {
        const int n = 11;
        KRSparseMatrixDyn<double> a = dynOf(chainSystem(n, 1000.0));
        KRArray<double> b(n, 0.0);
        b[0] = 1000.0 * 0.3;
        b[n - 1] = 1000.0 * 4.6;
        RecordingDriver driver;
        Solver solver;
        solver.dynMatrix = &a;
        solver.rhs = &b;
        solver.integerVars = {0, n - 1};
        solver.relaxedSolveMethod = 1;
        solver.updateMode = mode;
        solver.driver = &driver;
        KRArray<double> x;
        ASSERT_TRUE(solver.solveSystem(x)) << mode;
        EXPECT_EQ(solver.failKind, 0);
        ASSERT_EQ(driver.chosenVars.size(), 2u);
        EXPECT_EQ(driver.chosenVars[0], std::vector<int>{0});
        EXPECT_EQ(driver.chosenValues[0], std::vector<double>{0.0});
        EXPECT_EQ(driver.chosenValues[1], std::vector<double>{5.0});
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(x[i], 0.5 * i, 1e-9) << mode << " " << i;
        }
        // The round fixing the last integer unknown is solved directly.
        EXPECT_EQ(driver.doneEvents, 2);
        EXPECT_EQ(driver.iterativeDone, mode == Solver::kUpdateDirect ? 0 : 1);
    }
}

// A 6 x 6 grid Laplacian whose four corners are pulled towards values that
// all round to 2: once they are fixed, the field is 2 everywhere.
TEST(ConstrainedSolver, AGridWithOneIntegerPerCornerBecomesConstant) {
    const int side = 6;
    const int n = side * side;
    Dense a = gridSystem(side);
    const int corners[4] = {0, side - 1, n - side, n - 1};
    const double targets[4] = {2.2, 1.8, 2.4, 1.6};
    KRArray<double> b(n, 0.0);
    for (int k = 0; k < 4; ++k) {
        a[corners[k]][corners[k]] += 100.0;
        b[corners[k]] = 100.0 * targets[k];
    }
    for (const bool compressed : {false, true}) {
        KRSparseMatrixDyn<double> dyn = dynOf(a);
        KRSparseMatrix<double> comp = compressedOf(a);
        KRArray<double> rhs = b;
        Solver solver;
        if (compressed) {
            solver.matrix = &comp;
        } else {
            solver.dynMatrix = &dyn;
        }
        solver.rhs = &rhs;
        solver.integerVars = {corners[0], corners[1], corners[2], corners[3]};
        solver.relaxedSolveMethod = 1;
        solver.multiVarRounding = true;
        solver.maxRoundingError = 0.5;
        KRArray<double> x;
        ASSERT_TRUE(solver.solveSystem(x)) << compressed;
        ASSERT_EQ(x.size(), n);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(x[i], 2.0, 1e-9) << compressed << " " << i;
        }
        if (compressed) {
            EXPECT_GT(solver.numZerosToRemove, 0);
        }
    }
}

// A singular matrix: its factorization meets a zero pivot.
TEST(ConstrainedSolver, AMatrixThatIsNotPositiveDefiniteIsReportedAsSuch) {
    KRSparseMatrixDyn<double> a = dynOf({{1, 1}, {1, 1}});
    KRArray<double> b = {1, 1};
    Solver solver;
    solver.dynMatrix = &a;
    solver.rhs = &b;
    solver.relaxedSolveMethod = 1;
    KRArray<double> x;
    EXPECT_FALSE(solver.solveSystem(x));
    EXPECT_EQ(solver.failKind, Solver::kFailNotPositiveDefinite);
    EXPECT_EQ(solver.failRound, -1);
    EXPECT_TRUE(x.empty());
}

// The driver makes the system singular in round 0: the failed direct solve
// names the round, and x keeps the relaxed solution with the value fixed.
TEST(ConstrainedSolver, AFailedRoundSolveNamesItsRound) {
    KRSparseMatrixDyn<double> a = dynOf(chainSystem(4, 10.0));
    KRArray<double> b = {3.2, 0, 0, 7.1};
    RecordingDriver driver;
    driver.choose = [&](KRChooseVarsToRoundEvent<double>& event) {
        a.lines[1].cells = {KRIndexAndValueCell<double>(0, -1.0), KRIndexAndValueCell<double>(1, 2.0)};
        a.lines[2].cells = {KRIndexAndValueCell<double>(2, 0.0)};
        a.lines[3].cells = {KRIndexAndValueCell<double>(3, 11.0)};
        event.systemChanged = true;
    };
    Solver solver;
    solver.dynMatrix = &a;
    solver.rhs = &b;
    solver.integerVars = {0, 3};
    solver.relaxedSolveMethod = 1;
    solver.driver = &driver;
    KRArray<double> x;
    EXPECT_FALSE(solver.solveSystem(x));
    EXPECT_EQ(solver.failKind, Solver::kFailNotPositiveDefinite);
    EXPECT_EQ(solver.failRound, 0);
    ASSERT_EQ(x.size(), 4);
    EXPECT_TRUE(x[0] == std::round(x[0]) || x[3] == std::round(x[3]));
}

TEST(ConstrainedSolver, InputsThatDoNotDescribeTheSystemAreRefused) {
    KRSparseMatrixDyn<double> a = dynOf({{2, 0}, {0, 2}});
    KRArray<double> b = {1, 1};
    KRArray<double> shortB = {1};
    struct Case {
        const char* name;
        std::function<void(Solver&)> set;
    };
    const Case cases[] = {
        {"the relaxed method not set", [](Solver& s) { s.relaxedSolveMethod = -1; }},
        {"no right-hand side", [](Solver& s) { s.rhs = nullptr; }},
        {"no matrix", [](Solver& s) { s.dynMatrix = nullptr; }},
        {"a right-hand side of another size", [&](Solver& s) { s.rhs = &shortB; }},
        {"an integer unknown outside", [](Solver& s) { s.integerVars = {2}; }},
        {"cast coefficients of another count",
         [](Solver& s) {
             s.integerCastCoefs = {1, 1};
         }},
    };
    for (const Case& c : cases) {
        Solver solver;
        solver.dynMatrix = &a;
        solver.rhs = &b;
        solver.relaxedSolveMethod = 1;
        solver.integerVars = {0};
        c.set(solver);
        KRArray<double> x = {9};
        EXPECT_FALSE(solver.solveSystem(x)) << c.name;
        EXPECT_EQ(solver.failKind, Solver::kFailOther) << c.name;
        EXPECT_EQ(solver.failRound, -1) << c.name;
        EXPECT_TRUE(x.empty()) << c.name;
    }
}

// On the identity the relaxed solution is the right-hand side: the values
// the own choice rounds are given directly.
struct IdentityRun {
    KRSparseMatrixDyn<double> a;
    KRArray<double> b;
    RecordingDriver driver;
    Solver solver;
    KRArray<double> x;

    explicit IdentityRun(const KRArray<double>& values) : b(values) {
        Dense identity(values.size(), std::vector<double>(values.size(), 0.0));
        for (long long i = 0; i < values.size(); ++i) {
            identity[i][i] = 1.0;
        }
        a = dynOf(identity);
        solver.dynMatrix = &a;
        solver.rhs = &b;
        solver.relaxedSolveMethod = 1;
        solver.driver = &driver;
        for (int i = 0; i < static_cast<int>(values.size()); ++i) {
            solver.integerVars.push_back(i);
        }
    }
};

TEST(ConstrainedSolver, TheOwnChoiceRoundsTheClosestUnknownFirstHalvesAwayFromZero) {
    struct Case {
        KRArray<double> values;
        std::vector<int> order;
        std::vector<double> rounded;
    };
    const Case cases[] = {{{2.4, 3.45}, {0, 1}, {2, 3}},
                          {{1.5, 2.5}, {0, 1}, {2, 3}},
                          {{-2.5, 0.1}, {1, 0}, {0, -3}},
                          {{7.0, -0.49, 3.6}, {0, 2, 1}, {7, 4, -0}}};
    for (const Case& c : cases) {
        IdentityRun run(c.values);
        ASSERT_TRUE(run.solver.solveSystem(run.x));
        ASSERT_EQ(run.driver.chosenVars.size(), c.order.size());
        for (size_t r = 0; r < c.order.size(); ++r) {
            EXPECT_EQ(run.driver.chosenVars[r], std::vector<int>{c.order[r]});
            EXPECT_EQ(run.driver.chosenValues[r], std::vector<double>{c.rounded[r]});
        }
    }
}

TEST(ConstrainedSolver, RoundingHalvesAwayFromZero) {
    const double cases[][2] = {{2.5, 3}, {-2.5, -3}, {2.4, 2}, {-0.5, -1}, {0.49, 0}, {-1.51, -2}, {0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(roundHalfAwayFromZero(c[0]), c[1]) << c[0];
    }
}

TEST(ConstrainedSolver, TheDriverSteersTheRounds) {
    {
        // Nothing to round: the relaxed solution, no event.
        IdentityRun run({1.3});
        run.solver.integerVars.clear();
        bool asked = false;
        run.driver.choose = [&](KRChooseVarsToRoundEvent<double>&) { asked = true; };
        EXPECT_TRUE(run.solver.solveSystem(run.x));
        EXPECT_FALSE(asked);
        EXPECT_EQ(run.x, KRArray<double>{1.3});
    }
    {
        IdentityRun run({1.3, 2.6});
        run.driver.choose = [](KRChooseVarsToRoundEvent<double>& event) { event.result = 2; };
        EXPECT_FALSE(run.solver.solveSystem(run.x));
        EXPECT_EQ(run.x, (KRArray<double>{1.3, 2.6}));
        EXPECT_EQ(run.solver.failKind, 0);
    }
    {
        IdentityRun run({1.3, 2.6});
        run.driver.choose = [](KRChooseVarsToRoundEvent<double>& event) { event.result = 1; };
        EXPECT_FALSE(run.solver.solveSystem(run.x));
    }
    {
        // The driver fixes unknown 1 at 7 and then leaves the choice to the
        // solver.
        IdentityRun run({1.3, 2.6});
        run.driver.choose = [](KRChooseVarsToRoundEvent<double>& event) {
            if (event.round == 0) {
                event.result = 1;
                event.chosenVars = {1};
                event.chosenValues = {7.0};
            }
        };
        EXPECT_TRUE(run.solver.solveSystem(run.x));
        EXPECT_EQ(run.x, (KRArray<double>{1.0, 7.0}));
    }
    {
        // A choice naming no integer unknown fails instead of writing past it.
        IdentityRun run({1.3});
        run.driver.choose = [](KRChooseVarsToRoundEvent<double>& event) {
            event.result = 1;
            event.chosenVars = {4};
            event.chosenValues = {1.0};
        };
        EXPECT_FALSE(run.solver.solveSystem(run.x));
        EXPECT_EQ(run.solver.failKind, Solver::kFailOther);
    }
    {
        // keepGoing: the driver ends the solve with lastRound.
        IdentityRun run({1.3});
        run.solver.keepGoing = true;
        KRArray<int> touched = {0};
        run.driver.choose = [&](KRChooseVarsToRoundEvent<double>& event) {
            event.result = 1;
            event.systemChanged = true;
            event.touchedUnknowns = &touched;
            event.lastRound = event.round == 2;
        };
        EXPECT_TRUE(run.solver.solveSystem(run.x));
        EXPECT_EQ(run.driver.doneEvents, 3);
        run.driver.choose = [](KRChooseVarsToRoundEvent<double>&) {};
        EXPECT_FALSE(run.solver.solveSystem(run.x));
    }
}

TEST(ConstrainedSolver, ABudgetedChoiceTakesSeveralUnknownsWithinTheBudget) {
    struct Case {
        KRArray<double> x;
        KRArray<double> steps;
        double budget;
        KRArray<int> chosen;
        KRArray<double> values;
    };
    const Case cases[] = {
        {{5.0, 7.3, 1.1, 2.2}, {}, 0.5, {0, 2, 3}, {5, 1, 2}},
        {{1.3, 2.2}, {}, 0.05, {1}, {2}},
        {{3.9, 2.6}, {2, 1}, 0.2, {0}, {4}},
        {{0.5, -0.5, 1.0}, {}, 2.0, {2, 0, 1}, {1, 1, -1}},
    };
    for (const Case& c : cases) {
        const KRArray<int> integerVars = [&] {
            KRArray<int> all;
            for (int i = 0; i < c.x.size(); ++i) {
                all.push_back(i);
            }
            return all;
        }();
        KRBoolArray flags(static_cast<int>(c.x.size()), false);
        KRArray<int> chosen;
        KRArray<double> values;
        double state = 0.0;
        findMultiMinRoundingError(chosen, values, c.x, integerVars, c.steps, flags, c.budget, state);
        EXPECT_EQ(chosen, c.chosen) << c.budget;
        EXPECT_EQ(values, c.values) << c.budget;
        EXPECT_NE(state, 0.0);
        for (const int p : chosen) {
            EXPECT_TRUE(flags.getBit(p));
        }
    }
}

TEST(ConstrainedSolver, EliminatingAnUnknownOfAFullSymmetricMatrix) {
    KRSparseMatrixDyn<double> a = dynOf({{4, 1, 2}, {1, 5, 0}, {2, 0, 6}});
    KRArray<double> b = {1, 2, 3};
    Solver solver;
    solver.dynMatrix = &a;
    solver.rhs = &b;
    EXPECT_EQ(solver.eliminateVariable(0, 3.0), 3.0);
    EXPECT_EQ(a.lines[0].cells.size(), 1);
    EXPECT_EQ(a.lines[0].cells[0], KRIndexAndValueCell<double>(0, 1.0));
    EXPECT_EQ(a.lines[1].cells.size(), 1);
    EXPECT_EQ(a.lines[2].cells.size(), 1);
    EXPECT_EQ(b, (KRArray<double>{3, -1, -3}));
    solver.eliminateVariable(9, 1.0);
    EXPECT_EQ(b, (KRArray<double>{3, -1, -3}));
}

}  // namespace

namespace {

// A grid whose every unknown is an integer, each pulled towards its own
// value: the rounds fix them one by one, each followed by a local update
// from the fixed unknown's neighbours.
struct RoundedGrid {
    int side = 12;
    int cgMaxIterations = 50;
    double cgTolerance = 0.1;
};

struct RoundedGridResult {
    bool solved = false;
    KRArray<double> x;
    std::vector<std::vector<int>> chosenVars;
    int started = 0;
    int used = 0;
    int failKind = 0;
    int failRound = -1;
};

RoundedGridResult solveRoundedGrid(const RoundedGrid& grid, bool speculative,
                                   const std::function<bool()>& whileSolving = nullptr,
                                   const std::function<void(int round)>& onRound = nullptr) {
    const int n = grid.side * grid.side;
    Dense dense = gridSystem(grid.side);
    KRArray<double> b(n, 0.0);
    for (int i = 0; i < n; ++i) {
        dense[i][i] += 0.01;
        b[i] = 0.01 * 3.0 * std::sin(0.7 * i);
    }
    KRSparseMatrixDyn<double> a = dynOf(dense);
    RecordingDriver driver;
    driver.choose = [&onRound](KRChooseVarsToRoundEvent<double>& event) {
        if (onRound) {
            onRound(event.round);
        }
    };
    Solver solver;
    solver.dynMatrix = &a;
    solver.rhs = &b;
    for (int i = 0; i < n; ++i) {
        solver.integerVars.push_back(i);
    }
    solver.relaxedSolveMethod = 1;
    solver.updateMode = Solver::kUpdateLocalCG;
    solver.cgMaxIterations = grid.cgMaxIterations;
    solver.cgTolerance = grid.cgTolerance;
    solver.fullSolvePeriod = 0;
    solver.driver = &driver;
    solver.speculativeDirectSolves = speculative;
    solver.whileSolving = whileSolving;
    RoundedGridResult result;
    result.solved = solver.solveSystem(result.x);
    result.chosenVars = driver.chosenVars;
    result.started = solver.startedDirectSolves();
    result.used = solver.usedStartedSolves();
    result.failKind = solver.failKind;
    result.failRound = solver.failRound;
    return result;
}

}  // namespace

// A direct solve started beside a local update changes no bit: the same
// rounds, the same solution, whether the update then fails (its limit
// reached: the started solve serves) or converges (it is dropped), and on a
// thread bound of one nothing is started.
TEST(ConstrainedSolver, ADirectSolveStartedBesideALocalUpdateChangesNoBit) {
    enum Started { kNone, kAllServe, kAllDropped };
    struct Case {
        const char* name;
        RoundedGrid grid;
        int threads;
        Started started;
    };
    const Case cases[] = {
        {"updates ending at the limit", {8, 10, 1e-6}, 4, kAllServe},
        {"updates converging after the start", {5, 50, 1e-8}, 4, kAllDropped},
        {"a thread bound of one", {8, 10, 1e-6}, 1, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KRThreadBound bound(c.threads);
        const RoundedGridResult plain = solveRoundedGrid(c.grid, false);
        const RoundedGridResult speculative = solveRoundedGrid(c.grid, true);
        ASSERT_TRUE(plain.solved);
        ASSERT_TRUE(speculative.solved);
        EXPECT_EQ(plain.started, 0);
        EXPECT_EQ(speculative.chosenVars, plain.chosenVars);
        EXPECT_EQ(speculative.x, plain.x);
        EXPECT_EQ(speculative.started > 0, c.started != kNone);
        EXPECT_EQ(speculative.used, c.started == kAllServe ? speculative.started : 0);
    }
    KRLinearSolver::waitForAbandonedSolves();
}

// A run asked to stop before a round (by a driver that does not itself
// listen, as the cross field's rounding does each round) ends the solve in
// the local update that asks next: the updates ask every so many rows (one
// over most of a large system runs for seconds), long before the last
// round's direct solve would: false, no direct solve started, no round
// after it.
TEST(ConstrainedSolver, AStopDuringALocalUpdateEndsTheSolveThere) {
    const RoundedGrid grid{40, 1000, 1e-14};
    bool stop = false;
    int asked = 0;
    const RoundedGridResult result = solveRoundedGrid(
        grid, false,
        [&] {
            ++asked;
            return !stop;
        },
        [&](int) { stop = true; });
    EXPECT_FALSE(result.solved);
    EXPECT_EQ(result.failKind, Solver::kFailOther);
    EXPECT_LT(result.failRound, grid.side * grid.side / 2);
    EXPECT_EQ(result.chosenVars.size(), result.failRound + 1);
    EXPECT_EQ(result.started, 0);
    EXPECT_GE(asked, 1);
}

// A run asked to stop while the started solve still runs (its worker held)
// ends at that solve as a waited solve would: false, the worker left to end
// alone, and nothing of it left running once it has.
TEST(ConstrainedSolver, AStopDuringAStartedDirectSolveEndsTheSolve) {
    const KRThreadBound bound(4);
    std::optional<WorkerAllocationsHeld> held;
    int asked = 0;
    const RoundedGridResult result = solveRoundedGrid(
        {8, 10, 1e-6}, true,
        [&] {
            ++asked;
            return !held.has_value();
        },
        [&](int) {
            if (!held) {
                held.emplace();
            }
        });
    EXPECT_FALSE(result.solved);
    EXPECT_EQ(result.failKind, Solver::kFailOther);
    EXPECT_EQ(result.started, 1);
    EXPECT_EQ(asked, 1);
    held.reset();
    EXPECT_EQ(KRLinearSolver::abandonedSolvesRunning(), 0);
}
