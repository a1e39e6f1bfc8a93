#pragma once

#include "framework/app/KRProgressBar.h"
#include "framework3d/mesh/KRMesh.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/meshing/KRMeshingRunObjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <tuple>

// A remesher and one part record over a hand-made triangle mesh whose UVs are
// written directly, for the quad-extraction tests. Triangles are added one by
// one with a position and a UV per corner: equal positions are one vertex,
// and a vertex keeps one UV coordinate per distinct UV, so that a chart
// boundary becomes a seam.
class KRMeshingTestPart {
public:
    KRMeshingTestPart();
    ~KRMeshingTestPart();

    void addTriangle(const KRVec3f p[3], const KRVec2f uv[3]);
    // The quad p0 p1 p2 p3 as the triangles p0 p1 p2 and p0 p2 p3.
    void addQuad(const KRVec3f p[4], const KRVec2f uv[4]);
    // A grid of cells x cells squares cut into triangles, with the position
    // and UV of the grid point (i, j) given by the functions.
    void addGrid(int cells, const std::function<KRVec3f(int, int)>& position,
                 const std::function<KRVec2f(int, int)>& uv);
    // A flat grid of cells x cells squares of the given side whose UV at
    // grid point (i, j) is (i, j), built.
    void buildIndexGrid(int cells, float side);
    // Builds the part mesh from the triangles added; the grad-U jump of every
    // seam edge is the quarter turn relating its two charts (a test fails
    // when a seam's charts are not so related).
    void build();
    int vertexAt(const KRVec3f& position) const;
    // A polygroup map on the built part mesh: 1 for the triangles centred
    // left of x, 2 for the others.
    void setPolygroupsBySide(float x);
    // A new interpolating curve of the part, whose form on the part mesh (the
    // chain the cut along the curve leaves) the caller fills with part
    // vertices.
    KRAutoRetopoCurv& addInterpolatingCurve();

    // Traces the grid and builds the result mesh as the extraction pipeline
    // does, inside a progress level of the pipeline's four steps: the first
    // outcome that is not kDone, else kDone.
    KRPartOutcome traceAndBuild();
    // Opens a run as the pipeline does (progress level, cached pointers, run
    // objects, UV orientation cache, snap tolerance) without tracing; the
    // run's objects live until endRun. False when the mesh has no UVs.
    bool beginRun();
    // The tracing alone, leaving the nodes and polygons for inspection;
    // kMissingInput when no run could begin.
    KRPartOutcome traceOnly();
    void endRun();

    KRMesh& mesh() { return *part.inputRefMesh; }
    KRMesh& result() { return part.resultMesh; }

    KRProgressBar bar;
    KRAutoRetopoAlgo algo;
    ARA_SubMeshData part;

private:
    struct Corner {
        int vertex;
        int uv;
    };
    int addVertex(const KRVec3f& p);
    int addUV(int vertex, const KRVec2f& uv);
    void computeJumps();
    void openProgressLevel();

    std::map<std::tuple<float, float, float>, int> m_vertexIds;
    std::map<std::tuple<int, float, float>, int> m_uvIds;
    KRArray<KRVec3f> m_positions;
    KRArray<KRVec2f> m_uvs;
    KRArray<int> m_corners;
    KRArray<int> m_uvCorners;
    std::unique_ptr<KRMeshingRunObjects> m_run;
};

// Checks of a traced result.
namespace KRMeshingTestChecks {
// Every face is a quad; the face and vertex counts; the connectivity.
::testing::AssertionResult isQuadMesh(const KRMesh& mesh, int quads, int vertices);
// Every face turns the way the reference surface's normal says (its Newell
// normal against the summed normals of its vertices' reference triangles).
::testing::AssertionResult windingFollowsReference(const KRMeshingTestPart& part);
// The number of faces around each vertex.
KRArray<int> faceCountPerVertex(const KRMesh& mesh);
// The output vertex nearest to a point.
int nearestVertex(const KRMesh& mesh, const KRVec3f& p);
}  // namespace KRMeshingTestChecks
