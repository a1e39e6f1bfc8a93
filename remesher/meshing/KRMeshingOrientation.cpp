#include "remesher/meshing/KRMeshingOrientation.h"

#include "algo/topology/KRMeshTopoAlgo.h"
#include "algo/topology/KRMiscMeshAlgo.h"
#include "framework/core/KRBoolArray.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/meshing/KRNGonToQuadAlgo.h"

#include <algorithm>

KRVec3f KRMeshingOrientation::faceAreaVector(const KRMesh& mesh, int f) {
    KRVec3f n;
    KRMiscMeshAlgo::calcFaceNormal_NotNormalized(n, KRStaticArray<const KRVec3f>(mesh.getPositions()),
                                                 mesh.getFaceVertices(f));
    return n;
}

KRVec3f KRMeshingOrientation::partNormalAt(const ARA_SubMeshData& part, const KRMesh& result, int f) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    const KRArray<int>& corners = mesh.getCornerIndices();
    const long long T = corners.size() / 3;
    KRVec3f sum(0, 0, 0);
    for (const int v : result.getFaceVertices(f)) {
        const int t = v < part.outVtxRefTriangle.size() ? part.outVtxRefTriangle[v] : -1;
        if (t < 0 || t >= T) {
            continue;
        }
        const KRVec3f& a = p[corners[3 * t]];
        const KRVec3f n = (p[corners[3 * t + 1]] - a).cross(p[corners[3 * t + 2]] - a);
        const float length = n.length();
        if (length > 0.0f) {
            sum += n * (1.0f / length);
        }
    }
    return sum;
}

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
    const float radius = moving != nullptr ? diameter : diameter / 40.0f;
    int placed = 0;
    KRArray<KRVec3f> moved;
    if (moving != nullptr) {
        moved = KRArray<KRVec3f>(result.getPositions().begin(), result.getPositions().end());
    }
    for (int v = 0; v < result.getNumVertices(); ++v) {
        const int t = part.outVtxRefTriangle[v];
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
        agreement[piece[f]] += reversed.getBit(f) ? -dot : dot;
    }
    KRArray<int> faces;
    for (int f = 0; f < result.getNumFaces(); ++f) {
        if (reversed.getBit(f) != (agreement[piece[f]] < 0.0)) {
            faces.push_back(f);
        }
    }
    KRMeshTopoAlgo::reverseFaces(result, faces);
    return static_cast<int>(faces.size());
}
