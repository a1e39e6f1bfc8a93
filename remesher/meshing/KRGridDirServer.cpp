/*
 * Carries a grid direction from one triangle's UV chart to another's and finds how a traced line
 * leaves a part vertex. Both methods read connectivity, UVs and seam jumps through a view built on
 * the part for that call, and both work by crossing edges one at a time around a shared vertex. A
 * seam edge subtracts its jump from the direction, while an uncut edge leaves it alone. The
 * helpers above them decide which grid line leaves the vertex inside a single triangle.
 */
#include "remesher/meshing/KRGridDirServer.h"

#include "framework3d/mesh/KRTopoItem.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/meshing/KRGridDir.h"
#include "remesher/meshing/KRMeshingPartView.h"
#include "remesher/meshing/KRVertexNodeServer.h"

namespace {

// Where the line of the vertex's coordinate `coord` meets the opposite edge
// from f to g: false when it misses it; t from f (0) to g (1).
bool crossesOpposite(const KRVec2f& vertex, const KRVec2f& f, const KRVec2f& g, int coord, double& t) {
    // The two offsets say on which side of the line f and g lie. Equal signs mean the edge is
    // missed, and two zeros mean it runs along the line, which gives no single crossing.
    const double a = static_cast<double>(f[coord]) - vertex[coord];
    const double b = static_cast<double>(g[coord]) - vertex[coord];
    if ((a > 0.0 && b > 0.0) || (a < 0.0 && b < 0.0) || (a == 0.0 && b == 0.0)) {
        return false;
    }
    // An end lying on the line gives exactly 0 or 1 without a division. Otherwise a = -1 and b = 3
    // give -1 / -4 = 0.25, a quarter of the way from f to g.
    t = a == 0.0 ? 0.0 : (b == 0.0 ? 1.0 : a / (a - b));
    return true;
}

// The direction leaving the vertex in a triangle turned to (not the arrival
// one): the line met first while turning, the one nearer g; -1 for none.
int directionInTurnedTriangle(bool hIn, double h, bool iIn, double i) {
    // h belongs to the line of constant u, so it leads along V, and i to the line of constant v,
    // so it leads along U. The turn enters at g, where t is 1, so the larger parameter is met
    // first; a tie goes to +U.
    if (hIn) {
        return iIn && i >= h ? KRGridDir::kPlusU : KRGridDir::kPlusV;
    }
    return iIn ? KRGridDir::kPlusU : -1;
}

// The direction leaving the vertex in the arrival triangle, or -1; a line
// met on the far side of the arrival line is remembered for the way back.
int directionInArrivalTriangle(bool hIn, double h, bool iIn, double i, int dir, int& remembered) {
    // An even direction arrived along U, so the i line is the arrival line and only the h line can
    // be a new one. An odd direction swaps the two roles.
    const bool even = (dir & 1) == 0;
    if (!hIn) {
        return iIn && !even ? KRGridDir::kPlusU : -1;
    }
    if (h == i) {
        return -1;
    }
    if (!iIn) {
        return even ? KRGridDir::kPlusV : -1;
    }
    // The turn leaves across the edge towards f, where t is 0. With h = 0.2 and i = 0.7, an
    // arrival along U finds +V ahead and takes it, while an arrival along V has +U behind it and
    // keeps it for the end of the turn.
    if (h <= i) {
        if (even) {
            return KRGridDir::kPlusV;
        }
        remembered = KRGridDir::kPlusU;
        return -1;
    }
    if (!even) {
        return KRGridDir::kPlusU;
    }
    remembered = KRGridDir::kPlusV;
    return -1;
}

// The triangle holding vertex: triangle itself or one across its edges, -1.
int triangleWithVertex(const KRMeshingPartView& view, int triangle, int vertex) {
    if (view.localCornerOf(triangle, vertex) >= 0) {
        return triangle;
    }
    for (int k = 0; k < 3; ++k) {
        const int across = view.triangleAcross(triangle, k);
        if (across >= 0 && view.localCornerOf(across, vertex) >= 0) {
            return across;
        }
    }
    return -1;
}

}  // namespace

bool KRGridDirServer::getMatchingDir(ARA_SubMeshData& part, int& outDir, int triA, const KRTopoItem& itemA, int dir,
                                     int triB) {
    // Set before any test, so a false return leaves the caller with dir unchanged.
    outDir = dir;
    if (triA == triB) {
        return true;
    }
    if (triA < 0 || triB < 0) {
        return false;
    }
    const KRMeshingPartView view(part);
    for (int k = 0; k < 3; ++k) {
        if (view.triangleAcross(triB, k) != triA) {
            continue;
        }
        if (!view.isUncutEdge(triB, k)) {
            // With dir 0 and a jump of 1 this is wrap(-1) = 3.
            outDir = KRGridDir::wrap(dir - view.jumpFrom(triB, view.edgeOf(triB, k)));
        }
        if (KRVertexNodeServer::getTriIsReversed(part, triA) != KRVertexNodeServer::getTriIsReversed(part, triB)) {
            outDir = KRGridDir::opposite(outDir);
        }
        return true;
    }
    int vertex = -1;
    // The vertex the node lies on is preferred as pivot. Otherwise the first corner of triA that
    // triB also has is taken.
    if (itemA.type == kKRTopoItemVertex && view.localCornerOf(triA, itemA.index) >= 0 &&
        view.localCornerOf(triB, itemA.index) >= 0) {
        vertex = itemA.index;
    }
    for (int k = 0; k < 3 && vertex < 0; ++k) {
        if (view.localCornerOf(triB, view.vertexOf(triA, k)) >= 0) {
            vertex = view.vertexOf(triA, k);
        }
    }
    if (vertex < 0) {
        return false;
    }
    // Both corners use the same UV entry, so the direction is taken over without turning.
    if (view.uvIndexOf(triA, view.localCornerOf(triA, vertex)) ==
        view.uvIndexOf(triB, view.localCornerOf(triB, vertex))) {
        return true;
    }
    // One step per corner around the vertex bounds the turn, so it ends even when triA is never
    // reached.
    const int maxSteps = static_cast<int>(view.cornersAround(vertex).size());
    for (const int sense : {1, -1}) {
        int turned = dir;
        int triangle = triB;
        for (int step = 0; step < maxSteps; ++step) {
            const int corner = view.localCornerOf(triangle, vertex);
            // Edge corner leaves the vertex and edge corner + 2 ends at it, so the two senses turn
            // round it in opposite ways. An edge with nothing across ends this sense.
            const int edge = sense > 0 ? corner : (corner + 2) % 3;
            const int across = view.triangleAcross(triangle, edge);
            if (across < 0) {
                break;
            }
            if (!view.isUncutEdge(triangle, edge)) {
                turned = KRGridDir::wrap(turned - view.jumpFrom(triangle, view.edgeOf(triangle, edge)));
            }
            triangle = across;
            if (triangle == triA) {
                outDir = turned;
                return true;
            }
        }
    }
    return false;
}

bool KRGridDirServer::findNextUvDirAndTriForSingularVtx(ARA_SubMeshData& part, int vertex, int& triangle, int& dir,
                                                        KRVec2f& uv) {
    const KRMeshingPartView view(part);
    const int arrival = triangle >= 0 ? triangleWithVertex(view, triangle, vertex) : -1;
    if (arrival < 0) {
        return false;
    }
    const int maxSteps = static_cast<int>(view.cornersAround(vertex).size()) + 2;
    int remembered = -1;
    int current = arrival;
    for (int step = 0; step < maxSteps; ++step) {
        // Back at the arrival triangle the turn is complete, and only the remembered line is left
        // to try.
        if (step > 0 && current == arrival) {
            break;
        }
        const int k = view.localCornerOf(current, vertex);
        const KRVec2f& v = view.uvOf(current, k);
        if (!KRGridDir::isGridPoint(v)) {
            return false;
        }
        const KRVec2f& f = view.uvOf(current, (k + 1) % 3);
        const KRVec2f& g = view.uvOf(current, (k + 2) % 3);
        double h = 0.0;
        double i = 0.0;
        const bool hIn = crossesOpposite(v, f, g, 0, h);
        const bool iIn = crossesOpposite(v, f, g, 1, i);
        const int found = current == arrival ? directionInArrivalTriangle(hIn, h, iIn, i, dir, remembered)
                                             : directionInTurnedTriangle(hIn, h, iIn, i);
        if (found >= 0) {
            triangle = current;
            dir = found;
            uv = v;
            return true;
        }
        // Edge k runs from the vertex to f, so the turn keeps the same sense in step with the
        // order the helpers assume.
        const int next = view.triangleAcross(current, k);
        if (next < 0) {
            triangle = -1;
            return true;
        }
        current = next;
    }
    if (remembered >= 0) {
        // The remembered line lies behind the arrival line, so it is the last one a full turn
        // would meet.
        triangle = arrival;
        dir = remembered;
        uv = view.uvOf(arrival, view.localCornerOf(arrival, vertex));
        return true;
    }
    dir = KRGridDir::wrap(dir + 1);
    return false;
}
