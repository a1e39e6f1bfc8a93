// Border faces of a coarse mesh dropped where they overhang the reference.
#include "algo/editing/KRBorderOverhangAlgo.h"

#include "algo/editing/KRFaceGroups.h"
#include "algo/editing/KRPointFaceDistance.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshGeomAlgo.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRMeshTreeCache.h"

#include <algorithm>

namespace {

// The lattice on each triangle of a cut: its points of barycentric
// coordinates in steps of 1 / kLatticeSteps, corners left out. The border
// edge is sampled too: the chord across a notch is what lies off.
constexpr int kLatticeSteps = 4;
// The distance queries reach this many mean edges of the face; a point with
// nothing in reach counts as that far.
constexpr float kReachInEdges = 2.0f;

// One pass: the faces that go, none two sharing a corner.
class OverhangPass {
public:
    OverhangPass(const KRMesh& mesh, const KRMesh& ref)
        : m_mesh(mesh),
          m_ref(ref),
          m_cache(*mesh.getTopoCache(true)),
          m_refTree(*ref.getTreeCache(true)),
          m_meshTree(*mesh.getTreeCache(true)),
          m_facesOfVertex(KRFaceGroups::facesOfVertices(mesh)) {
        m_cache.buildBorderVerticesFlags(m_border);
    }

    KRBoolArray droppedFaces(float minOffRatio) const {
        const int count = m_mesh.getNumFaces();
        KRBoolArray dropped(count, false);
        KRBoolArray blocked(m_mesh.getNumVertices(), false);
        for (int f = 0; f < count; ++f) {
            if (!mayGo(f) || anyCornerIn(blocked, f)) {
                continue;
            }
            const float length = KRMeshGeomAlgo::getFaceMeanEdgeLength(m_mesh, f);
            if (!liesOff(f, minOffRatio * length)) {
                continue;
            }
            const float off = overhang(f, kReachInEdges * length);
            if (!refStaysClose(f, off, kReachInEdges * length)) {
                continue;
            }
            dropped.setBit(f);
            for (const int v : m_mesh.getFaceVertices(f)) {
                blocked.setBit(v);
            }
        }
        return dropped;
    }

private:
    bool isBorderSide(int f, long long k) const {
        return m_cache.e2c.getBlocSize(m_cache.fae[m_mesh.getFaceStart(f) + static_cast<int>(k)]) == 1;
    }

    // Removing f leaves the mesh manifold with the same border loops: its
    // border sides run in one stretch, its corners off that stretch are
    // inside the mesh, and each corner, used once, keeps another face.
    bool mayGo(int f) const {
        const KRStaticArray<const int> face = m_mesh.getFaceVertices(f);
        const long long n = face.size();
        int borderSides = 0;
        int stretches = 0;
        for (long long k = 0; k < n; ++k) {
            const bool border = isBorderSide(f, k);
            borderSides += border ? 1 : 0;
            stretches += border && !isBorderSide(f, (k + n - 1) % n) ? 1 : 0;
        }
        if (borderSides == 0 || borderSides == n || stretches != 1) {
            return false;
        }
        for (long long k = 0; k < n; ++k) {
            const int v = face[k];
            const bool onStretch = isBorderSide(f, k) || isBorderSide(f, (k + n - 1) % n);
            if ((!onStretch && m_border.getBit(v)) || m_facesOfVertex.getBlocSize(v) < 2 ||
                std::count(face.begin(), face.end(), v) != 1) {
                return false;
            }
        }
        return true;
    }

    bool anyCornerIn(const KRBoolArray& flags, int f) const {
        const KRStaticArray<const int> face = m_mesh.getFaceVertices(f);
        return std::any_of(face.begin(), face.end(), [&](int v) { return flags.getBit(v); });
    }

    // Some point of f's lattice lies farther than bound from the reference,
    // whichever diagonal a quad is cut along: a quad folded across a crest
    // is the diagonals' business, not an overhang. Asking whether anything
    // lies within the bound is much cheaper than finding the closest point,
    // and nearly every face has the reference under it.
    // The border sides are asked first: the chord across a notch lies off
    // it in its middle, while nearly every border side runs along the
    // reference's border.
    bool liesOff(int f, float bound) const {
        const auto off = [&](const KRVec3f& point) { return !m_refTree.hasFaceWithin(point, bound); };
        return anyBorderMiddle(f, off) && anyLatticePoint(f, 0, off) &&
               (m_mesh.getFaceSize(f) != 4 || anyLatticePoint(f, 1, off));
    }

    template <class Test>
    bool anyBorderMiddle(int f, const Test& test) const {
        const KRStaticArray<const int> face = m_mesh.getFaceVertices(f);
        const KRStaticArray<KRVec3f>& p = m_mesh.getPositions();
        for (long long k = 0; k < face.size(); ++k) {
            if (isBorderSide(f, k) && test((p[face[k]] + p[face[(k + 1) % face.size()]]) * 0.5f)) {
                return true;
            }
        }
        return false;
    }

    // How far f lies off the reference at least, whichever diagonal a
    // quad is cut along.
    float overhang(int f, float reach) const {
        const float own = fanDistance(f, 0, reach);
        return m_mesh.getFaceSize(f) == 4 ? std::min(own, fanDistance(f, 1, reach)) : own;
    }

    // The farthest lattice point of the fan from corner first.
    float fanDistance(int f, long long first, float reach) const {
        float worst = 0.0f;
        anyLatticePoint(f, first, [&](const KRVec3f& point) {
            worst = std::max(worst, KRPointFaceDistance::toSurface(m_refTree, point, reach));
            return false;
        });
        return worst;
    }

    // Whether test holds at some point of the lattice of the fan of f from
    // corner first, tried in turn until one does.
    template <class Test>
    bool anyLatticePoint(int f, long long first, const Test& test) const {
        const KRStaticArray<const int> face = m_mesh.getFaceVertices(f);
        const KRStaticArray<KRVec3f>& p = m_mesh.getPositions();
        const long long n = face.size();
        const KRVec3f& a = p[face[first]];
        for (long long k = 1; k + 1 < n; ++k) {
            if (anyTrianglePoint(a, p[face[(first + k) % n]], p[face[(first + k + 1) % n]], test)) {
                return true;
            }
        }
        return false;
    }

    template <class Test>
    static bool anyTrianglePoint(const KRVec3f& a, const KRVec3f& b, const KRVec3f& c, const Test& test) {
        const float step = 1.0f / static_cast<float>(kLatticeSteps);
        for (int i = 0; i < kLatticeSteps; ++i) {
            for (int k = 0; i + k <= kLatticeSteps; ++k) {
                const int j = kLatticeSteps - i - k;
                if (j == kLatticeSteps || k == kLatticeSteps) {
                    continue;
                }
                if (test(a * (step * static_cast<float>(i)) + b * (step * static_cast<float>(j)) +
                         c * (step * static_cast<float>(k)))) {
                    return true;
                }
            }
        }
        return false;
    }

    // Every used reference vertex closest to f lies closer than off to the
    // faces around f: without f, nothing of the reference is left farther
    // out than f stood off it.
    bool refStaysClose(int f, float off, float reach) const {
        const KRStaticArray<const int> face = m_mesh.getFaceVertices(f);
        const KRStaticArray<KRVec3f>& p = m_mesh.getPositions();
        const KRVec3f centre = KRMeshGeomAlgo::getFaceCenter(m_mesh, f);
        float radius = 0.0f;
        for (const int v : face) {
            radius = std::max(radius, centre.distance(p[v]));
        }
        radius += reach;
        const KRArray<int> star = KRFaceGroups::faceStar(m_mesh, m_facesOfVertex, f);
        const KRStaticArray<KRVec3f>& refPositions = m_ref.getPositions();
        for (const int r : refVerticesNear(centre, radius)) {
            if (refPositions[r].squaredDistance(centre) > radius * radius) {
                continue;
            }
            int nearest = -1;
            int triangle = -1;
            KRVec3f closest;
            float distance = 0.0f;
            m_meshTree.projectPointOnMesh(nearest, triangle, closest, distance, refPositions[r], reach);
            if (nearest == f && !(KRPointFaceDistance::toFacesBut(refPositions[r], m_mesh, star, f) < off)) {
                return false;
            }
        }
        return true;
    }

    // The corners of the reference's faces that may come within radius of
    // centre, each once: only the reference near the face is visited, so
    // that a fine reference under coarse faces costs what lies under them.
    KRArray<int> refVerticesNear(const KRVec3f& centre, float radius) const {
        const KRVec3f extent(radius, radius, radius);
        KRArray<int> vertices;
        for (const int face : m_refTree.facesMeetingBox(KRBBox3f(centre - extent, centre + extent))) {
            for (const int r : m_ref.getFaceVertices(face)) {
                vertices.push_back(r);
            }
        }
        std::sort(vertices.begin(), vertices.end());
        vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
        return vertices;
    }

    const KRMesh& m_mesh;
    const KRMesh& m_ref;
    const KRMeshTopoCache& m_cache;
    const KRMeshTreeCache& m_refTree;
    const KRMeshTreeCache& m_meshTree;
    KRArrayByBlocs<int> m_facesOfVertex;
    KRBoolArray m_border;
};

}  // namespace

int KRBorderOverhangAlgo::dropFaces(KRMesh& mesh) const {
    if (refMesh == nullptr || refMesh->getNumFaces() == 0 || mesh.getNumFaces() == 0 || !(minOffRatio > 0.0f)) {
        return 0;
    }
    int dropped = 0;
    for (int pass = 0; pass < maxPasses; ++pass) {
        const KRBoolArray faces = OverhangPass(mesh, *refMesh).droppedFaces(minOffRatio);
        const int count = static_cast<int>(faces.getNumberOfBitSet());
        if (count == 0) {
            break;
        }
        KRMeshTopoModifData edit;
        edit.removeFaces(faces);
        mesh.applyTopoModif(edit);
        dropped += count;
    }
    return dropped;
}
