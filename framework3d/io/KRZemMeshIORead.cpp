/*
 * Loads a native mesh file in two phases that share one reader object. The first walks the blocks
 * and parks their contents in member arrays, checking sizes but not yet what the indices refer to.
 * The second checks those arrays against each other and swaps them into a mesh: positions, then
 * faces, then whatever is counted per corner, face or vertex, and last the data that needs the
 * edge table. A failing step stores its reason in a string shared with the caller and returns
 * false, which ends the import at once. The mesh being built is a local one, and it is exchanged
 * with the caller's only after both phases succeed.
 */
#include "framework3d/io/KRZemMeshIO.h"

#include "framework/core/KRBinaryFile.h"
#include "framework/math/KRColor3f.h"
#include "framework/math/KRColor3ub.h"
#include "framework/math/KRColor4ub.h"
#include "framework/math/KRColorServer.h"
#include "framework3d/io/KRIOServer.h"
#include "framework3d/io/KRInputFileServer.h"
#include "framework3d/io/KRMeshInputChecker.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCurves.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <memory>

// readStrict takes sizeof(T) as the element size in the file and reads straight into the array,
// and readColors picks these types by the sizes 3 and 12. Padding in either type would break both.
static_assert(sizeof(KRColor3ub) == 3 && sizeof(KRColor3f) == 12, "colour blocks are read as raw bytes");

namespace {

using Bloc = KRZemMeshIO::ZemMeshBloc;

// A curve as read from its block, kept until assemble has a mesh to attach it to.
struct PendingCurve {
    int type = 1;
    float strength = 1.0f;
    float influenceRadius = 0.0f;
    KRArray<KRVec3f> points;
    KRArray<KRVec3f> normals;
};

// A selection as read. An edge selection has to wait for the faces, because its vertex couples can
// be turned into edge indices only once the mesh has edges.
struct PendingSelection {
    KRTopoItemType type = kKRTopoItemUndefined;
    KRStringC name;
    // Items, or vertex couples for an edge selection.
    KRArray<int> indices;
};

// Reads the blocks of a file into arrays, then builds a mesh from them. Any
// failure leaves a message in error and the target mesh untouched.
class ZemMeshReader {
public:
    // Both arguments are kept as references, so the file and the string must outlive the reader.
    ZemMeshReader(KRBinaryFile& file, KRStringC& error) : m_file(file), m_error(error) {}

    bool readBlocks();
    bool assemble(KRMesh& mesh);

private:
    // Returning false lets a caller write "return fail(...)" or "step() || fail(...)" and record
    // the reason in the same statement.
    bool fail(const KRStringC& reason) {
        m_error = reason;
        return false;
    }
    bool truncated(const Bloc& bloc) { return fail(KRStringC::SPrintf("block %d is cut short", bloc.id)); }

    bool readHeader(int& numBlocks);
    bool readBlock(const Bloc& bloc, bool& end);
    bool readStrictArray(const Bloc& bloc, long long elementBytes, void* target);
    template <typename T>
    bool readStrict(const Bloc& bloc, KRArray<T>& values);
    // The element size of a block whose readers accept several, 0 when the
    // byte count is not a whole number of elements.
    static long long elementSize(const Bloc& bloc);
    bool skip(const Bloc& bloc);
    bool readCouples(const Bloc& bloc);
    bool readUVs(const Bloc& bloc);
    bool readColors(const Bloc& bloc);
    bool readPolygroups(const Bloc& bloc);
    bool readMaterialNames(const Bloc& bloc);
    bool readCurve(const Bloc& bloc);
    bool readSelection(const Bloc& bloc, KRTopoItemType type);

    bool installFaces(KRMesh& mesh);
    bool installUVs(KRMesh& mesh);
    bool installNormals(KRMesh& mesh);
    bool installMaps(KRMesh& mesh);
    bool installSelections(KRMesh& mesh);
    bool installHardEdges(KRMesh& mesh);
    void installCurves(KRMesh& mesh);
    bool checkCouples(const KRArray<int>& couples, const KRMesh& mesh, const char* what);

    KRBinaryFile& m_file;
    KRStringC& m_error;
    // Kept whole after reading, because installFaces needs words 4 and 5, the face and corner
    // counts, when there are no face starts.
    int m_header[KRZemMeshIO::kNumHeaderInts] = {};
    KRArray<KRVec3f> m_positions;
    KRArray<int> m_corners;
    // Two or more entries make the mesh an n-gon mesh; with fewer, the header's counts decide
    // between triangles and quads.
    KRArray<int> m_starts;
    KRArray<int> m_uvIndices;
    KRArray<KRVec2f> m_uvs;
    // UVs stored with three components. They are used only when m_uvs is empty, and then lose
    // their third component.
    KRArray<KRVec3f> m_uvs3;
    KRArray<int> m_normalIndices;
    KRArray<KRVec3f> m_normals;
    // Also receives colours stored as floats, once converted. When both colour arrays are filled,
    // this one is installed.
    KRArray<KRColor3ub> m_colors3;
    KRArray<KRColor4ub> m_colors4;
    KRArray<int> m_polygroups;
    KRArray<int> m_materialIds;
    KRArray<unsigned int> m_smoothingGroups;
    KRArray<float> m_density;
    KRArray<int> m_hardEdgeCouples;
    bool m_hasPolygroups = false;
    // Presence is recorded apart from the array's size, so a block with zero elements still
    // reaches its swap in installMaps, while an absent block is passed over.
    bool m_hasMaterialIds = false;
    bool m_hasSmoothingGroups = false;
    bool m_hasDensity = false;
    bool m_hasHardEdges = false;
    KRArray<PendingCurve> m_curves;
    KRArray<PendingSelection> m_selections;
};

// Compares only the magic; the counts stay in m_header as stored and are not checked here.
bool ZemMeshReader::readHeader(int& numBlocks) {
    for (int& value : m_header) {
        if (!m_file.readInt(value)) {
            return fail("the header is cut short");
        }
    }
    if (static_cast<std::uint32_t>(m_header[0]) != KRZemMeshIO::kMagic) {
        return fail("not a native mesh file (no ZMH0 header)");
    }
    numBlocks = m_header[2];
    return true;
}

// Stops at the header's block count or at an end block, whichever comes first. A count of zero or
// less reads no block and still succeeds, leaving all arrays empty.
bool ZemMeshReader::readBlocks() {
    int numBlocks = 0;
    if (!readHeader(numBlocks)) {
        return false;
    }
    for (int handled = 0; handled < numBlocks; ++handled) {
        Bloc bloc;
        if (!KRZemMeshIO::readBlockHeader(m_file, bloc)) {
            return fail(KRStringC::SPrintf("the header of block %d of %d is cut short", handled + 1, numBlocks));
        }
        // Refused here once for all block kinds, since the readers below use the count for
        // resizing and multiplying. A negative byte count is caught later, by the size comparison
        // in readStrictArray or by skip.
        if (bloc.numElements < 0) {
            return fail(KRStringC::SPrintf("block %d has a negative element count", bloc.id));
        }
        bool end = false;
        if (!readBlock(bloc, end)) {
            return false;
        }
        if (end) {
            break;
        }
    }
    return true;
}

// Each case must leave the file at the next block header, as nothing repositions it between
// blocks. When an array block comes twice with the same element size, the later one replaces the
// earlier, whereas curves and selections accumulate.
bool ZemMeshReader::readBlock(const Bloc& bloc, bool& end) {
    switch (bloc.id) {
        case KRZemMeshIO::kPositionsBlock:
            return readStrict(bloc, m_positions);
        case KRZemMeshIO::kCornersBlock:
            if (!readStrict(bloc, m_corners)) {
                return false;
            }
            // Reversing needs the face ranges, so it takes place only when block 106 was read
            // before this one and holds at least two starts.
            if ((bloc.flags & KRZemMeshIO::kReversedCornersFlag) != 0 && m_starts.size() >= 2) {
                KRZemMeshIO::reverseFaces(m_starts, m_corners);
            }
            return true;
        case KRZemMeshIO::kFaceStartsBlock:
            return readStrict(bloc, m_starts);
        case KRZemMeshIO::kUVIndicesBlock:
            return readStrict(bloc, m_uvIndices);
        case KRZemMeshIO::kUVsBlock:
            return readUVs(bloc);
        case KRZemMeshIO::kNormalIndicesBlock:
            return readStrict(bloc, m_normalIndices);
        case KRZemMeshIO::kNormalsBlock:
            return readStrict(bloc, m_normals);
        case KRZemMeshIO::kVertexColorsBlock:
            return readColors(bloc);
        case KRZemMeshIO::kPolygroupsBlock:
            return readPolygroups(bloc);
        case KRZemMeshIO::kMaterialIdsBlock:
            m_hasMaterialIds = true;
            return readStrict(bloc, m_materialIds);
        case KRZemMeshIO::kMaterialNamesBlock:
            return readMaterialNames(bloc);
        case KRZemMeshIO::kSmoothingGroupsBlock:
            m_hasSmoothingGroups = true;
            return readStrict(bloc, m_smoothingGroups);
        case KRZemMeshIO::kHardEdgesBlock:
            // Only a block with flags 0 is read as vertex couples. Any other is passed over by its
            // byte count and does not set m_hasHardEdges.
            if (bloc.flags != 0) {
                return skip(bloc);
            }
            m_hasHardEdges = true;
            return readCouples(bloc);
        case KRZemMeshIO::kDensityBlock:
            m_hasDensity = true;
            return readStrict(bloc, m_density);
        case KRZemMeshIO::kCurvesBlock:
            // The count serves only to reserve room; the curves themselves arrive in blocks 301.
            // Each of those starts with two ints and two floats, 16 bytes, so a count that could
            // not fit in the file reserves nothing.
            if (m_file.countFits(bloc.numElements, 16)) {
                m_curves.reserve(bloc.numElements);
            }
            return true;
        case KRZemMeshIO::kCurveBlock:
            return readCurve(bloc);
        case KRZemMeshIO::kFaceSelectionBlock:
            return readSelection(bloc, kKRTopoItemFace);
        case KRZemMeshIO::kEdgeSelectionBlock:
            return readSelection(bloc, kKRTopoItemEdge);
        case KRZemMeshIO::kVertexSelectionBlock:
            return readSelection(bloc, kKRTopoItemVertex);
        case KRZemMeshIO::kEndBlock:
            end = true;
            return true;
        default:
            // A block of a newer writer: skipped by its byte count.
            return skip(bloc);
    }
}

// With a null target only the byte count is checked (nothing is read).
bool ZemMeshReader::readStrictArray(const Bloc& bloc, long long elementBytes, void* target) {
    // Computed in 64 bits because the product can exceed an int: 200,000,000 elements of 12 bytes
    // make 2,400,000,000. Such a product can never equal the int byte count, so the block is
    // refused instead of matching by wraparound.
    const long long bytes = static_cast<long long>(bloc.numElements) * elementBytes;
    if (bloc.dataBytes != bytes) {
        return fail(KRStringC::SPrintf("block %d holds %d data bytes for %d elements of %lld bytes", bloc.id,
                                       bloc.dataBytes, bloc.numElements, elementBytes));
    }
    if (!m_file.countFits(bloc.numElements, elementBytes)) {
        return truncated(bloc);
    }
    // An empty block succeeds without a read, so the data pointer of an empty array is never used.
    if (target == nullptr || bytes == 0) {
        return true;
    }
    return m_file.readData(target, bytes) || truncated(bloc);
}

// Runs the same check twice: first without a target, so that a false count is refused before it
// can cause a huge allocation, then again to read the data. For ints, 10 elements must come with
// exactly 40 data bytes. T must have the same size in memory as in the file.
template <typename T>
bool ZemMeshReader::readStrict(const Bloc& bloc, KRArray<T>& values) {
    if (!readStrictArray(bloc, sizeof(T), nullptr)) {
        return false;
    }
    values.resize(bloc.numElements);
    return readStrictArray(bloc, sizeof(T), values.data());
}

// For example, 24 bytes for 2 elements give 12, while 25 bytes for 2 give 0. Zero elements also
// give 0, which avoids a division by zero and sends the block to the default case of the callers,
// where it is skipped.
long long ZemMeshReader::elementSize(const Bloc& bloc) {
    if (bloc.numElements <= 0 || bloc.dataBytes % bloc.numElements != 0) {
        return 0;
    }
    return bloc.dataBytes / bloc.numElements;
}

// The byte count is tested before moving, so a negative one, or one that runs past the end, is
// reported as a cut-short block.
bool ZemMeshReader::skip(const Bloc& bloc) {
    if (bloc.dataBytes < 0 || !m_file.countFits(bloc.dataBytes, 1)) {
        return truncated(bloc);
    }
    return m_file.skipData(bloc.dataBytes) || truncated(bloc);
}

// Two int32 vertices per element.
bool ZemMeshReader::readCouples(const Bloc& bloc) {
    constexpr long long kCoupleBytes = 2 * sizeof(int);
    if (!readStrictArray(bloc, kCoupleBytes, nullptr)) {
        return false;
    }
    // The element count is in edges, not ints: 3 couples take 24 data bytes and fill 6 ints.
    m_hardEdgeCouples.resize(2LL * bloc.numElements);
    return readStrictArray(bloc, kCoupleBytes, m_hardEdgeCouples.data());
}

// The element size tells two floats from three. Any other size is skipped rather than refused, and
// the UV arrays stay as they were.
bool ZemMeshReader::readUVs(const Bloc& bloc) {
    switch (elementSize(bloc)) {
        case 8:
            return readStrict(bloc, m_uvs);
        case 12:
            return readStrict(bloc, m_uvs3);
        default:
            return skip(bloc);
    }
}

// Three layouts are told apart by element size: 3 or 4 bytes are stored as they are, and 12 bytes
// are read as floats and converted into m_colors3. Other sizes are skipped.
bool ZemMeshReader::readColors(const Bloc& bloc) {
    switch (elementSize(bloc)) {
        case 3:
            return readStrict(bloc, m_colors3);
        case 4:
            return readStrict(bloc, m_colors4);
        case 12: {
            KRArray<KRColor3f> floats;
            if (!readStrict(bloc, floats)) {
                return false;
            }
            KRColorServer::convertColors(m_colors3, floats);
            return true;
        }
        default:
            return skip(bloc);
    }
}

// The presence flag is set only for the two sizes that are read, so a block with no elements or
// another element size counts as absent.
bool ZemMeshReader::readPolygroups(const Bloc& bloc) {
    switch (elementSize(bloc)) {
        case 2: {
            // 16-bit groups are unsigned: widened, never sign-extended.
            KRArray<unsigned short> narrow;
            if (!readStrict(bloc, narrow)) {
                return false;
            }
            // Cleared first because insert appends, and a second block would otherwise add to the
            // first one's groups.
            m_polygroups.clear();
            m_polygroups.insert(m_polygroups.end(), narrow.begin(), narrow.end());
            m_hasPolygroups = true;
            return true;
        }
        case 4:
            m_hasPolygroups = true;
            return readStrict(bloc, m_polygroups);
        default:
            return skip(bloc);
    }
}

bool ZemMeshReader::readMaterialNames(const Bloc& bloc) {
    // Parsed by content: the byte count leaves out the two leading integers
    // and the empty slots. The names are not kept (the mesh's material
    // table is not stored in this file).
    int first = 0;
    int last = 0;
    if (!m_file.readInt(first) || !m_file.readInt(last) || !m_file.countFits(bloc.numElements, 12)) {
        return truncated(bloc);
    }
    // The values are thrown away, but every slot must still be consumed to bring the file to the
    // next block header.
    for (int i = 0; i < bloc.numElements; ++i) {
        int slot = 0;
        KRStringC id;
        KRStringC name;
        if (!m_file.readInt(slot) || !m_file.readStringC(id) || !m_file.readStringC(name)) {
            return truncated(bloc);
        }
    }
    return true;
}

// The contents word, not the byte count, decides what follows the four leading fields. With both
// bits set and 5 elements, 5 points and then 5 normals follow; with only the points bit, the
// normals stay empty and installCurves leaves them out.
bool ZemMeshReader::readCurve(const Bloc& bloc) {
    PendingCurve curve;
    int contents = 0;
    if (!m_file.readInt(contents) || !m_file.readInt(curve.type) || !m_file.readFloat(curve.strength) ||
        !m_file.readFloat(curve.influenceRadius)) {
        return truncated(bloc);
    }
    // The order of this list is the order in the file: points come before normals.
    for (auto [bit, target] : {std::pair<int, KRArray<KRVec3f>*>{KRZemMeshIO::kCurvePointsBit, &curve.points},
                               std::pair<int, KRArray<KRVec3f>*>{KRZemMeshIO::kCurveNormalsBit, &curve.normals}}) {
        if ((contents & bit) == 0) {
            continue;
        }
        if (!m_file.countFits(bloc.numElements, sizeof(KRVec3f))) {
            return truncated(bloc);
        }
        target->resize(bloc.numElements);
        if (bloc.numElements > 0 && !m_file.readData(target->data(), target->size() * sizeof(KRVec3f))) {
            return truncated(bloc);
        }
    }
    m_curves.push_back(std::move(curve));
    return true;
}

// The number of indices comes with the array itself, not from the block header, which serves only
// for the error message. Their range is checked in installSelections, when the mesh's counts are
// known.
bool ZemMeshReader::readSelection(const Bloc& bloc, KRTopoItemType type) {
    PendingSelection selection;
    selection.type = type;
    if (!m_file.readStringC(selection.name) || !m_file.readArray(selection.indices)) {
        return truncated(bloc);
    }
    m_selections.push_back(std::move(selection));
    return true;
}

// ---- Assembly ----

bool ZemMeshReader::installFaces(KRMesh& mesh) {
    KRStringC why;
    // Two starts are the least that can bound a face, so a shorter array means that none were
    // stored.
    if (m_starts.size() >= 2) {
        if (!KRMeshInputChecker::checkFaces(kKRNGonMeshType, m_starts, m_corners, mesh.getNumVertices(), why)) {
            return fail(why);
        }
        mesh.swapFaces(m_starts, m_corners);
        return true;
    }
    // Widened so that multiplying by 3 or 4 cannot overflow. With 2 faces, 6 corners mean
    // triangles and 8 mean quads; zero faces with zero corners match the triangle test and take
    // that path with empty arrays.
    const long long numFaces = m_header[4];
    const long long numCorners = m_header[5];
    int type = -1;
    if (numFaces * 3 == numCorners) {
        type = kKRTriMeshType;
    } else if (numFaces * 4 == numCorners) {
        type = kKRQuadMeshType;
    }
    // No corners were read and the counts fit neither type: the mesh is accepted without faces.
    if (m_corners.empty() && type < 0) {
        return true;
    }
    // The corners actually read must agree with the header too, not just the header's two counts
    // with each other.
    if (type < 0 || m_corners.size() != numCorners) {
        return fail(
            KRStringC::SPrintf("%lld corners fit neither the face starts nor the header's %lld faces of "
                               "%lld corners",
                               m_corners.size(), numFaces, numCorners));
    }
    if (!KRMeshInputChecker::checkFaces(type, m_starts, m_corners, mesh.getNumVertices(), why)) {
        return fail(why);
    }
    if (type == kKRTriMeshType) {
        mesh.swapTriangles(m_corners);
    } else {
        mesh.swapQuads(m_corners);
    }
    return true;
}

// Needs the faces in place, since everything here is measured against the mesh's corner count.
bool ZemMeshReader::installUVs(KRMesh& mesh) {
    if (m_uvs.empty() && !m_uvs3.empty()) {
        m_uvs.reserve(m_uvs3.size());
        for (const KRVec3f& uvw : m_uvs3) {
            m_uvs.push_back(KRVec2f(uvw.x, uvw.y));
        }
    }
    if (m_uvs.empty() && m_uvIndices.empty()) {
        return true;
    }
    // UVs without indices are matched by their count, corners before vertices. The order matters
    // when both counts agree: a lone triangle has 3 corners and 3 vertices, and its 3 UVs are
    // taken as per corner.
    if (m_uvIndices.empty()) {
        if (m_uvs.size() == mesh.getNumCorners()) {
            KRArray<KRVec2f> perCorner;
            // Moved aside because m_uvs is both the source and the output of the weld.
            perCorner.swap(m_uvs);
            KRIOServer::weldByCornerUVs(m_uvIndices, m_uvs, mesh, perCorner);
        } else if (m_uvs.size() == mesh.getNumVertices()) {
            // With one UV per vertex, a corner's vertex index is also its UV index.
            m_uvIndices = mesh.getCornerIndices();
        } else {
            return fail(
                KRStringC::SPrintf("%lld UVs without indices fit neither the %d corners nor the %d "
                                   "vertices",
                                   m_uvs.size(), mesh.getNumCorners(), mesh.getNumVertices()));
        }
    }
    KRStringC why;
    if (m_uvIndices.size() != mesh.getNumCorners()) {
        return fail(KRStringC::SPrintf("%lld UV indices for %d corners", m_uvIndices.size(), mesh.getNumCorners()));
    }
    if (!KRMeshInputChecker::checkIndices(m_uvIndices, m_uvs.size(), true, "UV index of corner", why)) {
        return fail(why);
    }
    // Fills the mesh's current UV set when there is one, and otherwise asks for set 0.
    KRMeshUVs* uvs = mesh.getCurrentUVs() != nullptr ? mesh.getCurrentUVs() : mesh.getUVsForModif(0, true);
    uvs->takeMeshTypeOfMesh();
    return uvs->commitUVs_swap(m_uvIndices, m_uvs) || fail("the UVs cannot be installed");
}

// Having neither normals nor indices is fine, but indices alone are refused. Normals without
// indices are matched like the UVs: one per corner is tried first, then one per vertex.
bool ZemMeshReader::installNormals(KRMesh& mesh) {
    if (m_normals.empty()) {
        return m_normalIndices.empty() || fail("normal indices without normals");
    }
    if (m_normalIndices.empty()) {
        if (m_normals.size() == mesh.getNumCorners()) {
            KRArray<KRVec3f> perCorner;
            perCorner.swap(m_normals);
            KRIOServer::weldByCornerNormals(m_normalIndices, m_normals, mesh, perCorner);
        } else if (m_normals.size() == mesh.getNumVertices()) {
            m_normalIndices = mesh.getCornerIndices();
        } else {
            return fail(
                KRStringC::SPrintf("%lld normals without indices fit neither the %d corners nor the %d "
                                   "vertices",
                                   m_normals.size(), mesh.getNumCorners(), mesh.getNumVertices()));
        }
    }
    KRStringC why;
    if (m_normalIndices.size() != mesh.getNumCorners()) {
        return fail(
            KRStringC::SPrintf("%lld normal indices for %d corners", m_normalIndices.size(), mesh.getNumCorners()));
    }
    if (!KRMeshInputChecker::checkIndices(m_normalIndices, m_normals.size(), false, "normal index of corner", why)) {
        return fail(why);
    }
    return mesh.getNormalsCache(false)->swapIndexedNormalsAsData(m_normalIndices, m_normals) ||
           fail("the normals cannot be installed");
}

// The lengths are not compared here: a null result from a swap is taken as a wrong count and
// reported with the expected one. Colours and density are reported against the vertices, the other
// maps against the faces.
bool ZemMeshReader::installMaps(KRMesh& mesh) {
    KRMeshMaps& maps = mesh.getMeshMapsForModif();
    const auto wrongCount = [this](const char* what, long long count, long long expected) {
        return fail(KRStringC::SPrintf("%lld %s for %lld elements", count, what, expected));
    };
    if (!m_colors3.empty() || !m_colors4.empty()) {
        // Taken before the array is handed to the swap, so the message has one count whichever
        // colour array was used.
        const long long count = !m_colors3.empty() ? m_colors3.size() : m_colors4.size();
        const bool installed =
            !m_colors3.empty()
                ? maps.easySwapMap<KRColor3ub>(KRMeshMaps::s_polypaintMapId, m_colors3, 2, nullptr) != nullptr
                : maps.easySwapMap<KRColor4ub>(KRMeshMaps::s_polypaintMapId, m_colors4, 2, nullptr) != nullptr;
        if (!installed) {
            return wrongCount("vertex colours", count, mesh.getNumVertices());
        }
    }
    if (m_hasMaterialIds && maps.swapMaterialIds(m_materialIds, false) == nullptr) {
        return wrongCount("material ids", m_materialIds.size(), mesh.getNumFaces());
    }
    if (m_hasPolygroups && maps.swapPolygroups(m_polygroups, false) == nullptr) {
        return wrongCount("polygon groups", m_polygroups.size(), mesh.getNumFaces());
    }
    if (m_hasSmoothingGroups && maps.swapSmoothingGroups(m_smoothingGroups, false) == nullptr) {
        return wrongCount("smoothing groups", m_smoothingGroups.size(), mesh.getNumFaces());
    }
    if (m_hasDensity && maps.easySwapMap<float>(KRStringC("density"), m_density, 2, nullptr) == nullptr) {
        return wrongCount("density values", m_density.size(), mesh.getNumVertices());
    }
    return true;
}

void ZemMeshReader::installCurves(KRMesh& mesh) {
    for (PendingCurve& pending : m_curves) {
        KRCountedPtr<KRCurvOnMesh> curve(new KRCurvOnMesh());
        curve->points.swap(pending.points);
        // Normals are kept only when there is one per point. A curve stored with 5 points and no
        // normals therefore keeps its own normals untouched.
        if (pending.normals.size() == curve->points.size()) {
            curve->normals.swap(pending.normals);
        }
        curve->type = pending.type;
        curve->strength = pending.strength;
        curve->influenceRadius = pending.influenceRadius;
        mesh.getMeshCurvesForModif().addCurve(curve);
    }
}

// Called before vertexCoupleToEdges, which drops a couple naming a vertex outside the mesh;
// checking first makes such a file fail instead. An odd count can come from an edge selection,
// whose array carries its own length, but not from the hard edges, which are read in pairs.
bool ZemMeshReader::checkCouples(const KRArray<int>& couples, const KRMesh& mesh, const char* what) {
    KRStringC why;
    if (couples.size() % 2 != 0) {
        return fail(KRStringC::SPrintf("%s: an odd number of vertices cannot name edges", what));
    }
    if (!KRMeshInputChecker::checkIndices(couples, mesh.getNumVertices(), false, "vertex", why)) {
        return fail(KRStringC(what) + ": " + why);
    }
    return true;
}

bool ZemMeshReader::installSelections(KRMesh& mesh) {
    KRMeshSelections& selections = mesh.getMeshSelectionsForModif();
    for (PendingSelection& pending : m_selections) {
        KRArray<int> items;
        if (pending.type == kKRTopoItemEdge) {
            if (!checkCouples(pending.indices, mesh, "edge selection")) {
                return false;
            }
            KRZemMeshIO::vertexCoupleToEdges(items, pending.indices, mesh);
            // Couples that join no edge are dropped, so nothing may be left; the selection is then
            // not created. Face and vertex selections have no such test.
            if (items.empty()) {
                continue;
            }
        } else {
            // Face selections are checked against the face count and vertex selections against the
            // vertex count, so both must be final by now.
            const long long count = pending.type == kKRTopoItemFace ? mesh.getNumFaces() : mesh.getNumVertices();
            KRStringC why;
            if (!KRMeshInputChecker::checkIndices(pending.indices, count, false, "selected item", why)) {
                return fail(KRStringC::SPrintf("selection \"%s\": ", pending.name.c_str()) + why);
            }
            items.swap(pending.indices);
        }
        auto* selection = new KRSelection();
        selection->setId(pending.name);
        selections.addSelection(selection);
        selection->selectItems(pending.type, items, KRSelection::kReplace, false);
    }
    return true;
}

bool ZemMeshReader::installHardEdges(KRMesh& mesh) {
    if (!m_hasHardEdges) {
        return true;
    }
    if (!checkCouples(m_hardEdgeCouples, mesh, "hard edges")) {
        return false;
    }
    KRArray<int> edges;
    KRZemMeshIO::vertexCoupleToEdges(edges, m_hardEdgeCouples, mesh);
    KRBoolArray flags;
    // One flag per edge of the topology cache, all clear at first. A couple stored twice just sets
    // the same flag again.
    flags.resize(mesh.getTopoCache(true)->numEdges, false);
    for (int e : edges) {
        flags.setBit(e);
    }
    return mesh.getMeshMapsForModif().swapHardEdges(flags, 5) || fail("the hard edges cannot be installed");
}

// The order is fixed by what each step measures against: faces need the vertex count, UVs and
// normals the corner count, and edge data the finished faces. A false return can leave the mesh
// half built, so the caller must discard it.
bool ZemMeshReader::assemble(KRMesh& mesh) {
    KRStringC why;
    if (!KRMeshInputChecker::checkPositions(m_positions, "vertex", why)) {
        return fail(why);
    }
    mesh.swapVertices(m_positions);
    if (!installFaces(mesh) || !installUVs(mesh) || !installNormals(mesh) || !installMaps(mesh)) {
        return false;
    }
    installCurves(mesh);
    if (!installSelections(mesh) || !installHardEdges(mesh)) {
        return false;
    }
    // A last check of the mesh as a whole, after the separate checks made on each array.
    return KRMeshInputChecker::checkMesh(mesh, why) || fail(why);
}

// Why the input could not be opened, in the reader's words.
KRStringC openFailure(const KRStringC& whyNot) {
    // Matches the exact texts delivered by KRInputFileServer. If their wording changes there, the
    // new text simply passes through without being reworded.
    if (whyNot == "is a folder") {
        return "is a folder, not a mesh file";
    }
    return whyNot == "cannot be opened" ? KRStringC("cannot be opened for reading") : whyNot;
}

}  // namespace

bool KRZemMeshIO::importMesh(const KRStringW& path, KRMesh& mesh, KRZemMeshImportOptions&) {
    m_errorMessage.clear();
    // Only a regular file, opened without waiting: a FIFO or a device named
    // as the input would block the reader for ever.
    KRStringC whyNot;
    KRBinaryFile file;
    if (!file.adoptStream(KRInputFileServer::openRegularFile(path, whyNot), "rb")) {
        return fail(path, openFailure(whyNot));
    }
    // Declared before the reader, which writes into it through a reference. It holds only the
    // reason; the path is passed to fail separately.
    KRStringC reason;
    ZemMeshReader reader(file, reason);
    KRMesh read;
    if (!reader.readBlocks() || !reader.assemble(read)) {
        return fail(path, reason);
    }
    // The caller's former contents move into the local mesh and are released with it on return.
    mesh.swap(read);
    return true;
}
