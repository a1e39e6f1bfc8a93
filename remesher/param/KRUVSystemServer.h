#pragma once

#include "framework/core/KRArray.h"

class KRMeshChartsCache;
class KRMeshTopoCache;
class KRMeshUVs;
struct ARA_SubMeshData;

// Small queries shared by the pieces of the UV system of a part: its UV set
// and UV topology, the mirrored half, the grid rotations of the seams and
// the rounding rule of the integer variables.
class KRUVSystemServer {
public:
    KRUVSystemServer() = delete;

    // The part mesh's current UV set, its faces following the mesh's type.
    static const KRMeshUVs& uvSet(const ARA_SubMeshData& part);
    static const KRMeshTopoCache& uvTopo(const ARA_SubMeshData& part);
    // The UV charts with their per-UV chart ids and boundary loops built.
    static const KRMeshChartsCache& uvCharts(const ARA_SubMeshData& part);
    // The face of the UV's first corner, -1 for a UV no corner uses.
    static int triangleOfUV(const KRMeshTopoCache& uvTopo, int uv);
    // The UV lies in the mirrored half of a symmetric part.
    static bool isSkippedUV(const ARA_SubMeshData& part, const KRMeshTopoCache& uvTopo, int uv);
    // The variable is a coordinate of a UV of the mirrored half.
    static bool isSkippedVar(const ARA_SubMeshData& part, const KRMeshTopoCache& uvTopo, int var);
    // The two rows of the grid rotation by r quarter turns (any integer r).
    static void rotationRows(int r, int row1[2], int row2[2]);
    // The next and the previous corner of corner c's triangle.
    static int nextCorner(int c) { return 3 * (c / 3) + (c + 1) % 3; }
    static int prevCorner(int c) { return 3 * (c / 3) + (c + 2) % 3; }
    // The nearest integer, halves away from zero.
    static double roundHalfAway(double x);
    // Every variable's value from a solution per unknown: the unknowns'
    // values, then the replaced variables from their equations, last
    // replaced first; a variable without an unknown is 0.
    static void variableValues(const ARA_SubMeshData& part, const KRArray<double>& solution, KRArray<double>& values);
    // The distinct UVs of a mesh vertex, in corner order.
    static void uvsOfVertex(KRArray<int>& out, const ARA_SubMeshData& part, int vertex);
};
