#pragma once

#include "framework3d/mesh/KRMeshTopology.h"

// Light views of a face storage that give the face of a corner and the next
// and previous corner inside its face, one per mesh type, so that per-face
// algorithms are written once as templates over the adapter and the caller
// picks the instance by the topology's mesh type.

// Mesh type 2: face f is corners 3f .. 3f+2.
struct KRTriMeshTopoAdapter {
    explicit KRTriMeshTopoAdapter(const KRMeshTopology& topology) : corners(topology.getCornerIndices().data()) {}

    int face(int c) const { return c / 3; }
    int next(int c) const { return c % 3 == 2 ? c - 2 : c + 1; }
    int prev(int c) const { return c % 3 == 0 ? c + 2 : c - 1; }
    int faceStart(int f) const { return 3 * f; }
    int faceEnd(int f) const { return 3 * f + 3; }
    int vertex(int c) const { return corners[c]; }

    const int* corners;
};

// Mesh type 1: face f is corners 4f .. 4f+3.
struct KRQuadMeshTopoAdapter {
    explicit KRQuadMeshTopoAdapter(const KRMeshTopology& topology) : corners(topology.getCornerIndices().data()) {}

    int face(int c) const { return c / 4; }
    int next(int c) const { return c - c % 4 + (c + 1) % 4; }
    int prev(int c) const { return c - c % 4 + (c + 3) % 4; }
    int faceStart(int f) const { return 4 * f; }
    int faceEnd(int f) const { return 4 * f + 4; }
    int vertex(int c) const { return corners[c]; }

    const int* corners;
};

// Mesh type 0: faces from the face starts, the face of a corner from a
// corner-to-face array (the topology cache's c2f), which must cover every
// corner asked for.
struct KRMeshTopoAdapter {
    KRMeshTopoAdapter(const KRMeshTopology& topology, const KRArray<int>& cornerToFace)
        : corners(topology.getCornerIndices().data()),
          starts(topology.getFaceStarts().data()),
          c2f(cornerToFace.data()) {}

    int face(int c) const { return c2f[c]; }
    int next(int c) const {
        const int f = c2f[c];
        return c + 1 == starts[f + 1] ? starts[f] : c + 1;
    }
    int prev(int c) const {
        const int f = c2f[c];
        return c == starts[f] ? starts[f + 1] - 1 : c - 1;
    }
    int faceStart(int f) const { return starts[f]; }
    int faceEnd(int f) const { return starts[f + 1]; }
    int vertex(int c) const { return corners[c]; }

    const int* corners;
    const int* starts;
    const int* c2f;
};
