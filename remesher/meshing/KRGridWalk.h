#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3f.h"
#include "remesher/meshing/KRGridLineCrossings.h"
#include "remesher/meshing/KRMeshingPartView.h"

class KRAutoRetopoAlgo;
struct ARA_SubMeshData;
struct VertexNode;

// One unit step of the quad extraction's grid walk: from a node along a grid
// direction, triangle after triangle, across uncut edges, seams and mesh
// vertices, to the node at the next integer value of the moving coordinate
// (found again when it exists, created otherwise). One object per step
// (KRAutoRetopoAlgo::goToNextInteger).
//
// The walker follows the line of the fixed coordinate in the current
// triangle's chart. Its position is kept exactly while it is known exactly:
// the start point, a triangle corner, or the crossing of the line with the
// edge it entered by; every test of a crossing against a value is an exact
// orientation test, so a grid point on an edge or a vertex is seen the same
// way from each of its triangles. Through a vertex the walker turns around
// the vertex, across the edge leaving it in each triangle, until it finds the
// triangle the line goes on into; when a border ends that turn it turns the
// other way from where it started.
class KRGridWalk {
public:
    // The walk's stop codes (0 is an arrival).
    static constexpr int kArrived = 0;
    static constexpr int kUncrossableEdge = 1;
    static constexpr int kOutOfRange = 2;
    static constexpr int kLooping = 3;
    static constexpr int kNoExit = 4;
    static constexpr int kDegenerate = 5;

    struct Arrival {
        VertexNode* node = nullptr;
        int dir = 0;
        int triangle = -1;
        KRVec2f uv;
        bool sameValue = false;
    };

    KRGridWalk(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part, VertexNode* start, int dir, int triangle,
               const KRVec2f& uv, bool firstStepFromSeed);
    KRGridWalk(const KRGridWalk&) = delete;
    KRGridWalk& operator=(const KRGridWalk&) = delete;

    // Walks; kArrived with out filled, else the stop code (out untouched).
    int run(Arrival& out);

private:
    enum class Entry { start, corner, edge };

    // Where the walker is: triangle, chart values and how it got there.
    struct State {
        int triangle = -1;
        int previous = -1;
        // The walk direction in the triangle's chart, and the direction of
        // the actual motion (-1 while the walker has not moved).
        int dir = 0;
        int travelDir = -1;
        double s0 = 0.0;
        double fixed = 0.0;
        Entry entry = Entry::start;
        // The local corner or edge of the entry.
        int entryIndex = -1;
        double entryValue = 0.0;
        bool excluded[3] = {false, false, false};
        bool atStart = true;
    };

    // The turn around a vertex met by the line.
    struct Rotation {
        int vertex = -1;
        State origin;
        int originCorner = -1;
        int sense = 1;
        bool switched = false;
        int turns = 0;
    };

    struct Exit {
        KRGridLineCrossings::Crossing crossing;
        int corner = -1;
        // Sign of the exit against the entry point.
        int fromEntry = 0;
    };

    bool takeCachedLink(Arrival& out);
    void initState(const KRVec2f& uv);
    KRGridLineCrossings currentLines() const;
    int findExit(const KRGridLineCrossings& lines, Exit& exit) const;
    int compareWithEntry(const KRGridLineCrossings& lines, const KRGridLineCrossings::Crossing& crossing) const;
    int compareEntryWith(const KRGridLineCrossings& lines, double value) const;
    bool chooseStopValue(const KRGridLineCrossings& lines, const Exit& exit, double& target, bool& sameValue,
                         bool& inRange) const;
    void collectFrozenBorderNode(const Exit& exit);
    int cross(const Exit& exit);
    int crossEdge(int localEdge, const Exit& exit, int vertex);
    int cornerRotation(const Exit& exit, int vertex);
    // Inside a turn around the vertex the walk entered this triangle by.
    bool isTurningAtEntry() const;
    // Starts the turn around vertex again from where it began, the other
    // way round.
    int turnTheOtherWay(int vertex);
    int arrive(const KRGridLineCrossings& lines, const Exit& exit, double target, bool sameValue, Arrival& out);
    bool arrivalPosition(const KRVec2f& uv, int corner, int edge, const Exit& exit, KRVec3f& position) const;
    bool barycentricPosition(const KRVec2f& uv, KRVec3f& position) const;
    KRVec3f edgePosition(int localEdge, const KRVec2f& uv) const;
    KRVec3f fallbackPosition(const KRVec2f& uv, const Exit& exit) const;
    VertexNode* findOrCreateNode(const KRVec2f& uv, const KRVec3f& position, int corner, int edge, const Exit& exit);
    void recordLinks(const Arrival& out);
    int outgoingDir(int fromEntry) const;

    KRAutoRetopoAlgo& m_algo;
    ARA_SubMeshData& m_part;
    KRMeshingPartView m_view;
    VertexNode* m_start;
    int m_startDir;
    int m_startTriangle;
    KRVec2f m_startUV;
    bool m_firstStepFromSeed;
    bool m_startIsSeed;
    int m_startVertex;
    long long m_frozenCountAtStart;
    State m_state;
    Rotation m_rotation;
    int m_steps = 0;
};
