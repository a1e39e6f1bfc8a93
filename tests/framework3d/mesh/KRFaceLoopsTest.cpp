#include "framework3d/mesh/KRFaceLoops.h"

#include <gtest/gtest.h>

namespace {

// A 4 x 4 square (0 to 3, counter-clockwise) and, inside it, a 2 x 2 square
// listed clockwise (4 5 6 7) and counter-clockwise (4 7 6 5).
const KRArray<KRVec3f> kSquares = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},
                                   {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}};

struct Loops {
    long long count;
    int holes;
    // Per loop, its size and the loop it is a hole of.
    KRArray<long long> sizes;
    KRArray<long long> holeOf;
};

Loops loopsOf(const KRArray<int>& face, const KRArray<KRVec3f>& positions = kSquares) {
    KRFaceLoops loops;
    loops.split(face.data(), 0, static_cast<int>(face.size()));
    loops.findHoles(face.data(), positions);
    Loops found{loops.getNumLoops(), loops.getNumHoles(), {}, {}};
    for (long long l = 0; l < loops.getNumLoops(); ++l) {
        found.sizes.push_back(loops.getLoop(l).size());
        found.holeOf.push_back(loops.getHoleOf(l));
    }
    return found;
}

}  // namespace

// The loops of a face coming back to its vertices, and which are holes: the
// inner square running the other way, reached over a bridge, is a hole of
// the outer one wherever the face starts; running the same way it is not;
// two squares touching at a vertex are two loops, no hole.
TEST(KRFaceLoopsTest, ALoopInsideAnotherRunningTheOtherWayIsItsHole) {
    struct Case {
        const char* name;
        KRArray<int> face;
        KRArray<long long> sizes;
        KRArray<long long> holeOf;
    };
    const Case cases[] = {
        {"bridge from the outside", {0, 1, 2, 3, 0, 4, 5, 6, 7, 4}, {4, 4, 2}, {-1, 0, -1}},
        {"bridge from the hole", {5, 6, 7, 4, 0, 1, 2, 3, 0, 4}, {4, 2, 4}, {-1, -1, 0}},
        {"inner square the same way", {0, 1, 2, 3, 0, 4, 7, 6, 5, 4}, {4, 4, 2}, {-1, -1, -1}},
        {"no repeated vertex", {0, 1, 2, 3}, {4}, {-1}},
    };
    for (const Case& c : cases) {
        const Loops loops = loopsOf(c.face);
        EXPECT_EQ(loops.sizes, c.sizes) << c.name;
        EXPECT_EQ(loops.holeOf, c.holeOf) << c.name;
    }
    const KRArray<KRVec3f> touching = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, -1, 0}};
    const Loops bowtie = loopsOf({0, 1, 2, 3, 0, 4, 5, 6}, touching);
    EXPECT_EQ(bowtie.sizes, (KRArray<long long>{4, 4}));
    EXPECT_EQ(bowtie.holes, 0);
}

// The outer loop's contours for the tessellator: the loop, then its holes.
TEST(KRFaceLoopsTest, ContoursAreTheOuterLoopAndThenItsHoles) {
    const KRArray<int> face = {0, 1, 2, 3, 0, 4, 5, 6, 7, 4};
    KRFaceLoops loops;
    loops.split(face.data(), 0, 10);
    loops.findHoles(face.data(), kSquares);
    KRArray<int> corners;
    KRArray<int> starts;
    loops.getContours(0, corners, starts);
    EXPECT_EQ(corners, (KRArray<int>{0, 1, 2, 3, 5, 6, 7, 8}));
    EXPECT_EQ(starts, (KRArray<int>{0, 4, 8}));
    EXPECT_EQ(loops.getFaceNormal(), KRVec3f(0, 0, 1));
}
