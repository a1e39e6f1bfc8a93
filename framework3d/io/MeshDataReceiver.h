#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRColor3ub.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3f.h"

// Collects the flat arrays of a mesh while the OBJ reader parses a file:
// positions, faces as starts and corner vertices, UV coordinates and
// normals with their per-corner indices, and the per-vertex colours of the
// file ("v x y z r g b" lines, or the polypaint comment lines).
//
// The counts the reader's first pass finds (or takes from count comments)
// only reserve room: the arrays grow when a file holds more records than
// its comments say.
class MeshDataReceiver {
public:
    // Room for the counted records; the arrays are emptied.
    void prepare(int vertices, int faces, int corners, int uvCoords, int normalCount);

    void addPosition(float x, float y, float z) { positions.push_back(KRVec3f(x, y, z)); }
    // The colour of the position added last.
    void setLastPositionColor(const KRColor3ub& color);
    void addUV(float u, float v) { uvs.push_back(KRVec2f(u, v)); }
    void addNormal(float x, float y, float z) { normals.push_back(KRVec3f(x, y, z)); }

    // Adds one face of the given vertices and empties the list. Once some
    // face carries UV indices, faces without them get UV index 0 on each
    // corner.
    void PUSH_POLYGON(KRArray<int>& vertices);
    // Adds one face and empties the three lists: the UV indices when there
    // are as many as vertices (else -1 on each corner), the normal indices
    // when there are as many as vertices (else none).
    void PUSH_POLYGON_WITH_UVS_NORMALS(KRArray<int>& vertices, KRArray<int>& uvIndices, KRArray<int>& normalIndices);

    int getNumFaces() const { return static_cast<int>(faceStarts.size() - 1); }
    int getNumCorners() const { return static_cast<int>(cornerVertices.size()); }
    // Whether every one of the file's positions had a colour (the positions
    // may have been handed over already).
    bool hasColorPerPosition(long long numPositions) const {
        return numPositions > 0 && coloredPositions == numPositions && vertexColors.size() == numPositions;
    }

    KRArray<KRVec3f> positions;
    KRArray<int> faceStarts{0};
    KRArray<int> cornerVertices;
    KRArray<KRVec2f> uvs;
    KRArray<int> cornerUVs;
    KRArray<KRVec3f> normals;
    KRArray<int> cornerNormals;
    // Per position; black for positions without a colour of their own.
    KRArray<KRColor3ub> vertexColors;
    // From the polypaint comment lines, one per position when complete.
    KRArray<KRColor3ub> polypaintColors;
    KRArray<unsigned short> maskValues;

private:
    long long coloredPositions = 0;
};
