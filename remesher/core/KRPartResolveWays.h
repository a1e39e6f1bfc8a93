#pragma once

#include "framework/core/KRArray.h"

class KRAutoRetopoAlgo;
struct ARA_SubMeshData;

// The other ways a part whose result came back damaged is solved again,
// in the order they are tried. Each way changes the part before its UV
// cutting, size field, UV solve and quad extraction run once more; the part
// pipeline puts back the part's quad target and its singular and integer
// vertices before each way, so every way starts from the cross field the
// part had. A way is one small function: adding one is adding a row. The
// finer grid of a part that lost border loops is finer still in the strips
// between its loops (ARA_SizeFieldState::sizeToBorderStrips) and fine
// enough round its shortest loop.
class KRPartResolveWays {
public:
    KRPartResolveWays() = delete;

    struct Way {
        // As the user log names it: "Part 3: solved again with a finer grid".
        const char* name;
        // Changes the part for the way; false when the way has nothing to
        // change on this part (it is then not tried).
        bool (*apply)(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part);
    };

    // The share of cells the finer grid adds and the coarser one takes
    // away, against the part's quad target: the singular vertices land on
    // other grid points and the folds between them move or go, while the
    // count stays within a tenth of the one asked (with ExactQuadCount
    // within its own tolerance of a few percent).
    static constexpr double kDensityStep = 0.08;
    static constexpr double kExactCountDensityStep = 0.03;
    // The coarser grid is not tried below this target: the least count
    // of a part must hold.
    static constexpr int kMinCoarserTarget = 20;
    // The finer grid of a part that lost border loops has cells small
    // enough to go KRBorderSizing::kEdgesRoundLoop times round its shortest
    // loop where that asks for more than the step above (a hole one or two
    // cells round closes whatever the step: boeing at 5,000 quads, parts of
    // 23 quads), at most this factor more cells, and the quads the part
    // gains at most this share of the run's count: small parts beside
    // large ones get it, a part that is most of the run keeps the step.
    static constexpr double kMaxHoleGridFactor = 4.0;
    static constexpr double kHoleGridShareOfRun = 0.005;

    static const KRArray<Way>& all();
};
