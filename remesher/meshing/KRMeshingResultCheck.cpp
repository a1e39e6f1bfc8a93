#include "remesher/meshing/KRMeshingResultCheck.h"

#include "algo/topology/KRMiscMeshAlgo.h"
#include "framework/core/KRParallelServer.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/meshing/KRMeshingBlockServer.h"
#include "remesher/meshing/KRMeshingOrientation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kZeroAreaShare = 1e-12;
// The samples a thread takes at a time, and the least worth a thread.
constexpr long long kSamplesPerBlock = 512;

struct Topology {
    int pieces = 0;
    int loops = 0;
    KRArray<int> genus;
    int nonManifoldEdges = 0;
    int degenerateFaces = 0;
};

Topology topologyOf(const KRMesh& mesh) {
    Topology t;
    if (mesh.getNumFaces() == 0) {
        return t;
    }
    for (const KRMiscMeshAlgo::PieceTopology& piece : KRMiscMeshAlgo::calcPiecesTopology(mesh)) {
        ++t.pieces;
        t.loops += piece.borderLoops;
        t.genus.push_back(piece.genus());
    }
    std::sort(t.genus.begin(), t.genus.end());
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    for (int e = 0; e < topo.numEdges; ++e) {
        t.nonManifoldEdges += topo.e2c.getBlocSize(e) > 2 ? 1 : 0;
    }
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        t.degenerateFaces += KRMeshingResultCheck::isDegenerateFace(KRStaticArray<const KRVec3f>(mesh.getPositions()),
                                                                    mesh.getFaceVertices(f))
                                 ? 1
                                 : 0;
    }
    return t;
}

KRVec3f faceCentre(const KRMesh& mesh, int f) {
    KRVec3f sum(0, 0, 0);
    const KRStaticArray<const int> vertices = mesh.getFaceVertices(f);
    for (const int v : vertices) {
        sum += mesh.getPositions()[v];
    }
    return vertices.empty() ? sum : sum * (1.0f / static_cast<float>(vertices.size()));
}

// The share of from's area (sampled at most kMaxSamples face centres, each
// standing for its face) farther than tolerance from onto; 0 when that area
// is less than ignoredArea. Each sample's area and distance query are its
// own: the team measures them in blocks, and the sums run in the samples'
// order, the same on any number of threads.
double farShare(const KRMesh& from, const KRMesh& onto, float tolerance, double ignoredArea) {
    const int faces = from.getNumFaces();
    if (faces == 0 || onto.getNumFaces() == 0) {
        return faces == 0 ? 0.0 : 1.0;
    }
    const KRMeshTreeCache& tree = *onto.getTreeCache(true);
    tree.prepareForParallelQueries();
    const int stride = std::max(1, (faces + KRMeshingResultCheck::kMaxSamples - 1) / KRMeshingResultCheck::kMaxSamples);
    const long long samples = (faces + stride - 1) / stride;
    KRArray<double> areas(samples, 0.0);
    KRArray<char> far(samples, 0);
    const long long blocks = (samples + kSamplesPerBlock - 1) / kSamplesPerBlock;
    KRParallelServer::forEach(blocks, KRParallelServer::threadCountFor(samples, kSamplesPerBlock),
                              [&](long long block, int) {
                                  const long long end = std::min(samples, (block + 1) * kSamplesPerBlock);
                                  for (long long i = block * kSamplesPerBlock; i < end; ++i) {
                                      const int f = static_cast<int>(i * stride);
                                      areas[i] = KRMeshingOrientation::faceAreaVector(from, f).length() * 0.5;
                                      far[i] = tree.hasFaceWithin(faceCentre(from, f), tolerance) ? 0 : 1;
                                  }
                              });
    double sampled = 0.0;
    double farArea = 0.0;
    for (long long i = 0; i < samples; ++i) {
        sampled += areas[i];
        farArea += far[i] != 0 ? areas[i] : 0.0;
    }
    if (!(sampled > 0.0)) {
        return 0.0;
    }
    const double share = farArea / sampled;
    return share * from.getMeshArea() < ignoredArea ? 0.0 : share;
}

// The part's grid cell: the edge length its quad target asks for.
float cellOf(const ARA_SubMeshData& part) {
    const KRMesh& mesh = *part.inputRefMesh;
    if (part.targetQuadCount > 0) {
        return static_cast<float>(std::sqrt(static_cast<double>(mesh.getMeshArea()) / part.targetQuadCount));
    }
    return part.baseTEL;
}

}  // namespace

// A vertex twice (by index or position), or no area against the squared
// edge lengths: the faces quadeval calls degenerate.
bool KRMeshingResultCheck::isDegenerateFace(const KRStaticArray<const KRVec3f>& p,
                                            const KRStaticArray<const int>& vertices) {
    double edges = 0.0;
    for (long long i = 0; i < vertices.size(); ++i) {
        for (long long j = i + 1; j < vertices.size(); ++j) {
            if (vertices[i] == vertices[j] || p[vertices[i]] == p[vertices[j]]) {
                return true;
            }
        }
        edges += p[vertices[i]].squaredDistance(p[vertices[(i + 1) % vertices.size()]]);
    }
    KRVec3f area;
    KRMiscMeshAlgo::calcFaceNormal_NotNormalized(area, p, vertices);
    return area.length() * 0.5 <= kZeroAreaShare * edges;
}

int KRMeshingResultCheck::countTurnedFaces(const ARA_SubMeshData& part) {
    const KRMesh& result = part.resultMesh;
    if (part.inputRefMesh == nullptr) {
        return 0;
    }
    int turned = 0;
    for (int f = 0; f < result.getNumFaces(); ++f) {
        turned += KRMeshingOrientation::isTurned(part, result, f) ? 1 : 0;
    }
    return turned;
}

void KRMeshingResultCheck::check(ARA_SubMeshData& part, int turnedFaces) {
    KRPartResultReport& report = part.resultReport;
    const int flipped = report.flippedUVTriangles;
    const int flat = report.flatUVTriangles;
    report = KRPartResultReport();
    report.flippedUVTriangles = flipped;
    report.flatUVTriangles = flat;
    if (part.inputRefMesh == nullptr || part.inputRefMesh->getNumFaces() == 0) {
        return;
    }
    const KRMesh& input = *part.inputRefMesh;
    const KRMesh& result = part.resultMesh;
    // Each measure runs over a whole mesh: a run asked to stop meanwhile
    // leaves the part unchecked.
    const Topology in = topologyOf(input);
    if (KRMeshingBlockServer::refreshAndMustAbort(part)) {
        return;
    }
    const Topology out = topologyOf(result);
    if (KRMeshingBlockServer::refreshAndMustAbort(part)) {
        return;
    }
    report.checked = true;
    report.inputPieces = in.pieces;
    report.resultPieces = out.pieces;
    report.inputLoops = in.loops;
    report.resultLoops = out.loops;
    report.inputGenus = in.genus;
    report.resultGenus = out.genus;
    report.newNonManifoldEdges = std::max(0, out.nonManifoldEdges - in.nonManifoldEdges);
    report.newDegenerateFaces = std::max(0, out.degenerateFaces - in.degenerateFaces);
    report.turnedFaces = turnedFaces;
    const float cell = cellOf(part);
    if (cell > 0.0f && std::isfinite(cell)) {
        const float tolerance = static_cast<float>(kFarCells) * cell;
        // A region the result lost or added is far beyond two cells, so
        // wider than a cell: far area below one cell's is a crease's tip or
        // a sliver's centre the quads round off, and would round up to "1 %"
        // of a whole result.
        const double cellArea = static_cast<double>(cell) * cell;
        report.missedShare = farShare(input, result, tolerance, cellArea);
        if (KRMeshingBlockServer::refreshAndMustAbort(part)) {
            return;
        }
        report.offSurfaceShare = farShare(result, input, tolerance, cellArea);
    }
}
