#pragma once

#include "framework/core/KRBoolArray.h"

#include <functional>

class KRMesh;

// Moves vertices of a coarse mesh onto the vertices of a reference mesh, the
// finer surface it was made from, that its faces miss: tips, crests and
// border corners narrower than a face, which the faces spanning them cut
// off. A reference vertex farther from the mesh than minGapRatio times the
// mean edge length of its closest face draws the nearest corner of that
// face that lies within maxMoveRatio edge lengths (its own mean edge or the
// face's, the larger) and whose move lowers the local distance both ways
// (from the reference vertices closest to the corner's faces to those
// faces, and from those faces to the reference), takes those faces off the
// reference by at most half the gap, turns none of them over or against
// the reference, sharpens none of their corners and brings no two corners
// together. A face may turn farther than minNormalCos allows only onto the
// reference: from facing it to facing it closer, by minNormalCos at least,
// and by less than a right angle (the cap of a horn narrower than its faces,
// whose faces stand along the horn's sides once their corner is on its
// tip). When no corner may make that move (the gap beyond reach, or so
// steep over the face that the move would turn the faces too far at once,
// off the reference), the nearest corner that the
// pass's moves left free takes a step towards the gap instead (its reach,
// or half or a quarter of it, put back on the reference) under the same
// conditions, and later passes take it on; a corner once on a gap takes no step off it. A pass
// moves a vertex at most once and no two neighbours; passes go on while
// they move something, up to maxPasses.
// A gap that no corner may go onto or step towards alone, where its faces
// would turn over because their other corners stay behind, draws the
// nearest free corner in reach (or its step) together with its free
// neighbours, all of them or one, which follow by half or a quarter of its
// move, put back on the reference. Such a move may turn a face that faced
// away from the reference over onto it, its faces' corners may get as
// sharp as sine 0.1 where they face the reference closely, and a face that
// faced away from it may take any shape that turns it no farther away; the
// conditions are otherwise those of a single move. The corners moved together may be
// neighbours.
// Border vertices only go to border vertices of the reference, and only
// with moveBorders; those of lockedVertices stay. When the corners of the
// closest face may not go, the other corners of the faces around its locked
// corners are tried, nearest first, under the same conditions, the gap
// counted in their local distance: where creases meet in a tip, the face
// closest to it runs along a crease, and the faces at the crease's end
// that lie as close hold the free corner beside the tip.
// Of the reference vertices closest to a face, only the farthest from the
// mesh in each cell of a lattice of a sixteenth of the face's mean edge
// counts, and the gaps are one per cell of minGapRatio edges: the work per
// move follows the faces, however fine the reference.
class KRFeatureSnapAlgo {
public:
    // The number of moves; 0 without a reference or faces.
    int snapVertices(KRMesh& mesh) const;

    const KRMesh* refMesh = nullptr;
    float minGapRatio = 0.35f;
    float maxMoveRatio = 2.0f;
    int maxPasses = 3;
    // The cosine between a face's normal before and after a move below which
    // the move is refused, unless the face turns onto the reference.
    float minNormalCos = 0.5f;
    bool moveBorders = true;
    const KRBoolArray* lockedVertices = nullptr;
    // Asked before each gap: true ends the snap there, the moves made so
    // far kept (a run asked to stop must not wait out every gap of a large
    // result). Empty: the snap goes to its end.
    std::function<bool()> stopAsked;
    // Told through each pass's measure of the gaps and before each gap how
    // far the snap has come, from 0 to 1: the passes in equal shares, and
    // in each pass the measure and the tries (onto the gap, a step, a drag)
    // in equal shares, the tries' by the gaps tried.
    // A snap of a large result takes seconds, and a host watching the
    // progress should see it move. Empty: nobody is told.
    std::function<void(float)> progressed;
};
