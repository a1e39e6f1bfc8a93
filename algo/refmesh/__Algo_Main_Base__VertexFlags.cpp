/*
 * Gives each vertex its flags before decimation, telling free vertices from those on borders,
 * feature lines and corners. The threads each classify a slice of the vertices: unreferenced ones
 * are tallied, open fans follow the border mode, and closed fans are tested for group borders and
 * creases. What feature edges mean for a vertex depends on their number and, for two, on the angle
 * between them. The tallies are summed after the phase to give the active vertex count.
 */
#include "algo/refmesh/__Algo_Main_Base__.h"

namespace {

// Which feature test a closed fan gets, from the store's groups and creases
// and the settings.
enum FeatureCase { kGroupsAndCreases, kGroupsLocked, kGroupsSliding, kCreasesOnly, kNoFeature, kUntouched };

// The open-fan values replace the whole flag byte, while the group boundary value is added to
// VTX_ACTIVE.
constexpr unsigned char kOpenFanSliding = 11;
constexpr unsigned char kOpenFanLocked = 15;
constexpr unsigned char kLockedOnGroupBoundary = 13;
constexpr unsigned char kCornerValue = KRProgMesh::VTX_FEATURE_CORNER | KRProgMesh::VTX_FEATURE_LINE;
// Above 20 degrees two feature edges make a corner.
constexpr double kCornerAngle = 0.3490658503988659;

}  // namespace

void __Algo_Main_Base__::buildVtxFlags() {
    vertexFlags.resize(vertexCount(), 0);
    runPhase(TASK_VERTEX_FLAGS);
    int unreferenced = 0;
    for (const KR_PM_ByThreadData& record : threadData) {
        unreferenced += record.unreferencedVertexTally;
    }
    unreferencedVertexCount = unreferenced;
    activeVertexCount = vertexCount() - unreferenced;
}

void __Algo_Main_Base__::ThFunc_buildVtxFlags(KR_PM_ByThreadData& record) {
    ThFunc_buildVtxFlags(record.vertexSlice[0], record.vertexSlice[1], record.unreferencedVertexTally);
}

void __Algo_Main_Base__::ThFunc_buildVtxFlags(int begin, int end, int& tally) {
    // Groups and creases together come first, then groups alone, then creases alone. The border
    // mode decides only when the store has neither.
    int featureCase = kNoFeature;
    if (hasTriangleGroups && hasEdgeCreases) {
        featureCase = kGroupsAndCreases;
    } else if (hasTriangleGroups) {
        featureCase = groupBoundaryAndEdgeCreaseMode == 2 ? kGroupsLocked : kGroupsSliding;
    } else if (hasEdgeCreases) {
        featureCase = kCreasesOnly;
    } else if (borderMode == 0) {
        featureCase = kUntouched;
    }
    // Flags and tally stay as they were before the call.
    if (featureCase == kUntouched) {
        return;
    }
    // One scratch per call: threads share nothing, and the arrays are reused from vertex to
    // vertex.
    FanScratch scratch;
    for (int v = begin; v < end; ++v) {
        getAdjCornersAndVertices(scratch.neighbours, scratch.corners, v);
        if (scratch.corners.empty()) {
            vertexFlags[v] = 0;
            ++tally;
            continue;
        }
        // Around a closed fan neighbours and corners are equal in number, say 6 and 6; a border
        // vertex with 3 triangles has 4 neighbours.
        if (scratch.neighbours.size() != scratch.corners.size()) {
            vertexFlags[v] = borderMode == 1 ? kOpenFanSliding : kOpenFanLocked;
            continue;
        }
        vertexFlags[v] = VTX_ACTIVE;
        if (featureCase != kNoFeature) {
            vertexFlags[v] |= classifyClosedFan(v, featureCase, scratch);
        }
    }
}

// Returns the bits to add to VTX_ACTIVE, 0 for a vertex that no feature holds.
unsigned char __Algo_Main_Base__::classifyClosedFan(int v, int featureCase, FanScratch& scratch) const {
    KRArray<int>& neighbours = scratch.neighbours;
    KRArray<int>& corners = scratch.corners;
    KRArray<int>& pairs = scratch.pairs;
    KRArray<int>& features = scratch.features;
    // One triangle of another group is enough here, whatever the direction of the boundary.
    if (featureCase == kGroupsLocked) {
        const int group = triangleGroups[corners[0] / 3];
        for (int c : corners) {
            if (triangleGroups[c / 3] != group) {
                return kLockedOnGroupBoundary;
            }
        }
        return 0;
    }
    // Decides what pairs holds: triangle indices here, edge uses otherwise. Edge use 17 is edge 2
    // of triangle 5, which is why the other cases divide by 3 before reading a group. Entries 2k
    // and 2k + 1 are the two sides of the edge to neighbours[k], negative where a side is absent.
    const bool byTriangles = featureCase == kGroupsSliding;
    if (byTriangles) {
        getAdjCornersAndVerticesAndE2F(neighbours, corners, pairs, v);
    } else {
        getAdjCornersAndVerticesAndE2EU(neighbours, corners, pairs, v);
    }
    const auto crease = [this](int edgeUse) {
        return edgeUse >= 0 && ((triangleFlags[edgeUse / 3] >> (edgeUse % 3)) & 1u);
    };
    features.clear();
    for (long long k = 0; k < neighbours.size(); ++k) {
        const int first = pairs[2 * k];
        const int second = pairs[2 * k + 1];
        const bool bothExist = first >= 0 && second >= 0;
        bool feature = false;
        if (featureCase == kGroupsSliding) {
            feature = bothExist && triangleGroups[first] != triangleGroups[second];
        } else if (featureCase == kGroupsAndCreases) {
            feature = (bothExist && triangleGroups[first / 3] != triangleGroups[second / 3]) || crease(first) ||
                      crease(second);
        } else {
            feature = bothExist && (crease(first) || crease(second));
        }
        if (feature) {
            features.push_back(neighbours[k]);
        }
    }
    // In this mode even a vertex on a straight line gets the corner value, and the pre-pass then
    // neither removes it nor collapses onto it.
    const bool locksLines = featureCase == kGroupsAndCreases && groupBoundaryAndEdgeCreaseMode == 2;
    return directionRule(v, features, locksLines ? kCornerValue : VTX_FEATURE_LINE);
}

unsigned char __Algo_Main_Base__::directionRule(int v, const KRArray<int>& featureNeighbours,
                                                unsigned char lineValue) const {
    // A single feature edge ends here and does not hold the vertex; three or more meet in a
    // junction, which is a corner at any angle.
    if (featureNeighbours.size() < 2) {
        return 0;
    }
    if (featureNeighbours.size() > 2) {
        return kCornerValue;
    }
    // Both edges lead away from v and point opposite ways on a straight line, so the angle has to
    // be the one between lines, 0 there. A bend of 30 degrees, about 0.52, makes a corner; one of
    // 10 degrees, about 0.17, gives lineValue.
    const KRVec3f d0 = vertexPositions[featureNeighbours[0]] - vertexPositions[v];
    const KRVec3f d1 = vertexPositions[featureNeighbours[1]] - vertexPositions[v];
    const float angle = static_cast<float>(d0.angleLineD(d1));
    return angle > kCornerAngle ? kCornerValue : lineValue;
}
