#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3f.h"

class KRMesh;

// Turns the faces of a mesh that have more than four corners (n-gons) into
// quads, in place. Each n-gon is cut by itself with ordered rules (concave
// cuts, subdivided rectangles, corner patterns, cheapest quad cut-off, and a
// last-chance triangulation); with pairOddNGons, odd faces are first joined
// two by two through strips of faces so that each gains one corner.
//
// Subdivisions only queue pending data: new faces, the faces they replace and
// new vertices interpolated from mesh vertices. One apply per pass performs
// all of it in a single topological edit, so the mesh and its caches are
// rebuilt once per pass. Vertex ids below newVertexBase name mesh vertices;
// newVertexBase + i names pending vertex i.
//
// Use: construct, setMesh, set the options, makeQuads, destroy. The mesh is
// the caller's.
class KRNGonToQuadAlgo {
public:
    // A corner's kind in the low byte of a 32-bit cell.
    struct _CornerAngleFlags {
        static constexpr int kFlat = 0;
        static constexpr int kConvex = 1;
        static constexpr int kConcave = -1;
        static constexpr int kSpike = 2;
        static constexpr int kUndefined = 3;

        int bits = kUndefined;

        int kind() const { return static_cast<signed char>(bits & 0xff); }
        void setKind(int kind) { bits = (bits & ~0xff) | (kind & 0xff); }
        bool is(int k) const { return kind() == k; }
    };

    // The kind counts of one face and its last flat corner (-1 when none).
    struct CornerFlagStats {
        int numConvex = 0;
        int numFlat = 0;
        int numConcave = 0;
        int numSpike = 0;
        int numUndefined = 0;
        int lastFlat = -1;
    };

    // Angles and kinds a caller already measured, one per item of the face
    // list handed to the subdivision (taken over when the sizes match).
    struct NGonAloneInputData {
        KRArray<float> cornerAngles;
        KRArray<_CornerAngleFlags> cornerFlags;
    };

    // Per-corner data running parallel to the items of the face list under
    // subdivision.
    struct NGonAloneNewFacesExtraData {
        KRArray<float> cornerAngles;
        KRArray<_CornerAngleFlags> cornerFlags;
        KRArray<unsigned char> cornerBytes;

        // Drops the face's corner range, before the face leaves the list.
        void beforeRemoveFace(int face, const KRArrayByBlocs<int>& faces);
    };

    KRNGonToQuadAlgo();
    ~KRNGonToQuadAlgo();
    KRNGonToQuadAlgo(const KRNGonToQuadAlgo&) = delete;
    KRNGonToQuadAlgo& operator=(const KRNGonToQuadAlgo&) = delete;

    // ---- Pending edits ----
    void setMesh(KRMesh* target);
    void resetFaceModifData();
    // Performs the queued vertices, removals and faces in one edit; the added
    // faces become the last faces of the mesh, in queue order.
    void applyFaceModifData();
    // Adds (vertex, weight) to the sources of the pending vertex being built;
    // a pending vertex contributes its own sources, scaled by weight.
    void newVertex_addFromVerticesItem(int vertex, float weight);
    void newVertex_addFromVerticesBloc(int a, int b, int c, float wa, float wb, float wc);
    // Appends the position of a new pending vertex and answers its id; its
    // sources follow, then closeNewVertexSources.
    int newVertex_start(const KRVec3f& position);
    void closeNewVertexSources();
    // The position of a mesh or pending vertex.
    KRVec3f getVertexPos(int vertex) const;
    // Queues a face of vertex ids in place of replacedFace.
    void queueNewFace(KRStaticArray<const int> face, int replacedFace);
    int getNumPendingFaces() const { return static_cast<int>(newFaces.getNumBlocs()); }

    // ---- The conversion ----
    // Always 1.
    int makeQuads();
    // After a conversion without pairOddNGons: the faces cut by themselves
    // can leave triangles (odd faces, concave ones); a pairing run over the
    // mesh as it now is joins them two by two, with the same relax options,
    // run again (a few times at most) while each run leaves fewer. True when
    // a face was left to pair.
    bool pairLeftOverOddFaces();
    // The last step of a quads-only conversion, after the cutting and the
    // pairing: each face of an odd corner count is joined to the nearest
    // other one, or to a border edge, by a path across faces; the edges an
    // odd number of paths cross are split at their middle, and every face
    // that is no quad then is cut into quads (an odd face no path reaches,
    // on a piece of non-manifold edges, stays). True when the mesh had a
    // face that was no quad.
    bool splitEdgesToQuads();
    // The edges the last splitEdgesToQuads split: per edge its two ends and
    // its midpoint, three vertex ids.
    const KRArray<int>& getSplitEdges() const { return splitEdges; }
    // Subdivides one mesh face alone and queues the result.
    void doNGon_Alone(int face);
    void dissolveVertexWith2AdjQuadsAnd2AdjEdges();
    static bool shareAllCorners(const KRMesh& mesh, int faceA, int faceB);
    void relaxAddedVertices();

    // ---- Corner angles and kinds ----
    // Measures the faces whose corners reach beyond the entries the arrays
    // had on entry; earlier faces keep their values.
    void calcLocalCornerAnglesAndFlags(KRArray<float>& angles, KRArray<_CornerAngleFlags>& kinds,
                                       const KRArrayByBlocs<int>& faces) const;
    static void calcCornerFlagsStats(CornerFlagStats& stats, int first, int end,
                                     const KRArray<_CornerAngleFlags>& kinds);
    static int nextCornerInFace(const KRArrayByBlocs<int>& faces, int corner, int face);
    static int nextCornerInFace(const KRArrayByBlocs<int>& faces, int corner, int face, int steps);
    static int prevCornerInFace(const KRArrayByBlocs<int>& faces, int corner, int face);
    static int prevCornerInFace(const KRArrayByBlocs<int>& faces, int corner, int face, int steps);
    static int prevCornerInFace(const KRArray<int>& offsets, int corner, int face);
    static int prevCornerInFace(const KRArray<int>& offsets, int corner, int face, int steps);
    static int distFromCornerToCornerInFace(const KRArray<int>& offsets, int from, int to, int face);
    static int __turningCount(int a, int b, int n) { return a < b ? b - a : b - a + n; }

    // ---- Single n-gon subdivision ----
    // Rewrites the list until every face has at most four corners or no rule
    // applies to it; always true.
    bool doNGon_Alone(KRArrayByBlocs<int>& faces, NGonAloneInputData& input);
    // a and b are local positions of the face.
    void splitFace(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face, int a, int b);
    // a, b and c are item indices of the face.
    void splitFace(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face, int a, int b, int c);
    static void __pushFacePart(KRArray<int>& out, KRStaticArray<const int> corners, int from, int to);
    // a and b are item indices: true when their vertices are already joined
    // by an edge of the mesh, which a cut along them would use a third time
    // (a face that runs round a smaller one on three sides, or past a fin).
    bool cutIsMeshEdge(const KRArrayByBlocs<int>& faces, int a, int b) const;
    bool cutIsIntersectingPoly(const KRArrayByBlocs<int>& faces, int face, int a, int b, float& length) const;
    void penalyseCutCostByAngles(const KRArrayByBlocs<int>& faces, int face, int a, int b, float length,
                                 float& cost) const;
    void calcFrontNormalizedAbcisseCurviligneInFace(KRArray<float>& s, KRStaticArray<const int> corners, int from,
                                                    int to) const;
    // Triangulates the face in its plane, or as a fan from the first corner
    // whose chords the mesh has no edge along when the plane gives none or
    // gives such a chord.
    void doLastChanceTriangulation(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face);
    // Triangles of item indices: one of them has a side across the face that
    // is already a mesh edge.
    bool trianglesReuseMeshEdge(const KRArrayByBlocs<int>& faces, int face, const KRArray<int>& triangles) const;
    // The local position of the first corner whose fan chords are no mesh
    // edges, 0 when every corner has one.
    int fanApexWithoutMeshEdge(const KRArrayByBlocs<int>& faces, int face) const;
    // Relaxes the grid of vertex ids (row-major), writing back the pending
    // vertices only (ids from the mesh positions' count on).
    static void doGridRelax(KRStaticArray<const KRVec3f> meshPositions, KRArray<KRVec3f>& pendingPositions,
                            const KRArray<int>& grid, int rows, int columns);

    // ---- Corner patterns (corner arguments are item indices) ----
    int doCornerChaussette_F999F(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face, int f0,
                                 int c1, int c2, int c3, int f4);
    int doChaussette_9FxF9(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face, int a, int b);
    int doCornerChaussette_F9F(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face, int a, int b,
                               int c);

    // ---- Pairing of odd n-gons ----
    // 0 when the mesh has no corners, else 1.
    int makePairWiseStuff(KRBoolArray& candidates);
    static void generateEdgePathToSeed(KRArray<int>& edges, KRArray<int>& faces, const KRMesh& mesh,
                                       const KRArray<int>& predecessorEdge, int face);
    // 0 when a face of the strip is already replaced, else 1.
    int makeQuadsFromIPxPIStrip(KRArray<int>& faces, KRArray<int>& edges);
    void doCoupledImpairNGon(int edge, int face, int* midVertex);
    void doIPxPICentralFace(int edgeIn, int edgeOut, int face, int* inVertex, int* outVertex, int* centralVertex);
    // The face of a mesh corner, whatever the mesh type (the topology cache's
    // corner-to-face table exists for n-gon meshes only).
    static int cornerFace(const KRMesh& mesh, int corner);
    static int countNonQuadFaces(const KRMesh& mesh);
    // Dissolves, in up to three passes, every vertex with exactly two edges
    // and two faces, the faces around it merged; with finsOnly, only those
    // between a triangle and a face of more than four corners (the apex of a
    // fin beside a filled hole), which the conversion cuts and pairs across
    // both edges into a non-manifold edge. Without it a tiny closed result
    // (a lone quad closed by the hole filling) could lose all its faces.
    static void dissolveInnerTwoEdgeVertices(KRMesh& mesh, bool finsOnly = false);
    // The face across an inner manifold edge from face, -1 when there is none.
    static int faceAcross(const KRMesh& mesh, int edge, int face);

    // ---- Options and state ----
    bool pairOddNGons = false;
    bool relaxNewVertices = false;
    int relaxIterations = 2;
    float relaxWeight = 0.5f;
    int initialVertexCount = 0;
    KRMesh* mesh = nullptr;
    int newVertexBase = 0;
    KRBoolArray facesToRemove;
    int removedFaceCount = 0;
    KRArrayByBlocs<int> newFaces;
    // The face each pending new face replaces: the new faces take its values
    // (material ids, polygroups) in every per-face map.
    KRArray<int> newFaceSources;
    KRArray<KRVec3f> newVertexPositions;
    KRArrayByBlocs<int> newVertexSources;
    KRArray<float> newVertexWeights;
    KRArray<int> splitEdges;

private:
    // The rules of the single n-gon subdivision; true when the list changed.
    bool applyFirstRule(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face);
    bool doConcaveCut(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face);
    bool doPentagonFlatSplit(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face,
                             const CornerFlagStats& stats);
    // 1 done, 0 go to the grid fill, -1 the face is no subdivided rectangle.
    int doSubdividedRectangle(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face,
                              const CornerFlagStats& stats);
    bool doGridFill(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face);
    bool doQuadCutOff(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face);
    bool doPatterns(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face);
    bool doCheapestQuadCutOff(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face);
    void fixUndefinedFlags(const KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face) const;
    // Appends the blocs of parts to the list and removes the face.
    static void replaceFace(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face,
                            const KRArrayByBlocs<int>& parts);
    void measureFace(KRArray<float>& angles, KRArray<_CornerAngleFlags>& kinds, const KRArrayByBlocs<int>& faces,
                     int face) const;
    int midpointVertex(int a, int b);
    // Queues the quads of a face whose corner list (original corners and
    // the midpoints of its split edges) has an even length.
    void queueQuadsOfEvenFace(const KRArray<int>& corners, const KRArray<char>& isMidpoint, int face);
    void queueBlocs(const KRArrayByBlocs<int>& faces, int replacedFace);
};
