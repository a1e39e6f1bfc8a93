#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/math/KRVec3f.h"

#include <functional>

class KRMesh;

// Smooths the noisy zones of a mesh in place and leaves its features where
// they are. Each pass rates every vertex from its angle defect and from the
// dihedral angles of its edges, turns the ratings into Laplacian blend
// weights, smooths the weights over the neighbourhood, moves the vertices
// once by weighted uniform Laplacian smoothing, then repairs the triangles
// whose normals the move turned over. Feature vertices (protected ones,
// hard-edge curves, mesh borders, cube-like corners, flat spots) get weight 0
// and never move; exclusions only accumulate over the passes of one run.
//
// An algorithm object: set the mesh and the fields, call denoiseMesh once,
// discard it. The mesh is not owned; its caches are read and rebuilt.
class KRDenoiseAlgo {
public:
    static constexpr int kModeBeforeCurves = 0;
    static constexpr int kModeWithCurves = 3;
    static constexpr int kModeWeighted = 5;

    KRDenoiseAlgo() = default;
    KRDenoiseAlgo(const KRDenoiseAlgo&) = delete;
    KRDenoiseAlgo& operator=(const KRDenoiseAlgo&) = delete;

    void setMesh(KRMesh* target) { mesh = target; }
    // Runs the passes. Nothing happens without a mesh, without vertices, for
    // a mode other than 0, 3 and 5, or for a pass count of 0 or less.
    void denoiseMesh();

    KRMesh* mesh = nullptr;
    // 0 (2 passes), 3 (4 passes, possibly one more) or 5 (1 pass).
    int mode = -1;
    // Mesh-border vertices get weight 0 after the weight filters.
    bool zeroBorderWeights = true;
    // Vertices that never move; used only when it has one flag per vertex.
    const KRBoolArray* protectedVertices = nullptr;
    // One block of vertex indices per curve; every listed vertex never moves.
    const KRArrayByBlocs<int>* protectedCurves = nullptr;
    // Mode 5 only, and only with one entry per vertex: multipliers of the
    // ratings; an entry of exactly 0 keeps its vertex still.
    KRArray<float> vertexWeights;
    // -1: the mode's count.
    int passCount = -1;
    // Asked before every pass and again before its vertices move: true ends
    // the run there, the mesh part-way smoothed (a pass over the fan of a
    // vertex with 100,000 triangles takes a good part of a second). Empty:
    // never.
    std::function<bool()> stopAsked;

private:
    struct PassState;
    struct VertexRating;
    bool stopIsAsked() const;
    bool runPass(PassState& state, int pass, int& passTotal);
    void rateVertex(PassState& state, int i) const;
    void rateQuietVertex(PassState& state, const VertexRating& rating, int i) const;
    void rateMixedVertex(PassState& state, const VertexRating& rating, int i, float userWeight) const;
    void filterWeights(PassState& state) const;
    void zeroFixedWeights(PassState& state) const;
    void moveVertices(PassState& state, int pass) const;
};

// Resizes flags to the mesh's face count, clears it, and sets the triangles
// whose area value is at most max(1e-8 x the total area, 1e-12), the total
// being that of the same area values.
void extractDegeneratedNormalsFromDegeneratedTriangles(KRBoolArray& flags, const KRMesh& mesh,
                                                       const KRArray<float>& triangleAreas);
// Relaxes once more, with weight 0.8, one vertex of every triangle whose
// normal turned by more than 60 degrees since oldNormals: the one with the
// largest angle defect among its vertices that are not excluded and have a
// relax mask. True when it moved vertices.
bool fixReversedNormal_RelaxMore(KRMesh& mesh, const KRBoolArray& excluded, const KRArray<float>& relaxMask,
                                 const KRArray<KRVec3f>& oldNormals, const KRBoolArray& degenerated);
// Up to three attempts while normals stay turned: moves the vertices of the
// turned triangles that have a step-back factor f to f old + (1 - f) current,
// then fully back to oldPositions, then half-way again.
void fixReversedNormal_StepBack(KRMesh& mesh, const KRBoolArray& excluded, const KRArray<float>& stepBackFactors,
                                const KRArray<KRVec3f>& oldPositions, const KRArray<KRVec3f>& oldNormals,
                                const KRBoolArray& degenerated);
