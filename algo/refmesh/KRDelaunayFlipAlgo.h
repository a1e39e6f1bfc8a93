#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/math/KRVec3f.h"

class KRMesh;

// Improves a triangle mesh by edge flips (the shared edge of two triangles
// replaced by the other diagonal of their quad) so that small corner angles
// disappear, without folding the surface or crossing protected edges.
//
// One object serves one batch: configure it (mesh, angles, protected edges,
// optionally edges that must flip), call doEdgeFlipping once, read flipCount,
// minCornerAngle and bucketCounts, discard it; the caller decides from them
// whether another batch is worth running. Candidate corners are repaired
// smallest angle first; every flip protects the other edges of its two
// triangles, so no two flips of a batch share a triangle, and all flips are
// applied by one rotation of the mesh's edges.
class KRDelaunayFlipAlgo {
public:
    KRDelaunayFlipAlgo() = default;
    KRDelaunayFlipAlgo(const KRDelaunayFlipAlgo&) = delete;
    KRDelaunayFlipAlgo& operator=(const KRDelaunayFlipAlgo&) = delete;

    void setMesh(KRMesh* target) { mesh = target; }
    void setHandleSymmetry(bool on) { handleSymmetry = on; }
    void setMaxCornerAngleRad(float angle) { maxCornerAngleRad = angle; }
    // One flag per edge of the mesh: the edge must not flip.
    void setNotFlipableEdgeFlags(const KRBoolArray& flags) { notFlipableEdges = flags; }
    void swapNotFlipableEdgeFlags(KRBoolArray& flags) { notFlipableEdges.swap(flags); }

    // One batch of flips. False, nothing changed, without a triangle mesh.
    bool doEdgeFlipping();

    // Whether flipping edge is acceptable to repair a corner of cornerAngle:
    // the quad of its two triangles is convex, the new triangles' smallest
    // angle (newMinAngle) is not below cornerAngle, and the flip does not fold
    // the surface. Only during doEdgeFlipping (it reads the batch's views).
    bool analyseEdgeFlip_NormalRev_minAngle(float& newMinAngle, int edge, float cornerAngle) const;
    // The edge is flat enough to flip, or the triangle of corner is a forcing
    // face.
    bool analyseEdgeFlip_DihedralAngle(int edge, int corner) const;

    KRMesh* mesh = nullptr;
    // The mesh's symmetry cache and mirror-edge table are made current first;
    // they take no part in the choice.
    bool handleSymmetry = true;
    // Corners at most this wide are repair candidates (20 degrees).
    float maxCornerAngleRad = 0.3490658f;
    // An edge flips only when its two face normals make at most this angle
    // (4 degrees), unless a forcing face is involved.
    float maxDihedralAngleRad = 0.06981317f;
    // A tiny triangle with a corner below this is a forcing face: its edges
    // flip whatever their dihedral angle (0.5 degrees).
    float forceAngleRad = 0.008726646f;
    // A tiny triangle with a corner below this has an untrusted normal.
    float badNormalAngleRad = 0.008726646f;
    // Flipped unconditionally unless protected.
    KRArray<int> edgesToFlip;
    // The batch adds the edges it protects.
    KRBoolArray notFlipableEdges;
    KRBoolArray badNormalFaces;
    KRBoolArray forceFlipFaces;
    // Results of the last batch.
    int flipCount = -1;
    // The smallest candidate corner angle: the largest float when there is no
    // candidate, -1 for a mesh without corners.
    float minCornerAngle = -1.0f;
    // Candidate corners per angle class (smallest angles in class 0).
    KRArray<int> bucketCounts;

private:
    struct Candidate {
        float angle;
        int corner;
    };
    void flagTinyTriangles();
    void collectCandidates(KRArray<KRArray<Candidate>>& classes);
    void flagForcedEdges(KRArray<int>& flips);
    void repairCorner(const Candidate& candidate, KRArray<int>& flips);
    bool edgeIsAcceptable(float& newMinAngle, int edge, int corner, float cornerAngle) const;
    // Flags the edge and the four other edges of its two triangles.
    void protectAround(int edge);
    void resizeEdgeFlagsToEdgeCount();

    // Views of the mesh's caches for the batch.
    const KRStaticArray<KRVec3f>* m_positions = nullptr;
    const KRArray<int>* m_cornerVertices = nullptr;
    const KRArray<KRVec3f>* m_faceNormals = nullptr;
    const KRArrayByBlocs<int>* m_edgeCorners = nullptr;
    const KRArray<int>* m_cornerEdges = nullptr;
    const KRArray<float>* m_edgeAngles = nullptr;
    const KRArray<float>* m_cornerAngles = nullptr;
};
