#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework/math/KRVec3f.h"

#include <memory>

class KRFaceLoops;
class KRGLUTrianguler;
class KRMesh;
class KRMeshTopoCache;
class KRProgressBar;

// How the triangle-mesh conversion cuts each face of a polygon mesh into
// triangles, and what it writes for every triangle corner.
//
// Triangles pass through. A quad takes one of its diagonals from the first
// rule that is on and decides: through a vertex that has exactly two corners
// and two edges, by agreement with the averaged vertex normals, by corner
// angles (a corner whose split angles reach pi takes the diagonal, otherwise
// a vote that avoids vertices whose angles already sum to a flat 2 pi), and
// otherwise the shorter diagonal (ties take 0-2). A face of five or more
// corners is first split at the vertices it comes back to (real files hold
// faces that touch themselves, some of 100,000 corners): walking its
// corners, a vertex met again closes a loop, so that each loop visits its
// vertices once (KRFaceLoops). A loop that is a hole of another (a polygon
// with a hole, written with a bridge edge to it) is cut with that loop by
// the GLU tessellator, as one polygon with holes, when that gives n + 2h - 2
// triangles of their own corners; otherwise each is cut as a loop of its
// own. Each other loop of three corners or more goes to the constrained
// Delaunay triangulator when asked, then to the GLU tessellator (loops of at
// most kMaxTessellatedCorners: on larger ones that fail the Delaunay cut it
// only spends time), each result taken only when it holds exactly k - 2
// triangles of the loop's own corners, and otherwise becomes a fan from the
// loop's first corner. A face whose loops hold fewer than n - 2 triangles in
// all pads them with triangles of its first corner alone, which have no area
// and which the clean-ups remove. Once the rules' abort bar asks to abort,
// faces of five or more corners are fans: the caller stops at its next
// check. In symmetric mode no rule applies: every face is a fan whose start
// is the mirror of its mirror face's start, so mirror faces are cut alike.
//
// Each face of n corners writes n - 2 consecutive triangles, three output
// corners each, from output corner 0 on. Per output corner: its vertex, the
// source corner, the source corner's UV index, and two flags of the triangle
// edge leaving it: hard (the edge runs along the face, joining the vertices
// of a corner and of the next one, and that edge use is hard in the input)
// and added (the edge is a diagonal the cut made). The
// output arrays are the caller's, sized for every face beforehand; faces must
// have at least three corners and valid vertices.
//
// Meant for one conversion: construct, prepare(), cut every face once.
class KRMeshFaceTriangulator {
public:
    struct Rules {
        bool splitQuadsAtValence2 = false;
        bool splitQuadsByAngles = false;
        bool splitQuadsByNormals = false;
        bool delaunayForPolygons = false;
        // Null, or the bar whose abort request makes polygons fans.
        const KRProgressBar* abortBar = nullptr;
    };

    // The largest loop the GLU tessellator is given.
    static constexpr int kMaxTessellatedCorners = 4096;

    // Written per output corner; null arrays are not written. The flag
    // arrays must start all false.
    struct Output {
        KRArray<int>* vertices = nullptr;
        KRArray<int>* sourceCorners = nullptr;
        KRArray<int>* uvCorners = nullptr;
        KRBoolArray* hardFlags = nullptr;
        KRBoolArray* addedFlags = nullptr;
    };

    // What the output copies from the input per source corner: its UV index
    // (one per input corner) and the hard flags of the edge uses (a use past
    // the flags is not hard). Null when the input has none.
    struct Sources {
        const KRArray<int>* uvCorners = nullptr;
        const KRBoolArray* hardFlags = nullptr;
    };

    // mesh must be an n-gon mesh or a quad mesh with its n-gon face starts.
    KRMeshFaceTriangulator(const KRMesh& mesh, const Rules& rules, const Sources& sources, const Output& output);
    ~KRMeshFaceTriangulator();
    KRMeshFaceTriangulator(const KRMeshFaceTriangulator&) = delete;
    KRMeshFaceTriangulator& operator=(const KRMeshFaceTriangulator&) = delete;

    // Builds what the rules that are on read: the topology tables, the corner
    // angles and vertex flags, the vertex normals (from the face normals,
    // built when missing).
    void prepare();
    void cutFace(int face);
    // Symmetric mode: mirrorFaces and mirrorVertices are the symmetry's maps
    // (-1 or past the end: no mirror). Faces must be cut in increasing order.
    // Only splitQuadsAtValence2 is read from the rules.
    void prepareSymmetric();
    void cutFaceSymmetric(int face, const KRArray<int>& mirrorFaces, const KRArray<int>& mirrorVertices);

private:
    void writeTriangle(int a, int b, int c, int start, int end);
    // The fan around corner k of the face [start, end).
    void splitFrom(int k, int start, int end);
    // local holds triples of positions in the loop.
    void writeLocalTriangles(const KRArray<int>& local, KRStaticArray<const int> loop, int start, int end);
    int chooseQuadSplitCorner(int start) const;
    bool isValence2Vertex(int vertex) const;
    int firstValence2Corner(int start, int end) const;
    int splitCornerByNormals(int start) const;
    int splitCornerByAngles(int start) const;
    int splitCornerByLength(int start) const;
    void cutPolygon(int start, int end);
    // Triangles of the loop's corners; the number written.
    int cutLoop(KRStaticArray<const int> loop, int start, int end);
    // The outer loop with its holes, their count added to written; false
    // and nothing written when the tessellator cannot cut them.
    bool cutLoopWithHoles(const KRFaceLoops& loops, long long outer, int start, int end, int& written);
    static int countHolesOf(const KRFaceLoops& loops, long long outer);
    static void markHolesOf(const KRFaceLoops& loops, long long outer, KRBoolArray& marks);
    KRGLUTrianguler& tessellator();
    bool triangulateByDelaunay(const KRArray<int>& vertices, KRArray<int>& local) const;
    bool triangulateByTessellator(const KRArray<int>& vertices, KRArray<int>& local);
    const KRVec3f& position(int corner) const;
    void prepareAngles();
    void prepareVertexNormals();

    const KRMesh& m_mesh;
    Rules m_rules;
    Sources m_sources;
    Output m_output;
    const int* m_corners = nullptr;
    const int* m_starts = nullptr;
    const KRMeshTopoCache* m_topology = nullptr;
    KRArray<float> m_cornerAngles;
    KRArray<float> m_splitAngles;
    KRBoolArray m_avoidDiagonalAt;
    KRArray<KRVec3f> m_vertexNormals;
    KRArray<int> m_fanStartVertex;
    std::unique_ptr<KRGLUTrianguler> m_tessellator;
    long long m_written = 0;
};
