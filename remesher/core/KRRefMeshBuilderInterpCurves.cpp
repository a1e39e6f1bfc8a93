// The reference-mesh builder's work on one part of the remesher: the cut
// along the part's interpolating curves and the densification where the
// constraints it leaves leave no free vertex between them. Defined here, next
// to the part record they read, because this library links to the builder's.

#include "algo/curves/KRCutMeshAlgo.h"
#include "algo/editing/KRDensifyAlgo.h"
#include "algo/editing/KRHardEdgeCurveAlgo.h"
#include "algo/refmesh/KRRefMeshBuilder.h"
#include "framework/app/KRProgressBar.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoCurv.h"

namespace {

bool isInterpolating(int type) { return type == 1 || type == 2; }

// The curves of the part that the cut follows.
KRArray<const KRAutoRetopoCurv*> selectInterpolatingCurves(const ARA_SubMeshData& part) {
    KRArray<const KRAutoRetopoCurv*> selected;
    for (const KRCountedPtr<KRAutoRetopoCurv>& curve : part.curves) {
        if (curve != nullptr && curve->curve.enabled && isInterpolating(curve->curve.type)) {
            selected.push_back(curve.get());
        }
    }
    return selected;
}

// Each curve's output-mesh form becomes the chains of its contiguous curves,
// one after the other, as vertex items of the cut part mesh.
void writeChainsBack(const KRArray<const KRAutoRetopoCurv*>& selected, const KRArray<KRArray<int>>& chains,
                     const KRMesh& mesh) {
    long long k = 0;
    for (const KRAutoRetopoCurv* curve : selected) {
        KRCutMeshCurvesCache& cache = curve->inputMeshCache;
        KRCurvOnMesh& out = cache.approxCurveOnOutputMesh;
        out.mesh = &mesh;
        out.items.clear();
        out.points.clear();
        for (long long c = 0; c < cache.contiguousCurves.size() && k < chains.size(); ++c, ++k) {
            for (int v : chains[k]) {
                if (v == -1) {
                    continue;
                }
                out.items.push_back(KRTopoItem{kKRTopoItemVertex, v});
                out.points.push_back(mesh.getPositions()[v]);
            }
        }
        out.invalidateMeshItemsStats();
        out.invalidateLength();
        cache.approxCurveValid = true;
    }
}

// The constraints of a part mesh, as edge and vertex flags.
struct Constraints {
    KRBoolArray edges;
    KRBoolArray vertices;
    bool symmetry = false;

    bool edgeFlagged(int e) const { return e >= 0 && e < edges.size() && edges.getBit(e); }
    bool vertexFlagged(int v) const { return v >= 0 && v < vertices.size() && vertices.getBit(v); }
};

void flagCurveConstraints(Constraints& flags, const ARA_SubMeshData& part, const KRMeshTopoCache& cache) {
    const int vertexCount = static_cast<int>(flags.vertices.size());
    for (const KRCountedPtr<KRAutoRetopoCurv>& curve : part.curves) {
        if (curve == nullptr || !isInterpolating(curve->curve.type)) {
            continue;
        }
        const KRArray<KRTopoItem>& items = curve->inputMeshCache.approxCurveOnOutputMesh.items;
        for (long long i = 1; i < items.size(); ++i) {
            const KRTopoItem& a = items[i - 1];
            const KRTopoItem& b = items[i];
            if (a.type != kKRTopoItemVertex || b.type != kKRTopoItemVertex || a.index < 0 || b.index < 0 ||
                a.index >= vertexCount || b.index >= vertexCount) {
                continue;
            }
            flags.vertices.setBit(a.index);
            flags.vertices.setBit(b.index);
            const int e = KRMeshTopoCache::findEdgeFrom2Vertices(a.index, b.index, cache.edges, cache.v2e);
            if (e != -1) {
                flags.edges.setBit(e);
            }
        }
    }
}

void flagBorderConstraints(Constraints& flags, const KRMeshTopoCache& cache) {
    cache.updateBorderAndNMFEdges();
    flags.edges.set_safe(cache.borderEdges.size(), cache.borderEdges.data());
    cache.updateBorderVertices();
    flags.vertices.set_safe(cache.borderVertices.size(), cache.borderVertices.data());
}

void flagSymmetryConstraints(Constraints& flags, const KRMesh& mesh, const KRStringC& symAxis,
                             const KRMeshTopoCache& cache) {
    flags.symmetry = symAxis == "X" || symAxis == "Y" || symAxis == "Z";
    if (!flags.symmetry) {
        return;
    }
    const KRMeshSymmetryCache* symmetry = mesh.getSymmetryCache(true);
    if (symmetry == nullptr || !symmetry->hasSymmetry()) {
        return;
    }
    for (int e : symmetry->getSymPlaneEdges()) {
        if (e < 0 || e >= cache.numEdges) {
            continue;
        }
        flags.edges.setBit(e);
        flags.vertices.setBit(cache.edges[2 * e]);
        flags.vertices.setBit(cache.edges[2 * e + 1]);
    }
}

// Edges that join two constraint vertices without being a constraint.
KRArray<int> conflictEdges(const Constraints& flags, const KRMeshTopoCache& cache) {
    KRArray<int> conflicts;
    conflicts.reserve(50);
    for (int e = 0; e < cache.numEdges; ++e) {
        if (flags.vertexFlagged(cache.edges[2 * e]) && flags.vertexFlagged(cache.edges[2 * e + 1]) &&
            !flags.edgeFlagged(e)) {
            conflicts.push_back(e);
        }
    }
    return conflicts;
}

// Triangles whose three edges are constraints; left empty when there is none.
KRBoolArray enclosedTriangles(const Constraints& flags, const KRMesh& mesh, const KRMeshTopoCache& cache) {
    KRBoolArray enclosed;
    if (mesh.getMeshType() != kKRTriMeshType) {
        return enclosed;
    }
    const int triangleCount = mesh.getNumCorners() / 3;
    for (int t = 0; t < triangleCount; ++t) {
        bool all = true;
        for (int c = 3 * t; c < 3 * t + 3 && all; ++c) {
            all = c < cache.fae.size() && flags.edgeFlagged(cache.fae[c]);
        }
        if (!all) {
            continue;
        }
        if (enclosed.size() == 0) {
            enclosed.assign(triangleCount, false);
        }
        enclosed.setBit(t);
    }
    return enclosed;
}

// Only the vertices the split made may move; the relaxation ends at its
// next pass when the run must stop.
void relaxNewVertices(KRMesh& mesh, int countBefore, const KRProgressBar* bar) {
    const int countAfter = mesh.getNumVertices();
    KRBoolArray frozen;
    frozen.assign(countAfter, true);
    frozen.clear(countBefore, countAfter - countBefore);
    KRHardEdgeCurveAlgo relax;
    relax.setMesh(&mesh);
    relax.skipCoincidentNeighbours = false;
    relax.lockedVertices = &frozen;
    relax.stopAsked = [bar] { return bar != nullptr && bar->mustAbort(); };
    relax.fixTJunctionsByRelax2();
}

}  // namespace

int KRRefMeshBuilder::cutRefMeshWithInterpolatingCurves(ARA_SubMeshData& part) {
    if (part.inputRefMesh == nullptr) {
        return 1;
    }
    KRMesh& mesh = *part.inputRefMesh;
    const KRArray<const KRAutoRetopoCurv*> selected = selectInterpolatingCurves(part);
    KRArray<const KRContiguousCurvOnMesh*> inputs;
    inputs.reserve(static_cast<long long>(1.5 * static_cast<double>(part.curves.size())));
    for (const KRAutoRetopoCurv* curve : selected) {
        KRCutMeshCurvesCache& cache = curve->inputMeshCache;
        cache.validateContiguousCurvesOnInputMesh(mesh);
        for (const KRContiguousCurvOnMesh& contiguous : cache.contiguousCurves) {
            inputs.push_back(&contiguous);
        }
    }
    if (inputs.empty()) {
        return 1;
    }
    KRCutMeshAlgo cut;
    cut.setMesh(&mesh);
    KRArray<KRContiguousCurvOnMesh> improved;
    cut.improveCCurvesAndMeshPreprocess(improved, inputs, nullptr);
    inputs.clear();
    for (const KRContiguousCurvOnMesh& curve : improved) {
        inputs.push_back(&curve);
    }
    KRArray<KRArray<int>> chains;
    KRArray<KRArray<int>> chainPointIndices;
    cut.doCutFromContiguousCurvs(chains, chainPointIndices, inputs);
    writeChainsBack(selected, chains, mesh);
    return 1;
}

bool KRRefMeshBuilder::densifyAroundInterpConstraintIncompatibilities(ARA_SubMeshData& part) {
    if (part.inputRefMesh == nullptr) {
        return false;
    }
    KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    Constraints flags;
    flags.edges.assign(cache.numEdges, false);
    flags.vertices.assign(mesh.getNumVertices(), false);
    flagCurveConstraints(flags, part, cache);
    flagBorderConstraints(flags, cache);
    flagSymmetryConstraints(flags, mesh, symAxis, cache);
    const KRArray<int> conflicts = conflictEdges(flags, cache);
    const KRBoolArray enclosed = enclosedTriangles(flags, mesh, cache);
    if (conflicts.empty() && enclosed.size() == 0) {
        return false;
    }
    const int countBefore = mesh.getNumVertices();
    KRDensifyAlgo split;
    split.setMesh(&mesh);
    split.interpolateVertexMaps = true;
    split.setHandleSymmetry(flags.symmetry);
    split.tesselateEdgesAndFaces(conflicts, enclosed);
    relaxNewVertices(mesh, countBefore, progressBar);
    return true;
}
