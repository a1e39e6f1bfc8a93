/*
 * Writes a mesh's vertices, UVs, normals and faces as OBJ records. The constructor resolves the
 * options to pointers into the mesh, its caches or the writer's own arrays, and a null pointer
 * means that this data is left out. The write methods rely on those pointers, so the mesh has to
 * stay alive and unchanged while the writer is in use. Indices are written from 1 and shifted by
 * the offsets given to writeFaces, which lets several meshes share one file.
 */
#include "framework3d/io/KRObjMeshWriter.h"

#include "framework3d/io/KRObjExportOptions.h"
#include "framework3d/io/KRObjIO.h"
#include "framework3d/io/KRObjTextWriter.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMapServer.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr int kColorPrecision = 6;

// A per-face map of int values with one value per face, or null.
const KRArray<int>* faceMap(const KRMesh& mesh, const KRStringC& id) {
    // A map of another size counts as absent, so that writeFaces can index the result with each
    // face of the mesh.
    const KRArray<int>* values = mesh.getMeshMaps().getMapArray<int>(id);
    return values && values->size() == mesh.getNumFaces() ? values : nullptr;
}

}  // namespace

KRObjMeshWriter::KRObjMeshWriter(const KRMesh& mesh, const KRObjExportOptions& options)
    : m_mesh(mesh), m_options(options) {
    const KRMeshUVs* uvs = mesh.getCurrentUVs();
    if (options.writeUVs && uvs && uvs->getNumUVCoords() > 0) {
        uvs->takeMeshTypeOfMesh();
        // Corners that do not match the mesh's could not be referred to.
        if (uvs->getNumCorners() == mesh.getNumCorners()) {
            m_uvCoords = &uvs->getUVCoords();
            m_uvCorners = &uvs->getCornerIndices();
        }
    }
    if (options.writeNormals) {
        chooseNormals();
    }
    if (options.writeVertexColors) {
        chooseColors();
    }
    m_polygroups = options.writePolygroups ? faceMap(mesh, KRMeshMaps::s_polygroupMapId) : nullptr;
    m_materialIds = materialIdsOf(mesh, options);
    if (options.writeSmoothingGroups) {
        const KRArray<unsigned int>* masks =
            mesh.getMeshMaps().getMapArray<unsigned int>(KRMeshMaps::s_smoothingGroupsMapId);
        m_smoothingGroups = masks && masks->size() == mesh.getNumFaces() ? masks : nullptr;
    }
}

const KRArray<int>* KRObjMeshWriter::materialIdsOf(const KRMesh& mesh, const KRObjExportOptions& options) {
    return options.writeMaterialIds ? faceMap(mesh, KRMeshMaps::s_materialIdsMapId) : nullptr;
}

void KRObjMeshWriter::chooseNormals() {
    const KRMeshNormalsCache* cache = m_mesh.getNormalsCache(true);
    const KRArray<KRVec3f>& normals = cache->getNormals();
    const KRArray<int>& indices = cache->getNormalIndices();
    if (normals.empty()) {
        return;
    }
    // Normals are chosen in order of preference: indexed as they are, then a list that has one per
    // vertex, then averages. Only the first case sets m_normalCorners. In the other two the faces
    // carry no normal indices and the normals match the vertices by order, the form that
    // installNormals accepts on import.
    if (m_options.writeNormalIndices && indices.size() == m_mesh.getNumCorners() && !indices.empty()) {
        m_normals = &normals;
        m_normalCorners = &indices;
        return;
    }
    if (normals.size() == m_mesh.getNumVertices()) {
        m_normals = &normals;
        return;
    }
    // One averaged normal per vertex from the normals of its corners.
    const KRMeshTopoCache* topology = m_mesh.getTopoCache(true);
    // v2c has to be built before the loop reads it.
    topology->build_v2c();
    const KRArray<KRVec3f>& cornerNormals = cache->getCornerNormals();
    // Reached for example when normal indices are switched off for 8 vertices with 24 normals: 8
    // averages are written instead. The array is a member because m_normals keeps pointing to it.
    m_averagedNormals.resize(m_mesh.getNumVertices());
    for (int v = 0; v < m_mesh.getNumVertices(); ++v) {
        m_averagedNormals[v] =
            KRMeshNormalsCache::getAverageVtxNormal_FromCornerNormals(v, topology->v2c, cornerNormals);
    }
    m_normals = &m_averagedNormals;
}

void KRObjMeshWriter::chooseColors() {
    const KRArray<KRColor3ub>* colors = m_mesh.getMeshMaps().getMapArray<KRColor3ub>(KRMeshMaps::s_polypaintMapId);
    // The conversion is tried only when there is no polypaint map. A polypaint map whose size
    // differs from the vertex count gives no colours at all, not the converted ones.
    if (!colors && KRMeshMapServer::convertVertexColorsMapToColor3ub(m_convertedColors, m_mesh)) {
        colors = &m_convertedColors;
    }
    m_colors = colors && colors->size() == m_mesh.getNumVertices() ? colors : nullptr;
}

int KRObjMeshWriter::getNumUVs() const { return m_uvCoords ? static_cast<int>(m_uvCoords->size()) : 0; }

int KRObjMeshWriter::getNumNormals() const { return m_normals ? static_cast<int>(m_normals->size()) : 0; }

void KRObjMeshWriter::writeVertices(KRObjTextWriter& out) const {
    // Plain positions go to the shared printer. Colours need the loop below, because they stand on
    // the same line as their position.
    if (!m_colors) {
        KRObjIO::printVertices(out, m_mesh.getPositions(), static_cast<unsigned char>(m_options.vertexFormat),
                               m_options.vertexPrecision);
        return;
    }
    const char format = m_options.vertexFormat;
    const int precision = m_options.vertexPrecision;
    const KRStaticArray<KRVec3f>& positions = m_mesh.getPositions();
    for (long long v = 0; v < positions.size(); ++v) {
        const KRColor3ub& color = (*m_colors)[v];
        out.put("v ", 2);
        out.putFloat(positions[v].x, format, precision);
        out.put(' ');
        out.putFloat(positions[v].y, format, precision);
        out.put(' ');
        out.putFloat(positions[v].z, format, precision);
        for (const unsigned char channel : {color.r, color.g, color.b}) {
            out.put(' ');
            // Bytes become fractions of 1 with six significant digits: 255 is written as 1 and 128
            // as 0.501961.
            out.putFloat(static_cast<float>(channel) / 255.0f, 'g', kColorPrecision);
        }
        out.put('\n');
    }
}

void KRObjMeshWriter::writeUVs(KRObjTextWriter& out) const {
    if (!m_uvCoords) {
        return;
    }
    for (const KRVec2f& uv : *m_uvCoords) {
        out.put("vt ", 3);
        out.putFloat(uv.x, 'f', m_options.uvPrecision);
        out.put(' ');
        out.putFloat(uv.y, 'f', m_options.uvPrecision);
        out.put('\n');
    }
}

void KRObjMeshWriter::writeNormals(KRObjTextWriter& out) const {
    if (m_normals) {
        KRObjIO::printNormals(out, *m_normals, static_cast<unsigned char>(m_options.normalFormat),
                              m_options.normalPrecision);
    }
}

bool KRObjMeshWriter::allCornersHave(const KRArray<int>* indices, int start, int end) const {
    if (!indices) {
        return false;
    }
    // A negative index marks a corner without a UV or normal. One such corner leaves the whole
    // face without them, since OBJ wants the same form for each corner of an "f" line.
    for (int c = start; c < end; ++c) {
        if ((*indices)[c] < 0) {
            return false;
        }
    }
    return true;
}

void KRObjMeshWriter::writeCorner(KRObjTextWriter& out, int corner, bool uv, bool normal, int vertexOffset,
                                  int uvOffset, int normalOffset) const {
    out.put(' ');
    // Widened before the additions, so that a large index plus its offset cannot overflow int.
    // Index 0 with an offset of 8 is written as 9.
    out.putInt(static_cast<long long>(m_mesh.getCornerIndices()[corner]) + vertexOffset + 1);
    if (uv) {
        out.put('/');
        out.putInt(static_cast<long long>((*m_uvCorners)[corner]) + uvOffset + 1);
    }
    if (normal) {
        // Without a UV its place stays empty between two slashes. The four forms are 1/2/3, 1/2,
        // 1//3 and 1.
        out.put(uv ? "/" : "//");
        out.putInt(static_cast<long long>((*m_normalCorners)[corner]) + normalOffset + 1);
    }
}

// With material ids the faces of one material are written together, in
// the order of the ids: readers make one mesh of each "usemtl" run.
KRArray<int> KRObjMeshWriter::faceOrder(const KRArray<int>* materials) const {
    KRArray<int> order(m_mesh.getNumFaces());
    std::iota(order.begin(), order.end(), 0);
    if (materials) {
        // The sort is stable, so faces of one material keep their mesh order: the ids 1, 0, 1, 0
        // give the faces 1, 3, 0, 2. Negative ids come first.
        std::stable_sort(order.begin(), order.end(),
                         [materials](int a, int b) { return (*materials)[a] < (*materials)[b]; });
    }
    return order;
}

void KRObjMeshWriter::writeFaces(KRObjTextWriter& out, int vertexOffset, int uvOffset, int normalOffset,
                                 const MaterialName* materialName) const {
    // Without a function that names the materials no "usemtl" line can be written, so the faces
    // are not sorted either and keep the mesh order.
    const KRArray<int>* materials = materialName ? m_materialIds : nullptr;
    // A record line goes wherever its value differs from the face written
    // before.
    const auto changes = [](const auto* values, int previous, int f) {
        // previous is negative only for the first face, which therefore gets a line for each kind
        // of data present. Later faces compare with the one written before, which after sorting
        // need not be f - 1. A value can return: the polygroups 1, 2, 1 give three "g" lines.
        return values && (previous < 0 || (*values)[f] != (*values)[previous]);
    };
    int previous = -1;
    for (const int f : faceOrder(materials)) {
        if (changes(m_polygroups, previous, f)) {
            // The "Group<n>" form is the one from which numberZBrushGroups takes the number back.
            out.put("g Group");
            out.putInt((*m_polygroups)[f]);
            out.put('\n');
        }
        if (changes(m_smoothingGroups, previous, f)) {
            const unsigned int mask = (*m_smoothingGroups)[f];
            // A zero mask becomes "off", which readSmoothingName turns into 0 again.
            out.put(mask == 0 ? "s off" : "s ");
            if (mask != 0) {
                out.putInt(mask);
            }
            out.put('\n');
        }
        if (changes(materials, previous, f)) {
            out.put("usemtl ");
            // Called with whatever id the map holds, -1 included, so the function must have a name
            // for faces without a material too.
            out.put((*materialName)((*materials)[f]).c_str());
            out.put('\n');
        }
        // Moved on only after the three tests, which all have to compare with the same earlier
        // face.
        previous = f;
        const int start = m_mesh.getFaceStart(f);
        const int end = m_mesh.getFaceEnd(f);
        // Decided face by face, so a mesh with some incomplete faces still writes the indices of
        // the complete ones.
        const bool uv = allCornersHave(m_uvCorners, start, end);
        const bool normal = allCornersHave(m_normalCorners, start, end);
        out.put('f');
        for (int c = start; c < end; ++c) {
            writeCorner(out, c, uv, normal, vertexOffset, uvOffset, normalOffset);
        }
        out.put('\n');
    }
}
