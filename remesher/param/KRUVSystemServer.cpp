/*
 * Answers index and value questions about a part's UV system, keeping no state of its own.
 * Variables 2k and 2k + 1 are the two coordinates of UV k, which is how a query by variable
 * becomes one by UV. uvTopo, uvCharts and uvsOfVertex go through uvSet, so they see faces already
 * brought to the mesh's type.
 */
#include "remesher/param/KRUVSystemServer.h"

#include "framework/core/KRArrayServer.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/param/KRUVCutServer.h"

#include <cmath>

const KRMeshUVs& KRUVSystemServer::uvSet(const ARA_SubMeshData& part) {
    const KRMeshUVs& uvs = KRUVCutServer::partUVs(*part.inputRefMesh);
    uvs.takeMeshTypeOfMesh();
    return uvs;
}

const KRMeshTopoCache& KRUVSystemServer::uvTopo(const ARA_SubMeshData& part) { return *uvSet(part).getTopoCache(true); }

const KRMeshChartsCache& KRUVSystemServer::uvCharts(const ARA_SubMeshData& part) {
    const KRMeshChartsCache& charts = *uvSet(part).getChartsCache(true);
    charts.buildByVtxSubCache();
    charts.buildBoundaryLoopsSubCache();
    return charts;
}

// Corners are numbered three to a triangle, so corner 7 lies in triangle 2.
int KRUVSystemServer::triangleOfUV(const KRMeshTopoCache& uvTopo, int uv) {
    if (uv < 0 || uv >= uvTopo.v2c.getNumBlocs() || uvTopo.v2c.getBlocSize(uv) == 0) {
        return -1;
    }
    return uvTopo.v2c.getBloc(uv)[0] / 3;
}

bool KRUVSystemServer::isSkippedUV(const ARA_SubMeshData& part, const KRMeshTopoCache& uvTopo, int uv) {
    return KRArrayServer::isTagged(part.symmetrySkipTris, triangleOfUV(uvTopo, uv));
}

bool KRUVSystemServer::isSkippedVar(const ARA_SubMeshData& part, const KRMeshTopoCache& uvTopo, int var) {
    return isSkippedUV(part, uvTopo, var / 2);
}

void KRUVSystemServer::rotationRows(int r, int row1[2], int row2[2]) {
    // Each entry lists row1, then row2: r = 1 sends (u, v) to (-v, u).
    static const int kRows[4][4] = {{1, 0, 0, 1}, {0, -1, 1, 0}, {-1, 0, 0, -1}, {0, 1, -1, 0}};
    // The remainder of a negative r is negative or 0 in C++, hence the added 4: r = -1 becomes 3.
    const int* rows = kRows[((r % 4) + 4) % 4];
    row1[0] = rows[0];
    row1[1] = rows[1];
    row2[0] = rows[2];
    row2[1] = rows[3];
}

double KRUVSystemServer::roundHalfAway(double x) { return std::round(x); }

void KRUVSystemServer::variableValues(const ARA_SubMeshData& part, const KRArray<double>& solution,
                                      KRArray<double>& values) {
    const long long V = part.varToUnknown.size();
    values.clear();
    values.resize(V, 0.0);
    for (long long i = 0; i < V; ++i) {
        const int u = part.varToUnknown[i];
        values[i] = u >= 0 && u < solution.size() ? solution[u] : 0.0;
    }
    // Backwards, because an equation may name a variable that a later one replaces: with a = b
    // first and b = 2c second, b has to be computed before a reads it.
    for (long long k = part.replaceEquations.size() - 1; k >= 0; --k) {
        const ReplaceVarEquation& equation = part.replaceEquations[k];
        if (equation.var < 0 || equation.var >= V) {
            continue;
        }
        double sum = 0.0;
        for (const KRIndexAndValueCell<double>& t : equation.terms.cells) {
            sum += t.index >= 0 && t.index < V ? t.value * values[t.index] : 0.0;
        }
        values[equation.var] = sum;
    }
}

void KRUVSystemServer::uvsOfVertex(KRArray<int>& out, const ARA_SubMeshData& part, int vertex) {
    out.clear();
    uvSet(part).getUVsFromVertexInd(out, vertex);
}
