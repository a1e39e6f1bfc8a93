#pragma once

#include "KRMeshGeneratedSurfaces.h"
#include "framework/core/KRBoolArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>
#include <vector>

// Checks of a remeshed result against the surface it was made from: the
// shape of its faces, its closure and winding, and the edge chains that
// guide curves and hard edges must leave in it.
namespace EngineResultChecks {

// The outward direction of the input surface near a point.
using Outward = std::function<KRVec3f(const KRVec3f&)>;

inline KRVec3f faceCentre(const KRMesh& mesh, int f) {
    KRVec3f sum(0, 0, 0);
    const KRStaticArray<const int> vertices = mesh.getFaceVertices(f);
    for (const int v : vertices) {
        sum += mesh.getPositions()[v];
    }
    return sum * (1.0f / static_cast<float>(vertices.size()));
}

// Newell's normal: the area vector of a face that need not be planar.
inline KRVec3f faceAreaVector(const KRMesh& mesh, int f) {
    KRVec3f n(0, 0, 0);
    const KRStaticArray<const int> vertices = mesh.getFaceVertices(f);
    for (long long i = 0; i < vertices.size(); ++i) {
        const KRVec3f& a = mesh.getPositions()[vertices[i]];
        const KRVec3f& b = mesh.getPositions()[vertices[(i + 1) % vertices.size()]];
        n += KRVec3f((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
    }
    return n;
}

inline ::testing::AssertionResult allQuads(const KRMesh& mesh) {
    if (mesh.getNumFaces() == 0) {
        return ::testing::AssertionFailure() << "no face";
    }
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        if (mesh.getFaceSize(f) != 4) {
            return ::testing::AssertionFailure() << "face " << f << " has " << mesh.getFaceSize(f) << " corners";
        }
    }
    return ::testing::AssertionSuccess();
}

// A closed result whose every face turns its front the way the input did.
inline ::testing::AssertionResult closedAndOutward(const KRMesh& mesh, const Outward& outward) {
    ::testing::AssertionResult closed = KRMeshGeneratedSurfaces::isClosedManifold(mesh);
    if (!closed) {
        return closed;
    }
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        const KRVec3f centre = faceCentre(mesh, f);
        if (faceAreaVector(mesh, f).dot(outward(centre)) <= 0.0f) {
            return ::testing::AssertionFailure()
                   << "face " << f << " at (" << centre.x << ", " << centre.y << ", " << centre.z << ") faces inwards";
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult quadCountNear(const KRMesh& mesh, int target) {
    const int faces = mesh.getNumFaces();
    if (2 * faces < target || faces > 2 * target) {
        return ::testing::AssertionFailure() << faces << " quads for a target of " << target;
    }
    return ::testing::AssertionSuccess();
}

// Every vertex mirrored across the plane coordinate = 0 of the mesh's box
// centre lands on a vertex, within tolerance times the box's diagonal.
inline ::testing::AssertionResult mirrorSymmetric(const KRMesh& mesh, int coordinate, float tolerance) {
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    float low = std::numeric_limits<float>::max();
    float high = -low;
    for (const KRVec3f& p : positions) {
        low = std::min(low, p[coordinate]);
        high = std::max(high, p[coordinate]);
    }
    const float centre = (low + high) * 0.5f;
    const float limit = tolerance * mesh.getBBox().getDiameter();
    for (const KRVec3f& p : positions) {
        KRVec3f image = p;
        image[coordinate] = 2.0f * centre - p[coordinate];
        float nearest = std::numeric_limits<float>::max();
        for (const KRVec3f& q : positions) {
            nearest = std::min(nearest, (q - image).length());
        }
        if (nearest > limit) {
            return ::testing::AssertionFailure() << "the mirror image of (" << p.x << ", " << p.y << ", " << p.z
                                                 << ") is " << nearest << " from the nearest vertex";
        }
    }
    return ::testing::AssertionSuccess();
}

inline float distanceToSegment(const KRVec3f& p, const KRVec3f& a, const KRVec3f& b) {
    const KRVec3f ab = b - a;
    const float length2 = ab.dot(ab);
    float t = length2 > 0.0f ? (p - a).dot(ab) / length2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const KRVec3f d = p - (a + ab * t);
    return std::sqrt(d.dot(d));
}

inline float distanceToPolyline(const KRVec3f& p, const std::vector<KRVec3f>& polyline) {
    float best = HUGE_VALF;
    for (size_t i = 0; i + 1 < polyline.size(); ++i) {
        best = std::fmin(best, distanceToSegment(p, polyline[i], polyline[i + 1]));
    }
    return best;
}

// The result edges that lie along the polyline (both ends and the middle of
// each within tolerance) and, when flags are given, are all flagged, make a
// path from a vertex within endReach of the polyline's first point to one
// within endReach of its last point. An open curve's ends need not be result
// vertices: the chain may stop at the last grid line that crosses it. On a
// curved surface an edge is a chord of the curve: its middle may also stand
// off by bulge times its squared length (1 / (8 R) for a circle of radius R).
inline ::testing::AssertionResult edgeChainAlong(const KRMesh& mesh, const std::vector<KRVec3f>& polyline,
                                                 float tolerance, float endReach, const KRBoolArray* flags = nullptr,
                                                 float bulge = 0.0f) {
    const KRVec3f& first = polyline.front();
    const KRVec3f& last = polyline.back();
    const auto within = [](const KRVec3f& a, const KRVec3f& b, float distance) {
        return (a - b).dot(a - b) <= distance * distance;
    };
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    int start = -1;
    for (int v = 0; v < mesh.getNumVertices(); ++v) {
        if (within(positions[v], first, endReach) && distanceToPolyline(positions[v], polyline) <= tolerance &&
            (start < 0 || (positions[v] - first).dot(positions[v] - first) <
                              (positions[start] - first).dot(positions[start] - first))) {
            start = v;
        }
    }
    if (start < 0) {
        return ::testing::AssertionFailure() << "no result vertex on the chain near its start (" << first.x << ", "
                                             << first.y << ", " << first.z << ")";
    }
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    const auto along = [&](int e) {
        const KRVec3f& a = positions[cache.edges[2 * e]];
        const KRVec3f& b = positions[cache.edges[2 * e + 1]];
        return (flags == nullptr || (e < flags->size() && flags->getBit(e))) &&
               distanceToPolyline(a, polyline) <= tolerance && distanceToPolyline(b, polyline) <= tolerance &&
               distanceToPolyline((a + b) * 0.5f, polyline) <= tolerance + bulge * (b - a).dot(b - a);
    };
    std::vector<bool> reached(static_cast<size_t>(mesh.getNumVertices()), false);
    std::vector<int> front{start};
    reached[static_cast<size_t>(start)] = true;
    while (!front.empty()) {
        const int v = front.back();
        front.pop_back();
        if (within(positions[v], last, endReach)) {
            return ::testing::AssertionSuccess();
        }
        for (const int e : cache.v2e.getBloc(v)) {
            const int other = cache.edges[2 * e] == v ? cache.edges[2 * e + 1] : cache.edges[2 * e];
            if (!reached[static_cast<size_t>(other)] && along(e)) {
                reached[static_cast<size_t>(other)] = true;
                front.push_back(other);
            }
        }
    }
    return ::testing::AssertionFailure() << "the result edges along the chain from (" << first.x << ", " << first.y
                                         << ", " << first.z << ") do not reach (" << last.x << ", " << last.y << ", "
                                         << last.z << ")" << (flags != nullptr ? " through flagged edges" : "");
}

// The distance from p to the triangle abc.
inline float distanceToTriangle(const KRVec3f& p, const KRVec3f& a, const KRVec3f& b, const KRVec3f& c) {
    const KRVec3f n = (b - a).cross(c - a);
    const float area2 = n.dot(n);
    if (area2 > 0.0f) {
        const float height = (p - a).dot(n) / area2;
        const KRVec3f foot = p - n * height;
        // Inside when the foot is on the inner side of every edge.
        if ((b - a).cross(foot - a).dot(n) >= 0.0f && (c - b).cross(foot - b).dot(n) >= 0.0f &&
            (a - c).cross(foot - c).dot(n) >= 0.0f) {
            return std::fabs(height) * std::sqrt(area2);
        }
    }
    return std::fmin(distanceToSegment(p, a, b), std::fmin(distanceToSegment(p, b, c), distanceToSegment(p, c, a)));
}

struct Box {
    KRVec3f low{HUGE_VALF, HUGE_VALF, HUGE_VALF};
    KRVec3f high{-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
    void add(const KRVec3f& p) {
        for (int k = 0; k < 3; ++k) {
            low[k] = std::fmin(low[k], p[k]);
            high[k] = std::fmax(high[k], p[k]);
        }
    }
    float diagonal() const { return std::sqrt((high - low).dot(high - low)); }
};

// The box of the vertices that faces use.
inline Box usedBox(const KRMesh& mesh) {
    Box box;
    for (const int v : mesh.getCornerIndices()) {
        box.add(mesh.getPositions()[v]);
    }
    return box;
}

// The result covers the input's box (no side moved by more than boxShare of
// the input's diagonal) and each of its vertices lies within surfaceShare of
// the diagonal from the input's faces (fans of their corners). Triangles
// are bucketed in a grid of cells no smaller than the reach, so that each
// vertex meets only the triangles around it.
inline ::testing::AssertionResult keepsShape(const KRMesh& result, const KRMesh& input, float boxShare,
                                             float surfaceShare) {
    const Box in = usedBox(input);
    const Box out = usedBox(result);
    const float diagonal = in.diagonal();
    for (int k = 0; k < 3; ++k) {
        const float moved = std::fmax(std::fabs(in.low[k] - out.low[k]), std::fabs(in.high[k] - out.high[k]));
        if (!(moved <= boxShare * diagonal)) {
            return ::testing::AssertionFailure() << "the box side of axis " << k << " moved by " << moved / diagonal
                                                 << " of the diagonal " << diagonal;
        }
    }
    const float reach = surfaceShare * diagonal;
    const float cell = std::fmax(reach, diagonal / 64.0f);
    const auto cellOf = [&](float value, int k) {
        return static_cast<long long>(std::floor((value - in.low[k]) / cell));
    };
    const auto key = [](long long x, long long y, long long z) {
        return (x * 73856093LL) ^ (y * 19349663LL) ^ (z * 83492791LL);
    };
    std::unordered_map<long long, std::vector<std::array<int, 3>>> cells;
    const auto& positions = input.getPositions();
    for (int f = 0; f < input.getNumFaces(); ++f) {
        const KRStaticArray<const int> vertices = input.getFaceVertices(f);
        for (long long i = 1; i + 1 < vertices.size(); ++i) {
            const std::array<int, 3> triangle{vertices[0], vertices[i], vertices[i + 1]};
            Box box;
            for (const int v : triangle) {
                box.add(positions[v]);
            }
            for (long long x = cellOf(box.low.x, 0); x <= cellOf(box.high.x, 0); ++x) {
                for (long long y = cellOf(box.low.y, 1); y <= cellOf(box.high.y, 1); ++y) {
                    for (long long z = cellOf(box.low.z, 2); z <= cellOf(box.high.z, 2); ++z) {
                        cells[key(x, y, z)].push_back(triangle);
                    }
                }
            }
        }
    }
    for (int v = 0; v < result.getNumVertices(); ++v) {
        const KRVec3f& p = result.getPositions()[v];
        float nearest = HUGE_VALF;
        for (long long dx = -1; dx <= 1; ++dx) {
            for (long long dy = -1; dy <= 1; ++dy) {
                for (long long dz = -1; dz <= 1; ++dz) {
                    const auto found = cells.find(key(cellOf(p.x, 0) + dx, cellOf(p.y, 1) + dy, cellOf(p.z, 2) + dz));
                    if (found == cells.end()) {
                        continue;
                    }
                    for (const std::array<int, 3>& t : found->second) {
                        nearest = std::fmin(nearest,
                                            distanceToTriangle(p, positions[t[0]], positions[t[1]], positions[t[2]]));
                    }
                }
            }
        }
        if (!(nearest <= reach)) {
            return ::testing::AssertionFailure()
                   << "result vertex " << v << " at (" << p.x << ", " << p.y << ", " << p.z << ") is more than "
                   << surfaceShare << " of the diagonal off the input";
        }
    }
    return ::testing::AssertionSuccess();
}

// The share of the faces that are quads.
inline double quadShare(const KRMesh& mesh) {
    int quads = 0;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        quads += mesh.getFaceSize(f) == 4 ? 1 : 0;
    }
    return mesh.getNumFaces() > 0 ? static_cast<double>(quads) / mesh.getNumFaces() : 0.0;
}

// The groups of faces joined by edges.
inline int partCount(const KRMesh& mesh) {
    return mesh.getNumFaces() > 0 ? mesh.getChartsCache(true)->getNumCharts() : 0;
}

}  // namespace EngineResultChecks
