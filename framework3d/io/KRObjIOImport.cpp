/*
 * Turns an OBJ file into a mesh with its maps, materials, UVs and normals. The reader parses the
 * open file into a receiver, buildMesh fills a local mesh from both, and the caller's mesh is
 * replaced only after that result passes its check. Groups, smoothing and materials arrive as
 * runs, a list of first faces beside a list of values, which the builders expand into arrays with
 * one value per face. Faces and vertices must go in before everything else, because the builders
 * size or compare their arrays by the mesh's counts.
 */
#include "framework3d/io/KRObjIO.h"

#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRStringServer.h"
#include "framework3d/io/KRGenericObjReader.h"
#include "framework3d/io/KRInputFileServer.h"
#include "framework3d/io/KRMeshInputChecker.h"
#include "framework3d/io/MeshDataReceiver.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMapServer.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/scene/KRMaterial.h"

#include <unordered_map>

namespace {

using Reader = KRGenericObjReader<MeshDataReceiver>;

constexpr int kMaskColorMode = 4;

// Whether groups may become polygroups: the detected exporter decides when
// asked to (ZBrush groups are polygroups, 3ds Max and "OBJ written from"
// groups are not).
bool groupsMayBePolygroups(const KRObjImportOptions& options, int exporter) {
    // With no exporter detected there is nothing to decide by, so groupsToPolygroups applies even
    // when groupsByExporter is set.
    if (!options.groupsByExporter || exporter == Reader::s_exporterNone) {
        return options.groupsToPolygroups;
    }
    // Past this point groupsToPolygroups is not looked at: a ZBrush file gets its polygroups even
    // when that option is false.
    return exporter == Reader::s_exporterZBrush;
}

// Fills values[from, to) with value.
template <typename T>
void fillFaces(KRArray<T>& values, int from, int to, T value) {
    // Only the upper end is clamped, so a run reaching past the last face writes nothing outside
    // the array, but from must not be negative. An empty range writes nothing.
    for (int f = from; f < to && f < values.size(); ++f) {
        values[f] = value;
    }
}

// ZBrush names its groups "Group<n>": n is the polygroup. Runs are numbered
// so until the first name that does not fit; false from there on.
bool numberZBrushGroups(const Reader& reader, KRArray<int>& ids, long long& firstUnnumbered) {
    // The loop counts in the caller's variable, so after an early return it holds the index of the
    // run that did not fit, where numberGroupsByName takes over. With the names Group12, Group7,
    // body the first two runs get 12 and 7 and firstUnnumbered stays at 2.
    for (firstUnnumbered = 0; firstUnnumbered < reader.groupNames.size(); ++firstUnnumbered) {
        const KRStringC& name = reader.groupNames[firstUnnumbered];
        int value = 0;
        if (!name.startsWith("Group") || !KRStringC(name.substr(5)).toInt(value, 10)) {
            return false;
        }
        fillFaces(ids, reader.groupRunStarts[firstUnnumbered], reader.groupRunStarts[firstUnnumbered + 1], value);
    }
    return true;
}

// Each distinct group name numbered from 1 in the order of first appearance;
// runs before firstRun keep the numbers they have.
void numberGroupsByName(const Reader& reader, KRArray<int>& ids, long long firstRun) {
    std::unordered_map<KRStringC, int> numbers;
    for (long long run = 0; run < reader.groupNames.size(); ++run) {
        // The size is taken before the insertion and emplace leaves an existing entry alone, so a
        // repeated name gets its first number back: a, b, a gives 1, 2, 1. Runs before firstRun
        // are entered too and use up numbers: after Group12 and Group7, body becomes 3.
        const int number = numbers.emplace(reader.groupNames[run], static_cast<int>(numbers.size()) + 1).first->second;
        if (run >= firstRun) {
            fillFaces(ids, reader.groupRunStarts[run], reader.groupRunStarts[run + 1], number);
        }
    }
}

bool buildGroupPolygroups(KRMesh& mesh, const Reader& reader) {
    // The list holds one start per run and the closing face count, so fewer than three entries
    // mean at most one group, which would not divide the mesh. Returning false leaves the
    // polygroup map free for the smoothing groups.
    if (reader.groupRunStarts.size() < 3) {
        return false;
    }
    // Faces that no run covers keep polygroup 0.
    KRArray<int> ids(mesh.getNumFaces(), 0);
    long long firstUnnumbered = 0;
    // For other exporters the short circuit skips the ZBrush numbering and the names are numbered
    // from run 0. For ZBrush the second pass is needed only when some name did not fit.
    if (reader.exporter != Reader::s_exporterZBrush || !numberZBrushGroups(reader, ids, firstUnnumbered)) {
        numberGroupsByName(reader, ids, reader.exporter == Reader::s_exporterZBrush ? firstUnnumbered : 0);
    }
    mesh.getMeshMapsForModif().swapPolygroups(ids, false);
    return true;
}

// The value of an "s" line; OBJ writes "off" (or 0) for faces that are not
// smoothed.
bool readSmoothingName(const KRStringC& name, unsigned int& value) {
    if (name == "off") {
        value = 0;
        return true;
    }
    // The result of the conversion is passed on, so that the caller can tell an unreadable name
    // from the value 0.
    return name.toUInt(value, 10);
}

// Smoothing groups: bit masks with hard edges where faces share no bit, or,
// when a file without a detected exporter and without group polygroups
// numbers them 1, 2, 3... in order, polygroups. The masks are kept in both
// cases: they are the shading that the writers give back.
void buildSmoothingGroups(KRMesh& mesh, const Reader& reader, bool polygroupsBuilt) {
    const KRArray<int>& starts = reader.smoothingRunStarts;
    // A run needs its own start and the next one as its end: n entries describe n - 1 runs.
    if (starts.size() < 2) {
        return;
    }
    KRArray<unsigned int> values(mesh.getNumFaces(), 0u);
    bool sequential = true;
    // The first face without a value yet. A run whose name cannot be read does not move it, so its
    // faces take the value of the next readable run: starts 0, 4, 10 with the names x and 3 give
    // all ten faces 3.
    int filled = 0;
    unsigned int previous = 0;
    for (long long run = 0; run + 1 < starts.size(); ++run) {
        unsigned int value = 0;
        if (!readSmoothingName(reader.smoothingNames[run], value)) {
            sequential = false;
            continue;
        }
        // The first two runs are not compared with anything, so the count may begin after a
        // leading "off". The values 0, 1, 2, 3 are sequential, while 1, 2, 4 are not, because the
        // third run must be 3.
        sequential = sequential && (run < 2 || value == previous + 1);
        previous = value;
        fillFaces(values, filled, starts[run + 1], value);
        filled = starts[run + 1];
    }
    KRMeshMaps& maps = mesh.getMeshMapsForModif();
    if (reader.exporter != Reader::s_exporterNone || polygroupsBuilt || !sequential) {
        KRBoolArray flags;
        // The edge flags are computed from values, so this has to come before swapSmoothingGroups
        // takes the array away.
        KRMeshMapServer::buildEdgeCreaseFromSmoothingGroups(flags, values, mesh);
        maps.swapHardEdges(flags, KRMeshMapBase::kTargetEdge);
        maps.swapSmoothingGroups(values, false);
        return;
    }
    // The name's value itself (a name read as "-1" comes back as -1).
    KRArray<int> ids(values.size());
    for (long long f = 0; f < values.size(); ++f) {
        ids[f] = static_cast<int>(values[f]);
    }
    maps.swapPolygroups(ids, false);
    maps.swapSmoothingGroups(values, false);
}

void buildVertexMaps(KRMesh& mesh, MeshDataReceiver& receiver, const KRObjImportOptions& options) {
    KRMeshMaps& maps = mesh.getMeshMapsForModif();
    const long long vertices = mesh.getNumVertices();
    // Both colour sources go into the same map, so at most one is used. The colours of the "v"
    // lines get their turn when polypaint is switched off or does not have exactly one colour per
    // vertex.
    if (options.importPolypaint && receiver.polypaintColors.size() == vertices && vertices > 0) {
        maps.easySwapMap<KRColor3ub>(KRMeshMaps::s_polypaintMapId, receiver.polypaintColors,
                                     KRMeshMapBase::kTargetVertex, nullptr);
    } else if (options.importVertexColors && receiver.hasColorPerPosition(vertices)) {
        maps.easySwapMap<KRColor3ub>(KRMeshMaps::s_polypaintMapId, receiver.vertexColors, KRMeshMapBase::kTargetVertex,
                                     nullptr);
    }
    if (options.importMask && receiver.maskValues.size() == vertices && vertices > 0) {
        KRMeshMap<unsigned short>* mask = maps.easySwapMap<unsigned short>(KRMeshMaps::s_maskMapId, receiver.maskValues,
                                                                           KRMeshMapBase::kTargetVertex, nullptr);
        maps.easySetDescription(KRMeshMaps::s_maskMapId, "ZBrush Mask as 'unsigned short'");
        if (mask) {
            mask->colorMode = kMaskColorMode;
        }
    }
}

// The "usemtl" runs as the mesh's material ids, with the materials read.
void buildMaterialIds(KRMesh& mesh, const Reader& reader) {
    // An id of -1 stands for no material. When no run refers to a material, the mesh gets neither
    // material ids nor a material list.
    bool named = false;
    for (const int id : reader.materialIds) {
        named = named || id >= 0;
    }
    if (!named) {
        return;
    }
    KRArray<int> ids(mesh.getNumFaces(), -1);
    for (long long run = 0; run < reader.materialRunStarts.size(); ++run) {
        // The last run has no next start to end at and extends to the last face: starts 0 and 6 in
        // a mesh of 10 faces cover 0 to 5 and 6 to 9.
        const int end =
            run + 1 < reader.materialRunStarts.size() ? reader.materialRunStarts[run + 1] : mesh.getNumFaces();
        fillFaces(ids, reader.materialRunStarts[run], end, reader.materialIds[run]);
    }
    KRMeshMaps& maps = mesh.getMeshMapsForModif();
    maps.swapMaterialIds(ids, false);
    KRArray<KRCountedPtr<KRMaterial>> materials;
    // The order must be kept, since the ids are indices in this list.
    for (const KRCountedPtr<KRBasicMaterial>& material : reader.materials) {
        materials.push_back(KRCountedPtr<KRMaterial>(material.get()));
    }
    maps.setMeshMaterials(materials);
}

void installUVs(KRMesh& mesh, MeshDataReceiver& receiver) {
    if (receiver.cornerUVs.empty() || receiver.uvs.empty()) {
        return;
    }
    KRMeshUVs* uvs = mesh.getUVsForModif(0, true);
    uvs->takeMeshTypeOfMesh();
    uvs->commitUVs_swap(receiver.cornerUVs, receiver.uvs);
    uvs->takeMeshTypeOfMesh();
    uvs->updateBadIndicesFlags(true);
    // As many coordinates as corners is taken as the sign that corners do not share them, and only
    // then are they merged: 24 corners with 24 coordinates are merged, with 14 they are left
    // alone.
    if (uvs->getNumUVCoords() == uvs->getNumCorners() && uvs->getNumCorners() > 0) {
        uvs->mergeUVs();
    }
}

void installNormals(KRMesh& mesh, MeshDataReceiver& receiver) {
    const long long corners = mesh.getNumCorners();
    KRMeshNormalsCache* cache = mesh.getNormalsCache(false);
    // Indexed normals need one index per corner. Normals that fit neither this case nor the next
    // are not installed.
    if (corners > 0 && receiver.cornerNormals.size() == corners) {
        cache->swapIndexedNormalsAsData(receiver.cornerNormals, receiver.normals);
    } else if (receiver.cornerNormals.empty() && !receiver.normals.empty() &&
               receiver.normals.size() == mesh.getNumVertices()) {
        // With one normal per vertex, a normal has the index of its vertex, so the mesh's corner
        // indices serve for the normals too. They are copied because the call swaps the array it
        // is given.
        KRArray<int> indices(mesh.getCornerIndices());
        cache->swapIndexedNormalsAsData(indices, receiver.normals);
    }
}

void buildMesh(KRMesh& mesh, Reader& reader, MeshDataReceiver& receiver, const KRObjImportOptions& options) {
    mesh.swapFaces(receiver.faceStarts, receiver.cornerVertices);
    mesh.swapVertices(receiver.positions);
    mesh.updateBadIndicesFlags(true);
    buildVertexMaps(mesh, receiver, options);
    // The result tells buildSmoothingGroups whether the polygroup map is taken; without it,
    // sequential smoothing groups would replace the polygroups made from the groups.
    const bool polygroupsBuilt = groupsMayBePolygroups(options, reader.exporter) && buildGroupPolygroups(mesh, reader);
    buildSmoothingGroups(mesh, reader, polygroupsBuilt);
    buildMaterialIds(mesh, reader);
    installUVs(mesh, receiver);
    installNormals(mesh, receiver);
}

// Must run after buildMesh, which still reads these lists. Of the smoothing runs only the starts
// are passed on, not the names.
void handOver(Reader& reader, KRObjImportDatas& datas) {
    datas.exporter = reader.exporter;
    datas.materialRunStarts.swap(reader.materialRunStarts);
    datas.materialIds.swap(reader.materialIds);
    datas.materials.swap(reader.materials);
    datas.objectRunStarts.swap(reader.objectRunStarts);
    datas.objectNames.swap(reader.objectNames);
    datas.groupRunStarts.swap(reader.groupRunStarts);
    datas.groupNames.swap(reader.groupNames);
    datas.smoothingRunStarts.swap(reader.smoothingRunStarts);
}

// Returns false in each case, so that importMesh can leave with its result. Only the message of
// datas is changed.
bool refuse(const KRStringW& path, const KRStringC& why, KRObjImportDatas& datas) {
    datas.message = KRStringC::SPrintf("OBJ file \"%s\" refused: %s", path.toUtf8().c_str(), why.c_str());
    KRLogServer::userLog("%s", datas.message.c_str());
    return false;
}

}  // namespace

bool KRObjIO::importMesh(const KRStringW& path, KRMesh& mesh, const KRObjImportOptions& options,
                         KRObjImportDatas& datas) {
    KRStringC why;
    FILE* file = KRInputFileServer::openRegularFile(path, why);
    if (!file) {
        return refuse(path, "it " + why, datas);
    }
    Reader reader;
    if (!KRDiskServer::extractPathFromFilename(reader.folder, path, false)) {
        reader.folder.clear();
    }
    MeshDataReceiver receiver;
    reader.readStats(file, receiver);
    const bool read = reader.readDatas(file, receiver);
    // Closed before the result is tested, so that a failed read does not leave the file open.
    std::fclose(file);
    // Logged ahead of the test, so that the warnings of a refused file are seen too; its message
    // will hold only the reason for the refusal.
    for (const KRStringC& warning : reader.getWarnings()) {
        KRLogServer::userLog("OBJ file \"%s\": %s", path.toUtf8().c_str(), warning.c_str());
    }
    if (!read) {
        return refuse(path, reader.getErrorMessage(), datas);
    }
    KRMesh built;
    buildMesh(built, reader, receiver, options);
    if (!KRMeshInputChecker::checkMesh(built, why)) {
        return refuse(path, why, datas);
    }
    // The caller's former mesh ends up in built and goes away with it on return.
    mesh.swap(built);
    handOver(reader, datas);
    datas.message.clear();
    for (const KRStringC& warning : reader.getWarnings()) {
        datas.message += (datas.message.empty() ? "" : "\n") + warning;
    }
    return true;
}

bool KRObjIO::importMesh(const KRStringW& path, KRMesh& mesh) {
    // The datas are dropped here, so the reason for a refusal reaches only the log.
    KRObjImportDatas datas;
    return importMesh(path, mesh, KRObjImportOptions(), datas);
}

KRStringW KRObjIO::objectNameOf(const KRStringW& path, const KRObjImportDatas& datas) {
    // The file's own object name is used only when there is exactly one and it is not empty;
    // otherwise the name comes from the path.
    if (datas.objectNames.size() == 1 && !datas.objectNames[0].empty()) {
        return KRStringServer::fromNonUnicode(datas.objectNames[0]);
    }
    return KRDiskServer::getFileNameName(path);
}
