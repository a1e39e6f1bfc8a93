#pragma once

#include "framework/core/KRArray.h"
#include "framework3d/mesh/KRMeshGeomAlgo.h"

class KR3DShape;
class KRMeshTopology;

// The measures of KRMeshGeomAlgo, and the topology of a mesh: per-piece
// counts, border loops, the Euler characteristic and the genus. Static
// functions only; nothing here writes to the mesh, but a measure that reads a
// cache builds that cache first, so calls on one mesh must not run at the
// same time.
class KRMiscMeshAlgo : public KRMeshGeomAlgo {
public:
    KRMiscMeshAlgo() = delete;

    // ---- Topology ----
    // The topology of one piece of a mesh (faces joined through edges).
    struct PieceTopology {
        int faces = 0;
        // The vertices its faces use (a vertex two pieces touch counts in
        // both) and its edges.
        int vertices = 0;
        int edges = 0;
        int borderLoops = 0;
        // (2 - chi - B) / 2, chi = V - E + F; meaningless on a piece with a
        // non-manifold edge.
        int genus() const { return (2 - (vertices - edges + faces) - borderLoops) / 2; }
    };
    // Per piece, in the order of the charts cache.
    static KRArray<PieceTopology> calcPiecesTopology(const KRMeshTopology& topology);
    // The border loops of a mesh: the loops the charts cache walks (a border
    // touching itself at a vertex gives one loop per pass), plus one per
    // group of border edges (edges of one use) joined through vertices that
    // no walked loop holds: a walk stops at a non-manifold edge, and the
    // border edges there would otherwise count for nothing. The same count
    // per chart when perChart is given (one entry per chart).
    static int countBorderLoops(const KRMeshTopology& topology, KRArray<int>* perChart = nullptr);
    // V - E + F, V counting only the vertices some face uses.
    static int calcEulerCharacteristic(const KRMeshTopology& topology);
    // 1 - (chi + B) / 2 (integer division toward zero) with B the number of
    // boundary loops, taking the mesh as one connected surface.
    static float calcGenus(const KRMeshTopology& topology);
    // Computes the topology statistics of the shape's base mesh (or of its
    // current UV set) and reports nothing: what remains are the caches the
    // statistics built. Nothing for a shape that is no mesh.
    static void analyseAndLogTopology(const KR3DShape* shape, bool onUVs);
    // The same for the current scene's first selected shape, or for every
    // shape of the scene when no shape is selected. Nothing without a 3D
    // application object.
    static void analyseAndLogTopology(bool onUVs);
};
