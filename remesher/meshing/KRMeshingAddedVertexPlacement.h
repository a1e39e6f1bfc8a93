#pragma once

struct ARA_SubMeshData;

// The n-gon conversion adds its vertices at means of the corners of the
// faces it cuts, which on a curved part lie off the surface by as much as
// the face is wide, and nothing after it takes them back: the relaxation
// walks only vertices that stand on a part item, and a small input is its
// own working mesh, so no final projection follows. Each result vertex
// that stands on no part item moves to its nearest point on the part and
// takes the triangle there as its item, so that its colours are read at
// that point. A move that would spoil a face around the vertex (turn it
// against the part surface under its vertices, point it away from the part
// triangle nearest its centre, or leave it of no area) is not made: that
// vertex keeps its place, and its neighbours' mean colour as before.
// Vertices are visited in index order: the result is deterministic.
class KRMeshingAddedVertexPlacement {
public:
    KRMeshingAddedVertexPlacement() = delete;

    // Run once the result's orientation is settled (a face's turn is told
    // against the part surface), before the fold repair; the number of
    // vertices moved.
    static int placeOnPart(ARA_SubMeshData& part);
};
