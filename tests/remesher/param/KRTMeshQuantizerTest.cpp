#include "remesher/param/KRTMeshQuantizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

struct ArcSpec {
    double ideal;
    int minLength;
};

// A problem written out: arcs of weight 1 (unless weights says otherwise)
// and, per face, the arcs of its four sides.
struct Case {
    std::string name;
    std::vector<ArcSpec> arcs;
    std::vector<std::vector<std::vector<int>>> faces;
    double optimum;
    std::vector<double> weights = {};
};

KRTMeshQuantizationProblem problemOf(const Case& c) {
    KRTMeshQuantizationProblem problem;
    for (size_t a = 0; a < c.arcs.size(); ++a) {
        const double weight = a < c.weights.size() ? c.weights[a] : 1.0;
        problem.arcs.push_back({c.arcs[a].ideal, weight, c.arcs[a].minLength});
    }
    for (const std::vector<std::vector<int>>& sides : c.faces) {
        KRTMeshQuantizationFace& face = problem.faces.push_new();
        for (int s = 0; s < 4; ++s) {
            for (const int a : sides[s]) {
                face.sides[s].push_back(a);
            }
        }
    }
    return problem;
}

long long sideSum(const KRArray<int>& side, const KRArray<int>& lengths) {
    long long sum = 0;
    for (const int a : side) {
        sum += lengths[a];
    }
    return sum;
}

// Every face's opposite sides equally long, every length at least its
// minimum; the cost of the lengths.
double checkedCost(const KRTMeshQuantizationProblem& problem, const KRArray<int>& lengths) {
    EXPECT_EQ(lengths.size(), problem.arcs.size());
    double cost = 0.0;
    for (long long a = 0; a < problem.arcs.size() && a < lengths.size(); ++a) {
        EXPECT_GE(lengths[a], problem.arcs[a].minLength) << "arc " << a;
        cost += problem.arcs[a].weight * std::fabs(lengths[a] - problem.arcs[a].idealLength);
    }
    for (long long f = 0; f < problem.faces.size(); ++f) {
        const KRTMeshQuantizationFace& face = problem.faces[f];
        EXPECT_EQ(sideSum(face.sides[0], lengths), sideSum(face.sides[2], lengths)) << "face " << f;
        EXPECT_EQ(sideSum(face.sides[1], lengths), sideSum(face.sides[3], lengths)) << "face " << f;
    }
    return cost;
}

// Problems whose optimum is worked out by hand (in the comments).
const std::vector<Case>& solvableCases() {
    static const std::vector<Case> cases = {
        // Widths 2.3 and 2.4 go to 2 (cost 0.7), heights 3.6 and 3.5 to 4
        // (0.9).
        {"SingleFace", {{2.3, 0}, {3.6, 0}, {2.4, 0}, {3.5, 0}}, {{{0}, {1}, {2}, {3}}}, 1.6},
        // 1.4 + 1.4 against 2.9: each rounded alone, 1 + 1 is not 3; the
        // best is 1 + 2 = 3 (0.4 + 0.6 + 0.1).
        {"InconsistentRounding", {{1.4, 0}, {1.4, 0}, {2.9, 0}, {1.0, 0}, {1.0, 0}}, {{{0, 1}, {3}, {2}, {4}}}, 1.1},
        // Face 0 on the left; its right side is split by a T-junction
        // between faces 1 (below) and 2 (above). Width of face 0: 2.2 and
        // 1.9 go to 2 (0.3); width of faces 1 and 2: 1.1, 1.2, 0.8 go to 1
        // (0.5); the heights 1.4 (arcs 4, 5) and 1.6 (arcs 7, 9) of the two
        // right faces cost 1 each whether 1 or 2, and their sum must be the
        // left side's 3.0: one 1, one 2 (2.0).
        {"StripWithTJunction",
         {{2.2, 0}, {1.9, 0}, {3.0, 0}, {0.0, 0}, {1.4, 0}, {1.4, 0}, {1.1, 0}, {1.6, 0}, {1.2, 0}, {1.6, 0}, {0.8, 0}},
         {{{0}, {4, 5}, {1}, {2}}, {{6}, {7}, {8}, {4}}, {{8}, {9}, {10}, {5}}},
         2.8},
        // Three plain faces in a row share their heights: arcs 0 to 3 are
        // one length (1.4, 1.4, 1.7, 1.7: 2 costs 1.8). Widths: 2.2 and 2.4
        // go to 2 (0.6), 0.6 and 0.3 to 0 (0.9), 3.5 and 3.5 to 3 or 4 (1.0).
        {"RowOfPlainFaces",
         {{1.4, 0}, {1.4, 0}, {1.7, 0}, {1.7, 0}, {2.2, 0}, {2.4, 0}, {0.6, 0}, {0.3, 0}, {3.5, 0}, {3.5, 0}},
         {{{4}, {1}, {5}, {0}}, {{6}, {2}, {7}, {1}}, {{8}, {3}, {9}, {2}}},
         4.3},
        // Arc 0 may not vanish: 0.2 goes to 1 and its opposite 0.3 with it.
        {"MinimumLengthAgainstASmallIdeal", {{0.2, 1}, {2.0, 0}, {0.3, 0}, {2.0, 0}}, {{{0}, {1}, {2}, {3}}}, 1.5},
        // Two faces whose top sides meet across a seam turned by a half
        // turn: the shared arc takes from both faces' width pairs, and
        // relabelling one face makes the flow an ordinary one. The widths
        // 2.6 (face 0), 2.2 (face 1) and the shared 2.5 are one length: 2
        // costs 0.6 + 0.2 + 0.5, 3 costs 0.4 + 0.8 + 0.5.
        {"HalfTurnSeamBetweenTwoFaces",
         {{2.6, 0}, {2.5, 0}, {2.2, 0}, {1.0, 0}, {1.0, 0}, {1.0, 0}, {1.0, 0}},
         {{{0}, {3}, {1}, {4}}, {{2}, {5}, {1}, {6}}},
         1.3},
        // A face whose top is glued to itself turned by a half turn: both
        // halves of the top are one arc, so the bottom is twice it. 3 and
        // 1.5 cannot both be met; 2 and 1 or 4 and 2 cost 1.5.
        {"SideGluedToItselfByAHalfTurn", {{3.0, 0}, {1.5, 0}, {1.0, 0}, {1.0, 0}}, {{{0}, {2}, {1, 1}, {3}}}, 1.5},
        // A closed face (no border): arc 0 runs along its bottom and its
        // right side, its top is arc 1 twice and its left arc 2 twice. Arc
        // 0 must be even: 2 or 4 with the halves 1 or 2 (cost 2).
        {"ClosedFaceWithHalfTurns", {{3.0, 0}, {1.5, 0}, {1.5, 0}}, {{{0}, {0}, {1, 1}, {2, 2}}}, 2.0},
        // Nothing on the right side holds arc 0 at 0; the bottom (arc 2, at
        // least 1) is twice arc 1, which the top holds twice. The relaxation
        // has arc 1 at a half, and its rounding down meets no minimum: 0, 1
        // and 2 (2.1 + 0.8 + 1.9).
        {"RelaxedLengthsRoundToNoSolution", {{2.1, 0}, {0.2, 0}, {0.1, 1}}, {{{2}, {}, {0, 1, 1}, {0}}}, 4.8},
        {"Empty", {}, {}, 0.0},
    };
    return cases;
}

TEST(KRTMeshQuantizer, FindsTheKnownOptimum) {
    for (const Case& c : solvableCases()) {
        SCOPED_TRACE(c.name);
        const KRTMeshQuantizationProblem problem = problemOf(c);
        KRArray<int> lengths;
        KRStringC whyNot;
        ASSERT_TRUE(KRTMeshQuantizer().solve(problem, lengths, whyNot)) << whyNot;
        EXPECT_TRUE(whyNot.empty());
        EXPECT_NEAR(checkedCost(problem, lengths), c.optimum, 1e-9);
    }
}

// Weights steer which side gives way: the heavy arc keeps its ideal length.
TEST(KRTMeshQuantizer, TheHeavierArcKeepsItsLength) {
    Case c = solvableCases()[1];
    c.weights = {1.0, 1.0, 10.0};
    // Arc 2 (2.9, weight 10) goes to 3 (1.0), arcs 0 and 1 to 1 and 2 (1.0).
    const KRTMeshQuantizationProblem problem = problemOf(c);
    KRArray<int> lengths;
    KRStringC whyNot;
    ASSERT_TRUE(KRTMeshQuantizer().solve(problem, lengths, whyNot)) << whyNot;
    EXPECT_EQ(lengths[2], 3);
    EXPECT_NEAR(checkedCost(problem, lengths), 2.0, 1e-9);
}

// The least cost of lengths up to maxLength by trying them all; infinite
// when none meets the constraints.
double bruteForceOptimum(const KRTMeshQuantizationProblem& problem, int maxLength) {
    const long long n = problem.arcs.size();
    KRArray<int> lengths(n);
    for (long long a = 0; a < n; ++a) {
        lengths[a] = problem.arcs[a].minLength;
    }
    double best = INFINITY;
    while (true) {
        bool meets = true;
        for (const KRTMeshQuantizationFace& face : problem.faces) {
            meets = meets && sideSum(face.sides[0], lengths) == sideSum(face.sides[2], lengths) &&
                    sideSum(face.sides[1], lengths) == sideSum(face.sides[3], lengths);
        }
        if (meets) {
            double cost = 0.0;
            for (long long a = 0; a < n; ++a) {
                cost += problem.arcs[a].weight * std::fabs(lengths[a] - problem.arcs[a].idealLength);
            }
            best = std::min(best, cost);
        }
        long long a = 0;
        while (a < n && ++lengths[a] > maxLength) {
            lengths[a] = problem.arcs[a].minLength;
            ++a;
        }
        if (a == n) {
            return best;
        }
    }
}

// Small random problems, bi-directed ones among them (arcs put on any side
// of any face, twice on one side too): whenever trying every length finds
// a solution, the quantizer finds one as good, and its lengths meet every
// constraint. Here the quantizer's changes of the held arcs reach the
// optimum; an answer worse than the brute force is a fault of the rounding
// or of those changes.
TEST(KRTMeshQuantizer, MatchesTheBruteForceOnRandomProblems) {
    std::mt19937 random(72);
    std::uniform_real_distribution<double> ideal(0.0, 3.0);
    std::uniform_real_distribution<double> weight(0.5, 2.0);
    int solvable = 0;
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        KRTMeshQuantizationProblem problem;
        problem.faces.resize(1 + random() % 3);
        const int arcCount = 3 + random() % 3;
        for (int a = 0; a < arcCount; ++a) {
            problem.arcs.push_back({ideal(random), weight(random), random() % 5 == 0 ? 1 : 0});
            const int sides = random() % 3 == 0 ? 1 : 2;
            for (int s = 0; s < sides; ++s) {
                problem.faces[random() % problem.faces.size()].sides[random() % 4].push_back(a);
            }
        }
        const double optimum = bruteForceOptimum(problem, 5);
        KRArray<int> lengths;
        KRStringC whyNot;
        const bool solved = KRTMeshQuantizer().solve(problem, lengths, whyNot);
        if (std::isinf(optimum)) {
            // Lengths past the brute force's range may still meet them.
            if (solved) {
                checkedCost(problem, lengths);
            }
            continue;
        }
        ++solvable;
        ASSERT_TRUE(solved) << whyNot;
        EXPECT_LE(checkedCost(problem, lengths), optimum + 1e-9);
    }
    // The draw is fixed; most of its problems have solutions.
    EXPECT_GT(solvable, 100);
}

// Each case answers false with a reason and no lengths.
void expectRefused(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRArray<int> lengths = {1};
        KRStringC whyNot;
        EXPECT_FALSE(KRTMeshQuantizer().solve(problemOf(c), lengths, whyNot));
        EXPECT_FALSE(whyNot.empty());
        EXPECT_EQ(lengths.size(), 0);
    }
}

// Minimum lengths against a side that must be empty: a face with nothing on
// its top forces its bottom to 0. Reported, in the ordinary case and in the
// bi-directed one (a second face with a side glued to itself).
TEST(KRTMeshQuantizer, ReportsMinimumLengthsThatNoSolutionMeets) {
    expectRefused({
        {"Ordinary", {{1.0, 1}, {1.0, 0}, {1.0, 0}}, {{{0}, {1}, {}, {2}}}, 0.0},
        {"BiDirected",
         {{1.0, 1}, {1.0, 0}, {1.0, 0}, {2.0, 0}, {1.0, 0}},
         {{{0}, {1}, {}, {2}}, {{3}, {0}, {4, 4}, {}}},
         0.0},
    });
}

TEST(KRTMeshQuantizer, RejectsAMalformedProblem) {
    expectRefused({
        {"ArcOutOfRange", {{1.0, 0}}, {{{0}, {}, {1}, {}}}, 0.0},
        {"ArcOnThreeSides", {{1.0, 0}}, {{{0}, {0}, {0}, {}}}, 0.0},
        {"NegativeIdeal", {{-1.0, 0}}, {{{0}, {}, {0}, {}}}, 0.0},
        {"NegativeMinimum", {{1.0, -1}}, {{{0}, {}, {0}, {}}}, 0.0},
        {"NaNIdeal", {{std::nan(""), 0}}, {{{0}, {}, {0}, {}}}, 0.0},
        {"ZeroWeight", {{1.0, 0}}, {{{0}, {}, {0}, {}}}, 0.0, {0.0}},
    });
}

}  // namespace
