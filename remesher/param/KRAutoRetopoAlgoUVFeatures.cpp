// Features of the UV grid around the solve: the singular and integer
// vertices of a mirrored part made symmetric, and the change of u or v that
// the field and the target edge lengths predict along a path.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework/core/KRArrayServer.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "remesher/param/KRUVSystemServer.h"

namespace {

// The vertex touches a triangle of the computed half.
KRBoolArray computedHalfVertices(const ARA_SubMeshData& part) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRArray<int>& corners = mesh.getCornerIndices();
    KRBoolArray flags;
    // Every flag starts false, so a vertex touched only by skipped triangles stays unflagged. A
    // vertex on the mirror plane is flagged through its triangles on the computed side.
    flags.resize(mesh.getNumVertices(), false);
    for (int c = 0; c < corners.size(); ++c) {
        if (!KRArrayServer::isTagged(part.symmetrySkipTris, c / 3)) {
            flags.setBit(corners[c]);
        }
    }
    return flags;
}

}  // namespace

// Keeps the entries whose vertex belongs to the computed half and derives the entries of the other
// half from them. With vertices 5 and 9 kept, 12 the mirror of 5 and 9 on the plane, the list
// becomes 5, 12, 9.
void KRAutoRetopoAlgo::symmetrizeSingularVertices(ARA_SubMeshData& part) {
    const KRMeshSymmetryCache& sym = *part.inputRefMesh->getSymmetryCache(true);
    if (!sym.hasSymmetry() || part.symmetrySkipTriCount == 0) {
        return;
    }
    const KRBoolArray computed = computedHalfVertices(part);
    const KRArray<int>& mirror = sym.getSymVertices();
    // -1 stands for no mirror, also when v lies outside the mirror table; such a vertex is still
    // listed once.
    const auto mirrorOf = [&](int v) { return v >= 0 && v < mirror.size() ? mirror[v] : -1; };
    KRArray<int> vertices;
    KRArray<int> indices;
    KRArray<unsigned char> flags;
    for (int s = 0; s < part.singularVertices.size(); ++s) {
        const int v = part.singularVertices[s];
        // What the list held for the other half is dropped here; it comes back only as the mirror
        // of a kept vertex.
        if (!KRArrayServer::isTagged(computed, v)) {
            continue;
        }
        // A parallel list shorter than the vertex list reads as 0, so the three rebuilt lists end
        // with equal lengths.
        const int index = s < part.singularVertexIndex.size() ? part.singularVertexIndex[s] : 0;
        const unsigned char flag = s < part.singularVertexFlags.size() ? part.singularVertexFlags[s] : 0;
        const int m = mirrorOf(v);
        // A vertex on the plane is its own mirror: it is listed once.
        const int copies = m >= 0 && m != v ? 2 : 1;
        for (int k = 0; k < copies; ++k) {
            vertices.push_back(k == 0 ? v : m);
            indices.push_back(index);
            flags.push_back(flag);
        }
    }
    KRArray<int> integerVertices;
    for (const int v : part.uvIntegerVertices) {
        if (!KRArrayServer::isTagged(computed, v)) {
            continue;
        }
        integerVertices.push_back(v);
        const int m = mirrorOf(v);
        if (m >= 0 && m != v) {
            integerVertices.push_back(m);
        }
    }
    // The loops read the old lists, so the new ones go in only now, and the three singular lists
    // together to keep their positions matched.
    part.singularVertices.swap(vertices);
    part.singularVertexIndex.swap(indices);
    part.singularVertexFlags.swap(flags);
    part.uvIntegerVertices.swap(integerVertices);
}

void KRAutoRetopoAlgo::calcDeltaUVOnPathUVFromVFandTEL(ARA_SubMeshData& part, float& delta,
                                                       KRStaticArray<const int> path, int p) {
    delta = 0.0f;
    const KRMeshUVs& uvSet = KRUVSystemServer::uvSet(part);
    const KRMeshTopoCache& uvTopo = KRUVSystemServer::uvTopo(part);
    // The path holds UV indices, while positions are stored per mesh vertex, so each end is
    // translated through this table.
    const KRArray<int>& uvToVertex = uvSet.getUVsToVerticesCache(true);
    const KRStaticArray<KRVec3f>& positions = part.inputRefMesh->getPositions();
    const KRArray<KRVec2f>& direction = p == 1 ? part.triGradVDir : part.triGradUDir;
    for (long long i = 0; i + 1 < path.size(); ++i) {
        const int a = path[i];
        const int b = path[i + 1];
        const int e = KRMeshTopoCache::findEdgeFrom2Vertices(a, b, uvTopo.edges, uvTopo.v2e);
        // Such a pair adds nothing and the walk goes on with the next one.
        if (e < 0 || a >= uvToVertex.size() || b >= uvToVertex.size() || uvToVertex[a] < 0 || uvToVertex[b] < 0) {
            continue;
        }
        const KRVec3f step = positions[uvToVertex[b]] - positions[uvToVertex[a]];
        float sum = 0.0f;
        int uses = 0;
        // The triangles on the edge may predict different changes, so the step takes their mean.
        for (const int c : uvTopo.e2c.getBloc(e)) {
            const int t = c / 3;
            // The direction is stored as two coordinates in the triangle's own frame and has to be
            // brought into space before it meets the step.
            const KRVec3f G = part.triRefDirs[t] * direction[t].x + part.triRefDirsOrtho[t] * direction[t].y;
            const float tel = part.triangleTELOr(0, t, part.baseTEL);
            sum += G.dot(step) / tel;
            ++uses;
        }
        if (uses > 0) {
            delta += sum / static_cast<float>(uses);
        }
    }
}
