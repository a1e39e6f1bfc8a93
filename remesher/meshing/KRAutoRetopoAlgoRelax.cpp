// The relax of a part's quad result towards the edge lengths and directions
// of the part's size and cross fields, on the part surface.

#include "algo/editing/KRGridRelaxAlgo.h"
#include "algo/topology/KRSubSelAlgo.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/core/KRCurvatureDirAlgo.h"
#include "remesher/meshing/KRGridDirServer.h"
#include "remesher/meshing/KRMeshingBlockServer.h"
#include "remesher/meshing/KRVertexNodeServer.h"

#include <cfloat>

namespace {

// A vertex that only knows its own size prescribes its lengths softly.
constexpr float kIsotropicLenWeight = 0.2f;
// Two constraint edges meeting at a vertex sharper than this (cosine) make a
// corner of a constraint line: the vertex stays.
constexpr double kConstraintCornerDot = 0.7;
// Relative anisotropy below 0.2 is treated as none and above 0.85 as full; values between are used
// as they are.
constexpr double kIsotropicAnisotropy = 0.2;
constexpr double kFullAnisotropy = 0.85;

template <typename T>
T valueAt(const KRArray<T>& values, long long i, T outside) {
    // The per-vertex arrays can be shorter than the result mesh, which gains vertices after the
    // nodes are recorded, so an index past the end yields the fallback value.
    return i >= 0 && i < values.size() ? values[i] : outside;
}

int otherEnd(const KRMeshTopoCache& topo, int edge, int vertex) {
    // The vertex must be an end of the edge: for any other vertex this returns the first end
    // without notice.
    return topo.edges[2 * edge] == vertex ? topo.edges[2 * edge + 1] : topo.edges[2 * edge];
}

// The vertex of triangle t's corner before corner c: opposite c's edge.
int oppositeVertex(const KRArray<int>& triVertices, int c) { return triVertices[3 * (c / 3) + (c % 3 + 2) % 3]; }

bool triangleHasFieldDirection(const ARA_SubMeshData& part, int t) {
    if (part.curvatureDirAlgo == nullptr) {
        return false;
    }
    // A triangle beyond the end of the flags counts as having no direction, just like a part
    // without a curvature field.
    return (valueAt<unsigned char>(part.curvatureDirAlgo->bestData.triFlags, t, 0) & KRCurvDataByRadius::kDirSet) != 0;
}

// The triangle, grid direction and orientation an edge prescription is read
// in; false when the edge end has no reliable grid direction.
struct GridFrame {
    int triangle = -1;
    // Ranges from 0 to 3: dir % 2 picks the U or V axis, and 2 or more means the negative sense of
    // that axis.
    int dir = -1;
    // Set as soon as one triangle the frame was read in or moved to is reversed, and never reset
    // by a later move.
    bool reversed = false;
};

int gridDirTowards(const ARA_SubMeshData& part, int a, int b) {
    for (int k = 0; k < 4; ++k) {
        // Gives -1 when b is no grid neighbour of a, as for edges made by cutting faces into
        // quads; such edges fall back to the isotropic prescription.
        if (valueAt(part.outVtxDirNeighbours[k], a, -1) == b) {
            return k;
        }
    }
    return -1;
}

// Moves the frame to t2, re-expressing its direction there.
bool moveFrameTo(ARA_SubMeshData& part, GridFrame& frame, const KRTopoItem& item, int t2) {
    int dir = -1;
    // The frame is written only after the match succeeds. A failure makes the caller use the
    // isotropic prescription rather than a direction expressed in the wrong triangle.
    if (!KRGridDirServer::getMatchingDir(part, dir, t2, item, frame.dir, frame.triangle) || dir < 0) {
        return false;
    }
    frame.reversed = frame.reversed || KRVertexNodeServer::getTriIsReversed(part, t2);
    frame.triangle = t2;
    frame.dir = dir;
    return true;
}

// On a part edge, the other triangle of the edge when it lies more towards d.
bool frameOnEdgeItem(ARA_SubMeshData& part, GridFrame& frame, const KRTopoItem& item, const KRVec3f& d) {
    const KRMeshTopoCache& topo = *part.partMeshTopoCache;
    const KRStaticArray<const int> corners = topo.e2c.getBloc(item.index);
    // Border edges and edges with more than two triangles offer no single other side, so the frame
    // stays where it is and still counts as valid.
    if (corners.size() != 2) {
        return true;
    }
    // A corner index divided by 3 is its triangle: corner 7 belongs to triangle 2. If neither side
    // is the frame's triangle there is nothing to move from, and the frame is kept.
    const int own = corners[0] / 3 == frame.triangle ? 0 : (corners[1] / 3 == frame.triangle ? 1 : -1);
    if (own < 0) {
        return true;
    }
    const KRStaticArray<KRVec3f>& p = part.inputRefMesh->getPositions();
    const KRArray<int>& triVertices = part.inputRefMesh->getCornerIndices();
    const KRVec3f m = (p[topo.edges[2 * item.index]] + p[topo.edges[2 * item.index + 1]]) * 0.5f;
    const int other = corners[1 - own];
    // Each side is scored by how far its opposite vertex lies from the edge's midpoint along d.
    // Since d is the same in both scores, it needs no normalizing.
    const float ownScore = (p[oppositeVertex(triVertices, corners[own])] - m).dot(d);
    const float otherScore = (p[oppositeVertex(triVertices, other)] - m).dot(d);
    // Written as a negation so that a tie, or a score that is not a number, keeps the current
    // triangle.
    if (!(otherScore > ownScore)) {
        return true;
    }
    return moveFrameTo(part, frame, item, other / 3);
}

// On a part vertex, the triangle around it whose far edge lies most towards d.
bool frameOnVertexItem(ARA_SubMeshData& part, GridFrame& frame, const KRTopoItem& item, const KRVec3f& d) {
    const KRStaticArray<KRVec3f>& p = part.inputRefMesh->getPositions();
    const KRArray<int>& triVertices = part.inputRefMesh->getCornerIndices();
    float best = -FLT_MAX;
    int chosen = -1;
    for (const int c : part.partMeshTopoCache->v2c.getBloc(item.index)) {
        const int t = c / 3;
        // The two other corners of the triangle, wrapped within it: for corner 5 of triangle 1
        // these are corners 3 and 4. The middle of the edge between them stands for the direction
        // in which the triangle extends.
        const KRVec3f o = p[triVertices[3 * t + (c % 3 + 1) % 3]];
        const KRVec3f n = p[triVertices[3 * t + (c % 3 + 2) % 3]];
        const float score = ((o + n) * 0.5f - p[item.index]).dot(d);
        if (score > best) {
            best = score;
            chosen = t;
        }
    }
    // No triangle is chosen when none surrounds the vertex or no score compares greater; the
    // starting frame then remains in use.
    if (chosen < 0 || chosen == frame.triangle) {
        return true;
    }
    return moveFrameTo(part, frame, item, chosen);
}

bool findGridFrame(ARA_SubMeshData& part, GridFrame& frame, int a, int b) {
    // The stored neighbour directions are expressed in the vertex's reference triangle, so the
    // frame has to start there. Only when the vertex lies on a part edge or vertex may it move to
    // the triangle that the result edge runs into, which takes the mesh pointers cached by
    // cachePartMeshPointers.
    frame.triangle = valueAt(part.outVtxRefTriangle, a, -1);
    frame.dir = gridDirTowards(part, a, b);
    if (frame.triangle < 0 || frame.dir < 0) {
        return false;
    }
    frame.reversed = KRVertexNodeServer::getTriIsReversed(part, frame.triangle);
    const KRTopoItem item = valueAt(part.outVtxRefItems, a, KRTopoItem());
    if (item.index < 0) {
        return true;
    }
    const KRStaticArray<KRVec3f>& q = part.resultMesh.getPositions();
    const KRVec3f d = q[b] - q[a];
    if (item.type == kKRTopoItemEdge) {
        return frameOnEdgeItem(part, frame, item, d);
    }
    if (item.type == kKRTopoItemVertex) {
        return frameOnVertexItem(part, frame, item, d);
    }
    return true;
}

// The field arrays cover the frame's triangle.
bool frameHasField(const ARA_SubMeshData& part, const GridFrame& frame) {
    const int t = frame.triangle;
    // The direction arrays are indexed without checks once this holds; when it fails, the edge end
    // gets the isotropic prescription.
    return t < part.triGradUDir.size() && t < part.triGradVDir.size() && t < part.triRefDirs.size() &&
           t < part.triRefDirsOrtho.size() && part.hasTELAt(t);
}

}  // namespace

void KRAutoRetopoAlgo::_calcPrescribedLenIsotropicallyOnEdgeVertex(ARA_SubMeshData& part, const KRTopoItem& item,
                                                                   float& minLen, float& maxLen, int, int) {
    // Without a reference item, a triangle or a target length for it, a broad range around the
    // part's base length is used.
    const int t = item.index >= 0 ? KRSubSelAlgo::getFirstAdjTriangle(*part.inputRefMesh, item) : -1;
    if (t < 0 || !part.hasTELAt(t)) {
        minLen = 0.6f * part.baseTEL;
        maxLen = 1.8f * part.baseTEL;
        return;
    }
    const float u = part.triangleTEL(0, t);
    const float v = part.triangleTEL(1, t);
    const float m = (u + v) / 2.0f;
    // The range is built around the mean of the U and V lengths, then widened to hold both. For u
    // = 1 and v = 4 the mean is 2.5: the minimum drops from 1.75 to 0.95, and the maximum rises
    // from 3.75 to 4.4.
    minLen = 0.7f * m;
    if (u < minLen) {
        minLen = 0.95f * u;
    }
    // Compares with the minimum already lowered for u, so the smaller of the two lengths decides.
    if (v < minLen) {
        minLen = 0.95f * v;
    }
    maxLen = 1.5f * m;
    if (u > maxLen) {
        maxLen = 1.1f * u;
    }
    if (v > maxLen) {
        maxLen = 1.1f * v;
    }
}

void KRAutoRetopoAlgo::calcPrescribedLenAndDirOnEdgeVertex(ARA_SubMeshData& part, float& minLen, float& maxLen,
                                                           float& lenWeight, KRVec3f& dir, float& dirWeight, int vertex,
                                                           int otherVertex) {
    GridFrame frame;
    // Both branches fill every output. Here the direction weight of 0 removes this end from the
    // direction blend, while its length still counts with a low weight.
    if (!findGridFrame(part, frame, vertex, otherVertex) || !frameHasField(part, frame)) {
        dir = KRVec3f();
        dirWeight = 0.0f;
        lenWeight = kIsotropicLenWeight;
        _calcPrescribedLenIsotropicallyOnEdgeVertex(part, valueAt(part.outVtxRefItems, vertex, KRTopoItem()), minLen,
                                                    maxLen, vertex, otherVertex);
        return;
    }
    const int t = frame.triangle;
    // Direction 3, for example, gives axis 1 and is negated below, so it runs against V.
    const int axis = frame.dir % 2;
    const KRVec2f cs = axis == 0 ? part.triGradUDir[t] : part.triGradVDir[t];
    // The field direction is stored as two coordinates in the triangle's own pair of reference
    // directions, and is turned into a 3D vector here.
    dir = part.triRefDirs[t] * cs.x + part.triRefDirsOrtho[t] * cs.y;
    if (frame.dir >= 2) {
        dir = -dir;
    }
    const KRStaticArray<KRVec3f>& q = part.resultMesh.getPositions();
    // Where the UVs are reversed, the sign of the grid direction cannot be relied on, so the sense
    // of the actual edge decides.
    if (frame.reversed && dir.dot(q[otherVertex] - q[vertex]) < 0.0f) {
        dir = -dir;
    }
    const float length = part.triangleTEL(axis, t);
    minLen = 0.5f * length;
    // The upper limit is tight only where the curvature field set a direction. A length of 2
    // allows 1 to 2.4 there, and 1 to 5 elsewhere.
    maxLen = (triangleHasFieldDirection(part, t) ? 1.2f : 2.5f) * length;
    lenWeight = 1.0f;
    dirWeight = 1.0f;
}

namespace {

// The arrays handed to the grid relaxation.
struct RelaxPrescription {
    // Directions and lengths are per result edge, anisotropy and weights per result vertex. The
    // two constraint sets differ in their index: one goes by result edges, the other by edges of
    // the part mesh.
    KRArray<KRVec3f> directions;
    KRArray<float> minLengths;
    KRArray<float> maxLengths;
    KRArray<float> anisotropy;
    KRBoolArray resultConstraintEdges;
    KRBoolArray partConstraintEdges;
    KRArray<float> weights;
};

void addBorderEdges(KRBoolArray& flags, const KRMeshTopoCache& topo) {
    topo.updateBorderAndNMFEdges();
    // Existing flags are kept and borders added to them. Without borders the array is not resized,
    // so it may stay empty, and callers must allow for that.
    if (topo.borderEdges.empty()) {
        return;
    }
    flags.resize(topo.numEdges, false);
    for (const int e : topo.borderEdges) {
        flags.setBit(e);
    }
}

// The relative anisotropy of the field under a result vertex: 0 where the
// field gave no direction, snapped to 0 or 1 near the ends. triangles is
// scratch room.
float vertexAnisotropy(const ARA_SubMeshData& part, const KRTopoItem& item, KRArray<int>& triangles) {
    double g = 0.0;
    const KRCurvatureDirAlgo* field = part.curvatureDirAlgo;
    if (field == nullptr || item.index < 0) {
        return 0.0f;
    }
    if (item.type == kKRTopoItemFace) {
        // On a face the triangle's own value is used directly; on an edge or a vertex the adjacent
        // triangles are averaged below.
        g = triangleHasFieldDirection(part, item.index) ? field->bestData.calcRelativeAnisotropy(item.index) : 0.0;
    } else if (item.type == kKRTopoItemVertex || item.type == kKRTopoItemEdge) {
        triangles.clear();
        KRSubSelAlgo::getAdjTriangles(triangles, *part.inputRefMesh, item);
        double sum = 0.0;
        for (const int t : triangles) {
            if (triangleHasFieldDirection(part, t)) {
                sum += field->bestData.calcRelativeAnisotropy(t);
            }
        }
        // Divides by all adjacent triangles, so those without a direction pull the mean down: one
        // at 0.6 beside one without a direction gives 0.3.
        g = triangles.empty() ? 0.0 : sum / static_cast<double>(triangles.size());
    }
    if (g < kIsotropicAnisotropy) {
        return 0.0f;
    }
    return g > kFullAnisotropy ? 1.0f : static_cast<float>(g);
}

void buildPartConstraintEdges(const KRAutoRetopoAlgo& algo, const ARA_SubMeshData& part, KRBoolArray& flags) {
    // Starts from the edges on the interpolated curves; borders and, with symmetry on, the edges
    // on the symmetry plane are added to them.
    flags = part.refEdgOnInterpCurves;
    const KRMeshTopoCache& topo = *part.inputRefMesh->getTopoCache(true);
    addBorderEdges(flags, topo);
    if (!algo.symmetryOn) {
        return;
    }
    const KRMeshSymmetryCache* symmetry = part.inputRefMesh->getSymmetryCache(true);
    if (symmetry == nullptr || !symmetry->hasSymmetry()) {
        return;
    }
    // The flags may still be empty or short if the part has no border, so they must cover every
    // edge before bits are set.
    flags.resize(topo.numEdges, false);
    for (const int e : symmetry->getSymPlaneEdges()) {
        if (e >= 0 && e < topo.numEdges) {
            flags.setBit(e);
        }
    }
}

// Frozen border vertices, and vertices at corners or junctions of the
// constraint lines of the part, do not move.
void buildVertexWeights(const ARA_SubMeshData& part, RelaxPrescription& relax) {
    const int n = part.resultMesh.getNumVertices();
    relax.weights.clear();
    // A weight of 1 leaves a vertex free and 0 holds it. Only vertices lying on a part vertex can
    // be held; those on part edges or faces keep 1.
    relax.weights.resize(n, 1.0f);
    const KRMeshTopoCache& topo = *part.inputRefMesh->getTopoCache(true);
    const KRStaticArray<KRVec3f>& p = part.inputRefMesh->getPositions();
    KRArray<int> ends;
    for (int v = 0; v < n; ++v) {
        const KRTopoItem item = valueAt(part.outVtxRefItems, v, KRTopoItem());
        if (item.type != kKRTopoItemVertex || item.index < 0) {
            continue;
        }
        if (part.fbVtxFlags != nullptr && part.fbVtxFlags[item.index] == 1) {
            relax.weights[v] = 0.0f;
        }
        // Tested after the frozen check, so that frozen vertices are held even in a part without
        // constraint lines.
        if (relax.partConstraintEdges.empty()) {
            continue;
        }
        ends.clear();
        for (const int e : topo.v2e.getBloc(item.index)) {
            if (krBitOrFalse(relax.partConstraintEdges, e)) {
                ends.push_back(otherEnd(topo, e, item.index));
            }
        }
        // Three or more constraint edges form a junction. A single one, the end of a line, does
        // not hold the vertex.
        if (ends.size() >= 3) {
            relax.weights[v] = 0.0f;
        } else if (ends.size() == 2) {
            // Both vectors run the same way along the line, so a straight passage gives a dot
            // product of 1. A turn of 45 degrees gives about 0.707 and stays free, while a right
            // angle gives 0 and is held.
            const KRVec3f in = (p[ends[0]] - p[item.index]).normalized();
            const KRVec3f out = (p[item.index] - p[ends[1]]).normalized();
            if (static_cast<double>(in.dot(out)) < kConstraintCornerDot) {
                relax.weights[v] = 0.0f;
            }
        }
    }
}

}  // namespace

void KRAutoRetopoAlgo::applyRelaxPostProcess(ARA_SubMeshData& part) {
    // The frame search reads the cached topology of the part mesh, so nothing may be prescribed
    // before that cache is in place.
    if (part.inputRefMesh == nullptr || !KRMeshingBlockServer::cachePartMeshPointers(part)) {
        return;
    }
    KRMesh& result = part.resultMesh;
    const KRMeshTopoCache& topo = *result.getTopoCache(true);
    const KRStaticArray<KRVec3f>& q = result.getPositions();
    RelaxPrescription relax;
    relax.resultConstraintEdges = part.outEdgOnInterpCurves;
    relax.resultConstraintEdges.resize(topo.numEdges, false);
    addBorderEdges(relax.resultConstraintEdges, topo);
    relax.directions.resize(topo.numEdges, KRVec3f());
    relax.minLengths.resize(topo.numEdges, 0.0f);
    relax.maxLengths.resize(topo.numEdges, 0.0f);
    for (int e = 0; e < topo.numEdges; ++e) {
        const int a = topo.edges[2 * e];
        const int b = topo.edges[2 * e + 1];
        float minA = 0.0f, maxA = 0.0f, wA = 0.0f, cA = 0.0f;
        float minB = 0.0f, maxB = 0.0f, wB = 0.0f, cB = 0.0f;
        KRVec3f dirA;
        KRVec3f dirB;
        // Each edge is read from both ends because the field can differ between them; the second
        // call swaps the vertices, so its direction points the other way.
        calcPrescribedLenAndDirOnEdgeVertex(part, minA, maxA, wA, dirA, cA, a, b);
        calcPrescribedLenAndDirOnEdgeVertex(part, minB, maxB, wB, dirB, cB, b, a);
        // The weights are 1 or 0.2, so the sum is never 0. If A has a grid direction and B has
        // not, A counts for about 0.83: minimum lengths of 1 and 2 blend to about 1.17.
        const float c = wA / (wA + wB);
        relax.minLengths[e] = c * minA + (1.0f - c) * minB;
        relax.maxLengths[e] = c * maxA + (1.0f - c) * maxB;
        // Zero when neither end has a grid direction; the edge's direction then stays the zero
        // vector.
        const float d = cA + cB;
        // dirB points from b to a, hence the minus.
        if (d != 0.0f) {
            relax.directions[e] = (dirA * (cA / d) - dirB * (1.0f - cA / d)).normalized();
        }
        // An edge on an interpolated curve keeps the direction it has now, replacing the one from
        // the field, while its length range stays blended.
        if (krBitOrFalse(part.outEdgOnInterpCurves, e)) {
            relax.directions[e] = (q[b] - q[a]).normalized();
        }
    }
    relax.anisotropy.resize(result.getNumVertices(), 0.0f);
    KRArray<int> triangles;
    for (int v = 0; v < result.getNumVertices(); ++v) {
        relax.anisotropy[v] = vertexAnisotropy(part, valueAt(part.outVtxRefItems, v, KRTopoItem()), triangles);
    }
    buildPartConstraintEdges(*this, part, relax.partConstraintEdges);
    buildVertexWeights(part, relax);
    // The reference items are handed over as a per-vertex array, so they must first cover vertices
    // added since they were recorded.
    part.outVtxRefItems.resize(result.getNumVertices(), KRTopoItem());

    KRGridRelaxAlgo grid;
    grid.mesh = &result;
    grid.refMesh = part.inputRefMesh;
    // The relaxation gets pointers to these arrays, so relax and the part must outlive the call at
    // the end.
    grid.refFeatureEdgeFlags = &relax.partConstraintEdges;
    grid.vertexRefItems = &part.outVtxRefItems;
    grid.edgeDirections = &relax.directions;
    grid.setMinMaxPrescribedEdgeLength(&relax.minLengths, &relax.maxLengths);
    grid.directionBlend = &relax.anisotropy;
    grid.featureEdgeFlags = &relax.resultConstraintEdges;
    grid.vertexWeights = &relax.weights;
    // Lets the host stop during the relaxation itself; finishResult asks again before its next
    // stage and reports the abort.
    grid.stopAsked = [&part] { return KRMeshingBlockServer::refreshAndMustAbort(part); };
    grid.doGridRelax_PrescribedLenAndDir();
}
