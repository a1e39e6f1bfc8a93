/*
 * Cleans a freshly imported mesh. The switches are settled from the format's policy, the command's
 * arguments and the parameters; then faces are rebuilt, unused vertices dropped and an installed
 * repair function run, in that order. The face rebuild scans the mesh into new arrays without
 * changing it and edits it once at the end, so old face and corner numbers stay valid during the
 * scan. The bookkeeping depends on what has to follow the edit: corners are tracked for given
 * normals and edge maps, faces for face maps.
 */
#include "framework3d/io/KRIOServer.h"

#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoAlgoBase.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"

// importSwitch looks these names up as text: the first three among the command's arguments, the
// last three in the main parameter pool. A parameter that is not found raises no error; the switch
// takes its built-in default.
const char* const KRIOServer::s_cleanBadFacesArg = "clean-bad-faces";
const char* const KRIOServer::s_removeUnusedPointsArg = "rmv-unused-points";
const char* const KRIOServer::s_makeManifoldArg = "clean-make-manifold-mesh";
const char* const KRIOServer::s_cleanBadFacesParamId = "import-mesh-clean-bad-faces-param";
const char* const KRIOServer::s_removeUnusedPointsParamId = "import-mesh-rmv-unused-points-param";
const char* const KRIOServer::s_makeManifoldParamId = "clean-make-manifold-mesh-param";

namespace {

// Shared by all imports of the process; while it is null, an import that asks for the repair goes
// on without a message.
KRIOServer::MakeManifoldFunction g_makeManifold = nullptr;

// The faces of a mesh rebuilt without their dropped corners and bad faces.
// Nothing is allocated until the first face that changes; the faces before
// it are then copied as they are.
class FaceRebuild {
public:
    FaceRebuild(const KRMesh& mesh, bool trackCorners, bool trackFaces)
        : m_mesh(mesh), m_trackCorners(trackCorners), m_trackFaces(trackFaces) {}

    // Example with three quads 0 1 2 3, 4 4 5 6 and 7 8 7 9: the first is kept, the second becomes
    // 4 5 6, the third is bad. This gives starts 0 4 7, corners 0 1 2 3 4 5 6 and, when tracked,
    // old corners 0 1 2 3 4 6 7.
    void run() {
        const int faceCount = m_mesh.getNumFaces();
        for (int f = 0; f < faceCount; ++f) {
            rebuildFace(f);
        }
    }

    bool changed() const { return m_started; }
    int removedFaceCount() const { return m_removedFaces; }
    // A face kept with other than four corners.
    bool hasNonQuads() const { return m_hasNonQuads; }

    KRArray<int> starts;
    KRArray<int> corners;
    // Per new face its old face, once a face was removed.
    KRArray<int> toOldFaces;
    bool facesRenumbered = false;
    // Every old corner dropped, alone or with its bad face.
    KRBoolArray droppedCorners;

    // The old corners that survive, ascending.
    void buildToOldCorners(KRArray<int>& toOld) const {
        // Counts the corners of the old mesh, so this has to run before the mesh is edited.
        const int cornerCount = m_mesh.getNumCorners();
        toOld.reserve(corners.size());
        for (int c = 0; c < cornerCount; ++c) {
            if (!isDropped(c)) {
                toOld.push_back(c);
            }
        }
    }

private:
    // droppedCorners stays empty when corners are not tracked; the size test then answers false
    // instead of reading past its end.
    bool isDropped(int c) const { return c < droppedCorners.size() && droppedCorners.getBit(c); }

    // The corners of face [s, e) that survive, in order; empty for a face
    // bad as a whole.
    void survivors(int s, int e) {
        const KRArray<int>& v = m_mesh.getCornerIndices();
        const int m = e - s;
        m_kept.clear();
        const bool ngon = m_mesh.getMeshType() == kKRNGonMeshType;
        // Returning with m_kept just cleared is what marks the face as bad. In the quad 1 2 1 3 no
        // corner equals its neighbour, so the loop below would keep it whole.
        if ((ngon && m <= 2) || (m == 4 && (v[s] == v[s + 2] || v[s + 1] == v[s + 3]))) {
            return;
        }
        // The comparison is with the previous corner of the old face, wrapping from first to last:
        // 5 5 7 8 leaves 5 7 8, and 4 4 4 leaves nothing.
        for (int c = s; c < e; ++c) {
            const int before = c == s ? v[e - 1] : v[c - 1];
            if (v[c] != -1 && v[c] != before) {
                m_kept.push_back(c);
            }
        }
    }

    void rebuildFace(int f) {
        const int s = m_mesh.getFaceStart(f);
        const int e = m_mesh.getFaceEnd(f);
        survivors(s, e);
        // A triangle that loses one corner is therefore removed, while a quad that loses one lives
        // on as a triangle.
        const bool bad = m_kept.size() < 3;
        if (!bad && m_kept.size() == e - s) {
            if (m_started) {
                appendKept(f);
            }
            ++m_keptFaces;
            return;
        }
        // Has to come before the counters move or a face is appended: at the first change
        // m_keptFaces equals f, and exactly those earlier faces are copied.
        start(s);
        if (m_trackCorners) {
            markDropped(s, e, bad);
        }
        if (!bad) {
            appendKept(f);
            ++m_keptFaces;
            return;
        }
        ++m_removedFaces;
        // Up to the first removal new and old face numbers agree, so the faces kept so far map to
        // themselves. With face 1 of 4 bad, the list starts as 0 and appendKept adds 2 and 3.
        if (m_trackFaces && !facesRenumbered) {
            facesRenumbered = true;
            toOldFaces.reserve(m_mesh.getNumFaces());
            for (int k = 0; k < m_keptFaces; ++k) {
                toOldFaces.push_back(k);
            }
        }
    }

    // Copies the unchanged faces before corner firstChanged.
    void start(int firstChanged) {
        if (m_started) {
            return;
        }
        m_started = true;
        const KRArray<int>& v = m_mesh.getCornerIndices();
        corners.reserve(v.size());
        corners.insert(corners.end(), v.begin(), v.begin() + firstChanged);
        starts.reserve(static_cast<long long>(m_mesh.getNumFaces()) + 1);
        starts.push_back(0);
        for (int k = 0; k < m_keptFaces; ++k) {
            starts.push_back(m_mesh.getFaceEnd(k));
            // These faces were kept before the rebuild started and never went through appendKept,
            // so their sizes are tested here.
            m_hasNonQuads = m_hasNonQuads || m_mesh.getFaceSize(k) != 4;
        }
    }

    void markDropped(int s, int e, bool wholeFace) {
        if (droppedCorners.empty()) {
            droppedCorners.assign(m_mesh.getNumCorners(), false);
        }
        // m_kept is ascending, so one cursor is enough: a corner that is not the next kept one was
        // dropped.
        long long k = 0;
        for (int c = s; c < e; ++c) {
            if (wholeFace || k >= m_kept.size() || m_kept[k] != c) {
                droppedCorners.setBit(c);
            } else {
                ++k;
            }
        }
    }

    void appendKept(int f) {
        const KRArray<int>& v = m_mesh.getCornerIndices();
        // Survivors are a subset of the face's corners, so equal sizes mean nothing was dropped
        // and the range can be copied in one piece.
        if (m_kept.size() == m_mesh.getFaceSize(f)) {
            corners.insert(corners.end(), v.begin() + m_mesh.getFaceStart(f), v.begin() + m_mesh.getFaceEnd(f));
        } else {
            for (int c : m_kept) {
                corners.push_back(v[c]);
            }
        }
        m_hasNonQuads = m_hasNonQuads || m_kept.size() != 4;
        starts.push_back(static_cast<int>(corners.size()));
        if (facesRenumbered) {
            toOldFaces.push_back(f);
        }
    }

    const KRMesh& m_mesh;
    bool m_trackCorners;
    bool m_trackFaces;
    bool m_started = false;
    bool m_hasNonQuads = false;
    // Also the new number of the next face to be kept.
    int m_keptFaces = 0;
    int m_removedFaces = 0;
    // Scratch list of the current face, refilled by survivors; it holds old corner numbers, not
    // vertex indices.
    KRArray<int> m_kept;
};

// Puts the rebuilt faces into the mesh. Without tracked corners or face maps a plain swap is
// enough; otherwise one edit carries the faces together with the tables from new to old elements.
void applyRebuild(KRMesh& mesh, FaceRebuild& rebuild, bool trackCorners, bool keepFaceMaps, bool keepEdgeMaps) {
    if (!trackCorners && !keepFaceMaps) {
        mesh.swapFaces(rebuild.starts, rebuild.corners);
        return;
    }
    KRArray<int> toOldCorners;
    if (trackCorners) {
        rebuild.buildToOldCorners(toOldCorners);
    }
    if (keepEdgeMaps) {
        // Done before the edit because the edit below is given a table for edge uses but none for
        // edges.
        mesh.getMeshMaps().convertHardEdgesAsEdgeUseOnly();
    }
    // A quad-type mesh cannot hold the triangles some quads became.
    const bool toNGons = mesh.getMeshType() == kKRQuadMeshType && rebuild.hasNonQuads();
    KRMeshTopoModifData edit;
    edit.swapFaces(rebuild.starts, rebuild.corners, toNGons ? kKRNGonMeshType : kKRKeepMeshType);
    edit.verticesRemap.mode = KRToNewToOld::kModeUnchanged;
    // Without a removed face the numbering is intact even if faces lost corners, so the face maps
    // are declared unchanged.
    if (rebuild.facesRenumbered) {
        edit.facesRemap.setToOld(&rebuild.toOldFaces, false);
    } else if (keepFaceMaps) {
        edit.facesRemap.mode = KRToNewToOld::kModeUnchanged;
    }
    if (trackCorners) {
        edit.cornersRemap.setToOld(&toOldCorners, false);
    }
    // keepEdgeMaps implies trackCorners in the caller, so toOldCorners is filled here; edge uses
    // are numbered like corners.
    if (keepEdgeMaps) {
        edit.edgeUsesRemap.setToOld(&toOldCorners, false);
    }
    mesh.applyTopoModif(edit);
}

// The current value of a 3D parameter, or fallback while it does not exist.
bool paramValueOr(const char* id, bool fallback) {
    const KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    const KRBoolParam* param = pool != nullptr ? pool->findBoolParam(id) : nullptr;
    return param != nullptr ? param->getValue() : fallback;
}

// An argument of the command wins over the parameter, and the parameter wins over the fallback.
bool importSwitch(const KRExecuteCommandEvent* event, const char* arg, const char* paramId, bool fallback) {
    const bool byDefault = paramValueOr(paramId, fallback);
    return event != nullptr ? event->getArgAsBool(arg, byDefault) : byDefault;
}

}  // namespace

void KRIOServer::cleanMeshIrregularities(KRMesh& mesh, CleanMeshData& data) {
    data.removedFaceCount = 0;
    const KRMeshMaps& maps = mesh.getMeshMaps();
    // Asking to keep maps the mesh does not have would cost tracking for nothing, so each wish is
    // narrowed to what exists.
    const bool keepFaceMaps = data.keepFaceMaps && maps.hasMapsByTarget(1);
    const bool keepEdgeMaps = data.keepEdgeMaps && (maps.hasMapsByTarget(5) || maps.hasMapsByTarget(7));
    if (data.cleanBadFaces) {
        const bool givenNormals = mesh.getNormalsCache(false)->getNormalsMode() == KRMeshNormalsCache::kGivenNormals;
        // Given normals are indexed per corner, so they need the corner table even when no edge
        // map is kept.
        const bool trackCorners = givenNormals || keepEdgeMaps;
        FaceRebuild rebuild(mesh, trackCorners, keepFaceMaps);
        rebuild.run();
        data.removedFaceCount = rebuild.removedFaceCount();
        if (rebuild.changed()) {
            applyRebuild(mesh, rebuild, trackCorners, keepFaceMaps, keepEdgeMaps);
        }
    }
    // Runs after the face clean-up so that vertices used by nothing but removed faces go too.
    if (data.removeUnusedPoints) {
        KRMeshTopoAlgoBase::RemoveUnusedVerticesOptions options{nullptr, 0, 0, nullptr};
        data.removedVertexCount = KRMeshTopoAlgoBase::removeUnusedVertices(mesh, options);
    }
}

void KRIOServer::doMeshPostProcessOnImport(KRMesh& mesh, const KRExecuteCommandEvent* commandEvent, bool allowBadFaces,
                                           bool allowUnusedPoints, bool allowManifold) {
    // The format's permission is tested first: what it forbids, neither argument nor parameter can
    // switch on.
    const bool badFaces = allowBadFaces && importSwitch(commandEvent, s_cleanBadFacesArg, s_cleanBadFacesParamId, true);
    const bool unusedPoints =
        allowUnusedPoints && importSwitch(commandEvent, s_removeUnusedPointsArg, s_removeUnusedPointsParamId, true);
    const bool manifold = allowManifold && importSwitch(commandEvent, s_makeManifoldArg, s_makeManifoldParamId, false);
    if (badFaces || unusedPoints) {
        // The values follow the field order of CleanMeshData. Face maps are carried when present,
        // edge maps are not requested, and the counts are dropped with the record.
        CleanMeshData data{badFaces, unusedPoints, mesh.getMeshMaps().hasMapsByTarget(1), false, 0, 0};
        cleanMeshIrregularities(mesh, data);
    }
    // The repair comes last and so works on the faces and vertices the clean-up left.
    if (manifold && g_makeManifold != nullptr) {
        g_makeManifold(mesh);
    }
}

void KRIOServer::installMakeManifold(MakeManifoldFunction repair) { g_makeManifold = repair; }

void KRIOServer::doMeshPostProcessOnImport(KRMesh& mesh, const KRStringW&, KRIOFormat* format,
                                           KRIOFormat::FileImportOptions& options) {
    if (format == nullptr) {
        return;
    }
    bool allowBadFaces = false;
    bool allowUnusedPoints = false;
    bool allowManifold = false;
    format->getFormatPolicy_CleanMeshAtImport(allowBadFaces, allowUnusedPoints, allowManifold);
    doMeshPostProcessOnImport(mesh, options.commandEvent, allowBadFaces, allowUnusedPoints, allowManifold);
}
