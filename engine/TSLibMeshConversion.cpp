#include "engine/TSLibMeshConversion.h"

#include "framework/math/KRColor3ub.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/io/KRMeshInputChecker.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRCurvOnMesh.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCurves.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"

namespace {

bool fail(KRStringC& message, const char* text) {
    message = text;
    return false;
}

void fromHost(int& out, const int* source) { out = *source; }
void fromHost(KRVec3f& out, const float* source) { out = KRVec3f(source[0], source[1], source[2]); }
void fromHost(KRColor3ub& out, const unsigned char* source) { out = KRColor3ub(source[0], source[1], source[2]); }

// count elements of the host's array, perElement values each; false for a
// negative count or a null array behind a positive one.
template <typename T, typename Source>
bool copyHostArray(KRArray<T>& out, const Source* source, int count, int perElement, const char* what,
                   KRStringC& message) {
    if (count < 0) {
        message = KRStringC::SPrintf("negative count of %s: %d", what, count);
        return false;
    }
    if (count > 0 && source == nullptr) {
        message = KRStringC::SPrintf("no %s array behind a count of %d", what, count);
        return false;
    }
    out.resize(count);
    for (long long i = 0; i < count; ++i) {
        fromHost(out[i], source + i * perElement);
    }
    return true;
}

bool installFaces(KRMesh& mesh, const TSLib_Mesh& record, KRStringC& message) {
    KRArray<int> corners;
    if (!copyHostArray(corners, record.cornerVertexIndices, record.numCorners, 1, "corners", message)) {
        return false;
    }
    KRArray<int> starts;
    if (record.polygonStarts != nullptr &&
        !copyHostArray(starts, record.polygonStarts, record.numPolygonStarts, 1, "polygon starts", message)) {
        return false;
    }
    const _KRMeshType type = !starts.empty()                ? kKRNGonMeshType
                             : record.numPolygonStarts == 4 ? kKRQuadMeshType
                                                            : kKRTriMeshType;
    if (!KRMeshInputChecker::checkFaces(type, starts, corners, mesh.getNumVertices(), message)) {
        return false;
    }
    if (type == kKRNGonMeshType) {
        mesh.swapFaces(starts, corners);
    } else if (type == kKRQuadMeshType) {
        mesh.swapQuads(corners);
    } else {
        mesh.swapTriangles(corners);
    }
    return true;
}

bool installNormals(KRMesh& mesh, const TSLib_Mesh& record, KRStringC& message) {
    if (record.numNormals == 0 || record.cornerNormalIndices == nullptr) {
        return true;
    }
    KRArray<KRVec3f> normals;
    KRArray<int> indices;
    if (!copyHostArray(normals, record.normals, record.numNormals, 3, "normals", message) ||
        !copyHostArray(indices, record.cornerNormalIndices, mesh.getNumCorners(), 1, "normal indices", message)) {
        return false;
    }
    if (!KRMeshInputChecker::checkIndices(indices, normals.size(), false, "normal index of corner", message)) {
        return false;
    }
    if (!mesh.getNormalsCache(false)->swapIndexedNormalsAsData(indices, normals)) {
        return fail(message, "the normals do not fit the corners");
    }
    return true;
}

bool installFaceMaps(KRMesh& mesh, const TSLib_Mesh& record, KRStringC& message) {
    KRMeshMaps& maps = mesh.getMeshMapsForModif();
    const int numFaces = mesh.getNumFaces();
    if (record.materialIds != nullptr) {
        KRArray<int> ids;
        copyHostArray(ids, record.materialIds, numFaces, 1, "material ids", message);
        if (maps.swapMaterialIds(ids, false) == nullptr) {
            return fail(message, "the material ids do not fit the faces");
        }
    }
    if (record.polygroups != nullptr) {
        KRArray<int> groups;
        copyHostArray(groups, record.polygroups, numFaces, 1, "polygroups", message);
        if (maps.swapPolygroups(groups, false) == nullptr) {
            return fail(message, "the polygroups do not fit the faces");
        }
    }
    return true;
}

bool installVertexColors(KRMesh& mesh, const TSLib_Mesh& record, KRStringC& message) {
    if (record.vertexColors == nullptr) {
        return true;
    }
    KRArray<KRColor3ub> colors;
    copyHostArray(colors, record.vertexColors, mesh.getNumVertices(), 3, "vertex colours", message);
    if (mesh.getMeshMapsForModif().easySwapMap_internal<KRColor3ub>(KRMeshMaps::s_polypaintMapId, colors,
                                                                    KRMeshMapBase::kTargetVertex, nullptr) == nullptr) {
        return fail(message, "the vertex colours do not fit the vertices");
    }
    return true;
}

bool installCurves(KRMesh& mesh, const KRArray<TSLib_Curve>& records, KRStringC& message) {
    KRMeshCurves& curves = mesh.getMeshCurvesForModif();
    curves.curves.reserve(curves.curves.size() + records.size());
    for (const TSLib_Curve& record : records) {
        if (record.points == nullptr) {
            continue;
        }
        KRCountedPtr<KRCurvOnMesh> curve(new KRCurvOnMesh());
        if (!copyHostArray(curve->points, record.points, record.numPoints, 3, "curve points", message)) {
            return false;
        }
        curve->type = record.curveType;
        curve->strength = record.strength / 100.0f;
        curves.addCurve(curve);
    }
    return true;
}

}  // namespace

bool fillKRMeshFromTSLibInputs(KRMesh& mesh, const TSLib_Mesh& record, const KRArray<TSLib_Curve>* curves,
                               KRStringC& message) {
    KRArray<KRVec3f> positions;
    if (!copyHostArray(positions, record.vertices, record.numVertices, 3, "vertices", message)) {
        return false;
    }
    mesh.swapVertices(positions);
    if (!installFaces(mesh, record, message) || !installNormals(mesh, record, message) ||
        !installFaceMaps(mesh, record, message) || !installVertexColors(mesh, record, message)) {
        return false;
    }
    if (curves != nullptr && !installCurves(mesh, *curves, message)) {
        return false;
    }
    return KRMeshInputChecker::checkMesh(mesh, message);
}

int setTSLibMeshFromKRMesh(TSLib_Mesh& record, const KRMesh& mesh,
                           const SetTSLibMeshFromKRMesh_OptionsAndBuffers& options) {
    record.vertices = reinterpret_cast<const float*>(mesh.getPositions().data());
    record.numVertices = mesh.getNumVertices();
    record.cornerVertexIndices = mesh.getCornerIndices().data();
    record.numCorners = mesh.getNumCorners();
    switch (mesh.getMeshType()) {
        case kKRNGonMeshType:
            record.polygonStarts = mesh.getFaceStarts().data();
            record.numPolygonStarts = static_cast<int>(mesh.getFaceStarts().size());
            break;
        case kKRQuadMeshType:
            record.polygonStarts = nullptr;
            record.numPolygonStarts = 4;
            break;
        case kKRTriMeshType:
            record.polygonStarts = nullptr;
            record.numPolygonStarts = 3;
            break;
        default:
            return 0;
    }
    record.normals = nullptr;
    record.numNormals = 0;
    if (options.normals) {
        const KRMeshNormalsCache& cache = *mesh.getNormalsCache(true);
        record.cornerNormalIndices = cache.getNormalIndices().data();
        record.normals = reinterpret_cast<const float*>(cache.getNormals().data());
        record.numNormals = static_cast<int>(cache.getNormals().size());
    }
    const auto perFaceMap = [&mesh](const KRStringC& id) -> const int* {
        const KRArray<int>* values = mesh.getMeshMaps().getMapArray<int>(id);
        return values != nullptr && values->size() == mesh.getNumFaces() ? values->data() : nullptr;
    };
    record.polygroups = options.polygroups ? perFaceMap(KRMeshMaps::s_polygroupMapId) : nullptr;
    record.materialIds = options.materialIds ? perFaceMap(KRMeshMaps::s_materialIdsMapId) : nullptr;
    return 1;
}
