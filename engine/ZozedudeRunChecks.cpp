#include "engine/ZozedudeRunChecks.h"

#include "engine/Zozedude_RemeshingData.h"
#include "framework/core/KRSystemServer.h"
#include "framework/math/KRBBox3f.h"
#include "framework3d/mesh/KRMesh.h"

#include <cmath>
#include <utility>

namespace {

// The area, relative to the square of the diagonal, below which faces hold no
// surface.
constexpr double kMinRelativeArea = 1e-12;

}  // namespace

bool ZozedudeRunChecks::checkNumbers(const Zozedude_RemeshingData& handle, KRStringC& message) {
    const std::pair<const char*, float> numbers[] = {
        {"TargetQuadCountAsInputPercentage", handle.TargetQuadCountAsInputPercentage},
        {"TargetEdgeLength", handle.TargetEdgeLength},
        {"CurvatureAdaptivness", handle.CurvatureAdaptivness},
        {"VarDensityRatio", handle.VarDensityRatio},
        {"NumPointCirc", handle.NumPointCirc},
        {"MaxQuadRatio", handle.MaxQuadRatio},
        {"DenoiseStrength", handle.DenoiseStrength},
        {"FreezeBordersCoef", handle.FreezeBordersCoef},
        {"AutoDetectHardEdges_Angle", handle.AutoDetectHardEdges_Angle},
    };
    for (const auto& [name, value] : numbers) {
        if (!std::isfinite(value)) {
            message = KRStringC::SPrintf("the setting %s is not a finite number", name);
            return false;
        }
    }
    if (handle.TargetEdgeLength > kMaxTargetEdgeLength) {
        message = KRStringC::SPrintf("the setting TargetEdgeLength (%g) is longer than %g", handle.TargetEdgeLength,
                                     kMaxTargetEdgeLength);
        return false;
    }
    if (!(handle.VarDensityRatio > 0.0f)) {
        message = KRStringC::SPrintf("the setting VarDensityRatio (%g) is not above 0", handle.VarDensityRatio);
        return false;
    }
    if (!(handle.NumPointCirc >= kMinNumPointCirc && handle.NumPointCirc <= kMaxNumPointCirc)) {
        message = KRStringC::SPrintf("the setting NumPointCirc (%g) lies outside [%g, %g]", handle.NumPointCirc,
                                     kMinNumPointCirc, kMaxNumPointCirc);
        return false;
    }
    return true;
}

bool ZozedudeRunChecks::applyTargetSize(Zozedude_RemeshingData& handle, const KRMesh& mesh, KRStringC& message) {
    const int numFaces = mesh.getNumFaces();
    if (handle.TargetQuadCountAsInputPercentage > 0.0f && numFaces > 0) {
        const float quads = static_cast<float>(numFaces) * (handle.TargetQuadCountAsInputPercentage / 100.0f);
        if (!(quads <= static_cast<float>(kMaxQuadCount))) {
            message = KRStringC::SPrintf(
                "the setting TargetQuadCountAsInputPercentage (%g) asks for %.0f quads, more than %d",
                handle.TargetQuadCountAsInputPercentage, quads, kMaxQuadCount);
            return false;
        }
        handle.TargetQuadCount = static_cast<int>(quads);
    }
    if (handle.TargetQuadCount > kMaxQuadCount) {
        message = KRStringC::SPrintf("the setting TargetQuadCount (%d) asks for more than %d quads",
                                     handle.TargetQuadCount, kMaxQuadCount);
        return false;
    }
    if (handle.TargetEdgeLength > 0.0f) {
        const double length = handle.TargetEdgeLength;
        const double quads = static_cast<double>(mesh.getMeshArea()) / (length * length);
        if (!(quads <= kMaxQuadCount)) {
            message = KRStringC::SPrintf("the setting TargetEdgeLength (%g) asks for %.0f quads, more than %d", length,
                                         quads, kMaxQuadCount);
            return false;
        }
    }
    return true;
}

bool ZozedudeRunChecks::checkFaceSizes(const KRMesh& mesh, KRStringC& message) {
    const int faces = mesh.getNumFaces();
    for (int f = 0; f < faces; ++f) {
        const int corners = mesh.getFaceEnd(f) - mesh.getFaceStart(f);
        if (corners > kMaxFaceCorners) {
            message = KRStringC::SPrintf(
                "face %d of the input (counting from 1) has %d corners, more than the %d a face may have: "
                "cut it into smaller faces",
                f + 1, corners, kMaxFaceCorners);
            return false;
        }
    }
    return true;
}

bool ZozedudeRunChecks::checkSurface(const KRMesh& mesh, KRStringC& message) {
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    KRBBox3f box;
    for (const int v : mesh.getCornerIndices()) {
        box.add(positions[v]);
    }
    const double diagonal = box.getDiameter();
    if (!(diagonal > 0.0)) {
        const KRVec3f& p = positions[mesh.getCornerIndices()[0]];
        message = KRStringC::SPrintf(
            "every vertex of the input's faces lies on one point (%g, %g, %g): "
            "there is no surface to remesh",
            p.x, p.y, p.z);
        return false;
    }
    // Faces on one line still leave a few rounding errors of area.
    if (!(mesh.getMeshArea() > kMinRelativeArea * diagonal * diagonal)) {
        message = "the input's faces have no area (their vertices lie on one line): there is no surface to remesh";
        return false;
    }
    return true;
}

int ZozedudeRunChecks::boundThreadCount(int requested) {
    const int cores = KRSystemServer::idealThreadCount();
    return requested > cores ? cores : requested;
}
