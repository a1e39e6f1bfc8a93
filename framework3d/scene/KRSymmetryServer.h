#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRFlaggedIndexArray.h"
#include "framework3d/mesh/KRTopoItem.h"

class KRMesh;
class KRSelection;

// Static helpers that apply a mesh's mirror symmetry (its symmetry cache,
// built on demand) to selections and polygon-group edits.
//
// Regions of an edge: 1 both ends on the up side of the plane, 0 both on the
// other side, 2 on the plane, -1 crossing.
class KRSymmetryServer {
public:
    KRSymmetryServer() = delete;

    struct SymUnionOptions {
        // Read by no operation.
        bool first = true;
        // Do nothing unless symmetry is enabled on the mesh.
        bool onlyWhenSymmetryEnabled = true;
    };
    // Read by no operation.
    struct OneSideOnlyOptions {
        bool first = true;
        bool second = false;
    };

    // out := in plus the mirror images of its edges or faces (out may be in);
    // out is left in its flag form. True when something was added. False,
    // out untouched, for other item types, for edges on the UV channel and
    // without a mirror table.
    static bool computeSymUnionSelection(KRFlaggedIndexArray<int>& out, const KRFlaggedIndexArray<int>& in,
                                         KRTopoItemType type, bool uvChannel, const KRMesh& mesh,
                                         SymUnionOptions& options);
    // The same on the main channel of whole selections; false when the
    // input's shape is not a mesh.
    static bool computeSymUnionSelection(KRSelection& out, const KRSelection& in, SymUnionOptions& options);
    // Not provided: false.
    static bool computeOneSideOnlySelection(KRSelection&, const KRSelection&, SymUnionOptions&) { return false; }

    // The region most of the set edges lie in (getBestRegion); 0 when
    // symmetry is off or none was found.
    static int chooseRegionFromEdgeSelection(const KRBoolArray& edges, const KRMesh& mesh);
    // counts: crossing, region 0, region 1, plane. 0 or 1 for the side with
    // more edges; else 2 when the plane has at least as many as both sides;
    // else -1.
    static int getBestRegion(const int* counts);

    // groups holds the new polygon group of every face after an edit; the
    // mesh's "polygroups" map, when there is one, the old ones. Copies the
    // changes of the source side onto the mirror faces: side 1 takes the up
    // side, -1 the side with more changes (the up side on a tie), any other
    // value the other side. False when symmetry is off or none was found.
    static bool symmetryzePolygroupModif(KRArray<int>& groups, const KRMesh& mesh, int side);
};
