// The symmetry mode parsed from the "SymAxis" setting and the per-part
// symmetry information.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMeshChartsCache.h"

#include <cmath>

namespace {

// Sets each axis flag by whether its capital letter occurs anywhere in mode, so "XZ" gives true,
// false, true and letter order is irrelevant. Every entry is overwritten, so nothing from an
// earlier mode survives.
void axesOfString(bool* axes, const KRStringC& mode) {
    const char letters[3] = {'X', 'Y', 'Z'};
    for (int a = 0; a < 3; ++a) {
        axes[a] = mode.find(letters[a]) != KRStringC::npos;
    }
}

// 1 all faces on side 1, 0 all on side 0, 2 half on each side, -1 otherwise.
int sideOfChart(int side0, int side1, int faceCount) {
    if (side1 == faceCount) {
        return 1;
    }
    if (side0 == faceCount) {
        return 0;
    }
    // An even split needs the two sides to cover the whole chart: with 10 faces, 5 and 5 give 2,
    // while 6 and 4 give -1. Faces in another region break the sum, so 4 and 4 of 10 also give -1.
    return side0 == side1 && side0 + side1 == faceCount ? 2 : -1;
}

}  // namespace

void KRAutoRetopoAlgo::setSymmetryMode(const KRStringC& mode) {
    symAxis[0] = symAxis[1] = symAxis[2] = false;
    // "P" turns symmetryOn on without any axis, final mirroring or curvature symmetry; an empty
    // mode turns everything off.
    if (mode.empty() || mode == "P") {
        symmetryOn = !mode.empty();
        mirrorOutputAtEnd = false;
        halfSpaceSymmetry = false;
        curvatureDirTemplate.symmetryUse = 0;
        symmetryModeStr = mode;
        return;
    }
    symmetryModeStr = mode;
    axesOfString(symAxis, mode);
    // A leading H excludes the mirrored modes: "HX" sets the X axis and halfSpaceSymmetry but
    // leaves symmetryOn false, whereas "X" sets symmetryOn, mirrorOutputAtEnd and symmetryUse 1.
    halfSpaceSymmetry = mode.startsWith("H", true);
    symmetryOn = !halfSpaceSymmetry;
    mirrorOutputAtEnd = !halfSpaceSymmetry;
    curvatureDirTemplate.symmetryUse = halfSpaceSymmetry ? 0 : 1;
}

void KRAutoRetopoAlgo::parseSymmetryModeStr(bool* axes, bool& halfSpace, const KRStringC& mode) {
    axes[0] = axes[1] = axes[2] = false;
    halfSpace = false;
    if (mode.empty() || mode == "P") {
        return;
    }
    axesOfString(axes, mode);
    halfSpace = mode.startsWith("H", true);
}

// Looks up the mirror of every face in the part's first chart and accepts the result only if all
// of them land in one chart. The early returns leave the part's symmetry fields untouched.
void KRAutoRetopoAlgo::buildSymmetryInfoByCharts(ARA_SubMeshData& part) {
    const KRMesh* mesh = part.inputRefMesh;
    if (mesh == nullptr) {
        return;
    }
    const KRMeshChartsCache& charts = *mesh->getChartsCache(true);
    const KRMeshSymmetryCache& symmetry = *mesh->getSymmetryCache(true);
    if (!symmetry.hasSymmetry() || charts.getNumCharts() == 0) {
        return;
    }
    const KRArray<int>& mirrorFaces = symmetry.getSymFacesInd();
    const KRStaticArray<const int> chart = charts.chartsFaceBlocs.getBloc(0);
    int withoutMirror = 0;
    int mirrorChart = -1;
    bool mixed = false;
    int side0 = 0;
    int side1 = 0;
    for (const int f : chart) {
        // A face past the end of the mirror table counts as having no mirror, and one such face is
        // enough to invalidate the result.
        const int mirror = f < mirrorFaces.size() ? mirrorFaces[f] : -1;
        if (mirror < 0) {
            ++withoutMirror;
            continue;
        }
        const int mirrorOwner = charts.chartIdByFace[mirror];
        if (mirrorChart == -1) {
            mirrorChart = mirrorOwner;
        } else if (mirrorOwner != mirrorChart) {
            mixed = true;
        }
        const int region = symmetry.getFaceRegion(f);
        side0 += region == 0 ? 1 : 0;
        side1 += region == 1 ? 1 : 0;
    }
    // Requiring mirrorChart >= 0 also rejects an empty chart, where the loop never ran and the
    // other two tests pass.
    part.symInfoValid = withoutMirror == 0 && !mixed && mirrorChart >= 0;
    const int faceCount = static_cast<int>(chart.size());
    part.symMirrorChart = part.symInfoValid ? mirrorChart : -1;
    part.symInfoFaceCount = part.symInfoValid ? faceCount : -1;
    part.symInfoSide = part.symInfoValid ? sideOfChart(side0, side1, faceCount) : -1;
}

void KRAutoRetopoAlgo::updateSymmetryInfoByCharts(ARA_SubMeshData& part) {
    if (!symmetryOn || part.inputRefMesh == nullptr || !part.inputRefMesh->getSymmetryCache(true)->hasSymmetry()) {
        return;
    }
    buildSymmetryInfoByCharts(part);
}

// Returns the first axis, in X, Y, Z order, whose maximum plane of halfSpaceBox holds the segment,
// or -1. A bare "H" names no axis, so all three are tested.
int KRAutoRetopoAlgo::segmentIsOnHSymPlane(const KRVec3f& a, const KRVec3f& b, float tolerance) const {
    const bool allAxes = symmetryModeStr == "H";
    const KRVec3f& plane = halfSpaceBox.m_max;
    for (int axis = 0; axis < 3; ++axis) {
        if (!allAxes && !symAxis[axis]) {
            continue;
        }
        // b is compared with a, not with the plane, so it may lie up to twice the tolerance away:
        // with plane 1 and tolerance 0.01, a = 0.995 and b = 0.987 pass.
        if (std::fabs(a[axis] - b[axis]) <= tolerance && std::fabs(a[axis] - plane[axis]) <= tolerance) {
            return axis;
        }
    }
    return -1;
}
