#pragma once

#include "KRBoolArray.h"
#include "KRMesh.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTopoCache.h"
#include "KRVec3f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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
            return ::testing::AssertionFailure() << "face " << f << " at (" << centre.x << ", " << centre.y << ", "
                                                 << centre.z << ") faces inwards";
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

inline int nearestVertex(const KRMesh& mesh, const KRVec3f& p) {
    int best = -1;
    float bestDistance = HUGE_VALF;
    for (int v = 0; v < mesh.getNumVertices(); ++v) {
        const KRVec3f d = mesh.getPositions()[v] - p;
        if (d.dot(d) < bestDistance) {
            bestDistance = d.dot(d);
            best = v;
        }
    }
    return best;
}

// The result has vertices at both ends of the polyline, joined by a path of
// result edges that lie along it (both ends and the middle of each within
// tolerance) and, when flags are given, are all flagged.
inline ::testing::AssertionResult edgeChainAlong(const KRMesh& mesh, const std::vector<KRVec3f>& polyline,
                                                 float tolerance, const KRBoolArray* flags = nullptr) {
    const KRVec3f& first = polyline.front();
    const KRVec3f& last = polyline.back();
    const int start = nearestVertex(mesh, first);
    const int end = nearestVertex(mesh, last);
    for (const int v : {start, end}) {
        const KRVec3f& p = mesh.getPositions()[v];
        const KRVec3f& goal = v == start ? first : last;
        if (std::sqrt((p - goal).dot(p - goal)) > tolerance) {
            return ::testing::AssertionFailure() << "no result vertex at the end (" << goal.x << ", " << goal.y
                                                 << ", " << goal.z << ") of the chain";
        }
    }
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    const auto along = [&](int e) {
        const KRVec3f& a = mesh.getPositions()[cache.edges[2 * e]];
        const KRVec3f& b = mesh.getPositions()[cache.edges[2 * e + 1]];
        return (flags == nullptr || (e < flags->size() && flags->getBit(e))) && distanceToPolyline(a, polyline) <= tolerance &&
               distanceToPolyline(b, polyline) <= tolerance &&
               distanceToPolyline((a + b) * 0.5f, polyline) <= tolerance;
    };
    std::vector<bool> reached(static_cast<size_t>(mesh.getNumVertices()), false);
    std::vector<int> front{start};
    reached[static_cast<size_t>(start)] = true;
    while (!front.empty()) {
        const int v = front.back();
        front.pop_back();
        for (const int e : cache.v2e.getBloc(v)) {
            const int other = cache.edges[2 * e] == v ? cache.edges[2 * e + 1] : cache.edges[2 * e];
            if (!reached[static_cast<size_t>(other)] && along(e)) {
                reached[static_cast<size_t>(other)] = true;
                front.push_back(other);
            }
        }
    }
    if (!reached[static_cast<size_t>(end)]) {
        return ::testing::AssertionFailure() << "the result edges along the chain from (" << first.x << ", "
                                             << first.y << ", " << first.z << ") do not reach (" << last.x << ", "
                                             << last.y << ", " << last.z << ")"
                                             << (flags != nullptr ? " through flagged edges" : "");
    }
    return ::testing::AssertionSuccess();
}

}  // namespace EngineResultChecks
