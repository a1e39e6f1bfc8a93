// The mirror of the merged output across the active symmetry axes.

#include "algo/editing/KRMirrorAndWeldAlgo.h"
#include "algo/refmesh/KRRefMeshBuilder.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

int KRAutoRetopoAlgo::doFinalOuputMeshMirroring() {
    if (!symmetryOn) {
        return 0;
    }
    for (int axis = 0; axis < 3; ++axis) {
        if (!symAxis[axis]) {
            continue;
        }
        KRMirrorAndWeldAlgo mirror;
        mirror.setMesh(&outputMesh);
        mirror.mirrorAxis = axis;
        // The reference mesh was mirrored at the builder's planes: the output
        // must meet its other half exactly there. Without a builder the plane
        // goes through the middle of the output itself.
        mirror.planeAtBBoxCentre = refMeshBuilder == nullptr;
        mirror.useGivenPlaneOffset = refMeshBuilder != nullptr;
        mirror.planeOffset = refMeshBuilder != nullptr ? refMeshBuilder->mirrorPlanes[axis] : 0.0f;
        mirror.transferFaceMaps = true;
        mirror.transferHardEdges = true;
        // The vertex colours kept from the input must reach the mirrored half
        // too; the output keeps no other vertex map.
        mirror.transferVertexMaps = extractionOptions.keepVertexColors;
        mirror.defineSymmetry = false;
        mirror.doMirror();
    }
    return 0;
}
