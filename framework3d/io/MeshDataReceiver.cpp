/*
 * Builds the flat arrays of a mesh one face at a time. prepare() empties them for the next mesh,
 * then each push appends a face's corners and records where the face ends. UV indices, once
 * present, are padded to stay as long as the corner vertices.
 */
#include "framework3d/io/MeshDataReceiver.h"

namespace {

// Element by element: appending a whole array at once copies it first.
void appendAll(KRArray<int>& to, const KRArray<int>& from) {
    for (const int value : from) {
        to.push_back(value);
    }
}

}  // namespace

void MeshDataReceiver::prepare(int vertices, int faces, int corners, int uvCoords, int normalCount) {
    positions.clear();
    positions.reserve(vertices);
    faceStarts.clear();
    faceStarts.reserve(static_cast<long long>(faces) + 1);
    // The leading 0 lets face i span faceStarts[i] up to faceStarts[i + 1]: a triangle and then a
    // quad give 0, 3, 7.
    faceStarts.push_back(0);
    cornerVertices.clear();
    cornerVertices.reserve(corners);
    uvs.clear();
    uvs.reserve(uvCoords);
    cornerUVs.clear();
    normals.clear();
    cornerNormals.clear();
    if (uvCoords > 0) {
        cornerUVs.reserve(corners);
    }
    if (normalCount > 0) {
        normals.reserve(normalCount);
        cornerNormals.reserve(corners);
    }
    vertexColors.clear();
    polypaintColors.clear();
    maskValues.clear();
    coloredPositions = 0;
}

// Needs a position added before it, and at most one call per position, since each call raises the
// count that hasColorPerPosition() compares.
void MeshDataReceiver::setLastPositionColor(const KRColor3ub& color) {
    if (vertexColors.size() < positions.size()) {
        vertexColors.resize(positions.size());
    }
    vertexColors[positions.size() - 1] = color;
    ++coloredPositions;
}

void MeshDataReceiver::PUSH_POLYGON(KRArray<int>& vertices) {
    appendAll(cornerVertices, vertices);
    faceStarts.push_back(static_cast<int>(cornerVertices.size()));
    vertices.clear();
    // While the list is empty nothing is padded here; the other push fills the gap if it is called
    // later.
    if (!cornerUVs.empty()) {
        cornerUVs.resize(cornerVertices.size(), 0);
    }
}

void MeshDataReceiver::PUSH_POLYGON_WITH_UVS_NORMALS(KRArray<int>& vertices, KRArray<int>& uvIndices,
                                                     KRArray<int>& normalIndices) {
    // Faces read before the first one with UV indices are given index 0,
    // as the faces without UV indices read after it are.
    const long long before = cornerVertices.size();
    if (cornerUVs.size() < before) {
        cornerUVs.resize(before, 0);
    }
    appendAll(cornerVertices, vertices);
    faceStarts.push_back(static_cast<int>(cornerVertices.size()));
    if (uvIndices.size() == vertices.size()) {
        appendAll(cornerUVs, uvIndices);
    } else {
        // Earlier corners are already covered, so only this face's new ones become -1.
        cornerUVs.resize(cornerVertices.size(), -1);
    }
    // Normals are not padded: cornerNormals is as long as cornerVertices only when each face
    // brought a full list.
    if (normalIndices.size() == vertices.size()) {
        appendAll(cornerNormals, normalIndices);
    }
    vertices.clear();
    uvIndices.clear();
    normalIndices.clear();
}
