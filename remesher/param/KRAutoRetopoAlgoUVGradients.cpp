// The soft rows of the UV system of a part: per triangle, grad u along the
// triangle's grad-U direction and grad v along its grad-V direction at one
// unit per target edge length, weighted by area; their normal system, its
// repair when the factorisation rejects it, and the smoothing of row weights
// between rounding rounds.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "algo/refmesh/KRScopedProgressLevel.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRArrayServer.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "remesher/param/KRSparseMatrixAlgo.h"
#include "remesher/param/KRUVCutServer.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Stands in for a doubled area of exactly zero, so that the division in gradientDotCoefficients
// stays finite.
constexpr double kDegenerateTwiceArea = 1e-5;
constexpr double kMinDiagonal = 1e-5;
constexpr double kNormalDropThreshold = 1e-16;
// The order within the group is fixed: u along U, u along V, v along V, v along U.
// smoothWeightsMultiplier relies on it when it takes offset 0 for the U pair and offset 2 for the
// V pair.
constexpr int kRowsPerTriangle = 4;
constexpr unsigned char kIntegerIsoLineKind = 2;

// The coefficients on f0, f1, f2 of grad f . g in a triangle whose corners
// sit at (0, 0), (L, 0), (x2, y2) of its frame.
void gradientDotCoefficients(double* a, double L, double x2, double y2, double twiceArea, double gx, double gy) {
    // The three coefficients sum to zero, so a constant f has no gradient. With L = 2, (x2, y2) =
    // (0, 1), twiceArea = 2 and g = (1, 0) they are -0.5, 0.5 and 0; f = x has corner values 0, 2,
    // 0 and gives 1.
    a[0] = (-y2 * gx + (x2 - L) * gy) / twiceArea;
    a[1] = (y2 * gx - x2 * gy) / twiceArea;
    a[2] = L * gy / twiceArea;
}

// The u and v of one UV point are neighbouring columns: point 7 has u in column 14 and v in column
// 15.
void appendRow(KRSparseVectorDyn<double>& row, const int* uvs, int coordinate, const double* a, double scale) {
    // One allocation for the row's three cells instead of one per doubling.
    row.cells.reserve(row.cells.size() + 3);
    for (int k = 0; k < 3; ++k) {
        const double value = scale * a[k];
        // Exact zeros are not stored. The third corner, for instance, has no cell when the
        // direction runs along the reference edge, since gy is then 0.
        if (value != 0.0) {
            row.cells.push_back(KRIndexAndValueCell<double>(2 * uvs[k] + coordinate, value));
        }
    }
}

// A skipped triangle has the same start as its successor, so its difference is 0 and it fails
// here. The size test comes first because the start of t + 1 is read.
bool hasFullRowGroup(const KRArray<int>& firstEquation, int t) {
    return t + 1 < firstEquation.size() && firstEquation[t + 1] - firstEquation[t] == kRowsPerTriangle;
}

// A neighbour across an edge in the smoothing of the weight multipliers:
// its first U and V rows and which of them the triangle averages with (an
// integer iso-line edge keeps only the direction it follows).
struct WeightNeighbour {
    int uRows = 0;
    int vRows = 0;
    bool takeU = true;
    bool takeV = true;
};

}  // namespace

// Writes four rows per computed triangle, with the gradient scaled by the target edge length so
// that the wanted value is 1 along the matching direction and 0 along the other one. The first
// equation of each triangle is recorded for the later weight smoothing.
void KRAutoRetopoAlgo::calcUVs_buildGradientEquations(ARA_SubMeshData& part, KRSparseMatrixDyn<double>& rows,
                                                      KRArray<double>& rhs, KRArray<double>& weights, int extraRows) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshUVs& uvSet = *mesh.getCurrentUVs();
    const KRArray<int>& cornerUV = uvSet.getCornerIndices();
    const KRArray<int>& cornerVertex = mesh.getCornerIndices();
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    const int T = mesh.getNumCorners() / 3;
    const bool skipHalf = symmetryOn;
    int R = kRowsPerTriangle * T;
    if (skipHalf) {
        // The row count is fixed before the loop, so symmetrySkipTriCount must equal the number of
        // tagged triangles; otherwise j would not end at R.
        R -= kRowsPerTriangle * part.symmetrySkipTriCount;
    }
    rows.lines.clear();
    // Room for extraRows further lines is set aside now, so that appending them need not move the
    // rows already built. A negative count is taken as 0.
    rows.lines.reserve(static_cast<long long>(R) + std::max(0, extraRows));
    rows.rowMajor = true;
    rows.nCols = 2 * uvSet.getNumUVCoords();
    rows.nRows = R;
    rows.lines.resize(R);
    rhs.clear();
    rhs.resize(R, 0.0);
    weights.clear();
    weights.resize(R, 1.0);
    part.triFirstEquation.clear();
    part.triFirstEquation.reserve(T + 1);
    // Holds T + 1 starts, the rows of t running from entry t up to entry t + 1. If the middle one
    // of three triangles is skipped, the starts are 0, 4, 4, 8.
    part.triFirstEquation.push_back(0);
    const bool perTriangleTEL = part.hasTELPerTriangle(T);
    int j = 0;
    for (int t = 0; t < T; ++t) {
        if (skipHalf && KRArrayServer::isTagged(part.symmetrySkipTris, t)) {
            part.triFirstEquation.push_back(j);
            continue;
        }
        // The corners are rotated so that the reference edge runs from the first to the second, as
        // the frame used below expects: a reference edge of 2 gives the order 2, 0, 1. A value
        // above 2 counts as 0.
        const int ref = part.triRefEdge[t] <= 2 ? part.triRefEdge[t] : 0;
        const int corners[3] = {3 * t + ref, 3 * t + (ref + 1) % 3, 3 * t + (ref + 2) % 3};
        const int uvs[3] = {cornerUV[corners[0]], cornerUV[corners[1]], cornerUV[corners[2]]};
        const KRVec3f& P0 = positions[cornerVertex[corners[0]]];
        const KRVec3f e1 = positions[cornerVertex[corners[1]]] - P0;
        const KRVec3f e2 = positions[cornerVertex[corners[2]]] - P0;
        const double rawTwiceArea = e1.cross(e2).length();
        // Only an exact zero is replaced. The raw value is kept for the weights of the target
        // rows, which therefore weigh nothing on a triangle without area.
        const double twiceArea = rawTwiceArea == 0.0 ? kDegenerateTwiceArea : rawTwiceArea;
        // Only the third corner needs projecting: the first is the origin of the frame and the
        // second lies at (L, 0).
        const double x2 = part.triRefDirs[t].dot(e2);
        const double y2 = part.triRefDirsOrtho[t].dot(e2);
        const double L = part.triRefEdgeLength[t];
        const double telU = perTriangleTEL ? part.triangleTEL(0, t) : part.baseTEL;
        const double telV = perTriangleTEL ? part.triangleTEL(1, t) : part.baseTEL;
        double aU[3];
        double aV[3];
        gradientDotCoefficients(aU, L, x2, y2, twiceArea, part.triGradUDir[t].x, part.triGradUDir[t].y);
        gradientDotCoefficients(aV, L, x2, y2, twiceArea, part.triGradVDir[t].x, part.triGradVDir[t].y);
        // Both u rows use telU and both v rows telV. With telU = 0.5 the first row asks for a
        // gradient of 2 along the U direction, so u grows by 1 over a length of 0.5.
        appendRow(rows.lines[j], uvs, 0, aU, telU);
        appendRow(rows.lines[j + 1], uvs, 0, aV, telU);
        appendRow(rows.lines[j + 2], uvs, 1, aV, telV);
        appendRow(rows.lines[j + 3], uvs, 1, aU, telV);
        rhs[j] = 1.0;
        rhs[j + 2] = 1.0;
        // gradEqWeightC sets how much the rows with target 1 count against the rows with target 0.
        // The area factor lets large triangles count more than small ones.
        weights[j] = parametrizationOptions.gradEqWeightC * rawTwiceArea;
        weights[j + 1] = twiceArea;
        weights[j + 2] = parametrizationOptions.gradEqWeightC * rawTwiceArea;
        weights[j + 3] = twiceArea;
        j += kRowsPerTriangle;
        part.triFirstEquation.push_back(j);
    }
    // The cells were pushed in corner order, not by column, so the rows are put in order once all
    // pushes are done.
    for (KRSparseVectorDyn<double>& row : rows.lines) {
        row.reorderAndAddAfterSomePush();
    }
}

// Builds the normal matrix M^t W M and the right-hand side M^t W b, both reduced through the
// column expansions when there are some. With rhsOnly the matrix stays as it is, which fits only
// while the rows, weights and expansions are those it was built from. Returns 1 when the matrix
// comes out empty, 0 otherwise.
int KRAutoRetopoAlgo::buildMainSquareSystemFromEquationsAndWeights(ARA_SubMeshData& part, bool rhsOnly,
                                                                   bool abortable) {
    // The rows by columns are made again for each product and freed with it:
    // the counting sort costs milliseconds, where the copy kept would stay
    // alive through every factorization of the solve, at its memory peak.
    KRSparseMatrix<double> columns;
    KRSparseMatrixAlgo<double>::convertToOtherMajorMode(columns, part.uvSystemRows);
    const KRSparseMatrixDyn<double>& expansions = part.uvSystemColumnExpansions;
    // The wide columns come in two groups: the first expansions.nCols are the real unknowns, and
    // each one after them is a combination of these, given by one line of expansions.
    const bool expanded = expansions.nRows > 0;
    if (!rhsOnly) {
        // The system built before (the last round's weights, or the last
        // solve's) is replaced: freed first, its blocks serve the new one
        // instead of the heap growing by a second normal matrix.
        part.uvSquareMatrix = KRSparseMatrix<double>();
        KRSparseMatrixAlgo<double>::KRDoMtWMOptions options;
        options.triangleKind = 1;
        options.rowMajor = true;
        options.dropThreshold = kNormalDropThreshold;
        std::optional<KRScopedProgressLevel> level;
        // With long equations as columns, the rows' product is the first
        // half of the work and their expansion the second.
        const auto progressFrom = [this, abortable](float start, float share) {
            return [this, abortable, start, share](float done) {
                progressBar->setProgressInCurrentLevel(start + share * done);
                return !abortable || !progressBar->mustAbort();
            };
        };
        if (progressBar != nullptr) {
            // The level sits in an optional because it needs a progress bar, and it stays open to
            // the end of this block so that both products report into it.
            level.emplace(*progressBar, 1.0f);
            options.onProgress = progressFrom(0.0f, expanded ? 0.5f : 1.0f);
        }
        KRSparseMatrix<double> wide;
        KRSparseMatrixAlgo<double>::doMtWM(expanded ? wide : part.uvSquareMatrix, part.uvSystemRows, columns,
                                           part.uvSystemWeights, options);
        if (expanded) {
            // The first product holds one triangle only, and the expansion is given the full
            // symmetric matrix. The options still ask for a triangle, so its result is completed
            // again further down.
            KRSparseMatrixAlgo<double>::convertSymTriangularToFullMatrix(wide);
            if (progressBar != nullptr) {
                options.onProgress = progressFrom(0.5f, 0.5f);
            }
            KRSparseMatrixAlgo<double>::doPtAP(part.uvSquareMatrix, wide, expansions, options);
        }
        // This return comes before the right-hand side is touched, so uvSquareRhs still holds its
        // previous content.
        if (part.uvSquareMatrix.entryCount() == 0) {
            return 1;
        }
        // Keeps the largest count seen over all builds, taken while only one triangle is stored.
        part.uvNormalMatrixEntries = std::max(part.uvNormalMatrixEntries, part.uvSquareMatrix.entryCount());
        KRSparseMatrixAlgo<double>::convertSymTriangularToFullMatrix(part.uvSquareMatrix);
    }
    const long long wideCount = columns.lineCount();
    KRArray<double> rhs(wideCount, 0.0);
    // Entry i is the dot product of column i with the weighted right-hand values, which is why the
    // columns are needed even when rhsOnly is set.
    for (long long i = 0; i < wideCount; ++i) {
        double sum = 0.0;
        for (int k = columns.lineStarts[i]; k < columns.lineStarts[i + 1]; ++k) {
            const int row = columns.indices[k];
            sum += part.uvSystemWeights[row] * part.uvSystemRhs[row] * columns.values[k];
        }
        rhs[i] = sum;
    }
    const long long n = expanded ? expansions.nCols : wideCount;
    part.uvSquareRhs.clear();
    part.uvSquareRhs.resize(n, 0.0);
    for (long long i = 0; i < n && i < wideCount; ++i) {
        part.uvSquareRhs[i] = rhs[i];
    }
    // An expanded column hands its value on to the unknowns it is made of, the transpose of the
    // expansion. If its line holds 2 at index 3 and its value is 5, entry 3 gains 10.
    for (long long j = 0; expanded && j < expansions.nRows && n + j < wideCount; ++j) {
        for (const KRIndexAndValueCell<double>& c : expansions.lines[j].cells) {
            part.uvSquareRhs[c.index] += c.value * rhs[n + j];
        }
    }
    return 0;
}

// Rewrites the matrix so that each line has a diagonal cell of at least kMinDiagonal. The other
// cells pass unchanged, so a symmetric matrix stays symmetric. The column indices of a line must
// be ascending.
void KRAutoRetopoAlgo::fixNotSymDefPosSystem(KRSparseMatrix<double>& matrix) {
    const long long lines = matrix.lineCount();
    KRArray<int> starts;
    KRArray<int> indices;
    KRArray<double> values;
    starts.reserve(lines + 1);
    indices.reserve(matrix.entryCount() + 50);
    values.reserve(matrix.entryCount() + 50);
    starts.push_back(0);
    for (long long i = 0; i < lines; ++i) {
        bool diagonalSeen = false;
        for (int k = matrix.lineStarts[i]; k < matrix.lineStarts[i + 1]; ++k) {
            const int index = matrix.indices[k];
            if (!diagonalSeen && index > i) {
                indices.push_back(static_cast<int>(i));
                values.push_back(kMinDiagonal);
                diagonalSeen = true;
            }
            double value = matrix.values[k];
            if (index == i) {
                value = std::max(value, kMinDiagonal);
                diagonalSeen = true;
            }
            indices.push_back(index);
            values.push_back(value);
        }
        // Reached by an empty line or one whose columns all lie before the diagonal, where the
        // cell belongs at the end.
        if (!diagonalSeen) {
            indices.push_back(static_cast<int>(i));
            values.push_back(kMinDiagonal);
        }
        starts.push_back(static_cast<int>(indices.size()));
    }
    // The loop reads the old arrays throughout, so they are replaced only after the last line.
    matrix.lineStarts.swap(starts);
    matrix.indices.swap(indices);
    matrix.values.swap(values);
}

// In each round a triangle's four row weights become the mean of its own, counted selfWeight
// times, and those of its neighbours' matching rows. With selfWeight 2, an own weight of 4 and two
// neighbours at 1, the result is (8 + 1 + 1) / 4 = 2.5.
void KRAutoRetopoAlgo::smoothWeightsMultiplier(ARA_SubMeshData& part, KRArray<double>& weights, int iterations,
                                               double selfWeight) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const KRArray<int>& first = part.triFirstEquation;
    const int T = mesh.getNumCorners() / 3;
    // The neighbour rows each smoothed triangle averages with, found once
    // for all the rounds: the topology walk costs more than the averages.
    KRArray<int> smoothed;
    // The neighbours of smoothed[i] lie from starts[i] up to starts[i + 1]; the leading 0 opens
    // the first range.
    KRArray<int> starts(1, 0);
    KRArray<WeightNeighbour> neighbours;
    for (int t = 0; t < T; ++t) {
        if (!hasFullRowGroup(first, t)) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const int corner = 3 * t + k;
            const int e = topo.fae[corner];
            // Borders and edges with more than two uses offer no single opposite triangle, so they
            // add no neighbour.
            if (e < 0 || topo.e2c.getBlocSize(e) != 2) {
                continue;
            }
            const int n = KRUVCutServer::otherFace(topo.e2c, e, t);
            // A neighbour in the skipped half has no rows of its own to average with.
            if (n < 0 || !hasFullRowGroup(first, n)) {
                continue;
            }
            WeightNeighbour neighbour;
            if (e < part.constrainedEdgeFlags.size() && part.constrainedEdgeFlags[e] == kIntegerIsoLineKind) {
                // The tag is read at this triangle's own corner, so takeU and takeV refer to its
                // directions, not to the neighbour's.
                const bool followsU = KRArrayServer::isTagged(part.edgeUseFollowsGradU, corner);
                neighbour.takeU = followsU;
                neighbour.takeV = !followsU;
            }
            const int h = first[n];
            // An odd jump exchanges the two directions across the edge. With h = 8 the U rows are
            // then matched with rows 10 and 11, and the V rows with 8 and 9.
            const bool swapped = e < part.edgeJumpsForGradU.size() && (part.edgeJumpsForGradU[e] & 1) != 0;
            neighbour.uRows = swapped ? h + 2 : h;
            neighbour.vRows = swapped ? h : h + 2;
            neighbours.push_back(neighbour);
        }
        // A triangle without neighbours is listed too, with an empty range, so that smoothed and
        // starts stay in step.
        smoothed.push_back(t);
        starts.push_back(static_cast<int>(neighbours.size()));
    }
    // This has to be a full copy: rows outside the smoothed groups are never written below, and
    // the swap after each round would otherwise bring in wrong values for them.
    KRArray<double> other(weights);
    for (int round = 0; round < iterations; ++round) {
        for (long long i = 0; i < smoothed.size(); ++i) {
            const int g = first[smoothed[i]];
            double su[2] = {selfWeight * weights[g], selfWeight * weights[g + 1]};
            double sv[2] = {selfWeight * weights[g + 2], selfWeight * weights[g + 3]};
            // The divisors start at the share of the triangle itself, so selfWeight must not be 0
            // where no neighbour is taken. U and V are counted apart because an iso-line edge adds
            // to only one of them.
            double cu = selfWeight;
            double cv = selfWeight;
            for (int k = starts[i]; k < starts[i + 1]; ++k) {
                const WeightNeighbour& neighbour = neighbours[k];
                if (neighbour.takeU) {
                    su[0] += weights[neighbour.uRows];
                    su[1] += weights[neighbour.uRows + 1];
                    cu += 1.0;
                }
                if (neighbour.takeV) {
                    sv[0] += weights[neighbour.vRows];
                    sv[1] += weights[neighbour.vRows + 1];
                    cv += 1.0;
                }
            }
            // Results go to the second array, so each triangle averages the values of the previous
            // round and the order of the triangles has no effect.
            other[g] = su[0] / cu;
            other[g + 1] = su[1] / cu;
            other[g + 2] = sv[0] / cv;
            other[g + 3] = sv[1] / cv;
        }
        // weights holds the newest values after each swap, and zero iterations leave it unchanged.
        weights.swap(other);
    }
}
