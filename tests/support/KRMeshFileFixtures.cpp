/*
 * Produces one mesh per mesh type and attaches a full set of attributes to it. The base mesh comes
 * first because face maps, vertex data and hard edges are sized from its face, vertex and edge
 * counts. Values vary with the index, so lost or reordered data shows up in a comparison. A
 * refused attribute throws, so no test goes on with a partly filled mesh.
 */
#include "KRMeshFileFixtures.h"

#include "KRMeshTestFixtures.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshCurves.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <stdexcept>

namespace KRMeshFileFixtures {

namespace {

// Any type other than triangles or quads gets the mixed faces.
std::unique_ptr<KRMesh> makeBase(_KRMeshType type) {
    switch (type) {
        case kKRTriMeshType:
            return KRMeshTestFixtures::makeTriangulatedCube();
        case kKRQuadMeshType:
            return KRMeshTestFixtures::makeCube();
        default:
            return KRMeshTestFixtures::makeMixedNGons();
    }
}

void addFaceMaps(KRMesh& mesh) {
    KRArray<int> groups;
    KRArray<int> materials;
    KRArray<unsigned int> smoothing;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        // The three maps repeat with periods 3, 2 and 4, so they cannot be mistaken for each
        // other: face 3 gets group 10, material 1 and smoothing bit 8.
        groups.push_back(f % 3 + 10);
        materials.push_back(f % 2);
        smoothing.push_back(1u << (f % 4));
    }
    KRMeshMaps& maps = mesh.getMeshMapsForModif();
    if (maps.swapPolygroups(groups, false) == nullptr || maps.swapMaterialIds(materials, false) == nullptr ||
        maps.swapSmoothingGroups(smoothing, false) == nullptr) {
        throw std::logic_error("face maps refused");
    }
}

void addVertexData(KRMesh& mesh) {
    const int n = mesh.getNumVertices();
    KRArray<KRColor4ub> colors;
    // Reusing the mesh's corner indices gives one UV and one normal per vertex, stored at the
    // vertex's own index.
    KRArray<int> uvCorners = mesh.getCornerIndices();
    KRArray<KRVec2f> uvs;
    KRArray<int> normalCorners = mesh.getCornerIndices();
    KRArray<KRVec3f> normals;
    for (int v = 0; v < n; ++v) {
        const KRVec3f& p = mesh.getPositions()[v];
        // Red stays distinct without wrapping up to vertex 12 (240).
        colors.push_back(KRColor4ub(static_cast<unsigned char>(v * 20), 7, 200, static_cast<unsigned char>(255 - v)));
        uvs.push_back(KRVec2f(p.x * 0.5f, p.y * 0.25f + 0.125f));
        // The z part is positive for z above -1, which keeps the vector from being zero before it
        // is normalized.
        KRVec3f normal(p.x - 0.5f, p.y - 0.5f, p.z + 1.0f);
        normal.normalize();
        normals.push_back(normal);
    }
    if (mesh.getMeshMapsForModif().easySwapMap<KRColor4ub>(KRMeshMaps::s_polypaintMapId, colors, 2, nullptr) ==
            nullptr ||
        !mesh.getUVsForModif(0, true)->commitUVs_swap(uvCorners, uvs) ||
        !mesh.getNormalsCache(false)->swapIndexedNormalsAsData(normalCorners, normals)) {
        throw std::logic_error("vertex data refused");
    }
}

void addHardEdges(KRMesh& mesh) {
    KRBoolArray hard;
    // One bit per edge of the topology cache; the mesh needs at least three edges for the bits set
    // below.
    hard.resize(mesh.getTopoCache(true)->numEdges, false);
    hard.setBit(0);
    hard.setBit(2);
    if (!mesh.getMeshMapsForModif().swapHardEdges(hard, 5)) {
        throw std::logic_error("hard edges refused");
    }
}

void addCurve(KRMesh& mesh) {
    KRCountedPtr<KRCurvOnMesh> curve(new KRCurvOnMesh());
    curve->points = {KRVec3f(0, 0, 0), KRVec3f(0.5f, 0.25f, 0), KRVec3f(1, 0.75f, 0)};
    // One normal for each of the three points, in the same order.
    curve->normals = {KRVec3f(0, 0, 1), KRVec3f(0, 1, 0), KRVec3f(1, 0, 0)};
    curve->type = 2;
    curve->strength = 0.75f;
    curve->influenceRadius = 0.125f;
    mesh.getMeshCurvesForModif().addCurve(curve);
}

}  // namespace

std::unique_ptr<KRMesh> makeDecoratedMesh(_KRMeshType type) {
    std::unique_ptr<KRMesh> mesh = makeBase(type);
    addFaceMaps(*mesh);
    addVertexData(*mesh);
    addHardEdges(*mesh);
    addCurve(*mesh);
    return mesh;
}

}  // namespace KRMeshFileFixtures
