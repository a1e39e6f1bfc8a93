/*
 * Writes a mesh as a header of integers followed by numbered blocks, and holds helpers that
 * convert hard edges and reverse faces. exportMesh first resolves the mesh and the options into an
 * ExportContent, then writeBody sends the header and the blocks through a BlockWriter, which keeps
 * the reason of the first failure. The number of blocks goes into the header before any block is
 * written, so the conditions in ExportContent and writeBody have to match. The output goes through
 * KRAtomicFileWriter and is committed after the file is closed.
 */
#include "framework3d/io/KRZemMeshIO.h"

#include "framework/core/KRBinaryFile.h"
#include "framework/core/KRLogServer.h"
#include "framework/math/KRColor4ub.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/io/KRAtomicFileWriter.h"
#include "framework3d/maps/KRMeshMapServer.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCurves.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/scene/KRMaterial.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

static_assert(sizeof(KRVec3f) == 12 && sizeof(KRVec2f) == 8 && sizeof(KRColor4ub) == 4,
              "the native mesh file stores these types as their raw bytes");

namespace {

using Bloc = KRZemMeshIO::ZemMeshBloc;

constexpr long long kVec3Bytes = sizeof(KRVec3f);
// A hard edge: its two vertices.
constexpr long long kCoupleBytes = 2 * sizeof(int);

// What a mesh contributes to a file under the export switches, resolved once
// so that the block count in the header and the blocks written agree.
struct ExportContent {
    // The mesh must outlive this object, which keeps pointers to its curves. An array pointer left
    // null means that the block is neither counted nor written.
    ExportContent(const KRMesh& mesh, const KRZemMeshExportOptions& options) {
        const KRMeshMaps& maps = mesh.getMeshMaps();
        if (options.writeSmoothingGroups) {
            smoothingGroups = maps.getMapArray<unsigned int>(KRMeshMaps::s_smoothingGroupsMapId);
        }
        if (options.writeMaterialIds) {
            materialIds = maps.getMapArray<int>(KRMeshMaps::s_materialIdsMapId);
        }
        if (options.writePolygroups) {
            polygroups = maps.getMapArray<int>(KRMeshMaps::s_polygroupMapId);
        }
        if (options.writeVertexColors) {
            vertexColors = KRMeshMapServer::getVertexColorsAsColor4ub(mesh, colorScratch);
        }
        // Mode 0 is the one that writes hard edges. hasHardEdges is set even when no edge has its
        // bit on: the block is then written with zero elements, and numBlocks counts it.
        const KRBoolArray* hardEdges = options.hardEdgesMode == 0 ? maps.getHardEdges_AsEdge(hardEdgeScratch) : nullptr;
        if (hardEdges != nullptr) {
            hasHardEdges = true;
            KRZemMeshIO::edgesToVertexCouple(hardEdgeCouples, *hardEdges, mesh);
        }
        if (options.writeCurves) {
            for (int c = 0; c < mesh.getMeshCurves().getNumCurves(); ++c) {
                if (const KRCurvOnMesh* curve = mesh.getMeshCurves().getCurve(c)) {
                    curves.push_back(curve);
                }
            }
        }
        // The 3 stands for positions, corners and face starts, which are always written. UVs and
        // normals take an index block and a value block each, and curves one leading block plus
        // one per curve. With just UVs, material ids and two curves the count is 3 + 2 + 1 + 3 =
        // 9.
        numBlocks = 3 + (options.writeUVs ? 2 : 0) + (options.writeNormals ? 2 : 0) + (smoothingGroups != nullptr) +
                    (materialIds != nullptr) + (polygroups != nullptr) + (vertexColors != nullptr) +
                    (options.writeMaterialNames ? 1 : 0) + (hasHardEdges ? 1 : 0) +
                    (options.writeCurves ? 1 + static_cast<int>(curves.size()) : 0);
    }

    const KRArray<unsigned int>* smoothingGroups = nullptr;
    const KRArray<int>* materialIds = nullptr;
    const KRArray<int>* polygroups = nullptr;
    const KRArray<KRColor4ub>* vertexColors = nullptr;
    // Handed to the conversion as storage, so vertexColors may point into it; it has to live as
    // long as that pointer is used.
    KRArray<KRColor4ub> colorScratch;
    KRBoolArray hardEdgeScratch;
    bool hasHardEdges = false;
    KRArray<int> hardEdgeCouples;
    KRArray<const KRCurvOnMesh*> curves;
    int numBlocks = 0;
};

// Writes blocks and remembers why the first failure happened.
class BlockWriter {
public:
    explicit BlockWriter(KRBinaryFile& file) : m_file(file) {}

    const KRStringC& failure() const { return m_failure; }
    bool ok() const { return m_failure.empty(); }
    KRBinaryFile& file() { return m_file; }

    // A failed write of any value ends the file: the next ones are no longer
    // attempted.
    bool check(bool written) {
        if (!written && ok()) {
            const int error = errno;
            m_failure = error != 0 ? KRStringC("a write did not go through: ") + std::strerror(error)
                                   : KRStringC("a write did not go through (disk full or device error)");
        }
        return ok();
    }

    bool header(const Bloc& bloc) { return ok() && check(KRZemMeshIO::writeBlockHeader(m_file, bloc)); }

    // An array block of count elements of elementBytes each. The byte count
    // is an int32: an array that does not fit fails the file rather than
    // wrap.
    bool rawBlock(int id, const void* data, long long count, long long elementBytes) {
        // Computed in 64 bits so that the comparison sees the true size: at 12 bytes each,
        // 178956970 positions are the most one block can hold.
        const long long bytes = count * elementBytes;
        if (bytes > std::numeric_limits<int>::max()) {
            if (ok()) {
                m_failure =
                    KRStringC::SPrintf("block %d would hold %lld bytes, more than the file can count", id, bytes);
            }
            return false;
        }
        // An empty block is a header alone, so data may then be null. The count fits an int
        // whenever the bytes do, since no element is smaller than a byte.
        return header(Bloc{id, static_cast<int>(bytes), static_cast<int>(count), 0}) &&
               (count == 0 || check(m_file.writeData(data, bytes)));
    }
    template <typename T>
    bool arrayBlock(int id, const T* data, long long count) {
        return rawBlock(id, data, count, sizeof(T));
    }
    template <typename T>
    bool arrayBlock(int id, const KRArray<T>& values) {
        return arrayBlock(id, values.data(), values.size());
    }

private:
    KRBinaryFile& m_file;
    KRStringC m_failure;
};

// Quad and triangle meshes divide the corner count, 24 corners making 6 quads; other meshes keep
// one start more than they have faces, so starts 0, 5, 8 mean 2 faces.
int faceCountOf(const KRMesh& mesh) {
    switch (mesh.getMeshType()) {
        case kKRQuadMeshType:
            return mesh.getNumCorners() / 4;
        case kKRTriMeshType:
            return mesh.getNumCorners() / 3;
        default:
            return static_cast<int>(mesh.getFaceStarts().size()) - 1;
    }
}

void writeFaceStarts(BlockWriter& out, const KRMesh& mesh) {
    // Quad and triangle faces follow from the header's counts: keeping their
    // derived starts out keeps the mesh type through a round trip.
    if (mesh.getMeshType() == kKRNGonMeshType) {
        out.arrayBlock(KRZemMeshIO::kFaceStartsBlock, mesh.getFaceStarts());
    } else {
        // The block is written even when empty because numBlocks always counts it.
        out.arrayBlock<int>(KRZemMeshIO::kFaceStartsBlock, nullptr, 0);
    }
}

void writeUVs(BlockWriter& out, const KRMesh& mesh) {
    const KRMeshUVs* uvs = mesh.getCurrentUVs();
    if (uvs == nullptr) {
        // Without UVs both blocks still go out empty, as numBlocks adds 2 for the switch alone,
        // not for what the mesh holds.
        out.arrayBlock<int>(KRZemMeshIO::kUVIndicesBlock, nullptr, 0);
        out.arrayBlock<KRVec2f>(KRZemMeshIO::kUVsBlock, nullptr, 0);
        return;
    }
    uvs->takeMeshTypeOfMesh();
    out.arrayBlock(KRZemMeshIO::kUVIndicesBlock, uvs->getCornerIndices());
    out.arrayBlock(KRZemMeshIO::kUVsBlock, uvs->getUVCoords());
}

void writeNormals(BlockWriter& out, const KRMesh& mesh) {
    const KRMeshNormalsCache* normals = mesh.getNormalsCache(true);
    // Normals computed from huge (finite) positions can overflow; the reader
    // refuses a normal that is not finite, so such a mesh goes without them
    // and its reader computes its own.
    const KRArray<KRVec3f>& values = normals->getNormals();
    // A single normal that is not finite drops the whole set, but the two blocks stay, empty, to
    // match numBlocks.
    if (!std::all_of(values.begin(), values.end(), [](const KRVec3f& n) { return n.isFinite(); })) {
        out.arrayBlock<int>(KRZemMeshIO::kNormalIndicesBlock, nullptr, 0);
        out.arrayBlock<KRVec3f>(KRZemMeshIO::kNormalsBlock, nullptr, 0);
        return;
    }
    out.arrayBlock(KRZemMeshIO::kNormalIndicesBlock, normals->getNormalIndices());
    out.arrayBlock(KRZemMeshIO::kNormalsBlock, values);
}

void writeMaterialNames(BlockWriter& out, const KRMesh& mesh) {
    const KRArray<KRCountedPtr<KRMaterial>>& materials = mesh.getMeshMaps().getMeshMaterials();
    // The byte count covers the entries of the materials present only, as
    // readers of this block expect; they parse it by its content.
    long long bytes = 0;
    for (const KRCountedPtr<KRMaterial>& material : materials) {
        if (material != nullptr) {
            bytes += 12 + static_cast<long long>(material->id.size() + material->name.toUtf8().size());
        }
    }
    const int numSlots = static_cast<int>(materials.size());
    if (!out.header(Bloc{KRZemMeshIO::kMaterialNamesBlock, static_cast<int>(bytes), numSlots, 0})) {
        return;
    }
    KRBinaryFile& file = out.file();
    out.check(file.writeInt(0)) && out.check(file.writeInt(numSlots - 1));
    // An empty slot is still written, with its index and two empty strings, so the slots keep
    // their numbers.
    for (int i = 0; i < numSlots && out.ok(); ++i) {
        const KRMaterial* material = materials[i];
        out.check(file.writeInt(i)) && out.check(file.writeStringC(material ? material->id : KRStringC())) &&
            out.check(file.writeStringC(material ? KRStringC(material->name.toUtf8()) : KRStringC()));
    }
}

void writeCurves(BlockWriter& out, const ExportContent& content, bool withNormals) {
    // Both kinds of curve header carry a byte count of 0; the amount of data follows from the
    // point count and the contents bits. Ten points with normals take 120 bytes of points and 120
    // of normals.
    out.header(Bloc{KRZemMeshIO::kCurvesBlock, 0, static_cast<int>(content.curves.size()), 0});
    KRBinaryFile& file = out.file();
    for (const KRCurvOnMesh* curve : content.curves) {
        // Normals go out only when there is one per point: the file stores no separate count for
        // them, so an array of another length could not be read back.
        const bool normals = withNormals && curve->normals.size() == curve->points.size();
        const int contents = KRZemMeshIO::kCurvePointsBit | (normals ? KRZemMeshIO::kCurveNormalsBit : 0);
        out.header(Bloc{KRZemMeshIO::kCurveBlock, 0, static_cast<int>(curve->points.size()), 0}) &&
            out.check(file.writeInt(contents)) && out.check(file.writeInt(curve->type)) &&
            out.check(file.writeFloat(curve->strength)) && out.check(file.writeFloat(curve->influenceRadius)) &&
            (curve->points.empty() ||
             out.check(file.writeData(curve->points.data(), curve->points.size() * kVec3Bytes))) &&
            (!normals || curve->normals.empty() ||
             out.check(file.writeData(curve->normals.data(), curve->normals.size() * kVec3Bytes)));
    }
}

void writeBody(BlockWriter& out, const KRMesh& mesh, const KRZemMeshExportOptions& options,
               const ExportContent& content) {
    KRBinaryFile& file = out.file();
    const int header[KRZemMeshIO::kNumHeaderInts] = {static_cast<int>(KRZemMeshIO::kMagic),
                                                     KRZemMeshIO::kVersion,
                                                     content.numBlocks,
                                                     mesh.getNumVertices(),
                                                     faceCountOf(mesh),
                                                     mesh.getNumCorners(),
                                                     0,
                                                     0,
                                                     0};
    for (int value : header) {
        out.check(file.writeInt(value));
    }
    // Face starts are written exactly once, either here or after all other blocks.
    if (options.writeFaceStartsFirst) {
        writeFaceStarts(out, mesh);
    }
    out.arrayBlock(KRZemMeshIO::kPositionsBlock, mesh.getVerticesArray());
    out.arrayBlock(KRZemMeshIO::kCornersBlock, mesh.getCornerIndices());
    if (options.writeUVs) {
        writeUVs(out, mesh);
    }
    if (options.writeNormals) {
        writeNormals(out, mesh);
    }
    if (content.smoothingGroups != nullptr) {
        out.arrayBlock(KRZemMeshIO::kSmoothingGroupsBlock, *content.smoothingGroups);
    }
    if (content.materialIds != nullptr) {
        out.arrayBlock(KRZemMeshIO::kMaterialIdsBlock, *content.materialIds);
    }
    if (options.writeMaterialNames) {
        writeMaterialNames(out, mesh);
    }
    if (content.polygroups != nullptr) {
        out.arrayBlock(KRZemMeshIO::kPolygroupsBlock, *content.polygroups);
    }
    if (content.hasHardEdges) {
        // hardEdgeCouples holds two ints per edge: 3 edges are 6 ints, written as 3 elements of 8
        // bytes. arrayBlock would count 6 elements.
        out.rawBlock(KRZemMeshIO::kHardEdgesBlock, content.hardEdgeCouples.data(), content.hardEdgeCouples.size() / 2,
                     kCoupleBytes);
    }
    if (content.vertexColors != nullptr) {
        out.arrayBlock(KRZemMeshIO::kVertexColorsBlock, *content.vertexColors);
    }
    if (options.writeCurves) {
        writeCurves(out, content, options.writeCurveNormals);
    }
    if (!options.writeFaceStartsFirst) {
        writeFaceStarts(out, mesh);
    }
}

}  // namespace

// Switches not assigned here keep their defaults, and hardEdgesMode 0 is the value for which
// ExportContent collects hard edges.
KRZemMeshExportOptions KRZemMeshExportOptions::allMeshData() {
    KRZemMeshExportOptions options;
    options.writeUVs = true;
    options.writePolygroups = true;
    options.writeVertexColors = true;
    options.writeMaterialIds = true;
    options.writeMaterialNames = true;
    options.writeSmoothingGroups = true;
    options.writeNormals = true;
    options.hardEdgesMode = 0;
    options.writeCurves = true;
    return options;
}

bool KRZemMeshIO::fail(const KRStringW& path, const KRStringC& reason) {
    m_errorMessage = KRStringC::SPrintf("Mesh file \"%s\": %s", path.toUtf8().c_str(), reason.c_str());
    KRLogServer::userLog(m_errorMessage);
    return false;
}

bool KRZemMeshIO::exportMesh(const KRStringW& path, const KRMesh& mesh, KRZemMeshExportOptions& options) {
    m_errorMessage.clear();
    const ExportContent content(mesh, options);
    KRAtomicFileWriter output(path);
    KRBinaryFile file;
    if (!output.open(file)) {
        return fail(path, "cannot be opened for writing: " + output.getFailure());
    }
    BlockWriter out(file);
    writeBody(out, mesh, options, content);
    // Closing a file can report a write error that buffering had held back, so its result has to
    // count before commit is told the outcome. The file is closed after a failed write too.
    out.check(file.close());
    if (!output.commit(out.ok())) {
        return fail(path, out.ok() ? "cannot replace the former file: " + output.getFailure() : out.failure());
    }
    return true;
}

// ---- Helpers ----

void KRZemMeshIO::edgesToVertexCouple(KRArray<int>& couples, const KRBoolArray& edges, const KRMesh& mesh) {
    // topo.edges stores two vertices per edge, so edge 5 is at 10 and 11. The loop stops at the
    // shorter of the bit array and the edge list. Couples are appended to what the array already
    // holds.
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const long long numEdges = topo.edges.size() / 2;
    for (long long e = 0; e < edges.size() && e < numEdges; ++e) {
        if (edges.getBit(e)) {
            couples.push_back(topo.edges[2 * e]);
            couples.push_back(topo.edges[2 * e + 1]);
        }
    }
}

// The opposite of edgesToVertexCouple. edges is cleared first, so it must not be the same array as
// couples. Couples that match no edge are dropped, so positions in the two lists need not
// correspond, and a couple given twice yields its edge twice.
void KRZemMeshIO::vertexCoupleToEdges(KRArray<int>& edges, const KRArray<int>& couples, const KRMesh& mesh) {
    edges.clear();
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const int numVertices = mesh.getNumVertices();
    for (long long i = 0; i + 1 < couples.size(); i += 2) {
        const int a = couples[i];
        const int b = couples[i + 1];
        if (a < 0 || b < 0 || a >= numVertices || b >= numVertices) {
            continue;
        }
        const int edge = KRMeshTopoCache::findEdgeFrom2Vertices(a, b, topo.edges, topo.v2e);
        if (edge >= 0) {
            edges.push_back(edge);
        }
    }
}

// Reverses the winding of each face in place: corners 4, 5, 6, 7 become 7, 6, 5, 4, so the first
// corner changes as well. Arrays that run parallel to the corners, such as UV indices, need the
// same reversal to stay matched.
void KRZemMeshIO::reverseFaces(const KRArray<int>& faceStarts, KRArray<int>& cornerIndices) {
    for (long long f = 0; f + 1 < faceStarts.size(); ++f) {
        const int start = faceStarts[f];
        const int end = faceStarts[f + 1];
        // A face whose range is negative, reversed or past the corners is left as it is, and the
        // others are still reversed.
        if (start < 0 || end < start || end > cornerIndices.size()) {
            continue;
        }
        std::reverse(cornerIndices.begin() + start, cornerIndices.begin() + end);
    }
}

// The order id, dataBytes, numElements, flags is part of the file format; readBlockHeader has to
// follow it.
bool KRZemMeshIO::writeBlockHeader(KRBinaryFile& file, const ZemMeshBloc& bloc) {
    return file.writeInt(bloc.id) && file.writeInt(bloc.dataBytes) && file.writeInt(bloc.numElements) &&
           file.writeInt(bloc.flags);
}

// After a failed read bloc may be partly filled, so its fields count only when the result is true.
bool KRZemMeshIO::readBlockHeader(KRBinaryFile& file, ZemMeshBloc& bloc) {
    return file.readInt(bloc.id) && file.readInt(bloc.dataBytes) && file.readInt(bloc.numElements) &&
           file.readInt(bloc.flags);
}
