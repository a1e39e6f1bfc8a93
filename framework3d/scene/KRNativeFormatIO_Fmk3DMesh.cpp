/*
 * Writes a mesh as one record and rebuilds it from such a record. The writers and readers are
 * pairs that go through the same fields in the same order, and since most fields carry no tag or
 * length, a change on one side needs the same change on the other. The reading side skips what
 * older versions lack, going by the file, mesh and maps versions kept in the reader. A failing
 * step leaves its reason with the reader and returns false up to readMesh, which hands the mesh
 * over only if all steps succeed.
 */
#include "framework3d/scene/KRNativeFormatIO_Fmk3D.h"

#include "framework/core/KRBoolArray.h"
#include "framework3d/io/KRMeshInputChecker.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRCurvOnMesh.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCurves.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <limits>
#include <memory>

// The mesh record: topology, shared-positions index and positions, UV sets,
// maps, selections, symmetry inputs, curves, loaded normals; records of
// older mesh versions stop earlier. The reader builds the mesh apart,
// checks it whole (KRMeshInputChecker) and only then hands it over.

static_assert(sizeof(KRTopoItem) == 8, "curve items are stored as two int32");

namespace {

// Minimal stored sizes, to bound counts read from a file by the bytes left.
constexpr long long kMinUVSetBytes = 8;
// An empty curve takes 1 byte for enabled, 20 for five 4-byte values, 20 for the 4-byte counts of
// five empty arrays and 4 for the number of segments: 45.
constexpr long long kMinCurveBytes = 45;
// One int index and two vectors of three floats: 28 bytes.
constexpr long long kSegmentBytes = 4 + 2 * 12;

// Returns false so that a reader can leave with it in one statement. If the given object is not a
// reader of this format, the reason is dropped and false is still returned.
bool failRecord(KRNativeFormatIO& io, const KRStringC& reason) {
    KRNativeFormatIO_Fmk3D* reader = KRNativeFormatIO_Fmk3D::from(io);
    if (reader != nullptr) {
        reader->setRecordError(reason);
    }
    return false;
}

bool truncated(KRNativeFormatIO& io, const char* what) {
    return failRecord(io, KRStringC::SPrintf("a mesh record is cut short in its %s", what));
}

}  // namespace

// The first reason stays, because it comes from the innermost step; a more general one reported on
// the way out does not replace it. loadFile clears the message before it starts.
void KRNativeFormatIO_Fmk3D::setRecordError(const KRStringC& reason) {
    if (m_errorMessage.empty()) {
        m_errorMessage = reason;
    }
}

// ---- Writing ----

bool KRNativeFormatIO_Fmk3D::writeMeshTopo(KRNativeFormatIO& io, const KRMeshTopology& topology) {
    KRBinaryFile& file = io.getBinaryFile();
    bool ok = file.writeArray(topology.getFaceStarts());
    ok = file.writeArray(topology.getCornerIndices()) && ok;
    ok = file.writeInt(static_cast<int>(topology.getMeshType())) && ok;
    ok = file.writeUInt8(topology.getBadIndicesFlags()) && ok;
    // An empty array holds this place in the record; the reader skips it from file version 2 on.
    return file.writeBoolArray(KRBoolArray()) && ok;
}

// Looks for another mesh that uses the very same positions array, by comparing addresses and not
// contents. The mesh itself is passed over, and -1 means that none was found or that there was no
// list to search.
int KRNativeFormatIO_Fmk3D::findMeshIndex_fromVerticesPtr(const KREmbedding3D* embedding,
                                                          const KRArray<const KRMesh*>* meshes) {
    if (embedding == nullptr || meshes == nullptr) {
        return -1;
    }
    const KRArray<KRVec3f>* vertices = &embedding->getVerticesArray();
    for (long long i = 0; i < meshes->size(); ++i) {
        const KRMesh* other = (*meshes)[i];
        if (other != nullptr && static_cast<const KREmbedding3D*>(other) != embedding &&
            &other->getVerticesArray() == vertices) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool KRNativeFormatIO_Fmk3D::writeEmbedding3D(KRNativeFormatIO& io, const KRMesh& mesh,
                                              const KRArray<const KRMesh*>* meshes) {
    KRBinaryFile& file = io.getBinaryFile();
    // A mesh with its own positions never searches the list, so it always stores them.
    const int shared = mesh.isExternalVertices() ? findMeshIndex_fromVerticesPtr(&mesh, meshes) : -1;
    // An index that does not fit the int16 field is not written: the
    // positions are stored instead.
    if (shared >= 0 && shared <= std::numeric_limits<short>::max()) {
        return file.writeInt16(static_cast<short>(shared));
    }
    // The value -1 tells readPositions that the positions follow.
    const bool ok = file.writeInt16(-1);
    return file.writeArray(mesh.getVerticesArray()) && ok;
}

bool KRNativeFormatIO_Fmk3D::writeEmbedding2D(KRNativeFormatIO& io, const KREmbedding2D& embedding) {
    return io.getBinaryFile().writeArray(embedding.getUVCoords());
}

// Writes the ids and display flags, then one bloc per map. No number of maps is stored; the empty
// end bloc is what stops the reader.
bool KRNativeFormatIO_Fmk3D::writeMeshMaps(KRNativeFormatIO& io, const KRMeshMaps& maps) {
    KRBinaryFile& file = io.getBinaryFile();
    // The current id goes out as an array of one, and the reader takes the first element back as
    // the current id.
    bool ok = file.writeStringCArray(KRArray<KRStringC>{maps.getCurrentMapId()});
    ok = file.writeInt(maps.getDisplayModeFlags()) && ok;
    ok = file.writeStringCArray(maps.getExtraMapIds()) && ok;
    for (int i = 0; i < maps.getNumMaps(); ++i) {
        ok = file.writeBlocHeader(KRBinFileBlocHeader(kMapBlocId)) && ok;
        // The class name stands at the start of the bloc, and the reader picks the class to create
        // from it.
        ok = io.writeSerializableObject(maps.getMap(i)) && ok;
        ok = file.endWriteBloc(true) && ok;
    }
    return file.writeEmptyBloc(static_cast<int>(kEndBlocId)) && ok;
}

bool KRNativeFormatIO_Fmk3D::writeMeshSelections(KRNativeFormatIO& io, const KRMeshSelections& selections) {
    return selections.writeSelectionsRecord(io);
}

// Stores the inputs of the symmetry. The order is that of readMeshSymmetryCache, and as nothing
// marks the single fields, a swapped pair would be read into the wrong settings.
bool KRNativeFormatIO_Fmk3D::writeMeshSymmetryCache(KRNativeFormatIO& io, const KRMeshSymmetryCache& cache) {
    KRBinaryFile& file = io.getBinaryFile();
    bool ok = file.writeUInt8(cache.isSymmetryEnabled() ? 1 : 0);
    ok = file.writeUInt8(cache.getInputTopologicalFlag() ? 1 : 0) && ok;
    ok = file.writeInt(cache.getInputSymmetryPlaneAxis()) && ok;
    ok = file.writeVec3f(cache.getInputSymmetryPlaneAxisVec()) && ok;
    ok = file.writeVec3f(cache.getInputSymmetryPlaneCenter()) && ok;
    ok = file.writeUInt8(cache.getInputSymmetryPlane_CenterToBBox() ? 1 : 0) && ok;
    ok = file.writeArray(cache.getInputSymSourceEdges()) && ok;
    return file.writeArray(cache.getInputSymSourceVtxCouples()) && ok;
}

bool KRNativeFormatIO_Fmk3D::writeMeshCurves(KRNativeFormatIO& io, const KRMeshCurves& curves) {
    KRBinaryFile& file = io.getBinaryFile();
    // Only curves that exist are counted, to match the loop below that leaves out null ones. Three
    // places with one null give a count of 2; a count of 3 would make the reader take the
    // following normals for a curve.
    int count = 0;
    for (int c = 0; c < curves.getNumCurves(); ++c) {
        count += curves.getCurve(c) != nullptr ? 1 : 0;
    }
    bool ok = file.writeInt(count);
    for (int c = 0; c < curves.getNumCurves(); ++c) {
        const KRCurvOnMesh* curve = curves.getCurve(c);
        if (curve == nullptr) {
            continue;
        }
        ok = file.writeUInt8(curve->enabled ? 1 : 0) && ok;
        ok = file.writeInt(curve->type) && ok;
        ok = file.writeFloat(curve->influenceRadius) && ok;
        ok = file.writeFloat(curve->strength) && ok;
        ok = file.writeFloat(curve->reservedValue) && ok;
        ok = file.writeInt(curve->flags) && ok;
        ok = file.writeArray(curve->points) && ok;
        ok = file.writeArray(curve->normals) && ok;
        ok = file.writeArray(curve->items) && ok;
        ok = file.writeArray(curve->pointFaces) && ok;
        ok = file.writeArray(curve->pointTags) && ok;
        ok = file.writeInt(static_cast<int>(curve->segments.size())) && ok;
        for (const KRCurvSegmentData& segment : curve->segments) {
            ok = file.writeInt(segment.index) && ok;
            ok = file.writeVec3f(segment.firstVector) && ok;
            ok = file.writeVec3f(segment.secondVector) && ok;
        }
    }
    return ok;
}

// The mode comes first and decides whether more follows. The reader stops at the same test, so the
// two conditions must stay alike.
bool KRNativeFormatIO_Fmk3D::writeMeshNormalsCache(KRNativeFormatIO& io, const KRMeshNormalsCache& cache) {
    KRBinaryFile& file = io.getBinaryFile();
    const int flags = cache.getNormalsMode();
    bool ok = file.writeInt(flags);
    if (flags != KRMeshNormalsCache::kGivenNormals) {
        return ok;
    }
    ok = file.writeArray(cache.normalIndices) && ok;
    ok = file.writeArray(cache.normals) && ok;
    return file.writeUInt8(cache.badNormalIndicesFlags) && ok;
}

// Writes the sections in the order readMesh takes them. The list of meshes is the one the index of
// shared positions refers to, so the reader needs a list with the same order.
bool KRNativeFormatIO_Fmk3D::writeMesh(KRNativeFormatIO& io, const KRMesh& mesh, const KRArray<const KRMesh*>* meshes) {
    KRBinaryFile& file = io.getBinaryFile();
    bool ok = writeMeshTopo(io, mesh);
    ok = writeEmbedding3D(io, mesh, meshes) && ok;
    ok = file.writeInt(mesh.getNumUVSets()) && ok;
    for (int i = 0; i < mesh.getNumUVSets(); ++i) {
        const KRMeshUVs* uvs = mesh.getUVs(i, false);
        // Corners, flags, coordinates: the flags stand in the middle, where the reader looks for
        // them from mesh version 8 on.
        ok = file.writeArray(uvs->getCornerIndices()) && ok;
        ok = file.writeUInt8(uvs->getBadIndicesFlags()) && ok;
        ok = writeEmbedding2D(io, *uvs) && ok;
    }
    ok = writeMeshMaps(io, mesh.getMeshMaps()) && ok;
    ok = writeMeshSelections(io, mesh.getMeshSelections()) && ok;
    ok = writeMeshSymmetryCache(io, *mesh.getSymmetryCache(false)) && ok;
    ok = writeMeshCurves(io, mesh.getMeshCurves()) && ok;
    return writeMeshNormalsCache(io, *mesh.getNormalsCache(false)) && ok;
}

// ---- Reading ----

namespace {

// The faces of a record, read before the positions they index.
struct TopologyRecord {
    KRArray<int> starts;
    KRArray<int> corners;
    int type = 0;
    // Stays 0 for mesh versions below 8, which do not store it; installTopology then works the
    // flags out anew.
    unsigned char badIndicesFlags = 0;
};

// Reads the faces as stored, without judging them. The type and the skipped array depend on the
// file version but the flags on the mesh version, and a field that is not there keeps its default.
bool readTopologyRecord(KRNativeFormatIO& io, int meshVersion, TopologyRecord& record) {
    const KRBinaryFile& file = io.getBinaryFile();
    const int fileVersion = KRNativeFormatIO_Fmk3D::fileVersionOf(io);
    return file.readArray(record.starts) && file.readArray(record.corners) &&
           (fileVersion < 1 || file.readInt(record.type)) &&
           (meshVersion < 8 || file.readUInt8(record.badIndicesFlags)) && (fileVersion < 2 || file.skipBoolArray());
}

// Installs checked faces; false with a message otherwise.
bool installTopology(KRNativeFormatIO& io, KRMesh& mesh, TopologyRecord& record, int meshVersion) {
    KRStringC why;
    // The corners are checked against the number of positions, so these must already be in the
    // mesh. Nothing is installed if the check fails.
    if (!KRMeshInputChecker::checkFaces(record.type, record.starts, record.corners, mesh.getNumVertices(), why)) {
        return failRecord(io, why);
    }
    switch (record.type) {
        case kKRNGonMeshType:
            mesh.swapFaces(record.starts, record.corners);
            break;
        case kKRQuadMeshType:
            // Quads and triangles need only the corners, as each face has the same number of them;
            // the starts are passed on for n-gons alone.
            mesh.swapQuads(record.corners);
            break;
        default:
            mesh.swapTriangles(record.corners);
            break;
    }
    mesh.setBadIndicesFlags(record.badIndicesFlags);
    // Versions up to 7 have no stored flags, so the ones just set are replaced by computed ones.
    if (meshVersion <= 7) {
        mesh.updateBadIndicesFlags(false);
    }
    return true;
}

// Takes the positions from the record or from another mesh that the record names by its place in
// the list.
bool readPositions(KRNativeFormatIO& io, KRMesh& mesh, int meshVersion, const KRArray<const KRMesh*>* meshes) {
    const KRBinaryFile& file = io.getBinaryFile();
    short shared = -1;
    if (meshVersion >= 3 && !file.readInt16(shared)) {
        return truncated(io, "positions");
    }
    // Up to mesh version 2 there is no index field and the positions always follow; later they
    // follow only an index of -1.
    if (meshVersion <= 2 || shared == -1) {
        KRArray<KRVec3f> positions;
        if (!file.readArray(positions)) {
            return truncated(io, "positions");
        }
        // Swapping hands the array over without copying it.
        mesh.getVerticesArrayForModif_internal().swap(positions);
    } else if (meshes != nullptr && shared >= 0 && shared < meshes->size() && (*meshes)[shared] != nullptr) {
        mesh.setExternalVertices(*(*meshes)[shared]);
    }
    // Needed in both cases, since the positions have just been swapped in or taken from another
    // mesh.
    mesh.refreshPositionsView();
    return true;
}

bool installUVSet(KRNativeFormatIO& io, KRMesh& mesh, int index, KRArray<int>& corners, KRArray<KRVec2f>& coords,
                  unsigned char flags) {
    // A set without corners is accepted and not installed, and the sets after it keep their own
    // index.
    if (corners.empty()) {
        return true;
    }
    KRMeshUVs* uvs = mesh.getUVsForModif(index, true);
    // The arrays are checked against the mesh's corners here, which is why the faces must be
    // installed before any UV set.
    if (uvs == nullptr || !uvs->commitUVs_swap(corners, coords)) {
        return failRecord(io, KRStringC::SPrintf("UV set %d does not fit the mesh's corners or coordinates", index));
    }
    uvs->setBadIndicesFlags(flags);
    return true;
}

bool readUVSets(KRNativeFormatIO& io, KRMesh& mesh, int meshVersion) {
    const KRBinaryFile& file = io.getBinaryFile();
    // Up to mesh version 3 there is a single set with no count and no flags. It goes to the
    // current set, or to set 0 if the current index is negative.
    if (meshVersion <= 3) {
        KRArray<int> corners;
        KRArray<KRVec2f> coords;
        if (!file.readArray(corners) || !file.readArray(coords)) {
            return truncated(io, "UVs");
        }
        return installUVSet(io, mesh, std::max(0, mesh.getCurrentUVSetIndex()), corners, coords, 0);
    }
    int count = 0;
    // Each set takes at least 8 bytes, the counts of its two arrays. With 100 bytes left a count
    // of 12 passes and 13 is refused, before the loop starts.
    if (!file.readInt(count) || count < 0 || !file.countFits(count, kMinUVSetBytes)) {
        return truncated(io, "UV sets");
    }
    for (int i = 0; i < count; ++i) {
        KRArray<int> corners;
        KRArray<KRVec2f> coords;
        unsigned char flags = 0;
        if (!file.readArray(corners) || (meshVersion >= 8 && !file.readUInt8(flags)) || !file.readArray(coords)) {
            return truncated(io, "UV sets");
        }
        if (!installUVSet(io, mesh, i, corners, coords, flags)) {
            return false;
        }
    }
    return true;
}

// Reads one curve in the order writeMeshCurves stores it. False means cut short; the caller sets
// the message.
bool readCurve(KRNativeFormatIO& io, KRCurvOnMesh& curve) {
    const KRBinaryFile& file = io.getBinaryFile();
    unsigned char enabled = 1;
    int numSegments = 0;
    if (!file.readUInt8(enabled) || !file.readInt(curve.type) || !file.readFloat(curve.influenceRadius) ||
        !file.readFloat(curve.strength) || !file.readFloat(curve.reservedValue) || !file.readInt(curve.flags) ||
        !file.readArray(curve.points) || !file.readArray(curve.normals) || !file.readArray(curve.items) ||
        !file.readArray(curve.pointFaces) || !file.readArray(curve.pointTags) || !file.readInt(numSegments) ||
        numSegments < 0 || !file.countFits(numSegments, kSegmentBytes)) {
        return false;
    }
    curve.enabled = enabled != 0;
    curve.segments.resize(numSegments);
    for (KRCurvSegmentData& segment : curve.segments) {
        if (!file.readInt(segment.index) || !file.readVec3f(segment.firstVector) ||
            !file.readVec3f(segment.secondVector)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Reads the ids in the form the versions call for, then adds maps until the end bloc. File
// versions below 3 start with the blocs at once.
bool KRNativeFormatIO_Fmk3D::readMeshMaps(KRNativeFormatIO& io, KRMeshMaps& maps) {
    KRBinaryFile& file = io.getBinaryFile();
    KRArray<KRStringC> ids;
    if (fileVersionOf(io) >= 3) {
        // Maps versions 0 and 1 store three separate strings, versions 2 and 3 an array, and from
        // 4 on the display flags and the extra ids come after the array.
        if (io.getMapsFormatVersion() <= 1) {
            ids.resize(3);
            if (!file.readStringC(ids[0]) || !file.readStringC(ids[1]) || !file.readStringC(ids[2])) {
                return truncated(io, "map ids");
            }
        } else if (!file.readStringCArray(ids)) {
            return truncated(io, "map ids");
        }
        int displayFlags = 0;
        if (io.getMapsFormatVersion() >= 4) {
            if (!file.readInt(displayFlags) || !file.readStringCArray(maps.getExtraMapIdsForModif())) {
                return truncated(io, "map ids");
            }
            maps.setDisplayModeFlags(displayFlags);
        }
    }
    for (;;) {
        KRBinFileBlocHeader header;
        KRBinaryFile::ReadBlocData data;
        if (!file.readBlocHeader(header, data)) {
            return truncated(io, "maps");
        }
        if (header.id == kEndBlocId) {
            break;
        }
        // The size counts the 8 bytes of the bloc header, so a smaller one cannot be right.
        if (header.id != kMapBlocId || header.size < 8) {
            return failRecord(io, KRStringC::SPrintf("a map list holds a bloc of id %u", header.id));
        }
        // Only a map class is constructed from the name the bloc holds.
        std::unique_ptr<KRMeshMapBase> map(file.readClassTypeAndCreateObj<KRMeshMapBase>());
        if (map == nullptr) {
            return failRecord(io, "a map bloc names a class that is not a mesh map");
        }
        // The map has to use up its bloc exactly. On failure the unique pointer destroys the map,
        // which has not been added yet.
        if (!map->onDeserialize(io) || !file.endReadBloc(header, data)) {
            return failRecord(io, KRStringC::SPrintf("the map \"%s\" cannot be read", map->id.c_str()));
        }
        // From here on the map list is responsible for the map.
        maps.addMap_internal(map.release());
    }
    if (!ids.empty()) {
        // Done after the loop, so that the map with this id is already in the list. Of the three
        // old strings only the first is used.
        maps.setCurrentMapId(ids[0]);
    }
    return true;
}

bool KRNativeFormatIO_Fmk3D::readMeshSelections(KRNativeFormatIO& io, KRMeshSelections& selections) {
    // If the selections have already left a more exact reason, that one stays and this general
    // message is not used.
    return selections.readSelectionsRecord(io) || truncated(io, "selections");
}

// Reads all fields into locals first, so a record that is cut short leaves the cache unchanged.
bool KRNativeFormatIO_Fmk3D::readMeshSymmetryCache(KRNativeFormatIO& io, KRMeshSymmetryCache& cache) {
    const KRBinaryFile& file = io.getBinaryFile();
    unsigned char enabled = 0;
    unsigned char topological = 0;
    unsigned char centerToBox = 0;
    int axis = -1;
    KRVec3f axisVector;
    KRVec3f center;
    KRArray<int> edges;
    KRArray<int> couples;
    if (!file.readUInt8(enabled) || !file.readUInt8(topological) || !file.readInt(axis) ||
        !file.readVec3f(axisVector) || !file.readVec3f(center) || !file.readUInt8(centerToBox) ||
        !file.readArray(edges) || !file.readArray(couples)) {
        return truncated(io, "symmetry settings");
    }
    cache.setSymmetryEnabled(enabled != 0);
    cache.setInputTopologicalFlag(topological != 0);
    cache.setInputSymmetryPlaneAxis(axis);
    // A zero (or unusable) vector stands for no arbitrary plane.
    if (!cache.setInputSymmetryPlaneAxisVec(axisVector)) {
        cache.clearInputSymmetryPlaneAxisVec();
    }
    cache.setInputSymmetryPlane_Center(center);
    cache.setInputSymmetryPlane_CenterToBBox(centerToBox != 0);
    cache.setInputSymSources_internal(edges, couples);
    return true;
}

bool KRNativeFormatIO_Fmk3D::readMeshCurves(KRNativeFormatIO& io, KRMeshCurves& curves) {
    const KRBinaryFile& file = io.getBinaryFile();
    int count = 0;
    // The smallest possible curve bounds the count: with 100 bytes left, 2 curves pass (90 bytes)
    // and 3 do not (135).
    if (!file.readInt(count) || count < 0 || !file.countFits(count, kMinCurveBytes)) {
        return truncated(io, "curves");
    }
    curves.clear();
    for (int c = 0; c < count; ++c) {
        // The counted pointer frees a curve that fails half-way, before it has joined the list.
        KRCountedPtr<KRCurvOnMesh> curve(new KRCurvOnMesh());
        if (!readCurve(io, *curve)) {
            return truncated(io, "curves");
        }
        curves.addCurve(curve);
    }
    return true;
}

// A mode other than given normals ends the section after its first int, and the cache keeps its
// state.
bool KRNativeFormatIO_Fmk3D::readMeshNormalsCache(KRNativeFormatIO& io, KRMeshNormalsCache& cache) {
    const KRBinaryFile& file = io.getBinaryFile();
    int flags = 0;
    if (!file.readInt(flags)) {
        return truncated(io, "normals");
    }
    // Only normals given as data are stored; any other mode keeps none.
    if (flags != KRMeshNormalsCache::kGivenNormals) {
        return true;
    }
    KRArray<int> indices;
    KRArray<KRVec3f> normals;
    unsigned char badFlags = 0;
    if (!file.readArray(indices) || !file.readArray(normals) || !file.readUInt8(badFlags)) {
        return truncated(io, "normals");
    }
    // The arrays are checked against the mesh's corners, so this section relies on faces that are
    // already installed.
    if (!cache.swapIndexedNormalsAsData(indices, normals)) {
        return failRecord(io, "the normals do not fit the mesh's corners");
    }
    cache.setBadNormalIndicesFlags(badFlags);
    return true;
}

// Reads the sections in stored order into a mesh of its own and swaps it in at the end, so that
// the given mesh stays as it was after any failure.
bool KRNativeFormatIO_Fmk3D::readMesh(KRNativeFormatIO& io, KRMesh& mesh, const KRArray<const KRMesh*>* meshes) {
    const KRBinaryFile& file = io.getBinaryFile();
    if (fileVersionOf(io) <= 2) {
        // Records of these files carry their own version, which holds for
        // the records that follow.
        int recordVersion = 0;
        if (!file.readInt(recordVersion)) {
            return truncated(io, "version");
        }
        io.setMeshFormatVersion(recordVersion);
    }
    // Asked for only now, because the record may just have changed it.
    const int version = meshVersionOf(io);
    KRMesh read;
    TopologyRecord topology;
    if (!readTopologyRecord(io, version, topology)) {
        return truncated(io, "faces");
    }
    // The faces are stored before the positions but can be installed only after them, which is why
    // they wait in the record. UV sets come next, as they are matched against the installed
    // corners.
    if (!readPositions(io, read, version, meshes) || !installTopology(io, read, topology, version) ||
        !readUVSets(io, read, version) || !readMeshMaps(io, read.getMeshMapsForModif())) {
        return false;
    }
    // Each condition is the last version without the section: selections start at version 2,
    // symmetry at 6, curves at 7 and normals at 9. A version 7 record, for example, ends after its
    // curves.
    const bool rest = version <= 1 || (readMeshSelections(io, read.getMeshSelectionsForModif()) &&
                                       (version <= 5 || readMeshSymmetryCache(io, *read.getSymmetryCache(false))) &&
                                       (version <= 6 || readMeshCurves(io, read.getMeshCurvesForModif())) &&
                                       (version <= 8 || readMeshNormalsCache(io, *read.getNormalsCache(false))));
    if (!rest) {
        return false;
    }
    KRStringC why;
    // The steps above check single sections; this one looks at the finished mesh as a whole and is
    // the last that can refuse it.
    if (!KRMeshInputChecker::checkMesh(read, why)) {
        return failRecord(io, why);
    }
    // The former content of the given mesh moves into the local one and goes away with it.
    mesh.swap(read);
    return true;
}
