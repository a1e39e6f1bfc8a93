#pragma once

#include "framework/math/KRVec2f.h"

struct ARA_SubMeshData;
struct KRTopoItem;

// Grid directions across the charts of the part triangles: the same grid
// direction re-expressed in another triangle's chart, and the way a traced
// polygon goes on at a seed node on a part vertex (where the charts around
// the vertex may turn by a multiple of a quarter turn, at a singular vertex).
class KRGridDirServer {
public:
    // outDir = dir, given in triB's chart, re-expressed in triA's chart
    // (itemA is what the node of triA lies on): across a shared edge by its
    // jump (and a half turn when exactly one of the two UV orientations is
    // reversed), around a shared vertex by the jumps of the edges passed
    // while turning from triB to triA, in one sense and then, from dir again,
    // in the other. False when the triangles share nothing or the turn does
    // not reach triA.
    static bool getMatchingDir(ARA_SubMeshData& part, int& outDir, int triA, const KRTopoItem& itemA, int dir,
                               int triB);
    // The continuation of a polygon reaching the seed node of vertex with
    // direction dir in triangle: the first grid line out of the vertex met
    // while turning around it from the arrival (given as triangle, dir 0 or
    // 1 and the vertex's uv there). True with triangle -1 when the turn meets
    // an edge without two triangles; false when the vertex's UV is not
    // integer in some triangle, when the vertex is not in the triangle or its
    // neighbours, or when the turn comes back without a line (dir then turned
    // a quarter).
    static bool findNextUvDirAndTriForSingularVtx(ARA_SubMeshData& part, int vertex, int& triangle, int& dir,
                                                  KRVec2f& uv);
};
