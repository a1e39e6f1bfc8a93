// The densification of the reference mesh to its base length, with the
// Delaunay flip passes around it.
#include "algo/refmesh/KRRefMeshBuilder.h"

#include "algo/editing/KRDensifyAlgo.h"
#include "algo/refmesh/_DelaunayEdgeFlipData.h"

namespace {

constexpr int kMaxPrePasses = 7;
constexpr int kLastScheduledIteration = 3;
constexpr float kDefaultBudgetFactor = 1.6f;

_DelaunayEdgeFlipData flipPass(int mode, int passIndex) {
    _DelaunayEdgeFlipData data;
    data.flipMode = mode;
    data.passIndex = passIndex;
    return data;
}

// The maximum length of iteration k: twice the base length first and last,
// the base length in between.
float scheduledLength(int k, float length) { return k == 0 || k == kLastScheduledIteration ? 2.0f * length : length; }

// The length from the frozen border spacing b and the base length l: the
// spacing when it lies in (0.5 l, l], never below 0.5 l.
float lengthWithFrozenBorders(float b, float l) {
    if (b > l || b == 0.0f) {
        return l;
    }
    return b > 0.5f * l ? b : 0.5f * l;
}

}  // namespace

void KRRefMeshBuilder::densifyRefMesh(KRMesh& mesh, int iterations, float area) {
    KRBoolArray features;
    extract_PGBorders_EC_MeshBorders_AsEdgeFlags(mesh, features, true, true, kCurveRemap, true);
    if (iterations == 0) {
        return;
    }
    auto runFlipPass = [&](_DelaunayEdgeFlipData data) {
        _doDelaunayEdgeFlip(mesh, features, data);
        if (data.flipCount > 0) {
            extract_PGBorders_EC_MeshBorders_AsEdgeFlags(mesh, features, usePolygroups, hardEdgesActive, kCurveRemap,
                                                         true);
        }
        return data.mustRepeat;
    };
    for (int pass = 0; pass < kMaxPrePasses; ++pass) {
        if (!runFlipPass(flipPass(_DelaunayEdgeFlipData::kDensifyPrePass, pass))) {
            break;
        }
    }
    KRDensifyAlgo densify;
    densify.setMesh(&mesh);
    float length = 0.0f;
    updateBaseTEL(length, false, isPartialRetopo, partialAsWhole, reducedQuadCountForLargeMeshes(targetQuadCount),
                  targetEdgeLength, &mesh, area, 3);
    float maxLength = length;
    if (freezeBorders) {
        float border = 0.0f;
        updateBaseTEL(border, true, isPartialRetopo, partialAsWhole, targetQuadCount, targetEdgeLength, &mesh, area, 3);
        maxLength = lengthWithFrozenBorders(border, length);
    } else if (isPartialRetopo) {
        maxLength = 0.0f;
    }
    if (maxLength > 0.0f) {
        densify.setMaxNumIter(iterations == -1 ? 4 : iterations);
        densify.setMaxNumVertex(densifyMaxVertexCount > 0
                                    ? densifyMaxVertexCount
                                    : static_cast<int>(kDefaultBudgetFactor * decimationTargetVertexCount));
        densify.setHandleSymmetry(symAxis == "P");
        densify.interpolateVertexMaps = true;
        densify.keepFaceMaps = true;
        densify.keepEdgeMaps = true;
        densify.setFreezeBorders(freezeBorders || isPartialRetopo);
        if (usePolygroups || hardEdgesActive) {
            densify.featureEdges = &features;
        }
        densify.startDensify();
        while (densify.numIterDone <= kLastScheduledIteration) {
            const int done = densify.numIterDone;
            densify.setMaxEdgeLength(scheduledLength(done, maxLength));
            densify.doDensifyIteration();
            if (densify.numNewVerticesLastIter > 0) {
                extract_PGBorders_EC_MeshBorders_AsEdgeFlags(mesh, features, usePolygroups, hardEdgesActive,
                                                             kCurveRemapAfterSplits, true);
            }
            // The vertices made at the sharp corners of flat triangles.
            _DelaunayEdgeFlipData after = flipPass(_DelaunayEdgeFlipData::kAfterDensifyIteration, done);
            after.firstNewVertex = densify.firstNewVertex;
            after.endNewVertex = densify.firstEdgeSplitVertex;
            if (densify.numIterDone == 1) {
                runFlipPass(after);
                continue;
            }
            if (!densify.mustReIter() || densify.numIterDone > kLastScheduledIteration) {
                break;
            }
            if (after.endNewVertex > after.firstNewVertex) {
                runFlipPass(after);
            }
            if (!densify.mustReIter()) {
                break;
            }
        }
    }
    densifySplitCount = densify.numNewVerticesTotal;
    runFlipPass(flipPass(_DelaunayEdgeFlipData::kDensifyFinalPass, 0));
}
