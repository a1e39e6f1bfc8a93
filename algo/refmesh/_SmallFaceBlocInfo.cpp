/*
 * Splits a triangle mesh into face groups with their areas, and sums up the boundary of one group.
 * calcGroupsArea comes first: it produces the border edges, the faces of each group and the group
 * of each face, which extractFaceBlocBoundaryInfo then reads. The summary walks the corners of the
 * group's faces, gathers the border edges at each corner's vertex, and from them adds up lengths,
 * neighbouring polygroups and turning angles.
 */
#include "algo/refmesh/_SmallFaceBlocInfo.h"

#include "algo/topology/KRMeshTopoAlgo.h"
#include "algo/topology/KRSubSelAlgo.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg20 = 0.3490658503988659;
constexpr double kDeg110 = 1.9198621771937625;

// The angle the boundary turns by between two unit directions leaving a
// vertex: pi for opposite directions (a straight boundary turns by 0).
double turningAngle(const KRVec3f& a, const KRVec3f& b) {
    // The sign is flipped so that the result is the turn, not the angle between the directions:
    // opposite directions have dot -1, giving c = 1 and a turn of 0; perpendicular ones give pi/2,
    // and equal ones pi. The bounds tests keep rounding just outside [-1, 1] from reaching acos,
    // which would return NaN.
    const double c = -static_cast<double>(a.dot(b));
    if (c <= -1.0) {
        return kPi;
    }
    return c < 1.0 ? std::acos(c) : 0.0;
}

void noteNeighbour(_SmallFaceBlocInfo& info, int neighbour, int neighbourGroup, float length) {
    const int polygroup = (*info.polygroups)[neighbour];
    // The three arrays run in parallel, so k indexes all of them. On a repeat only the length
    // grows, and the face group of the first meeting stays.
    const long long k = info.neighbourPolygroups.find(polygroup);
    if (k >= 0) {
        info.sharedLengths[k] += length;
        return;
    }
    info.neighbourPolygroups.push_back(polygroup);
    info.neighbourGroups.push_back(neighbourGroup);
    info.sharedLengths.push_back(length);
}

void noteTurns(_SmallFaceBlocInfo& info, const KRArray<KRVec3f>& directions) {
    for (long long i = 0; i < directions.size(); ++i) {
        // Each pair is taken once: two border edges at a vertex give one turn, three give three,
        // and fewer than two give none. A turn above 110 degrees is also in the sum and count of
        // those above 20.
        for (long long j = i + 1; j < directions.size(); ++j) {
            const float turn = static_cast<float>(turningAngle(directions[i], directions[j]));
            if (turn > kDeg20) {
                info.turnAngleSum += turn;
                ++info.turnAngleCount;
            }
            if (turn > kDeg110) {
                ++info.sharpTurnCount;
            }
            info.maxTurnAngle = std::max(info.maxTurnAngle, turn);
        }
    }
}

}  // namespace

int faceAcrossEdge(const KRMeshTopoCache& cache, int e, int f) { return e < 0 ? -1 : cache.getOtherFace_MM(e, f); }

void calcGroupsArea(KRArray<float>& faceGroupArea, KRArray<float>& groupArea, KRArrayByBlocs<int>& groupFaces,
                    KRArray<int>& faceGroup, KRBoolArray& borderEdges, const KRMesh& mesh) {
    const KRMeshMaps& maps = mesh.getMeshMaps();
    const KRArray<int>* polygroups = maps.getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    borderEdges.clearArray();
    if (polygroups != nullptr) {
        KRSubSelAlgo::selectFaceGroupsBoundary<int>(borderEdges, *polygroups, mesh, false);
    }
    // Hard edges join the polygroup borders; without a polygroup map they alone separate the
    // groups.
    if (const KRBoolArray* hardEdges = maps.getHardEdges_AsEdge(true)) {
        borderEdges.set(*hardEdges);
    }
    // The border edges must be complete here, since the grouping does not cross them.
    KRMeshTopoAlgo::groupConnectedFaces_Manifold(groupFaces, faceGroup, mesh, &borderEdges);
    const KRMeshTrianglesCache& triangles = *mesh.getTrianglesCache(true);
    triangles.makeNormalsCurrent();
    // The cache holds twice each triangle's area.
    const KRArray<float>& doubledAreas = triangles.triangleAreas;
    groupArea.clear();
    groupArea.resize(groupFaces.getNumBlocs(), 0.0f);
    for (long long g = 0; g < groupFaces.getNumBlocs(); ++g) {
        for (const int f : groupFaces.getBloc(g)) {
            groupArea[g] += 0.5f * doubledAreas[f];
        }
    }
    faceGroupArea.clear();
    faceGroupArea.resize(faceGroup.size(), 0.0f);
    for (long long f = 0; f < faceGroup.size(); ++f) {
        // A face without a group has a negative index and keeps area 0.
        if (faceGroup[f] >= 0) {
            faceGroupArea[f] = groupArea[faceGroup[f]];
        }
    }
}

void extractFaceBlocBoundaryInfo(_SmallFaceBlocInfo& info, const KRArrayByBlocs<int>& groupFaces,
                                 const KRArray<int>& faceGroup, const KRBoolArray& borderEdges, int group,
                                 const KRMesh& mesh) {
    // Everything but polygroups is reset, so one info can serve group after group.
    info.neighbourPolygroups.clear();
    info.neighbourGroups.clear();
    info.sharedLengths.clear();
    info.turnAngleSum = 0.0f;
    info.turnAngleCount = 0;
    info.sharpTurnCount = 0;
    info.maxTurnAngle = 0.0f;
    info.boundaryLength = 0.0f;
    const KRMeshTopoCache& cache = krValidTopoCache(mesh);
    const KRArray<float>& lengths = mesh.getCentersCache(true)->getEdgeLengths();
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    const KRArray<int>& corners = mesh.getCornerIndices();
    KRArray<KRVec3f> directions;
    for (const int f : groupFaces.getBloc(group)) {
        for (int c = 3 * f; c < 3 * f + 3; ++c) {
            const int v = corners[c];
            directions.clear();
            // These are all edges at the vertex, including border edges that are not sides of f.
            // Such an edge adds to the directions and the length, but faceAcrossEdge gives -1 for
            // it, so no neighbour is noted.
            for (const int e : cache.v2e.getBloc(v)) {
                if (!krBitOrFalse(borderEdges, e)) {
                    continue;
                }
                const int other = cache.edges[2 * e] == v ? cache.edges[2 * e + 1] : cache.edges[2 * e];
                KRVec3f direction = positions[other] - positions[v];
                direction.normalize();
                directions.push_back(direction);
                info.boundaryLength += lengths[e];
                const int neighbour = faceAcrossEdge(cache, e, f);
                if (neighbour >= 0) {
                    noteNeighbour(info, neighbour, faceGroup[neighbour], lengths[e]);
                }
            }
            // Needs every direction at the vertex, hence after the edge loop.
            noteTurns(info, directions);
        }
    }
    // Each side is met from both its ends. For a lone triangle with border sides 3, 4 and 5 and no
    // other border edges at its vertices, the corners add up to 24, halved to 12. The shared
    // lengths are not halved: they stay 6, 8 and 10.
    info.boundaryLength *= 0.5f;
}
