// The mirror itself: the source half snapped and cut at the plane, the
// mirrored copy appended and welded along the plane, the mirror pairs
// declared to the symmetry cache.

#include "algo/editing/KRMirrorAndWeldAlgo.h"

#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework/core/KRBoolArray.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kCentreZeroRatio = 1e-7;
// Vertices farther from the plane than this share of the box diameter (and
// than twice the snap threshold) slide along an edge instead of jumping.
constexpr double kSlideRatio = 5e-4;
constexpr int kVertexMaps = 2;
constexpr int kFaceMaps = 1;

// The result of the cut and mirror, as the change record takes it.
struct KRMirrorResult {
    KRArray<KRVec3f> positions;
    KRArray<int> starts = {0};
    KRArray<int> corners;
    KRArray<int> vertexToOld;
    KRArray<int> faceToOld;
    KRArray<int> cornerToOld;
    // Per source vertex its mirror's new index (its own on the plane).
    KRArray<int> mirrorOf;
    int sourceCount = 0;
    int emittedFaces = 0;
    bool keepsFaceSizes = true;
};

}  // namespace

template <typename Adapter>
bool KRMirrorAndWeldAlgo::doMirror_Project(Adapter adapter) {
    if (mesh == nullptr) {
        return false;
    }
    // Always a copy: the mesh's own array may be borrowed, and it is
    // replaced whole by the change record.
    KRArray<KRVec3f> p(mesh->getPositions().begin(), mesh->getPositions().end());
    const KRBBox3f box = mesh->getBBox();
    const double diameter = box.isEmpty() ? 0.0 : static_cast<double>(box.getDiameter());
    const KRMeshTopoCache& cache = *mesh->getTopoCache(true);
    const int n = static_cast<int>(p.size());
    const int faceCount = mesh->getNumFaces();
    const KRMeshMaps& maps = mesh->getMeshMaps();
    const bool vertexMaps = transferVertexMaps && maps.hasMapsByTarget(kVertexMaps);
    const bool faceMaps = transferFaceMaps && maps.hasMapsByTarget(kFaceMaps);
    const KRBoolArray* hard = transferHardEdges ? maps.getHardEdges_AsEdgeUse(true) : nullptr;
    const int a = mirrorAxis;
    const float m = planePosition(static_cast<float>(kCentreZeroRatio * diameter));
    const float t = planeSnapThreshold;

    // Source half and snapping.
    KRArray<int> newIndex(n, -1);
    KRBoolArray onPlane(n, false);
    int k = 0;
    for (int v = 0; v < n; ++v) {
        const float x = p[v][a];
        if (!(keepPositiveSide ? x >= m - t : x <= m + t)) {
            continue;
        }
        if (m - t <= x && x <= m + t) {
            onPlane.setBit(v);
            p[v][a] = m;
        }
        newIndex[v] = k++;
    }

    // Projection of the edges crossing the plane: one end moves onto it.
    const float slideDistance = static_cast<float>(std::max(2.0 * t, kSlideRatio * diameter));
    const float r = projectEdgeRatio;
    for (int f = 0; f < faceCount; ++f) {
        for (int c = adapter.faceStart(f); c < adapter.faceEnd(f); ++c) {
            const int va = adapter.vertex(c);
            const int vb = adapter.vertex(adapter.next(c));
            if ((newIndex[va] >= 0) == (newIndex[vb] >= 0) || onPlane.getBit(va) || onPlane.getBit(vb)) {
                continue;
            }
            const float xa = p[va][a];
            const float xb = p[vb][a];
            const float share = (xb - m) / (xb - xa);
            const int moved = xb > xa ? (share > 1.0f - r ? va : vb) : (share < r ? vb : va);
            const float xc = p[moved][a];
            int toward = -1;
            if (std::fabs(xc - m) >= slideDistance) {
                float best = -1.0f;
                for (const int kc : cache.v2c.getBloc(moved)) {
                    const int next = adapter.vertex(adapter.next(kc));
                    if (hard != nullptr && krBitOrFalse(*hard, kc)) {
                        toward = next;
                        break;
                    }
                    const auto across = [&](int w) { return xc < m ? p[w][a] >= m : p[w][a] <= m; };
                    if (!across(next)) {
                        continue;
                    }
                    for (const int w : {next, adapter.vertex(adapter.prev(kc))}) {
                        const float score = std::fabs(p[w][a] - m);
                        if (across(w) && score > best) {
                            best = score;
                            toward = w;
                        }
                    }
                }
            }
            // Along the line to toward where it meets the plane; straight
            // onto the plane without a target or along an edge parallel to it.
            if (toward >= 0 && p[toward][a] != xc) {
                const float s = (p[toward][a] - m) / (p[toward][a] - xc);
                p[moved] = p[moved] * s + p[toward] * (1.0f - s);
            }
            p[moved][a] = m;
            onPlane.setBit(moved);
            if (newIndex[moved] < 0) {
                newIndex[moved] = k++;
            }
        }
    }

    // Kept faces.
    KRBoolArray kept(faceCount, false);
    long long keptCorners = 0;
    long long keptFaces = 0;
    for (int f = 0; f < faceCount; ++f) {
        int inHalf = 0;
        bool allOnPlane = true;
        for (int c = adapter.faceStart(f); c < adapter.faceEnd(f); ++c) {
            const int v = adapter.vertex(c);
            inHalf += newIndex[v] >= 0 ? 1 : 0;
            allOnPlane = allOnPlane && onPlane.getBit(v);
        }
        if (inHalf > 2 && !allOnPlane) {
            kept.setBit(f);
            ++keptFaces;
            keptCorners += inHalf;
        }
    }
    const int copies = cutOnly ? 1 : 2;
    KRMirrorResult result;
    result.sourceCount = k;
    result.corners.reserve(copies * keptCorners);
    result.starts.reserve(copies * keptFaces + 1);

    // New vertices: the source half, then the mirrored copies of its
    // off-plane vertices.
    result.positions.resize(k);
    result.vertexToOld.resize(k, -1);
    for (int v = 0; v < n; ++v) {
        if (newIndex[v] >= 0) {
            result.positions[newIndex[v]] = p[v];
            result.vertexToOld[newIndex[v]] = v;
        }
    }
    if (!cutOnly) {
        result.mirrorOf.resize(k, -1);
        for (int v = 0; v < n; ++v) {
            const int i = newIndex[v];
            if (i < 0) {
                continue;
            }
            if (onPlane.getBit(v)) {
                result.mirrorOf[i] = i;
                continue;
            }
            KRVec3f copy = p[v];
            copy[a] = 2.0f * m - copy[a];
            result.mirrorOf[i] = static_cast<int>(result.positions.size());
            result.positions.push_back(copy);
            result.vertexToOld.push_back(v);
        }
    }

    // New faces: the kept faces without their discarded corners, then their
    // mirrors with reversed corners (welded through the shared plane
    // vertices).
    const int expectedSize = mesh->getMeshType() == kKRQuadMeshType ? 4 : mesh->getMeshType() == kKRTriMeshType ? 3 : 0;
    for (int f = 0; f < faceCount; ++f) {
        if (!kept.getBit(f)) {
            continue;
        }
        const long long first = result.corners.size();
        bool someOffPlane = false;
        for (int c = adapter.faceStart(f); c < adapter.faceEnd(f); ++c) {
            const int i = newIndex[adapter.vertex(c)];
            if (i >= 0) {
                result.corners.push_back(i);
                result.cornerToOld.push_back(c);
                someOffPlane = someOffPlane || cutOnly || result.mirrorOf[i] != i;
            }
        }
        const long long size = result.corners.size() - first;
        if (size <= 2 || !someOffPlane) {
            result.corners.resize(first);
            result.cornerToOld.resize(first);
            continue;
        }
        result.keepsFaceSizes = result.keepsFaceSizes && (expectedSize == 0 || size == expectedSize);
        result.starts.push_back(static_cast<int>(result.corners.size()));
        result.faceToOld.push_back(f);
        ++result.emittedFaces;
    }
    if (!cutOnly) {
        for (int e = 0; e < result.emittedFaces; ++e) {
            const int begin = result.starts[e];
            const int end = result.starts[e + 1];
            for (int q = end - 1; q >= begin; --q) {
                result.corners.push_back(result.mirrorOf[result.corners[q]]);
                result.cornerToOld.push_back(result.cornerToOld[q == begin ? end - 1 : q - 1]);
            }
            result.starts.push_back(static_cast<int>(result.corners.size()));
            result.faceToOld.push_back(result.faceToOld[e]);
        }
    }

    // One change record.
    KRMeshTopoModifData edit;
    edit.swapVertices(result.positions);
    if (vertexMaps) {
        edit.verticesRemap.setToOld(&result.vertexToOld, false);
    }
    // A quad that lost a corner is no quad any more: such faces go in as
    // n-gons.
    edit.swapFaces(result.starts, result.corners, result.keepsFaceSizes ? kKRKeepMeshType : kKRNGonMeshType);
    if (faceMaps) {
        edit.facesRemap.setToOld(&result.faceToOld, false);
    }
    if (hard != nullptr) {
        edit.edgeUsesRemap.setToOld(&result.cornerToOld, false);
    }
    mesh->applyTopoModif(edit);

    if (cutOnly || !defineSymmetry) {
        return true;
    }

    // The mirror pairs, two-way; the on-plane vertices that became
    // butterfly vertices are split, each new vertex the mirror of its source.
    const int vertexCount = mesh->getNumVertices();
    KRArray<int> mirrorMap(vertexCount, -1);
    KRBoolArray upSide(vertexCount, false);
    KRBoolArray selfMirrored(vertexCount, false);
    for (int v = 0; v < result.sourceCount; ++v) {
        const int w = result.mirrorOf[v];
        mirrorMap[v] = w;
        mirrorMap[w] = v;
        if (w == v) {
            selfMirrored.setBit(v);
        }
    }
    for (int v = result.sourceCount; v < vertexCount; ++v) {
        upSide.setBit(v);
    }
    KRMeshTopoAlgo::SplitButterflyOptions split{true, &selfMirrored, KRArray<int>()};
    KRMeshTopoAlgo::splitButterflyVertices(*mesh, split);
    for (long long i = 0; i < split.sourceVertices.size(); ++i) {
        const int created = vertexCount + static_cast<int>(i);
        const int source = split.sourceVertices[i];
        mirrorMap.resize(std::max<long long>(mirrorMap.size(), created + 1), -1);
        mirrorMap[created] = source;
        mirrorMap[source] = created;
        upSide.push_back(false);
    }

    KRMeshSymmetryCache& symmetry = *mesh->getSymmetryCache(false);
    symmetry.flags |= KR3DShapeCache::kValidFlag;
    symmetry.setUserMode(KRMeshSymmetryCache::kMirroredMeshMode);
    KRVec3f centre = box.isEmpty() ? KRVec3f() : (box.m_min + box.m_max) * 0.5f;
    centre[a] = m;
    symmetry.setUserPlaneDef(centre, a);
    symmetry.setUserSymPointsDef(mirrorMap, upSide, vertexCount);
    const int g = mesh->getNumFaces();
    const int h = g / 2;
    KRArray<int> faceMirror(g, -1);
    KRBoolArray faceUp(g, false);
    for (int i = 0; i < h; ++i) {
        faceMirror[i] = h + i;
        faceMirror[h + i] = i;
    }
    for (int i = h; i < g; ++i) {
        faceUp.setBit(i);
    }
    symmetry.setUserSymFacesDef(faceMirror, faceUp, g);
    return true;
}

template bool KRMirrorAndWeldAlgo::doMirror_Project<KRMeshTopoAdapter>(KRMeshTopoAdapter);
template bool KRMirrorAndWeldAlgo::doMirror_Project<KRQuadMeshTopoAdapter>(KRQuadMeshTopoAdapter);
template bool KRMirrorAndWeldAlgo::doMirror_Project<KRTriMeshTopoAdapter>(KRTriMeshTopoAdapter);
