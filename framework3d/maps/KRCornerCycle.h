#pragma once

#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopology.h"

// The corners of a face storage as cycles, one per face, for walks that hop
// from face to face and need the face of a corner and the corners that
// follow it, whatever the mesh type. The topology cache must be valid (an
// n-gon storage reads its corner-to-face table).
class KRCornerCycle {
public:
    KRCornerCycle(const KRMeshTopology& topology, const KRMeshTopoCache& cache)
        : m_type(topology.getMeshType()),
          m_corners(topology.getCornerIndices().data()),
          m_starts(topology.getFaceStarts().data()),
          m_c2f(cache.c2f.data()) {}

    int face(int c) const {
        switch (m_type) {
            case kKRQuadMeshType:
                return c / 4;
            case kKRTriMeshType:
                return c / 3;
            default:
                return m_c2f[c];
        }
    }
    int faceStart(int f) const {
        switch (m_type) {
            case kKRQuadMeshType:
                return 4 * f;
            case kKRTriMeshType:
                return 3 * f;
            default:
                return m_starts[f];
        }
    }
    int faceEnd(int f) const {
        switch (m_type) {
            case kKRQuadMeshType:
                return 4 * f + 4;
            case kKRTriMeshType:
                return 3 * f + 3;
            default:
                return m_starts[f + 1];
        }
    }
    int sideCount(int f) const { return faceEnd(f) - faceStart(f); }
    int next(int c) const {
        const int f = face(c);
        return c + 1 == faceEnd(f) ? faceStart(f) : c + 1;
    }
    int prev(int c) const {
        const int f = face(c);
        return c == faceStart(f) ? faceEnd(f) - 1 : c - 1;
    }
    // The corner k places after c in its face.
    int stepOn(int c, int k) const {
        const int f = face(c);
        const int start = faceStart(f);
        return start + (c - start + k) % sideCount(f);
    }
    int vertex(int c) const { return m_corners[c]; }

private:
    int m_type;
    const int* m_corners;
    const int* m_starts;
    const int* m_c2f;
};
