#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRTopoItem.h"

class KRContiguousCurvOnMesh;
class KRMesh;
class KRMeshTopoCache;

// The interpolating curves of a part as chains of part edges, and the points
// of a traced curve put back on them by their chain abscissa (k + t: the
// point at fraction t of the segment from chain vertex k to k + 1).
class KRInterpCurveServer {
public:
    // Sets, for every two consecutive curve items that are both part
    // vertices, the bit of the part edge joining them (when there is one).
    // Items of another kind or naming no vertex of the topology pair with
    // nothing. The number of bits newly set.
    static int flagCurveEdges(KRBoolArray& edgeFlags, KRStaticArray<const KRTopoItem> items,
                              const KRMeshTopoCache& topo);

    // The point and part item at an abscissa of the chain: the chain edge
    // it lies on (kind 0 when the chain vertices share no edge), the chain's
    // last vertex at or past the chain's end.
    static void calcPointOnCurvFromAbcisse(KRVec3f& point, KRTopoItem& item, float abscissa,
                                           KRStaticArray<const int> chainVertices,
                                           KRStaticArray<const KRVec3f> partPositions,
                                           const KRMeshTopoCache& partTopoCache);

    // Moves the points of the curve between two points with source indices
    // onto the chain, at abscissae interpolated by curve length between
    // theirs (wrapping around the end of a closed chain when the later
    // abscissa is the smaller), and gives each moved point the index
    // -2 - k, k its item's place in reprojectedItems.
    static void reprojectContiguousCurvesPointsOnCurves(const KRMesh& result, KRArray<KRTopoItem>& reprojectedItems,
                                                        KRContiguousCurvOnMesh& curve, const KRArray<float>& abscissae,
                                                        KRStaticArray<const int> chainVertices, const KRMesh& partMesh);
};
