#include "algo/topology/KRLaplacianSmoothingBase.h"

#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"

#include <utility>

namespace {

// A far edge shorter than this gives no direction to stay inside of.
constexpr double kMinFarEdgeLength = 1e-12;
// How far inside the far edge a corrected point is put, as a part of the
// edge's length.
constexpr float kInsideMargin = 0.01f;

int nextInTriangle(int c) { return c % 3 == 2 ? c - 2 : c + 1; }
int prevInTriangle(int c) { return c % 3 == 0 ? c + 2 : c - 1; }

// One anti-reversal pass: for every triangle of the vertex, a position on
// the outer side of (or on) the line through the far edge is put back inside
// it. True when the pass moved the point. A triangle whose normal gives no
// inward direction (zero, or parallel to its far edge) counts as violated.
bool starPass(KRVec3f& position, int vertex, const KRMesh& mesh, const KRArray<KRVec3f>& positions,
              const KRArray<KRVec3f>& triangleNormals) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(false);
    const KRArray<int>& vertices = mesh.getCornerIndices();
    bool moved = false;
    for (const int c : cache.v2c.getBloc(vertex)) {
        const KRVec3f& a = positions[vertices[nextInTriangle(c)]];
        const KRVec3f& b = positions[vertices[prevInTriangle(c)]];
        const KRVec3f edge = b - a;
        const float length = edge.length();
        if (static_cast<double>(length) < kMinFarEdgeLength) {
            continue;
        }
        KRVec3f inward = triangleNormals[c / 3].cross(edge / length);
        inward.normalize();
        const float d = (position - a).dot(inward);
        if (d <= 0.0f) {
            position -= inward * (d - kInsideMargin * length);
            moved = true;
        }
    }
    return moved;
}

// Up to two passes; true when the last one moved nothing (the point is then
// inside the star), false when both moved it.
bool settlesWithinTwoPasses(KRVec3f& position, int vertex, const KRMesh& mesh, const KRArray<KRVec3f>& positions,
                            const KRArray<KRVec3f>& triangleNormals) {
    for (int pass = 0; pass < 2; ++pass) {
        if (!starPass(position, vertex, mesh, positions, triangleNormals)) {
            return true;
        }
    }
    return false;
}

const KRArray<float>& emptyStrengths() {
    static const KRArray<float> empty;
    return empty;
}

}  // namespace

KRLaplacianSmoothingBase::KRLaplacianSmoothingBase() {
    clearInputs();
    clearOutputs();
}

void KRLaplacianSmoothingBase::clearInputs() {
    mesh = nullptr;
    antiReversal = false;
    smoothFactor = 1.0f;
    maxRetrySweeps = 4;
    antiReversalVertexFlags = nullptr;
    iterationCount = 1;
}

void KRLaplacianSmoothingBase::clearOutputs() {
    revertedVertices.clear();
    retrySweep = 0;
}

KRVec3f KRLaplacianSmoothingBase::smoothedPosition(int vertex, float strength, const KRArray<KRVec3f>& source) const {
    const KRVec3f& p = source[vertex];
    const KRMeshTopoCache& cache = *mesh->getTopoCache(false);
    const KRStaticArray<const int> edges = cache.v2e.getBloc(vertex);
    if (strength == 0.0f || edges.empty()) {
        return p;
    }
    KRVec3f sum;
    for (const int e : edges) {
        const int a = cache.edges[2 * e];
        sum += source[a == vertex ? cache.edges[2 * e + 1] : a];
    }
    return sum * (strength / static_cast<float>(edges.size())) + p * (1.0f - strength);
}

void KRLaplacianSmoothingBase::smoothGeometry_Mesh_Uniform_OneIter(KRArray<KRVec3f>& out,
                                                                   const KRArray<KRVec3f>& source,
                                                                   const KRArray<float>& vertexStrengths,
                                                                   const KRArray<int>* vertices, bool compact) {
    const int vertexCount = mesh->getNumVertices();
    mesh->getTopoCache(true);
    const KRArray<KRVec3f>* triangleNormals = nullptr;
    if (antiReversal && mesh->getMeshType() != kKRTriMeshType) {
        antiReversal = false;
    }
    if (antiReversal) {
        const KRMeshTrianglesCache& triangles = *mesh->getTrianglesCache(true);
        triangles.makeNormalsCurrent();
        triangleNormals = &triangles.triangleNormals;
    }
    if (vertices != nullptr) {
        for (long long i = 0; i < vertices->size(); ++i) {
            const int v = (*vertices)[i];
            const float s = vertexStrengths.empty() ? smoothFactor : vertexStrengths[v];
            KRVec3f p = smoothedPosition(v, s, source);
            if (antiReversal) {
                doAntiReversal(p, v, source, source, *triangleNormals);
            }
            out[compact ? i : v] = p;
        }
        return;
    }
    const bool perVertex = vertexStrengths.size() == vertexCount;
    for (int v = 0; v < vertexCount; ++v) {
        KRVec3f p = smoothedPosition(v, perVertex ? vertexStrengths[v] : smoothFactor, source);
        if (antiReversal) {
            doAntiReversal(p, v, out, source, *triangleNormals);
        }
        out[v] = p;
    }
}

void KRLaplacianSmoothingBase::doAntiReversal(KRVec3f& position, int vertex, const KRArray<KRVec3f>& starPositions,
                                              const KRArray<KRVec3f>& previousPositions,
                                              const KRArray<KRVec3f>& triangleNormals) {
    if (antiReversalVertexFlags != nullptr &&
        (vertex >= antiReversalVertexFlags->size() || !antiReversalVertexFlags->getBit(vertex))) {
        return;
    }
    if (settlesWithinTwoPasses(position, vertex, *mesh, starPositions, triangleNormals)) {
        return;
    }
    position = (position + previousPositions[vertex]) * 0.5f;
    if (settlesWithinTwoPasses(position, vertex, *mesh, starPositions, triangleNormals)) {
        return;
    }
    position = previousPositions[vertex];
    revertedVertices.push_back(vertex);
}

void KRLaplacianSmoothingBase::smoothGeometry_Mesh_Uniform(KRArray<KRVec3f>& out, const KRArray<float>& vertexStrengths,
                                                           const KRArray<int>* vertices, bool compact) {
    if (iterationCount <= 0) {
        return;
    }
    if (vertices != nullptr && compact) {
        KRArray<KRVec3f> all;
        smoothGeometry_Mesh_Uniform(all, vertexStrengths, vertices, false);
        out.resize(vertices->size());
        for (long long i = 0; i < vertices->size(); ++i) {
            out[i] = all[(*vertices)[i]];
        }
        return;
    }
    const int vertexCount = mesh->getNumVertices();
    revertedVertices.clear();
    retrySweep = -1;
    if (antiReversal) {
        revertedVertices.reserve(vertices != nullptr ? vertices->size() / 10 : vertexCount / 100);
    }
    smoothAllIterations(out, vertexStrengths, vertices);
}

void KRLaplacianSmoothingBase::smoothAllIterations(KRArray<KRVec3f>& out, const KRArray<float>& vertexStrengths,
                                                   const KRArray<int>* vertices) {
    const KRArray<KRVec3f>& meshPositions = mesh->getVerticesArray();
    const int vertexCount = mesh->getNumVertices();
    // The retries move listed vertices, whose strengths are read per vertex:
    // strengths that the whole-mesh pass ignored must not be read there.
    const bool strengthsApply = vertices != nullptr || vertexStrengths.size() == vertexCount;
    const KRArray<float>& retryStrengths = strengthsApply ? vertexStrengths : emptyStrengths();
    KRArray<KRVec3f> previous;
    for (int iteration = 0; iteration < iterationCount; ++iteration) {
        if (iteration == 0) {
            if (vertices != nullptr || antiReversal) {
                out = meshPositions;
            } else {
                out.resize(vertexCount);
            }
            smoothGeometry_Mesh_Uniform_OneIter(out, meshPositions, vertexStrengths, vertices, false);
        } else if (vertices != nullptr) {
            if (previous.empty()) {
                previous = out;
            }
            smoothGeometry_Mesh_Uniform_OneIter(previous, out, vertexStrengths, vertices, false);
            out.swap(previous);
        } else if (antiReversal) {
            previous = out;
            smoothGeometry_Mesh_Uniform_OneIter(out, previous, vertexStrengths, vertices, false);
        } else {
            out.swap(previous);
            out.resize(vertexCount);
            smoothGeometry_Mesh_Uniform_OneIter(out, previous, vertexStrengths, vertices, false);
        }
        if (!revertedVertices.empty()) {
            retryRevertedVertices(out, retryStrengths);
        }
    }
}

void KRLaplacianSmoothingBase::retryRevertedVertices(KRArray<KRVec3f>& out, const KRArray<float>& vertexStrengths) {
    retrySweep = -1;
    if (maxRetrySweeps < 0) {
        return;
    }
    KRArray<int> retried;
    KRArray<KRVec3f> moved;
    while (true) {
        ++retrySweep;
        retried.clear();
        retried.swap(revertedVertices);
        moved.resize(retried.size());
        smoothGeometry_Mesh_Uniform_OneIter(moved, out, vertexStrengths, &retried, true);
        for (long long i = 0; i < retried.size(); ++i) {
            out[retried[i]] = moved[i];
        }
        if (revertedVertices.size() == retried.size() || retrySweep >= maxRetrySweeps || revertedVertices.empty()) {
            return;
        }
    }
}

bool projectVertexInStarPolygon(KRVec3f& position, int vertex, const KRMesh& mesh, const KRArray<KRVec3f>& positions,
                                const KRArray<KRVec3f>& triangleNormals, int maxPasses) {
    if (maxPasses <= 0) {
        return false;
    }
    mesh.getTopoCache(true);
    for (int pass = 0; pass < maxPasses; ++pass) {
        if (!starPass(position, vertex, mesh, positions, triangleNormals)) {
            return true;
        }
    }
    return false;
}
