// Small hole closing: one new face over each small border loop.

#include "algo/topology/KRLaplacianSmoothingBase.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "algo/topology/KRMiscMeshAlgo.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KR3DShapeServer.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

namespace {

float loopPerimeter(const KRStaticArray<KRVec3f>& positions, KRStaticArray<const int> loop) {
    const long long n = loop.size();
    float perimeter = 0.0f;
    for (long long k = 0; k < n; ++k) {
        perimeter += positions[loop[k]].distance(positions[loop[(k + 1) % n]]);
    }
    return perimeter;
}

// A quarter of the summed lengths of (Pk - Pk-1) x (Pk+1 - Pk): the area of a
// flat convex loop's corner parallelograms, s^2 for a square of side s.
float loopAreaMeasure(const KRStaticArray<KRVec3f>& positions, KRStaticArray<const int> loop) {
    const long long n = loop.size();
    float sum = 0.0f;
    for (long long k = 0; k < n; ++k) {
        const KRVec3f& p = positions[loop[k]];
        const KRVec3f& before = positions[loop[(k + n - 1) % n]];
        const KRVec3f& after = positions[loop[(k + 1) % n]];
        sum += (p - before).cross(after - p).length();
    }
    return 0.25f * sum;
}

bool isSmallHole(const KRStaticArray<KRVec3f>& positions, KRStaticArray<const int> loop,
                 const KRMeshTopoAlgo::CloseSmallHolesOptions& options) {
    if (loop.size() < 3 || loop.size() > options.maxHoleEdgeCount) {
        return false;
    }
    if (options.maxPerimeter > 0.0f && loopPerimeter(positions, loop) < options.maxPerimeter) {
        return true;
    }
    return options.maxArea > 0.0f && loopAreaMeasure(positions, loop) < options.maxArea;
}

// The loop is the whole outline of a small sheet rather than a hole in a
// surface: the only loop of its chart, and the face that would fill it at
// least half as large as the chart. Filling it would close the sheet into a
// flat two-sided pillow, which the clean-up after it folds away, and the
// piece would be lost.
bool outlinesASheet(const KRMesh& mesh, const KRMeshChartsCache& charts, int chart, KRStaticArray<const int> loop) {
    if (charts.boundaryLoopsAsVertices[chart].getNumBlocs() != 1) {
        return false;
    }
    KRVec3d twiceFill;
    KRMiscMeshAlgo::calcFaceNormal_NotNormalized(twiceFill, mesh.getPositions(), loop);
    const double chartArea = KRMiscMeshAlgo::calcFacesArea(mesh, charts.chartsFaceBlocs.getBloc(chart), 0);
    return twiceFill.length() >= chartArea;
}

// A border loop runs like the faces along it, so the face that fills it runs
// the other way: first vertex kept, the others in reverse order.
void appendFillingFace(KRArray<int>& starts, KRArray<int>& corners, KRStaticArray<const int> loop) {
    corners.push_back(loop[0]);
    for (long long k = loop.size() - 1; k > 0; --k) {
        corners.push_back(loop[k]);
    }
    starts.push_back(static_cast<int>(corners.size()));
}

void smoothAroundNewFaces(KRMesh& mesh, const KRArray<int>& newCorners,
                          const KRMeshTopoAlgo::CloseSmallHolesOptions& options) {
    KRLaplacianSmoothingBase smoothing;
    smoothing.setMesh(&mesh);
    smoothing.smoothFactor = options.smoothFactor;
    smoothing.iterationCount = options.smoothIterations;
    KRArray<KRVec3f> positions;
    smoothing.smoothGeometry_Mesh_Uniform(positions, KRArray<float>(), &newCorners, false);
    mesh.swapVertices(positions);
}

}  // namespace

int KRMeshTopoAlgo::closeSmallHoles(KRMesh& mesh, CloseSmallHolesOptions& options) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    const KRArray<KRArrayByBlocs<int>>& loopsByChart = KR3DShapeServer::getChartsBoundaryLoopsAsVertices(&mesh);
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    const bool withSources = options.copyFaceMaps && mesh.getMeshMaps().hasMapsByTarget(1);
    KRArray<int> sourceFaces;
    KRArray<int> cornerToFaceScratch;
    const KRArray<int>* cornerToFace = nullptr;
    if (withSources) {
        sourceFaces.reserve(mesh.getNumFaces());
        cornerToFace = &cache.getOrFillCornerToFace(cornerToFaceScratch);
    }
    KRArray<int> starts = {0};
    KRArray<int> corners;
    const KRMeshChartsCache& charts = *mesh.getChartsCache(true);
    for (int chart = 0; chart < loopsByChart.size(); ++chart) {
        const KRArrayByBlocs<int>& loops = loopsByChart[chart];
        for (long long l = 0; l < loops.getNumBlocs(); ++l) {
            const KRStaticArray<const int> loop = loops.getBloc(l);
            if (!isSmallHole(positions, loop, options) || outlinesASheet(mesh, charts, chart, loop)) {
                continue;
            }
            appendFillingFace(starts, corners, loop);
            if (withSources) {
                // The face of the first corner of the loop's first vertex.
                sourceFaces.push_back((*cornerToFace)[cache.v2c.items[cache.v2c.offsets[loop[0]]]]);
            }
        }
    }
    const int added = static_cast<int>(starts.size()) - 1;
    if (added == 0) {
        return 0;
    }
    KRMesh newFaces;
    newFaces.setExternalVertices(mesh);
    KRArray<int> smoothed(corners);
    newFaces.swapFaces(starts, corners);
    KRMeshTopology::KRFacesModifDesc desc;
    desc.toOldFaces = withSources ? &sourceFaces : nullptr;
    mesh.addNewFaces(newFaces, &desc);
    if (options.smoothIterations > 0) {
        smoothAroundNewFaces(mesh, smoothed, options);
    }
    return added;
}
