#pragma once

#include "LoftanLib.h"
#include "framework3d/mesh/KRMesh.h"

#include <cstring>
#include <vector>

// A host's mesh as arrays the tests own, and the record pointing into them.
struct HostMesh {
    std::vector<float> vertices;
    std::vector<int> polygonStarts;
    std::vector<int> corners;
    std::vector<int> normalIndices;
    std::vector<float> normals;
    std::vector<int> materialIds;
    std::vector<unsigned char> colors;
    std::vector<int> polygroups;
    // Given when polygonStarts is empty: 4 quads, anything else triangles.
    int faceSize = 4;

    TSLib_Mesh record() const {
        TSLib_Mesh r;
        std::memset(&r, 0, sizeof r);
        r.vertices = vertices.data();
        r.numVertices = static_cast<int>(vertices.size() / 3);
        r.polygonStarts = polygonStarts.empty() ? nullptr : polygonStarts.data();
        r.numPolygonStarts = polygonStarts.empty() ? faceSize : static_cast<int>(polygonStarts.size());
        r.cornerVertexIndices = corners.data();
        r.numCorners = static_cast<int>(corners.size());
        r.cornerNormalIndices = normalIndices.empty() ? nullptr : normalIndices.data();
        r.normals = normals.empty() ? nullptr : normals.data();
        r.numNormals = static_cast<int>(normals.size() / 3);
        r.materialIds = materialIds.empty() ? nullptr : materialIds.data();
        r.vertexColors = colors.empty() ? nullptr : colors.data();
        r.polygroups = polygroups.empty() ? nullptr : polygroups.data();
        return r;
    }

    // The positions and faces of an engine mesh, as a host would pass them.
    static HostMesh fromMesh(const KRMesh& mesh) {
        HostMesh m;
        for (const KRVec3f& p : mesh.getPositions()) {
            m.vertices.insert(m.vertices.end(), {p.x, p.y, p.z});
        }
        m.corners.assign(mesh.getCornerIndices().begin(), mesh.getCornerIndices().end());
        if (mesh.getMeshType() == kKRNGonMeshType) {
            m.polygonStarts.assign(mesh.getFaceStarts().begin(), mesh.getFaceStarts().end());
        } else {
            m.faceSize = mesh.getMeshType() == kKRQuadMeshType ? 4 : 3;
        }
        return m;
    }

    // A unit square made of two quads, polygroups 3 and 4.
    static HostMesh twoQuads() {
        HostMesh m;
        m.vertices = {0, 0, 0, 0.5f, 0, 0, 1, 0, 0, 0, 1, 0, 0.5f, 1, 0, 1, 1, 0};
        m.corners = {0, 1, 4, 3, 1, 2, 5, 4};
        m.polygroups = {3, 4};
        return m;
    }
};
