// Edge weights (uniform and cotangent), the graph Laplacian in float and
// double, the row-normalised smoothing matrix and the smoothing by that
// matrix. Everything is measured on a triangle mesh: the smoothed mesh when
// it is made of triangles, otherwise its triangulated work copy.

#include "algo/editing/KRLaplacianSmoothing.h"

#include "framework/math/KRVec3d.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// The weight a corner adds where its triangle is degenerate (a zero-length
// side, or a flat angle of 0) on the mesh target: large, yet finite, so that
// sums and ratios stay numbers.
constexpr float kDegenerateCotangent = 1e15f;

// The values smoothTargetType is compared with. Both UV values lead to UV topology, where an edge
// or row index counts UV edges and UV vertices instead of the mesh's.
enum KRWeightTarget { kMeshTarget = 0, kUVTarget = 1, kUVTopologyMeshPositions = 2 };

// Corners lie in threes, so the step back wraps inside the triangle: corner 7 gives 6, and corner
// 6 gives 6 + 8 % 3 = 8. For the edge leaving corner c this is the corner facing it.
int prevInTriangle(int c) { return c / 3 * 3 + (c + 2) % 3; }

// What one corner adds to its edge's cotangent weight, from the two sides
// leaving the opposite vertex; false where the target type drops the corner.
bool cornerCotangent(float& out, double dot, double lengthProduct, int targetType) {
    const float degenerate = targetType == kMeshTarget ? kDegenerateCotangent : std::numeric_limits<float>::infinity();
    // Tested before the division, because a zero side makes the dot product 0 as well and 0 / 0
    // would be a NaN.
    if (lengthProduct == 0.0) {
        out = degenerate;
        return targetType != kUVTopologyMeshPositions;
    }
    const double cosine = dot / lengthProduct;
    // Rounding can take the cosine just past -1, where acos gives a NaN. Held at -1, the tangent
    // of pi in double is about -1.2e-16, so a corner folded flat adds a huge negative yet finite
    // value, about -8e15.
    if (cosine <= -1.0) {
        out = static_cast<float>(1.0 / std::tan(std::acos(-1.0)));
        return true;
    }
    // The same guard at the other end: the two sides point the same way, the angle is 0 and its
    // cotangent has no finite value.
    if (cosine >= 1.0) {
        out = degenerate;
        return targetType != kUVTopologyMeshPositions;
    }
    // The plain case: sides at 60 degrees have cosine 0.5, tangent 1.732 and so cotangent 0.577;
    // past 90 degrees the result is negative.
    const double tangent = std::tan(std::acos(cosine));
    out = tangent == 0.0 && targetType == kMeshTarget ? kDegenerateCotangent : static_cast<float>(1.0 / tangent);
    return true;
}

template <typename Vec>
double dotInDouble(const Vec& u, const Vec& v) {
    // The first factor is widened before each product, so products of float coordinates are not
    // rounded to float before they are added.
    return static_cast<double>(u.x) * v.x + static_cast<double>(u.y) * v.y + static_cast<double>(u.z) * v.z;
}

// Cotangent weights of the edges of a triangle topology whose vertex
// positions positionOf gives as Vec (false: no position); the sides are
// measured in Vec's precision, their product and the cosine in double.
template <typename Vec, typename PositionOf>
void fillCotangentWeights(KRArray<float>& weights, const KRMeshTopoCache& cache, const KRArray<int>& corners,
                          PositionOf positionOf, int targetType) {
    weights.clear();
    // Starting from 0 matters twice: the corners are summed into the entry, and an edge skipped
    // below for want of a position keeps weight 0.
    weights.resize(cache.numEdges, 0.0f);
    for (int e = 0; e < cache.numEdges; ++e) {
        Vec a;
        Vec b;
        if (!positionOf(cache.edges[2 * e], a) || !positionOf(cache.edges[2 * e + 1], b)) {
            continue;
        }
        // Each triangle on the edge contributes through its own corner, so a border edge simply
        // sums fewer terms than an inner one.
        for (const int c : cache.e2c.getBloc(e)) {
            Vec o;
            if (!positionOf(corners[prevInTriangle(c)], o)) {
                continue;
            }
            const Vec u = a - o;
            const Vec v = b - o;
            const double lengthProduct = static_cast<double>(u.length()) * static_cast<double>(v.length());
            float cotangent = 0.0f;
            if (cornerCotangent(cotangent, dotInDouble(u, v), lengthProduct, targetType)) {
                weights[e] += cotangent;
            }
        }
        // Half the sum of the cotangents facing the edge: between two equilateral triangles (0.577
        // + 0.577) / 2 = 0.577, on the border of one 0.289. The diagonal of a square gets about 0,
        // as both facing angles are right angles.
        weights[e] *= 0.5f;
    }
}

template <typename T>
void resetSquare(KRSparseMatrixDyn<T>& matrix, int n, bool symmetric) {
    // The old rows are dropped whole, since the builders append cells and would otherwise add to
    // those of an earlier build.
    KRArray<KRSparseVectorDyn<T>>().swap(matrix.lines);
    matrix.lines.resize(n);
    matrix.nRows = n;
    matrix.nCols = n;
    matrix.rowMajor = true;
    // The Laplacian passes true, because both ends of an edge store the same -w. The smoothing
    // matrix passes false: each row is divided by its own sum, so (i, j) and (j, i) can differ.
    matrix.symmetric = symmetric;
    matrix.triangleKind = 0;
}

template <typename T>
void sortRows(KRSparseMatrixDyn<T>& matrix) {
    for (KRSparseVectorDyn<T>& row : matrix.lines) {
        // The builders append in the order of a vertex's edges, with the diagonal last in the
        // Laplacian, so the column order has to be made here.
        std::sort(row.cells.begin(), row.cells.end(), KRSparseVectorDyn_Comparator<T>());
    }
}

int otherEnd(const KRMeshTopoCache& cache, int e, int v) {
    // v must be an end of edge e; for any other vertex the first end comes back unnoticed.
    const int a = cache.edges[2 * e];
    return a == v ? cache.edges[2 * e + 1] : a;
}

// The UV set the UV targets measure on, walked with the layout of the
// weights mesh's faces; null without one.
KRMeshUVs* targetUVs(const KRMesh& weightsMesh) {
    KRMeshUVs* uvs = weightsMesh.getCurrentUVs();
    if (uvs != nullptr) {
        // Has to happen before the callers ask for the set's topology cache, which depends on how
        // the corners are grouped into faces.
        uvs->setMeshType_internal(weightsMesh.getMeshType());
    }
    return uvs;
}

// The matrix row times the positions; cells beyond the positions count for
// nothing.
KRVec3f rowTimes(const KRSparseVectorDyn<float>& row, const KRArray<KRVec3f>& positions) {
    KRVec3f sum;
    for (const KRIndexAndValueCell<float>& cell : row.cells) {
        if (cell.index >= 0 && cell.index < positions.size()) {
            sum += positions[cell.index] * cell.value;
        }
    }
    return sum;
}

// iterations products by the smoothing matrix from the positions into out:
// a vertex of strength s goes to s times its row's product plus 1 - s times
// where it was; strength 0 keeps it. A matrix over other items (UV points)
// moves nothing.
template <typename StrengthOf>
void iterateMatrixSmoothing(KRArray<KRVec3f>& out, const KRStaticArray<KRVec3f>& positions,
                            const KRSparseMatrixDyn<float>& matrix, int iterations, StrengthOf strengthOf) {
    // The iterations run on a copy, so the input positions are only read and out is written once,
    // at the end.
    KRArray<KRVec3f> cur(positions.begin(), positions.end());
    const int n = static_cast<int>(cur.size());
    // With a row count other than the vertex count the loop never starts and out receives the
    // positions unchanged, as it does for zero iterations.
    const bool usable = matrix.lines.size() == n;
    KRArray<KRVec3f> next;
    for (int iteration = 0; usable && iteration < iterations; ++iteration) {
        next.clear();
        next.resize(n);
        for (int i = 0; i < n; ++i) {
            const float s = strengthOf(i);
            // Rows read cur and write next, so the result does not depend on the order of the
            // vertices. A vertex at 0 whose row gives 4 moves to 4 * 0.25 + 0 * 0.75 = 1 with
            // strength 0.25. With strength 0 the row is not read at all.
            next[i] = s == 0.0f ? cur[i] : rowTimes(matrix.lines[i], cur) * s + cur[i] * (1.0f - s);
        }
        cur.swap(next);
    }
    out.swap(cur);
}

}  // namespace

float KRLaplacianSmoothing::weightOf(int edge) const {
    // An edge without a stored weight counts as 0, which lets the matrix builders run on an empty
    // weight array, such as the one left when there is no UV set.
    return edge >= 0 && edge < edgeWeights.size() ? edgeWeights[edge] : 0.0f;
}

void KRLaplacianSmoothing::updateTriMeshForMesh() {
    // A filled triMesh counts as already built for this mesh, and weightsMesh then stays as it is;
    // setMesh empties the copy to ask for a new one.
    if (mesh == nullptr || triMesh.getNumVertices() > 0) {
        return;
    }
    if (mesh->getMeshType() == kKRTriMeshType) {
        weightsMesh = mesh;
        return;
    }
    weightsMesh = &triMesh;
    const KRMeshTrianglesCache& triangles = *mesh->getTrianglesCache(true);
    const KRArray<int>& meshCorners = mesh->getCornerIndices();
    KRArray<int> corners(triangles.triangles.size());
    for (long long k = 0; k < corners.size(); ++k) {
        // The triangles cache names corners of the mesh, not vertices, hence the second lookup. A
        // quad on corners 4 to 7 with vertices 10, 11, 12, 13, cut into corners (4, 5, 6) and (4,
        // 6, 7), gives 10, 11, 12 and 10, 12, 13.
        corners[k] = meshCorners[triangles.triangles[k]];
    }
    // The copy is handed the mesh's own vertex array, so both number vertices alike and matrix
    // rows built on triMesh fit the mesh. The array has to outlive its use by triMesh.
    triMesh.setExternalVerticesConstPtr(&mesh->getVerticesArray());
    triMesh.swapTriangles(corners);
}

// weightsMesh must be set by now, as both formulas dereference it. A formula other than 0 or 1
// leaves the previous edgeWeights in place.
void KRLaplacianSmoothing::calcEdgeWeights() {
    if (laplacianFormula == 0) {
        calcUniformFormulaEdgeWeights();
    } else if (laplacianFormula == 1) {
        calcCotanFormulaEdgeWeights();
    }
}

void KRLaplacianSmoothing::calcUniformFormulaEdgeWeights() {
    const KRMeshTopoCache& cache = *weightsMesh->getTopoCache(true);
    edgeWeights.clear();
    // The array holds two vertex indices per edge, so its half is the edge count.
    edgeWeights.resize(cache.edges.size() / 2, 1.0f);
}

void KRLaplacianSmoothing::calcCotanFormulaEdgeWeights() {
    if (smoothTargetType == kMeshTarget) {
        const KRMeshTopoCache& cache = *weightsMesh->getTopoCache(true);
        const KRStaticArray<KRVec3f>& positions = weightsMesh->getPositions();
        fillCotangentWeights<KRVec3f>(
            edgeWeights, cache, weightsMesh->getCornerIndices(),
            [&positions](int v, KRVec3f& p) {
                p = positions[v];
                return true;
            },
            smoothTargetType);
        return;
    }
    if (smoothTargetType != kUVTarget && smoothTargetType != kUVTopologyMeshPositions) {
        return;
    }
    KRMeshUVs* uvs = targetUVs(*weightsMesh);
    if (uvs == nullptr) {
        // Emptied so that weights of an earlier target are not taken for those of this one.
        edgeWeights.clear();
        return;
    }
    const KRMeshTopoCache& cache = *uvs->getTopoCache(true);
    if (smoothTargetType == kUVTarget) {
        const KRArray<KRVec2f>& coords = uvs->getUVCoords();
        fillCotangentWeights<KRVec3d>(
            edgeWeights, cache, uvs->getCornerIndices(),
            [&coords](int uv, KRVec3d& p) {
                // The UV point is lifted to the plane z = 0, so the same three-dimensional code
                // measures its angles.
                p = KRVec3d(coords[uv].x, coords[uv].y, 0.0);
                return true;
            },
            smoothTargetType);
        return;
    }
    const KRArray<int>& uvToVertex = uvs->getUVsToVerticesCache(true);
    const KRStaticArray<KRVec3f>& positions = weightsMesh->getPositions();
    fillCotangentWeights<KRVec3d>(
        edgeWeights, cache, uvs->getCornerIndices(),
        [&](int uv, KRVec3d& p) {
            // A UV vertex that maps to no mesh vertex has no position: an edge ending there keeps
            // weight 0, and a triangle with it as the facing corner adds nothing.
            const int v = uv < uvToVertex.size() ? uvToVertex[uv] : -1;
            if (v < 0 || v >= positions.size()) {
                return false;
            }
            const KRVec3f& q = positions[v];
            p = KRVec3d(q.x, q.y, q.z);
            return true;
        },
        smoothTargetType);
}

void KRLaplacianSmoothing::calcCotanMeyerFormulaEdgeWeights() {}

void KRLaplacianSmoothing::calcEdgeWeightSumOnVertices(KRArray<float>& sums) {
    const KRMeshTopoCache& cache = *weightsMesh->getTopoCache(true);
    sums.clear();
    sums.resize(cache.v2e.getNumBlocs(), 0.0f);
    for (long long v = 0; v < sums.size(); ++v) {
        for (const int e : cache.v2e.getBloc(v)) {
            sums[v] += weightOf(e);
        }
    }
}

template <typename T>
void KRLaplacianSmoothing::buildLaplacian(KRSparseMatrixDyn<T>& matrix) {
    // Done before the test of the target, so the UV targets still get fresh edge weights although
    // the matrix is left alone.
    calcEdgeWeights();
    if (smoothTargetType == kUVTarget || smoothTargetType == kUVTopologyMeshPositions) {
        return;
    }
    const KRMeshTopoCache& cache = *weightsMesh->getTopoCache(true);
    const int n = weightsMesh->getNumVertices();
    resetSquare(matrix, n, true);
    // The topology may list fewer vertices than the mesh has; reading a block past its end has to
    // be avoided.
    const long long covered = std::min<long long>(n, cache.v2e.getNumBlocs());
    for (long long i = 0; i < covered; ++i) {
        const KRStaticArray<const int> edges = cache.v2e.getBloc(i);
        KRArray<KRIndexAndValueCell<T>>& cells = matrix.lines[i].cells;
        cells.reserve(edges.size() + 1);
        T diagonal = T(0);
        for (const int e : edges) {
            const T w = static_cast<T>(weightOf(e));
            // Three edges of weight 1 give three cells of -1 and a diagonal of 3. The row sums to
            // 0, so equal values on all vertices are mapped to 0.
            cells.push_back(KRIndexAndValueCell<T>(otherEnd(cache, e, static_cast<int>(i)), -w));
            diagonal += w;
        }
        cells.push_back(KRIndexAndValueCell<T>(static_cast<int>(i), diagonal));
    }
    for (long long i = covered; i < n; ++i) {
        // Vertices past the topology get an explicit zero diagonal, so that each row of the matrix
        // has its diagonal cell.
        matrix.lines[i].cells.push_back(KRIndexAndValueCell<T>(static_cast<int>(i), T(0)));
    }
    sortRows(matrix);
}

void KRLaplacianSmoothing::calcLaplacianMatrix() { buildLaplacian(laplacianMatrix); }

// Only the cells and the diagonal sums are in double; the weights come from the same float
// edgeWeights.
void KRLaplacianSmoothing::calcLaplacianMatrix_Double() { buildLaplacian(laplacianMatrixDouble); }

void KRLaplacianSmoothing::calcLaplacianSmoothingMatrix() {
    // Comes first because it chooses weightsMesh, which the weights and both builders dereference.
    updateTriMeshForMesh();
    calcEdgeWeights();
    if (smoothTargetType == kUVTarget || smoothTargetType == kUVTopologyMeshPositions) {
        buildUVSmoothingMatrix();
    } else {
        buildMeshSmoothingMatrix();
    }
    sortRows(smoothingMatrix);
}

void KRLaplacianSmoothing::buildMeshSmoothingMatrix() {
    const KRMeshTopoCache& cache = *weightsMesh->getTopoCache(true);
    const int n = weightsMesh->getNumVertices();
    resetSquare(smoothingMatrix, n, false);
    for (int i = 0; i < n; ++i) {
        const KRStaticArray<const int> edges =
            i < cache.v2e.getNumBlocs() ? cache.v2e.getBloc(i) : KRStaticArray<const int>();
        float total = 0.0f;
        for (const int e : edges) {
            total += weightOf(e);
        }
        KRArray<KRIndexAndValueCell<float>>& cells = smoothingMatrix.lines[i].cells;
        // Dividing by a zero total would fill the row with infinities or NaNs. The single cell (i,
        // 1) makes the product return the vertex's own position instead.
        if (edges.empty() || total == 0.0f) {
            cells.push_back(KRIndexAndValueCell<float>(i, 1.0f));
            continue;
        }
        cells.reserve(edges.size());
        for (const int e : edges) {
            // Edges of weight 1 and 3 become 0.25 and 0.75. The row sums to 1 up to rounding, so
            // its product is a weighted mean of the neighbours, without the vertex itself.
            cells.push_back(KRIndexAndValueCell<float>(otherEnd(cache, e, i), weightOf(e) / total));
        }
    }
}

void KRLaplacianSmoothing::buildUVSmoothingMatrix() {
    KRMeshUVs* uvs = targetUVs(*weightsMesh);
    const int n = uvs != nullptr ? uvs->getNumUVCoords() : 0;
    // Sized before the test for a missing set, so that without UVs the result is a 0 by 0 matrix
    // and not the previous one.
    resetSquare(smoothingMatrix, n, false);
    if (uvs == nullptr) {
        return;
    }
    const KRMeshTopoCache& cache = *uvs->getTopoCache(true);
    const long long covered = std::min<long long>(n, cache.v2e.getNumBlocs());
    for (long long i = 0; i < covered; ++i) {
        const KRStaticArray<const int> edges = cache.v2e.getBloc(i);
        float total = 0.0f;
        for (const int e : edges) {
            total += weightOf(e);
        }
        KRArray<KRIndexAndValueCell<float>>& cells = smoothingMatrix.lines[i].cells;
        cells.reserve(edges.size());
        for (const int e : edges) {
            cells.push_back(KRIndexAndValueCell<float>(otherEnd(cache, e, static_cast<int>(i)), weightOf(e) / total));
        }
    }
}

void KRLaplacianSmoothing::smoothGeometry(KRArray<KRVec3f>& out) {
    if (mesh != nullptr && laplacianFormula == 0) {
        smoothGeometry_Mesh_Uniform(out, KRArray<float>(), nullptr, false);
        return;
    }
    updateTriMeshForMesh();
    if (weightsMesh == nullptr) {
        return;
    }
    // The matrix is kept between calls and rebuilt only when its row count differs from the vertex
    // count. After a change of settings at the same count, clearOutputs forces the rebuild.
    if (smoothingMatrix.lines.size() != weightsMesh->getNumVertices()) {
        calcLaplacianSmoothingMatrix();
    }
    KRBoolArray fixed;
    // When the option is off the flags stay empty, and the lookup below reads a missing bit as
    // false.
    if (keepBorderVerticesFixed) {
        weightsMesh->getTopoCache(true)->buildBorderVerticesFlags(fixed);
    }
    const KRArray<KRSparseVectorDyn<float>>& rows = smoothingMatrix.lines;
    iterateMatrixSmoothing(out, weightsMesh->getPositions(), smoothingMatrix, iterationCount, [&](int i) {
        // An empty row would give the product (0, 0, 0) and pull its vertex towards the origin, so
        // it gets strength 0 like a fixed vertex.
        return rows[i].cells.empty() || krBitOrFalse(fixed, i) ? 0.0f : smoothFactor;
    });
}

void KRLaplacianSmoothing::smoothGeometry(KRArray<KRVec3f>& out, const KRArray<float>& vertexStrengths,
                                          const KRArray<int>* vertices) {
    if (mesh != nullptr && laplacianFormula == 0) {
        smoothGeometry_Mesh_Uniform(out, vertexStrengths, vertices, false);
        return;
    }
    updateTriMeshForMesh();
    if (weightsMesh == nullptr) {
        return;
    }
    // Built anew on each call here, unlike in the overload without strengths.
    calcLaplacianSmoothingMatrix();
    KRBoolArray listed;
    if (vertices != nullptr) {
        listed.set(vertices->size(), vertices->data(), false);
    }
    iterateMatrixSmoothing(out, weightsMesh->getPositions(), smoothingMatrix, iterationCount, [&](int i) {
        const bool moves = vertices == nullptr || krBitOrFalse(listed, i);
        // A vertex beyond the strengths stays where it is, so a short array is allowed.
        return moves && i < vertexStrengths.size() ? vertexStrengths[i] : 0.0f;
    });
}
