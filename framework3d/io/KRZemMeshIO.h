#pragma once

#include "framework/app/KRFourCharCode.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

class KRBinaryFile;
class KRBoolArray;
class KRMesh;

// What exportMesh writes besides positions and faces; a plain record filled
// by the caller.
struct KRZemMeshExportOptions {
    // The face starts right after the header (else last).
    bool writeFaceStartsFirst = false;
    bool writeUVs = false;
    bool writePolygroups = false;
    bool writeVertexColors = false;
    bool writeMaterialIds = false;
    bool writeMaterialNames = false;
    bool writeSmoothingGroups = false;
    bool writeNormals = false;
    // 0 writes the hard edges; any other value none.
    int hardEdgesMode = -1;
    bool writeCurves = false;
    // A curve with one normal per point stores its normals too.
    bool writeCurveNormals = false;

    // Everything a mesh holds but the curve normals, face starts last.
    static KRZemMeshExportOptions allMeshData();
};

// The reader takes no option.
struct KRZemMeshImportOptions {};

// The system's own binary mesh file: a header of nine int32 (magic "ZMH0",
// version 0, block count, vertex, face and corner counts, three reserved
// zeros), then typed blocks, each a header of four int32 (id, data bytes,
// element count, flags) and its data. Little-endian throughout.
//
// Blocks: 100 positions, 105 corner vertices (flag bit 0: corners stored in
// reverse order), 106 face starts (empty for quad and triangle meshes, whose
// faces the header's counts give), 150/151 UV indices and coordinates,
// 152/153 normal indices and normals, 156 vertex colours, 200 polygon
// groups, 210 material ids, 211 material names, 220 smoothing groups, 225
// hard edges as vertex couples, 230 vertex density, 300 and 301 curves,
// 400/401/402 named face, edge and vertex selections, 99 end.
//
// Reading is strict: a file that is not a native mesh file (magic), is cut
// short, holds an array block whose data bytes differ from its element
// count times the element size, or that fails the input check
// (KRMeshInputChecker: indices in range, maps of the right length, finite
// coordinates) is refused with a message; the caller's mesh is then left as
// it was. Writing goes through a temporary file and fails, leaving any
// former file in place, on the first write that does not go through or
// when the mesh has a block too large for the int32 byte count.
//
// Stateless between calls but for the message of the last one; callers make
// one on the stack.
class KRZemMeshIO {
public:
    static constexpr std::uint32_t kMagic = krFourCharCode("ZMH0");
    static constexpr int kVersion = 0;
    static constexpr int kNumHeaderInts = 9;

    // Block ids.
    static constexpr int kEndBlock = 99;
    static constexpr int kPositionsBlock = 100;
    static constexpr int kCornersBlock = 105;
    static constexpr int kFaceStartsBlock = 106;
    static constexpr int kUVIndicesBlock = 150;
    static constexpr int kUVsBlock = 151;
    static constexpr int kNormalIndicesBlock = 152;
    static constexpr int kNormalsBlock = 153;
    static constexpr int kVertexColorsBlock = 156;
    static constexpr int kPolygroupsBlock = 200;
    static constexpr int kMaterialIdsBlock = 210;
    static constexpr int kMaterialNamesBlock = 211;
    static constexpr int kSmoothingGroupsBlock = 220;
    static constexpr int kHardEdgesBlock = 225;
    static constexpr int kDensityBlock = 230;
    static constexpr int kCurvesBlock = 300;
    static constexpr int kCurveBlock = 301;
    static constexpr int kFaceSelectionBlock = 400;
    static constexpr int kEdgeSelectionBlock = 401;
    static constexpr int kVertexSelectionBlock = 402;

    // Block 105 flag: the faces' corners are stored in reverse order.
    static constexpr int kReversedCornersFlag = 0x1;
    // Block 301 contents word.
    static constexpr int kCurvePointsBit = 0x1;
    static constexpr int kCurveNormalsBit = 0x2;

    struct ZemMeshBloc {
        int id = 0;
        int dataBytes = 0;
        int numElements = 0;
        int flags = 0;
    };

    KRZemMeshIO() = default;

    // Writes the file; false, with a message, when the file cannot be
    // written whole (the former file at path, if any, is kept).
    bool exportMesh(const KRStringW& path, const KRMesh& mesh, KRZemMeshExportOptions& options);
    // Reads the file into mesh (an empty mesh is expected); false, with a
    // message and mesh unchanged, when it is refused.
    bool importMesh(const KRStringW& path, KRMesh& mesh, KRZemMeshImportOptions& options);
    // Why the last call failed; empty after a success.
    const KRStringC& getErrorMessage() const { return m_errorMessage; }

    // The two vertices of every set edge, in increasing edge order, as the
    // edge table stores them (built when missing), appended to couples.
    static void edgesToVertexCouple(KRArray<int>& couples, const KRBoolArray& edges, const KRMesh& mesh);
    // The edge joining each couple's vertices; couples that join no edge
    // (or name a vertex outside the mesh) are dropped.
    static void vertexCoupleToEdges(KRArray<int>& edges, const KRArray<int>& couples, const KRMesh& mesh);
    // Reverses in place the corners of every face the starts delimit; a
    // face whose range does not lie within the corners is left alone.
    static void reverseFaces(const KRArray<int>& faceStarts, KRArray<int>& cornerIndices);
    static bool writeBlockHeader(KRBinaryFile& file, const ZemMeshBloc& bloc);
    static bool readBlockHeader(KRBinaryFile& file, ZemMeshBloc& bloc);

private:
    bool fail(const KRStringW& path, const KRStringC& reason);

    KRStringC m_errorMessage;
};
