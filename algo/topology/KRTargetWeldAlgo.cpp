/*
 * Welds vertices onto targets by rewriting the corners that name them. The corner list is copied
 * and redirected first, then the faces are rebuilt from it, dropping repeated corners and faces
 * that collapse. The new faces go to the mesh in a single topology edit, together with new-to-old
 * tables for the maps that are to be kept. Until that edit is applied the mesh still has its old
 * faces, which the rebuild reads.
 */
#include "algo/topology/KRTargetWeldAlgo.h"

#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

namespace {

// The faces after the redirection, with (when asked) each new face's old
// face and each new corner's old corner.
struct WeldedFaces {
    // Starts with 0 and gains one end per kept face, so new face n spans starts[n] to starts[n +
    // 1].
    KRArray<int> starts = {0};
    KRArray<int> corners;
    KRArray<int> toOldFaces;
    KRArray<int> toOldCorners;
    bool hasNonQuads = false;
};

// A touched face keeps corner k unless corner k + 1 now names the same
// vertex: a run of equal vertices keeps its last corner.
void appendTouchedFace(WeldedFaces& out, const KRArray<int>& redirected, int s, int e, bool withCorners) {
    const long long base = out.corners.size();
    const long long cornerBase = out.toOldCorners.size();
    for (int c = s; c < e; ++c) {
        const int next = c + 1 == e ? s : c + 1;
        // The last corner is compared with the first, so repeats across the wrap-around are found
        // too. Vertices 5, 5, 7, 8 become 5, 7, 8, taken from the face's second, third and fourth
        // corners.
        if (redirected[c] != redirected[next]) {
            out.corners.push_back(redirected[c]);
            if (withCorners) {
                out.toOldCorners.push_back(c);
            }
        }
    }
    // A triangle with two merged vertices is left with two corners. Both lists are cut back to
    // their earlier length, so corners and their old indices stay in step.
    if (out.corners.size() - base < 3) {
        out.corners.resize(base);
        out.toOldCorners.resize(cornerBase);
    }
}

void rebuildFaces(WeldedFaces& out, const KRMesh& mesh, const KRArray<int>& redirected, const KRBoolArray& touched,
                  bool withFaces, bool withCorners) {
    const int faceCount = mesh.getNumFaces();
    out.corners.reserve(redirected.size());
    for (int f = 0; f < faceCount; ++f) {
        const int s = mesh.getFaceStart(f);
        const int e = mesh.getFaceEnd(f);
        const long long base = out.corners.size();
        if (touched.getBit(f)) {
            appendTouchedFace(out, redirected, s, e, withCorners);
        } else {
            out.corners.insert(out.corners.end(), redirected.begin() + s, redirected.begin() + e);
            for (int c = s; withCorners && c < e; ++c) {
                out.toOldCorners.push_back(c);
            }
        }
        // A face that added no corners gets no start entry and no old-face entry, which removes it
        // and shifts later faces down.
        if (out.corners.size() == base) {
            continue;
        }
        out.starts.push_back(static_cast<int>(out.corners.size()));
        out.hasNonQuads = out.hasNonQuads || out.corners.size() - base != 4;
        if (withFaces) {
            out.toOldFaces.push_back(f);
        }
    }
}

}  // namespace

// Pairs sources[i] with targets[i], so targets must be at least as long as sources. Corners are
// looked up in the unmodified mesh, so pairs do not chain: with 3 to 5 and 5 to 8, corners of 3
// end at 5 and those of 5 at 8.
int KRTargetWeldAlgo::targetWeld(const KRArray<int>& sources, const KRArray<int>& targets) {
    if (mesh == nullptr) {
        return 1;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(*mesh);
    KRArray<int> redirected(mesh->getCornerIndices());
    KRBoolArray touched(mesh->getNumFaces(), false);
    krDispatchOnTopoAdapter(*mesh, cache, [&](const auto& adapter) {
        for (long long i = 0; i < sources.size(); ++i) {
            for (int c : cache.v2c.getBloc(sources[i])) {
                redirected[c] = targets[i];
                touched.setBit(adapter.face(c));
            }
        }
    });

    const KRMeshMaps& maps = mesh->getMeshMaps();
    const bool withFaces = keepFaceMaps && maps.hasMapsByTarget(1);
    const bool withCorners = keepEdgeMaps && (maps.hasMapsByTarget(5) || maps.hasMapsByTarget(7));
    WeldedFaces welded;
    rebuildFaces(welded, *mesh, redirected, touched, withFaces, withCorners);

    KRMeshTopoModifData edit;
    // Vertices are neither removed nor renumbered here; a source no longer named by any face stays
    // in the mesh.
    edit.verticesRemap.mode = KRToNewToOld::kModeUnchanged;
    if (withFaces) {
        // The edit receives the address of the table in welded, which is declared earlier and so
        // outlives it.
        edit.facesRemap.setToOld(&welded.toOldFaces, false);
    }
    if (withCorners) {
        maps.convertHardEdgesAsEdgeUseOnly();
        edit.edgeUsesRemap.setToOld(&welded.toOldCorners, false);
    }
    // A quad-type mesh cannot hold the triangles some quads became.
    const bool toNGons = mesh->getMeshType() == kKRQuadMeshType && welded.hasNonQuads;
    edit.swapFaces(welded.starts, welded.corners, toNGons ? kKRNGonMeshType : kKRKeepMeshType);
    mesh->applyTopoModif(edit);
    return 1;
}
