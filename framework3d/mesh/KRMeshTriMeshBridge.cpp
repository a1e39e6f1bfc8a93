#include "framework3d/mesh/KRMeshTriMeshBridge.h"

#include "framework/math/KRColor3ub.h"
#include "framework3d/maps/KRMeshBoolMap.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCurves.h"
#include "framework3d/mesh/KRMeshFaceTriangulator.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <memory>
#include <new>

namespace {

using ConvertOptions = KRMeshTriMeshBridge::ConvertOptions;

// The conversion's input is const for its readers, but the options that move
// maps out of it and consume it change it by design.
KRMesh& inputForModif(const KRMesh& in) { return const_cast<KRMesh&>(in); }

// A vertex array that an embedding can point at without allocating, to let
// go of another mesh's array even when memory has run out. Never written:
// embeddings copy a read-only outside array before they change it.
const KRArray<KRVec3f>& sharedEmptyVertices() {
    static const KRArray<KRVec3f> empty;
    return empty;
}

bool sameVertexArray(const KRMesh& a, const KRMesh& b) { return &a.getVerticesArray() == &b.getVerticesArray(); }

void attachVertices(KRMesh& out, const KRMesh& in, const ConvertOptions& options) {
    if (!options.shareVertices) {
        out.setVertices(in.getPositions());
        return;
    }
    out.setExternalVertices(in);
    if (options.consumeInput && !in.isExternalVertices()) {
        out.swapVertexArrayOwner(inputForModif(in));
    }
}

void clearOwnCorners(KRMeshTopology& faces) {
    if (KRArray<int>* corners = faces.getCornerIndicesForModif_internal()) {
        corners->clear();
    }
}

// Empties a mesh, the steps that need no memory first, then frees its
// storage: a mesh emptied while memory is exhausted has no vertices, faces
// or UV corners all the same, and never points at another mesh's vertices.
// (Corners go before face starts: a quad or triangle mesh without corners has
// no face whatever its face starts hold.)
void emptyMesh(KRMesh& mesh) {
    mesh.setExternalVerticesConstPtr(&sharedEmptyVertices());
    clearOwnCorners(mesh);
    if (KRMeshUVs* uvs = mesh.getCurrentUVs()) {
        clearOwnCorners(*uvs);
    }
    mesh.clearCaches(true);
    try {
        mesh.getMeshMapsForModif().clear();
        mesh.getMeshSelectionsForModif().clear();
        mesh.getMeshCurvesForModif().clear();
        mesh.clearInternalOnly();
        mesh.releaseMemory();
    } catch (const std::bad_alloc&) {
        // What could not be freed goes with the mesh.
    }
}

// After a failed attempt the input owns its array again and the output is
// empty.
void abandonOutput(KRMesh& out, const KRMesh& in) {
    if (sameVertexArray(out, in) && !out.isExternalVertices()) {
        out.swapVertexArrayOwner(inputForModif(in));
    }
    emptyMesh(out);
}

// The rule that needs the whole topology cache goes first, then the one
// that needs the corner angles.
bool dropRuleForRetry(const KRMesh& in, ConvertOptions& options) {
    in.getTopoCache(false)->releaseMemory();
    if (options.splitQuadsAtValence2) {
        options.splitQuadsAtValence2 = false;
        return true;
    }
    if (options.splitQuadsByAngles && !options.symmetric) {
        options.splitQuadsByAngles = false;
        return true;
    }
    return false;
}

// Each face's value on each of its triangles; false when the map is not of
// values of T or does not hold one value per face.
template <typename T>
bool repeatPerTriangle(const KRMeshMapBase& map, const KRArray<int>& faceStarts, int triangles, KRArray<T>& out) {
    const KRMeshMap<T>* typed = dynamic_cast<const KRMeshMap<T>*>(&map);
    const long long faces = faceStarts.size() - 1;
    if (typed == nullptr || typed->values.size() != faces) {
        return false;
    }
    out.reserve(triangles);
    for (long long f = 0; f < faces; ++f) {
        for (int k = faceStarts[f] + 2; k < faceStarts[f + 1]; ++k) {
            out.push_back(typed->values[f]);
        }
    }
    return true;
}

// One conversion attempt of a polygon mesh. The moves of the input's vertex
// maps and the caller's correspondence arrays are committed at the end, after
// the last allocation, so a failed attempt leaves them as they were.
class Conversion {
public:
    Conversion(KRMesh& out, const KRMesh& in, const ConvertOptions& options)
        : m_out(out),
          m_in(in),
          m_options(options),
          m_faces(in.getNumFaces()),
          m_triangles(in.getNumCorners() - 2 * in.getNumFaces()) {}

    void run();

private:
    void readInputs();
    void sizeWorkingArrays();
    void cutFaces();
    void installFaces();
    void installUVs();
    void takeBadIndicesFlags(KRMeshTopology& out, const KRMeshTopology& in) const;
    void carryMaps();
    void addClone(const KRMeshMapBase& map);
    void carryFaceMap(const KRMeshMapBase& map);
    void installHardEdges();
    void addMovedVertexMaps();
    void commit();

    KRMesh& m_out;
    const KRMesh& m_in;
    const ConvertOptions& m_options;
    const int m_faces;
    const int m_triangles;

    KRBoolArray m_convertedHardFlags;
    const KRBoolArray* m_inputHardFlags = nullptr;
    const KRMeshUVs* m_inputUVs = nullptr;

    KRArray<int> m_vertices;
    KRArray<int> m_uvCorners;
    KRArray<int> m_sourceCorners;
    KRBoolArray m_hardFlags;
    KRBoolArray m_addedFlags;
    bool m_mirrored = false;
    // Input map indices of the vertex maps to move, ascending.
    KRArray<int> m_movedMaps;
};

void Conversion::run() {
    readInputs();
    m_out.clear();
    if (m_options.symmetric) {
        m_out.getSymmetryCache(false)->copyInputs(*m_in.getSymmetryCache(false), true);
    }
    attachVertices(m_out, m_in, m_options);
    sizeWorkingArrays();
    cutFaces();
    installFaces();
    installUVs();
    if (m_options.buildTriangulationEdges) {
        m_out.getMeshMapsForModif().easySwapBoolMap(KRMeshMaps::s_triangulationEdgesMapId, m_addedFlags,
                                                    KRMeshMapBase::kTargetEdgeUse, nullptr);
    }
    if (m_options.carryMapsA || m_options.carryMapsB) {
        carryMaps();
    }
    installHardEdges();
    if (m_options.triangleToFace != nullptr) {
        m_options.triangleToFace->reserve(m_options.triangleToFace->size() + m_triangles);
    }
    addMovedVertexMaps();
    commit();
}

void Conversion::readInputs() {
    m_inputHardFlags = m_in.getMeshMaps().getHardEdges_AsEdgeUse(m_convertedHardFlags);
    if (m_inputHardFlags != nullptr && m_inputHardFlags->empty()) {
        m_inputHardFlags = nullptr;
    }
    KRMeshUVs* uvs = m_in.getCurrentUVs();
    if (uvs == nullptr) {
        return;
    }
    uvs->setMeshType_internal(m_in.getMeshType());
    // UV corners must pair with the mesh's corners to be copied per corner.
    if (uvs->getNumUVCoords() > 0 && uvs->getNumCorners() == m_in.getNumCorners()) {
        m_inputUVs = uvs;
    }
}

void Conversion::sizeWorkingArrays() {
    const long long corners = 3LL * m_triangles;
    m_vertices.resize(corners);
    if (m_inputUVs != nullptr) {
        m_uvCorners.resize(corners);
    }
    if (m_inputHardFlags != nullptr) {
        m_hardFlags.assign(corners, false);
    }
    if (m_options.buildTriangulationEdges) {
        m_addedFlags.assign(corners, false);
    }
    if (m_options.cornerToSourceCorner != nullptr) {
        m_sourceCorners.resize(corners);
    }
}

void Conversion::cutFaces() {
    KRMeshFaceTriangulator::Rules rules;
    rules.splitQuadsAtValence2 = m_options.splitQuadsAtValence2;
    rules.splitQuadsByAngles = m_options.splitQuadsByAngles && !m_options.symmetric;
    rules.splitQuadsByNormals = m_options.splitQuadsByNormals && !m_options.symmetric;
    rules.delaunayForPolygons = m_options.delaunayForPolygons;
    rules.abortBar = m_options.abortBar;
    KRMeshFaceTriangulator::Sources sources;
    sources.uvCorners = m_inputUVs != nullptr ? &m_inputUVs->getCornerIndices() : nullptr;
    sources.hardFlags = m_inputHardFlags;
    KRMeshFaceTriangulator::Output output;
    output.vertices = &m_vertices;
    output.sourceCorners = m_options.cornerToSourceCorner != nullptr ? &m_sourceCorners : nullptr;
    output.uvCorners = m_inputUVs != nullptr ? &m_uvCorners : nullptr;
    output.hardFlags = m_inputHardFlags != nullptr ? &m_hardFlags : nullptr;
    output.addedFlags = m_options.buildTriangulationEdges ? &m_addedFlags : nullptr;
    KRMeshFaceTriangulator triangulator(m_in, rules, sources, output);
    if (m_options.symmetric) {
        const KRMeshSymmetryCache& symmetry = *m_in.getSymmetryCache(true);
        const KRArray<int>& mirrorFaces = symmetry.getSymFacesInd();
        if (symmetry.hasSymmetry() && !mirrorFaces.empty()) {
            triangulator.prepareSymmetric();
            for (int f = 0; f < m_faces; ++f) {
                triangulator.cutFaceSymmetric(f, mirrorFaces, symmetry.getSymVertices());
            }
            m_mirrored = true;
            return;
        }
    }
    triangulator.prepare();
    for (int f = 0; f < m_faces; ++f) {
        triangulator.cutFace(f);
    }
}

void Conversion::installFaces() {
    m_out.swapTriangles(m_vertices);
    takeBadIndicesFlags(m_out, m_in);
    // After the faces: replacing them clears the symmetry results.
    if (m_options.symmetric) {
        m_out.getSymmetryCache(false)->validateTriMeshSymCacheFromMeshSymCache(*m_in.getSymmetryCache(false));
    }
}

// Only the current UV set travels. The attached set takes the output's type.
void Conversion::installUVs() {
    if (m_inputUVs == nullptr) {
        return;
    }
    KRMeshUVs& uvs = *m_out.getCurrentUVs();
    KRArray<KRVec2f> coords(m_inputUVs->getUVCoords());
    if (uvs.commitUVs_swap(m_uvCorners, coords)) {
        takeBadIndicesFlags(uvs, *m_inputUVs);
    }
}

// The output's corners hold only indices the input's corners hold, so a flag
// saying there is no bad index carries over; the mirrored cut takes any flag
// as it stands, the face rules work out the others anew.
void Conversion::takeBadIndicesFlags(KRMeshTopology& out, const KRMeshTopology& in) const {
    if (m_mirrored) {
        out.setBadIndicesFlags(in.getBadIndicesFlags());
    } else if (in.getBadIndicesFlags() != KRMeshTopology::kNoBadIndices) {
        out.updateBadIndicesFlags(true);
    } else {
        out.setBadIndicesFlags(KRMeshTopology::kNoBadIndices);
    }
}

void Conversion::carryMaps() {
    const KRMeshMaps& maps = m_in.getMeshMaps();
    for (int i = 0; i < maps.getNumMaps(); ++i) {
        const KRMeshMapBase* map = maps.getMap(i);
        if (map == nullptr) {
            continue;
        }
        if (map->target == KRMeshMapBase::kTargetVertex) {
            if (m_options.moveVertexMaps) {
                m_movedMaps.push_back(i);
            } else {
                addClone(*map);
            }
        } else if (map->target == KRMeshMapBase::kTargetFace) {
            carryFaceMap(*map);
        }
    }
}

void Conversion::addClone(const KRMeshMapBase& map) {
    std::unique_ptr<KRMeshMapBase> clone(dynamic_cast<KRMeshMapBase*>(map.copyClone()));
    m_out.getMeshMapsForModif().addMap_internal(clone.get());
    clone.release();
}

void Conversion::carryFaceMap(const KRMeshMapBase& map) {
    KRMeshMaps& maps = m_out.getMeshMapsForModif();
    const KRArray<int>& faceStarts = m_in.getFaceStarts();
    KRArray<KRColor3ub> colours;
    KRArray<int> values;
    if (repeatPerTriangle(map, faceStarts, m_triangles, colours)) {
        maps.easySwapMap(map.id, colours, KRMeshMapBase::kTargetFace, nullptr);
    } else if (repeatPerTriangle(map, faceStarts, m_triangles, values)) {
        maps.easySwapMap(map.id, values, KRMeshMapBase::kTargetFace, nullptr);
    } else if (const KRMeshBoolMap* flags = dynamic_cast<const KRMeshBoolMap*>(&map)) {
        KRBoolArray perTriangle;
        KRMeshTriMeshBridge::convertFaceBoolMap(faceStarts, perTriangle, flags->values, m_triangles);
        maps.easySwapBoolMap(map.id, perTriangle, KRMeshMapBase::kTargetFace, nullptr);
    }
}

void Conversion::installHardEdges() {
    if (m_inputHardFlags != nullptr) {
        m_out.getMeshMapsForModif().swapHardEdges(m_hardFlags, KRMeshMapBase::kTargetEdgeUse);
    }
}

// The maps join the output while the input still holds them, so a failure
// here only has to take them out of the output again.
void Conversion::addMovedVertexMaps() {
    KRMeshMaps& maps = m_out.getMeshMapsForModif();
    long long added = 0;
    try {
        for (const int index : m_movedMaps) {
            maps.addMap_internal(m_in.getMeshMaps().getMap(index));
            ++added;
        }
    } catch (const std::bad_alloc&) {
        for (; added > 0; --added) {
            maps.extractMap(maps.getNumMaps() - 1);
        }
        throw;
    }
}

void Conversion::commit() {
    KRMeshMaps& inputMaps = inputForModif(m_in).getMeshMapsForModif();
    for (long long i = m_movedMaps.size() - 1; i >= 0; --i) {
        inputMaps.extractMap(m_movedMaps[i]);
    }
    if (m_options.cornerToSourceCorner != nullptr) {
        m_options.cornerToSourceCorner->swap(m_sourceCorners);
    }
    if (m_options.triangleToFace != nullptr) {
        const KRArray<int>& faceStarts = m_in.getFaceStarts();
        for (int f = 0; f < m_faces; ++f) {
            for (int k = faceStarts[f] + 2; k < faceStarts[f + 1]; ++k) {
                m_options.triangleToFace->push_back(f);
            }
        }
    }
}

}  // namespace

bool KRMeshTriMeshBridge::meshToTriMesh(KRMesh& out, const KRMesh& in, ConvertOptions& options) {
    if (&out == &in) {
        return false;
    }
    if (in.getMeshType() == kKRTriMeshType) {
        out.copy(in, true);
        return true;
    }
    if (!in.checkTopoIntegrity(false, false, 0)) {
        return false;
    }
    if (in.getMeshType() == kKRQuadMeshType) {
        in.buildNGonDatasForQuadOrTriMeshType(false, true);
    }
    for (;;) {
        try {
            Conversion(out, in, options).run();
            break;
        } catch (const std::bad_alloc&) {
            abandonOutput(out, in);
            if (!options.retryOnOutOfMemory || !dropRuleForRetry(in, options)) {
                throw;
            }
        }
    }
    if (options.consumeInput) {
        emptyMesh(inputForModif(in));
    }
    return true;
}

void KRMeshTriMeshBridge::convertFaceBoolMap(const KRArray<int>& faceStarts, KRBoolArray& out,
                                             const KRBoolArray& faceFlags, int triangleCount) {
    if (out.size() == triangleCount) {
        out.clearAll();
    } else {
        out.assign(triangleCount, false);
    }
    long long triangle = 0;
    for (long long f = 0; f + 1 < faceStarts.size(); ++f) {
        const int count = faceStarts[f + 1] - faceStarts[f] - 2;
        const bool flagged = f < faceFlags.size() && faceFlags.getBit(f);
        for (int k = 0; k < count && triangle < triangleCount; ++k, ++triangle) {
            if (flagged) {
                out.setBit(triangle);
            }
        }
    }
}

float KRMeshTriMeshBridge::evalMixAngleDefect(const KRMesh&, const KRArrayByBlocs<int>& blocs, int index,
                                              const KRArray<float>& a, const KRArray<float>& b) {
    constexpr float kFourPi = 12.566371f;
    float sum = 0.0f;
    for (long long j = blocs.getBlocStart(index); j < blocs.getBlocStart(index + 1); ++j) {
        sum += a[j] + b[j];
    }
    return static_cast<float>(static_cast<double>(kFourPi) - static_cast<double>(sum));
}
