#include "remesher/meshing/KRMeshingAddedVertexPlacement.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "framework3d/mesh/KRTopoItem.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/meshing/KRMeshingOrientation.h"
#include "remesher/meshing/KRMeshingResultCheck.h"

namespace {

// A face whose normal makes a cosine below this with the part triangle
// nearest its centre points away from the part, as a comparison of the
// result with its input sees it; the sum of the normals under its
// vertices, which the result check reads, may still let it pass.
constexpr float kAwayCosine = -0.5f;

// How a face around a moving vertex stands: turned against the part
// surface under its vertices, pointing away from the part under its
// centre, or of no area.
struct FaceState {
    bool turned;
    bool away;
    bool degenerate;
};

class AddedVertexPlacement {
public:
    explicit AddedVertexPlacement(ARA_SubMeshData& part)
        : m_part(part),
          m_mesh(part.resultMesh),
          m_topo(*m_mesh.getTopoCache(true)),
          m_faceOfCorner(m_topo.getOrFillCornerToFace(m_cornerScratch)),
          m_tree(*part.inputRefMesh->getTreeCache(true)),
          m_positions(m_mesh.getPositions().begin(), m_mesh.getPositions().end()),
          m_partTriangles(part.inputRefMesh->getCornerIndices().size() / 3),
          // A vertex is taken to the part from wherever it lies.
          m_radius(part.inputRefMesh->getBBox().getDiameter()) {}

    int run() {
        m_part.outVtxRefTriangle.resize(m_mesh.getNumVertices(), -1);
        int moved = 0;
        for (int v = 0; v < m_mesh.getNumVertices() && v < m_part.outVtxRefItems.size(); ++v) {
            if (m_part.outVtxRefItems[v].type == kKRTopoItemUndefined && v < m_topo.v2c.getNumBlocs()) {
                moved += tryMove(v) ? 1 : 0;
            }
        }
        if (moved > 0) {
            m_mesh.setVertices(KRStaticArray<KRVec3f>(m_positions));
        }
        return moved;
    }

private:
    bool tryMove(int v) {
        int face = -1;
        int triangle = -1;
        KRVec3f onPart;
        float distance = 0.0f;
        m_tree.projectPointOnMesh(face, triangle, onPart, distance, m_positions[v], m_radius);
        if (face < 0 || face >= m_partTriangles) {
            return false;
        }
        // The faces are weighed as the result check weighs them: before the
        // move with the triangle the vertex was placed on, after it with the
        // triangle under its new place.
        m_before.clear();
        for (const int c : m_topo.v2c.getBloc(v)) {
            m_before.push_back(stateOf(m_faceOfCorner[c]));
        }
        const KRVec3f before = m_positions[v];
        const int beforeTriangle = m_part.outVtxRefTriangle[v];
        m_positions[v] = onPart;
        m_part.outVtxRefTriangle[v] = face;
        if (!spoilsNoFace(v)) {
            m_positions[v] = before;
            m_part.outVtxRefTriangle[v] = beforeTriangle;
            return false;
        }
        m_part.outVtxRefItems[v] = KRTopoItem{kKRTopoItemFace, face};
        return true;
    }

    // No face around v that was neither turned nor of no area before the
    // move is so after it.
    bool spoilsNoFace(int v) const {
        long long k = 0;
        for (const int c : m_topo.v2c.getBloc(v)) {
            const FaceState after = stateOf(m_faceOfCorner[c]);
            const FaceState& before = m_before[k];
            if ((after.turned && !before.turned) || (after.away && !before.away) ||
                (after.degenerate && !before.degenerate)) {
                return false;
            }
            ++k;
        }
        return true;
    }

    FaceState stateOf(int f) const {
        const KRStaticArray<const KRVec3f> positions(m_positions);
        return FaceState{KRMeshingOrientation::isTurned(m_part, m_mesh, positions, f), pointsAway(f),
                         KRMeshingResultCheck::isDegenerateFace(positions, m_mesh.getFaceVertices(f))};
    }

    bool pointsAway(int f) const {
        const KRVec3f area = KRMeshingOrientation::faceAreaVector(m_mesh, KRStaticArray<const KRVec3f>(m_positions), f);
        KRVec3f centre(0, 0, 0);
        for (const int v : m_mesh.getFaceVertices(f)) {
            centre += m_positions[v];
        }
        centre = centre * (1.0f / static_cast<float>(m_mesh.getFaceSize(f)));
        int face = -1;
        int triangle = -1;
        KRVec3f onPart;
        float distance = 0.0f;
        m_tree.projectPointOnMesh(face, triangle, onPart, distance, centre, m_radius);
        if (face < 0 || face >= m_partTriangles) {
            return false;
        }
        const KRStaticArray<KRVec3f>& p = m_part.inputRefMesh->getPositions();
        const KRArray<int>& corners = m_part.inputRefMesh->getCornerIndices();
        const KRVec3f& a = p[corners[3 * face]];
        const KRVec3f normal = (p[corners[3 * face + 1]] - a).cross(p[corners[3 * face + 2]] - a);
        return area.dot(normal) < kAwayCosine * area.length() * normal.length();
    }

    ARA_SubMeshData& m_part;
    KRMesh& m_mesh;
    const KRMeshTopoCache& m_topo;
    KRArray<int> m_cornerScratch;
    const KRArray<int>& m_faceOfCorner;
    const KRMeshTreeCache& m_tree;
    KRArray<KRVec3f> m_positions;
    const long long m_partTriangles;
    const float m_radius;
    // How each face around the vertex being moved stood before the move.
    KRArray<FaceState> m_before;
};

}  // namespace

int KRMeshingAddedVertexPlacement::placeOnPart(ARA_SubMeshData& part) {
    if (part.inputRefMesh == nullptr || part.resultMesh.getNumFaces() == 0) {
        return 0;
    }
    return AddedVertexPlacement(part).run();
}
