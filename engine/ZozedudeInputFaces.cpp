#include "engine/ZozedudeInputFaces.h"

#include "framework3d/mesh/KRMeshTreeCache.h"

void ZozedudeInputFaces::keep(const KRMesh& input) {
    clear();
    KRArray<KRVec3f> positions(input.getPositions().begin(), input.getPositions().end());
    KRArray<int> starts(input.getNumFaces() + 1);
    starts[0] = 0;
    for (int f = 0; f < input.getNumFaces(); ++f) {
        starts[f + 1] = input.getFaceEnd(f);
    }
    KRArray<int> corners(input.getCornerIndices());
    m_mesh.swapVertices(positions);
    m_mesh.swapFaces(starts, corners);
}

int ZozedudeInputFaces::faceNearest(const KRVec3f& point, float reach) const {
    int face = -1;
    int triangle = -1;
    KRVec3f onSurface;
    float distance = 0.0f;
    m_mesh.getTreeCache(true)->projectPointOnMesh(face, triangle, onSurface, distance, point, reach);
    return face;
}

KRVec3f ZozedudeInputFaces::faceCentre(const KRMesh& mesh, int face) {
    KRVec3f sum(0.0f, 0.0f, 0.0f);
    for (int c = mesh.getFaceStart(face); c < mesh.getFaceEnd(face); ++c) {
        sum += mesh.getPositions()[mesh.getCornerIndices()[c]];
    }
    return sum * (1.0f / static_cast<float>(mesh.getFaceSize(face)));
}
