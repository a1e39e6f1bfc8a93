/*
 * Measures the faces of a part's result against the part's triangle mesh and turns those that
 * disagree with it. The link between the two meshes is `outVtxRefTriangle`, one part triangle per
 * result vertex: `placeOnPartTriangles` fills its gaps, and the normal queries and
 * `orientLikeThePart` read it, so placing comes first if vertices were added. A test for a turned
 * face starts with the cheap sum of normals at the vertices and gathers neighbouring triangles
 * only when the face points against that sum. The overloads taking positions weigh a trial move
 * without touching the mesh, but still use the stored triangles.
 */
#include "remesher/meshing/KRMeshingOrientation.h"

#include "algo/topology/KRMeshTopoAlgo.h"
#include "algo/topology/KRMiscMeshAlgo.h"
#include "framework/core/KRBoolArray.h"
#include "framework/math/KRBasicGeom.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/meshing/KRNGonToQuadAlgo.h"

#include <algorithm>
#include <cfloat>

namespace {

// A result vertex this close to an edge or a corner of its part triangle,
// in lengths of the triangle's longest edge, stands on it.
constexpr float kOnTriangleSideShare = 1e-3f;

// A triangle without area gives the zero vector, so it adds nothing to a sum and leaves any dot
// product at zero.
KRVec3f unitNormal(const KRMesh& mesh, int t) {
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    const KRArray<int>& corners = mesh.getCornerIndices();
    const KRVec3f& a = p[corners[3 * t]];
    const KRVec3f n = (p[corners[3 * t + 1]] - a).cross(p[corners[3 * t + 2]] - a);
    const float length = n.length();
    return length > 0.0f ? n * (1.0f / length) : KRVec3f(0, 0, 0);
}

// Corners are stored three per triangle, so corner 7 belongs to triangle 2. The search keeps each
// triangle once in the list, also across several calls on the same list.
void addTrianglesOfCorners(const KRStaticArray<const int>& corners, KRArray<int>& triangles) {
    for (const int c : corners) {
        if (triangles.find(c / 3) < 0) {
            triangles.push_back(c / 3);
        }
    }
}

// Triangle t, and where the point stands on a corner or an edge of t, the
// triangles meeting there: a point on a crease lies on both sides of it.
void addTrianglesAt(const KRMesh& mesh, int t, const KRVec3f& at, KRArray<int>& triangles) {
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    const KRArray<int>& corners = mesh.getCornerIndices();
    if (triangles.find(t) < 0) {
        triangles.push_back(t);
    }
    float longest = 0.0f;
    for (int k = 0; k < 3; ++k) {
        longest = std::max(longest, p[corners[3 * t + k]].distance(p[corners[3 * t + (k + 1) % 3]]));
    }
    // The tolerance scales with the triangle: with a longest edge of 2 a point counts as on a side
    // within 0.002.
    const float tolerance = kOnTriangleSideShare * longest;
    // Corners are tested before edges because a point at a corner also lies on two edges. The edge
    // test would stop at the first of them and miss the other triangles around the corner.
    for (int k = 0; k < 3; ++k) {
        if (p[corners[3 * t + k]].distance(at) <= tolerance) {
            addTrianglesOfCorners(mesh.getTopoCache(true)->v2c.getBloc(corners[3 * t + k]), triangles);
            return;
        }
    }
    for (int k = 0; k < 3; ++k) {
        KRVec3f foot;
        if (KRBasicGeom::distPointSegment(at, p[corners[3 * t + k]], p[corners[3 * t + (k + 1) % 3]], foot) <=
            tolerance) {
            const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
            if (topo.fae[3 * t + k] >= 0) {
                addTrianglesOfCorners(topo.e2c.getBloc(topo.fae[3 * t + k]), triangles);
            }
            return;
        }
    }
}

}  // namespace

KRVec3f KRMeshingOrientation::faceAreaVector(const KRMesh& mesh, int f) {
    return faceAreaVector(mesh, KRStaticArray<const KRVec3f>(mesh.getPositions()), f);
}

KRVec3f KRMeshingOrientation::faceAreaVector(const KRMesh& mesh, const KRStaticArray<const KRVec3f>& positions, int f) {
    KRVec3f n;
    KRMiscMeshAlgo::calcFaceNormal_NotNormalized(n, positions, mesh.getFaceVertices(f));
    return n;
}

// Only the direction of the sum matters to the callers that test its sign, so it is not
// normalized. Vertices past the end of the reference array or with an index out of range are
// skipped, and normals that oppose each other can cancel to zero. The part must have its input
// mesh here, as there is no null check.
KRVec3f KRMeshingOrientation::partNormalAt(const ARA_SubMeshData& part, const KRMesh& result, int f) {
    const long long T = part.inputRefMesh->getCornerIndices().size() / 3;
    KRVec3f sum(0, 0, 0);
    for (const int v : result.getFaceVertices(f)) {
        const int t = v < part.outVtxRefTriangle.size() ? part.outVtxRefTriangle[v] : -1;
        if (t >= 0 && t < T) {
            sum += unitNormal(*part.inputRefMesh, t);
        }
    }
    return sum;
}

KRVec3f KRMeshingOrientation::partNormalFacing(const ARA_SubMeshData& part, const KRMesh& result, int f) {
    return partNormalFacing(part, result, KRStaticArray<const KRVec3f>(result.getPositions()), f);
}

KRVec3f KRMeshingOrientation::partNormalFacing(const ARA_SubMeshData& part, const KRMesh& result,
                                               const KRStaticArray<const KRVec3f>& positions, int f) {
    const KRMesh& mesh = *part.inputRefMesh;
    const long long T = mesh.getCornerIndices().size() / 3;
    KRArray<int> triangles;
    KRVec3f centre(0, 0, 0);
    for (const int v : result.getFaceVertices(f)) {
        const KRVec3f& at = positions[v];
        centre += at;
        const int t = v < part.outVtxRefTriangle.size() ? part.outVtxRefTriangle[v] : -1;
        if (t >= 0 && t < T) {
            addTrianglesAt(mesh, t, at, triangles);
        }
    }
    // With no triangle known the zero normal makes every dot product zero, so the face does not
    // count as turned. Past this point the face has at least one vertex, which keeps the division
    // below valid.
    if (triangles.empty()) {
        return KRVec3f(0, 0, 0);
    }
    centre = centre * (1.0f / static_cast<float>(result.getFaceSize(f)));
    const int nearest = nearestPartTriangle(mesh, triangles, centre);
    return unitNormal(mesh, nearest >= 0 ? nearest : triangles[0]);
}

KRVec3f KRMeshingOrientation::partNormalUnder(const ARA_SubMeshData& part, const KRMesh& result, int f) {
    return partNormalUnder(part, result, KRStaticArray<const KRVec3f>(result.getPositions()), f);
}

KRVec3f KRMeshingOrientation::partNormalUnder(const ARA_SubMeshData& part, const KRMesh& result,
                                              const KRStaticArray<const KRVec3f>& positions, int f) {
    // This normal comes from the stored triangles alone; trial positions change only the face's
    // area vector and the choice made in `partNormalFacing`.
    const KRVec3f plain = partNormalAt(part, result, f);
    return faceAreaVector(result, positions, f).dot(plain) < 0.0f ? partNormalFacing(part, result, positions, f)
                                                                  : plain;
}

bool KRMeshingOrientation::isTurned(const ARA_SubMeshData& part, const KRMesh& result, int f) {
    return isTurned(part, result, KRStaticArray<const KRVec3f>(result.getPositions()), f);
}

// If the face does not point against the plain sum, the same dot product is taken again here and
// is not negative. A face is therefore turned only when it opposes both normals, and one with zero
// area never is.
bool KRMeshingOrientation::isTurned(const ARA_SubMeshData& part, const KRMesh& result,
                                    const KRStaticArray<const KRVec3f>& positions, int f) {
    return faceAreaVector(result, positions, f).dot(partNormalUnder(part, result, positions, f)) < 0.0f;
}

int KRMeshingOrientation::nearestPartTriangle(const KRMesh& mesh, const KRArray<int>& triangles, KRVec3f& point) {
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    const KRArray<int>& corners = mesh.getCornerIndices();
    float best = -1.0f;
    int nearest = -1;
    // The best foot is kept apart from `point`, since every triangle has to be measured from the
    // original position. If no triangle qualifies, `point` stays as it was.
    KRVec3f onMesh = point;
    for (const int t : triangles) {
        const KRVec3f& a = p[corners[3 * t]];
        const KRVec3f& b = p[corners[3 * t + 1]];
        const KRVec3f& c = p[corners[3 * t + 2]];
        KRVec3f foot = point;
        float distance = 0.0f;
        projectPointOnTriangle(foot, distance, point, a, b, c, (b - a).cross(c - a).normalized());
        if (foot.isFinite() && distance < FLT_MAX && (best < 0.0f || distance < best)) {
            best = distance;
            onMesh = foot;
            nearest = t;
        }
    }
    point = onMesh;
    return nearest;
}

// Flood fill with an explicit stack, so large pieces cannot exhaust the call stack. Pieces are
// numbered from 0 in the order of their lowest face index.
KRArray<int> KRMeshingOrientation::pieceOfFaces(const KRMesh& mesh, int& pieces) {
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const int faceCount = mesh.getNumFaces();
    KRArray<int> piece(faceCount, -1);
    KRArray<int> stack;
    pieces = 0;
    for (int seed = 0; seed < faceCount; ++seed) {
        if (piece[seed] >= 0) {
            continue;
        }
        piece[seed] = pieces;
        stack.push_back(seed);
        while (!stack.empty()) {
            const int f = stack.back();
            stack.pop_back();
            for (int c = mesh.getFaceStart(f); c < mesh.getFaceEnd(f); ++c) {
                const int e = topo.fae[c];
                const int across = e >= 0 ? KRNGonToQuadAlgo::faceAcross(mesh, e, f) : -1;
                if (across >= 0 && piece[across] < 0) {
                    // Marking a face when it is pushed, not when it is popped, keeps it from
                    // entering the stack twice.
                    piece[across] = pieces;
                    stack.push_back(across);
                }
            }
        }
        ++pieces;
    }
    return piece;
}

int KRMeshingOrientation::placeOnPartTriangles(ARA_SubMeshData& part, const KRBoolArray* moving) {
    KRMesh& result = part.resultMesh;
    if (part.inputRefMesh == nullptr || result.getNumVertices() == 0) {
        return 0;
    }
    const long long triangles = part.inputRefMesh->getCornerIndices().size() / 3;
    part.outVtxRefTriangle.resize(result.getNumVertices(), -1);
    const KRMeshTreeCache& tree = *part.inputRefMesh->getTreeCache(true);
    // Vertices that move are taken to the part from wherever they lie.
    const float diameter = part.inputRefMesh->getBBox().getDiameter();
    // Without `moving` a diameter of 80 gives a search radius of 2. With it, the full diameter
    // applies to every unplaced vertex, flagged or not, but only flagged ones change position.
    const float radius = moving != nullptr ? diameter : diameter / 40.0f;
    int placed = 0;
    KRArray<KRVec3f> moved;
    if (moving != nullptr) {
        moved = KRArray<KRVec3f>(result.getPositions().begin(), result.getPositions().end());
    }
    for (int v = 0; v < result.getNumVertices(); ++v) {
        const int t = part.outVtxRefTriangle[v];
        // A vertex that already has a valid triangle is neither placed again nor moved, even when
        // flagged.
        if (t >= 0 && t < triangles) {
            continue;
        }
        int face = -1;
        int triangle = -1;
        KRVec3f onPart;
        float distance = 0.0f;
        tree.projectPointOnMesh(face, triangle, onPart, distance, result.getPositions()[v], radius);
        if (face >= 0 && face < triangles) {
            part.outVtxRefTriangle[v] = face;
            if (moving != nullptr && v < moving->size() && moving->getBit(v)) {
                moved[v] = onPart;
            }
            ++placed;
        }
    }
    if (moving != nullptr) {
        result.swapVertices(moved);
    }
    return placed;
}

int KRMeshingOrientation::orientLikeThePart(ARA_SubMeshData& part) {
    KRMesh& result = part.resultMesh;
    if (result.getNumFaces() == 0 || part.inputRefMesh == nullptr) {
        return 0;
    }
    // A piece that cannot be made consistent keeps its faces as they are;
    // the others are still made consistent.
    KRArray<int> consistent;
    KRMeshTopoAlgo::listFacesToOrientPieces(result, consistent);
    KRBoolArray reversed(result.getNumFaces(), false);
    for (const int f : consistent) {
        reversed.setBit(f);
    }
    int pieces = 0;
    const KRArray<int> piece = pieceOfFaces(result, pieces);
    KRArray<double> agreement(pieces, 0.0);
    for (int f = 0; f < result.getNumFaces(); ++f) {
        const double dot = faceAreaVector(result, f).dot(partNormalAt(part, result, f));
        // Faces about to be reversed count with the opposite sign, so the sum describes the piece
        // as it will be once consistent. Larger faces weigh more through the length of their area
        // vector.
        agreement[piece[f]] += reversed.getBit(f) ? -dot : dot;
    }
    KRArray<int> faces;
    for (int f = 0; f < result.getNumFaces(); ++f) {
        // Two reversals cancel, so a face is flipped when exactly one applies. With dots -5, -4
        // and 3 and the third face listed, the sum is -12: the first two are reversed and the
        // third stays. A sum of zero leaves just the reversals for consistency.
        if (reversed.getBit(f) != (agreement[piece[f]] < 0.0)) {
            faces.push_back(f);
        }
    }
    KRMeshTopoAlgo::reverseFaces(result, faces);
    return static_cast<int>(faces.size());
}
