#pragma once

#include "framework/math/KRVec2d.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3d.h"
#include "framework/math/KRVec3f.h"

// Eigen-pair records written by the small-matrix eigen solvers: an
// eigenvector followed by its eigenvalue. Solvers fill two or three
// consecutive records of an array the caller owns.

struct KREigenPair3f {
    KRVec3f vector;
    float value = 0.0f;
};

struct KREigenPair3d {
    KRVec3d vector;
    double value = 0.0;
};

struct KREigenPair2f {
    KRVec2f vector;
    float value = 0.0f;
};

struct KREigenPair2d {
    KRVec2d vector;
    double value = 0.0;
};
