#include "engine/ZozedudeInputShading.h"

#include "engine/ZozedudeInputFaces.h"
#include "engine/ZozedudeShading.h"
#include "framework/core/KRUnionFind.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <algorithm>

namespace {

// Normals closer than about one degree are one normal.
constexpr float kSameNormalDot = 0.9998f;

// A result edge follows a sharp edge of the input when its ends and its
// middle lie within this share of its length from one.
constexpr float kAlongShare = 0.2f;

float distanceToSegment(const KRVec3f& p, const KRVec3f& a, const KRVec3f& b) {
    const KRVec3f ab = b - a;
    const float length2 = ab.squaredLength();
    const float t = length2 > 0.0f ? std::max(0.0f, std::min(1.0f, (p - a).dot(ab) / length2)) : 0.0f;
    return (a + ab * t).distance(p);
}

// The normals given with a mesh (installed from its file), or null.
struct GivenNormals {
    const KRArray<int>* indices = nullptr;
    const KRArray<KRVec3f>* normals = nullptr;

    explicit GivenNormals(const KRMesh& mesh) {
        const KRMeshNormalsCache* cache = mesh.getNormalsCache(false);
        if (cache == nullptr || (cache->getNormalsMode() & KRMeshNormalsCache::kGivenNormals) == 0 ||
            cache->normalIndices.size() != mesh.getNumCorners() || mesh.getNumCorners() == 0) {
            return;
        }
        indices = &cache->normalIndices;
        normals = &cache->normals;
    }
    bool exist() const { return indices != nullptr; }
    const KRVec3f& at(int corner) const { return (*normals)[(*indices)[corner]]; }
    bool same(int c, int d) const { return (*indices)[c] == (*indices)[d] || at(c).dot(at(d)) >= kSameNormalDot; }
};

// What a mesh's maps and normals say of one of its edges and faces.
class ShadingReader {
public:
    explicit ShadingReader(const KRMesh& mesh)
        : m_mesh(mesh),
          m_cache(*mesh.getTopoCache(true)),
          m_faceOf(m_cache.getOrFillCornerToFace(m_scratch)),
          m_normals(mesh) {
        const KRArray<unsigned int>* masks =
            mesh.getMeshMaps().getMapArray<unsigned int>(KRMeshMaps::s_smoothingGroupsMapId);
        m_masks = masks != nullptr && masks->size() == mesh.getNumFaces() ? masks : nullptr;
        if (mesh.getMeshMaps().hasSomeHardEdges()) {
            m_hard = mesh.getMeshMaps().getHardEdges_AsEdge(m_converted);
        }
    }

    bool hasShading() const { return m_masks != nullptr || m_hard != nullptr || m_normals.exist(); }

    // The shading does not run across the edge.
    bool breaksAt(int e) const {
        if (!ZozedudeShading::joinsTwoFaces(m_cache, e)) {
            return true;
        }
        const int c = m_cache.e2c.getBloc(e)[0];
        const int d = m_cache.e2c.getBloc(e)[1];
        const int f = m_faceOf[c];
        const int g = m_faceOf[d];
        if ((m_masks != nullptr && ((*m_masks)[f] & (*m_masks)[g]) == 0) || ZozedudeShading::isSet(m_hard, e)) {
            return true;
        }
        if (!m_normals.exist()) {
            return false;
        }
        const ZozedudeShading::CornersAcross across = ZozedudeShading::cornersAcross(m_mesh, m_cache, m_faceOf, e);
        return !m_normals.same(across.first[0], across.first[1]) || !m_normals.same(across.second[0], across.second[1]);
    }

    // The faces' smoothness by regions of faces joined across edges that do
    // not break: a region is smooth when some face of it leans away from its
    // corners' normals. Without normals the groups say it; without either, a
    // region is smooth when it holds more than one face.
    // Readers light a mesh by its normals when it has them, whatever its
    // groups say: a file that carries both (an OBJ's "s 1" beside its "vn")
    // so reads as the same scene without the groups does.
    void readSmooth(const KRBoolArray& breaks, KRBoolArray& smooth) const {
        const int faces = m_mesh.getNumFaces();
        smooth.assign(faces, false);
        if (m_masks != nullptr && !m_normals.exist()) {
            for (int f = 0; f < faces; ++f) {
                if ((*m_masks)[f] != 0) {
                    smooth.setBit(f);
                }
            }
            return;
        }
        KRUnionFind regions(faces);
        KRBoolArray joined(faces, false);
        for (int e = 0; e < m_cache.numEdges; ++e) {
            if (!breaks.getBit(e)) {
                const int f = m_faceOf[m_cache.e2c.getBloc(e)[0]];
                const int g = m_faceOf[m_cache.e2c.getBloc(e)[1]];
                regions.join(f, g);
                joined.setBit(f);
                joined.setBit(g);
            }
        }
        KRBoolArray smoothRegion(faces, false);
        for (int f = 0; f < faces; ++f) {
            if (m_normals.exist() ? leansSmooth(f) : joined.getBit(f)) {
                smoothRegion.setBit(regions.find(f));
            }
        }
        for (int f = 0; f < faces; ++f) {
            if (smoothRegion.getBit(regions.find(f))) {
                smooth.setBit(f);
            }
        }
    }

private:
    // Some corner's normal leans away from the face.
    bool leansSmooth(int f) const {
        KRVec3f n = ZozedudeShading::faceAreaVector(m_mesh, f);
        n.normalize();
        for (int c = m_mesh.getFaceStart(f); c < m_mesh.getFaceEnd(f); ++c) {
            if (m_normals.at(c).dot(n) < kSameNormalDot) {
                return true;
            }
        }
        return false;
    }

    const KRMesh& m_mesh;
    const KRMeshTopoCache& m_cache;
    KRArray<int> m_scratch;
    const KRArray<int>& m_faceOf;
    GivenNormals m_normals;
    const KRArray<unsigned int>* m_masks = nullptr;
    KRBoolArray m_converted;
    const KRBoolArray* m_hard = nullptr;
};

}  // namespace

// A copy of a mixed input's faces with their shading, to read the shading
// at points of the result.
class ZozedudeInputShading::Surface {
public:
    Surface(const KRMesh& mesh, KRBoolArray& smooth, KRBoolArray& sharp, bool mostlySmooth)
        : m_mostlySmooth(mostlySmooth) {
        m_faces.keep(mesh);
        m_smooth.swap(smooth);
        m_sharp.swap(sharp);
        m_cache = m_faces.getMesh().getTopoCache(true);
        m_cache->build_v2c();
        m_cache->build_fae();
        m_faceOf = &m_cache->getOrFillCornerToFace(m_scratch);
    }

    // The input face nearest the point, or -1 when none is near.
    int faceAt(const KRVec3f& point) const { return m_faces.faceNearest(point, -1.0f); }

    bool smoothAt(const KRVec3f& point) const {
        const int face = faceAt(point);
        return face >= 0 ? m_smooth.getBit(face) : m_mostlySmooth;
    }

    // Some sharp edge of the faces around the nearest face lies within reach.
    bool nearSharpEdge(const KRVec3f& point, float reach) const {
        const int face = faceAt(point);
        if (face < 0) {
            return false;
        }
        const KRMesh& mesh = m_faces.getMesh();
        for (int c = mesh.getFaceStart(face); c < mesh.getFaceEnd(face); ++c) {
            for (const int around : m_cache->v2c.getBloc(mesh.getCornerIndices()[c])) {
                if (sharpEdgeOfFaceWithin((*m_faceOf)[around], point, reach)) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    bool sharpEdgeOfFaceWithin(int face, const KRVec3f& point, float reach) const {
        const KRMesh& mesh = m_faces.getMesh();
        const KRArray<int>& vertexOf = mesh.getCornerIndices();
        for (int c = mesh.getFaceStart(face); c < mesh.getFaceEnd(face); ++c) {
            const int e = m_cache->fae[c];
            if (e < 0 || !m_sharp.getBit(e)) {
                continue;
            }
            const KRVec3f& a = mesh.getPositions()[vertexOf[c]];
            const KRVec3f& b = mesh.getPositions()[vertexOf[ZozedudeShading::nextCorner(mesh, face, c)]];
            if (distanceToSegment(point, a, b) <= reach) {
                return true;
            }
        }
        return false;
    }

    ZozedudeInputFaces m_faces;
    KRBoolArray m_smooth;
    KRBoolArray m_sharp;
    const KRMeshTopoCache* m_cache = nullptr;
    KRArray<int> m_scratch;
    const KRArray<int>* m_faceOf = nullptr;
    bool m_mostlySmooth = true;
};

ZozedudeInputShading::ZozedudeInputShading() = default;
ZozedudeInputShading::~ZozedudeInputShading() = default;

namespace {

// The faces' smoothness and the edges where the shading breaks; false, both
// left empty, when the mesh carries no shading.
bool readBreaks(const KRMesh& mesh, KRBoolArray& smoothFaces, KRBoolArray& breaks) {
    smoothFaces.clearArray();
    breaks.clearArray();
    const ShadingReader reader(mesh);
    if (!reader.hasShading() || mesh.getNumFaces() == 0) {
        return false;
    }
    const int edges = mesh.getTopoCache(true)->numEdges;
    breaks.assign(edges, false);
    for (int e = 0; e < edges; ++e) {
        if (reader.breaksAt(e)) {
            breaks.setBit(e);
        }
    }
    reader.readSmooth(breaks, smoothFaces);
    return true;
}

// The sharp edges: the breaks between two smooth faces.
KRBoolArray sharpEdgesOf(const KRMesh& mesh, const KRBoolArray& smoothFaces, const KRBoolArray& breaks) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    KRArray<int> scratch;
    const KRArray<int>& faceOf = cache.getOrFillCornerToFace(scratch);
    KRBoolArray sharp(cache.numEdges, false);
    for (int e = 0; e < cache.numEdges; ++e) {
        if (breaks.getBit(e) && ZozedudeShading::joinsTwoFaces(cache, e) &&
            smoothFaces.getBit(faceOf[cache.e2c.getBloc(e)[0]]) &&
            smoothFaces.getBit(faceOf[cache.e2c.getBloc(e)[1]])) {
            sharp.setBit(e);
        }
    }
    return sharp;
}

// The area of each region of faces joined across edges that do not break,
// by the region's root.
KRArray<float> regionAreas(const KRMesh& mesh, const KRBoolArray& breaks, KRUnionFind& regions) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    KRArray<int> scratch;
    const KRArray<int>& faceOf = cache.getOrFillCornerToFace(scratch);
    for (int e = 0; e < cache.numEdges; ++e) {
        if (!breaks.getBit(e) && ZozedudeShading::joinsTwoFaces(cache, e)) {
            regions.join(faceOf[cache.e2c.getBloc(e)[0]], faceOf[cache.e2c.getBloc(e)[1]]);
        }
    }
    KRArray<float> areas(mesh.getNumFaces(), 0.0f);
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        areas[regions.find(f)] += 0.5f * ZozedudeShading::faceAreaVector(mesh, f).length();
    }
    return areas;
}

// The edges where the shading breaks between two faces, one of them smooth.
KRBoolArray breaksBesideSmooth(const KRMeshTopoCache& cache, const KRArray<int>& faceOf, const KRBoolArray& breaks,
                               const KRBoolArray& smooth) {
    KRBoolArray beside(cache.numEdges, false);
    for (int e = 0; e < cache.numEdges; ++e) {
        if (breaks.getBit(e) && ZozedudeShading::joinsTwoFaces(cache, e) &&
            (smooth.getBit(faceOf[cache.e2c.getBloc(e)[0]]) || smooth.getBit(faceOf[cache.e2c.getBloc(e)[1]]))) {
            beside.setBit(e);
        }
    }
    return beside;
}

// The length of each curve of the given edges (edges joined at their ends),
// by the curve's root among the vertices.
KRArray<float> curveLengths(const KRMesh& mesh, const KRBoolArray& edges, KRUnionFind& curves) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    for (int e = 0; e < cache.numEdges; ++e) {
        if (edges.getBit(e)) {
            curves.join(cache.edges[2 * e], cache.edges[2 * e + 1]);
        }
    }
    KRArray<float> lengths(mesh.getNumVertices(), 0.0f);
    for (int e = 0; e < cache.numEdges; ++e) {
        if (edges.getBit(e)) {
            const KRVec3f& a = mesh.getPositions()[cache.edges[2 * e]];
            lengths[curves.find(cache.edges[2 * e])] += a.distance(mesh.getPositions()[cache.edges[2 * e + 1]]);
        }
    }
    return lengths;
}

}  // namespace

bool ZozedudeInputShading::readFlags(const KRMesh& mesh, KRBoolArray& smoothFaces, KRBoolArray& sharpEdges) {
    KRBoolArray breaks;
    sharpEdges.clearArray();
    if (!readBreaks(mesh, smoothFaces, breaks)) {
        return false;
    }
    sharpEdges = sharpEdgesOf(mesh, smoothFaces, breaks);
    return true;
}

void ZozedudeInputShading::read(const KRMesh& mesh, Kind unshaded) {
    m_surface.reset();
    m_breaks.clearArray();
    m_smooth.clearArray();
    m_kind = Kind::kNone;
    m_assumed = false;
    m_smoothFaces = m_flatFaces = m_sharpEdges = 0;
    KRBoolArray smooth;
    if (!readBreaks(mesh, smooth, m_breaks)) {
        m_kind = unshaded;
        m_assumed = unshaded != Kind::kNone;
        return;
    }
    KRBoolArray sharp = sharpEdgesOf(mesh, smooth, m_breaks);
    m_smooth = smooth;
    m_smoothFaces = smooth.getNumberOfBitSet();
    m_flatFaces = mesh.getNumFaces() - m_smoothFaces;
    m_sharpEdges = sharp.getNumberOfBitSet();
    if (m_sharpEdges == 0 && m_flatFaces == 0) {
        m_kind = Kind::kSmooth;
    } else if (m_smoothFaces == 0) {
        m_kind = Kind::kFlat;
    } else {
        m_kind = Kind::kMixed;
        m_surface = std::make_unique<Surface>(mesh, smooth, sharp, m_smoothFaces >= m_flatFaces);
    }
}

int ZozedudeInputShading::creaseInput(KRMesh& mesh, const CreaseSizes& sizes) {
    KRBoolArray breaks;
    KRBoolArray smooth;
    breaks.swap(m_breaks);
    smooth.swap(m_smooth);
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    if (breaks.size() != cache.numEdges || smooth.size() != mesh.getNumFaces()) {
        return 0;
    }
    KRUnionFind regions(mesh.getNumFaces());
    const KRArray<float> areas = regionAreas(mesh, breaks, regions);
    KRArray<int> scratch;
    const KRArray<int>& faceOf = cache.getOrFillCornerToFace(scratch);
    const KRBoolArray candidates = breaksBesideSmooth(cache, faceOf, breaks, smooth);
    KRUnionFind curves(mesh.getNumVertices());
    const KRArray<float> lengths = curveLengths(mesh, candidates, curves);
    KRBoolArray converted;
    const KRBoolArray* own = mesh.getMeshMaps().getHardEdges_AsEdge(converted);
    KRBoolArray hard(cache.numEdges, false);
    int creases = 0;
    for (int e = 0; e < cache.numEdges; ++e) {
        if (ZozedudeShading::isSet(own, e)) {
            hard.setBit(e);
        }
        if (!candidates.getBit(e)) {
            continue;
        }
        const int f = faceOf[cache.e2c.getBloc(e)[0]];
        const int g = faceOf[cache.e2c.getBloc(e)[1]];
        const float smaller = std::min(areas[regions.find(f)], areas[regions.find(g)]);
        const bool onLongCurve = lengths[curves.find(cache.edges[2 * e])] >= sizes.longCurveLength;
        if (smaller >= sizes.roomyRegionArea || (onLongCurve && smaller >= sizes.sliverArea)) {
            hard.setBit(e);
            ++creases;
        }
    }
    if (creases > 0) {
        mesh.getMeshMapsForModif().swapHardEdges(hard, KRMeshMapBase::kTargetEdge);
    }
    return creases;
}

KRStringC ZozedudeInputShading::describe() const {
    switch (m_kind) {
        case Kind::kNone:
            return "none";
        case Kind::kFlat:
            return m_assumed ? "flat (none given: readers show the file flat)" : "flat";
        case Kind::kSmooth:
            return m_assumed ? "smooth (none given: readers show the file smooth)" : "smooth";
        default:
            return KRStringC::SPrintf("%lld smooth and %lld flat faces, %lld sharp edges", m_smoothFaces, m_flatFaces,
                                      m_sharpEdges);
    }
}

void ZozedudeInputShading::giveTo(KRMesh& result, bool keepResultHardEdges) const {
    KRMeshMaps& maps = result.getMeshMapsForModif();
    const int faces = result.getNumFaces();
    const KRMeshTopoCache& cache = *result.getTopoCache(true);
    KRBoolArray hard(cache.numEdges, false);
    if (keepResultHardEdges) {
        KRBoolArray converted;
        if (const KRBoolArray* own = maps.getHardEdges_AsEdge(converted)) {
            hard = *own;
            hard.resize(cache.numEdges, false);
        }
    }
    if (m_kind == Kind::kNone) {
        if (!keepResultHardEdges) {
            maps.deleteMap(KRMeshMaps::s_hardEdgesMapId);
        }
        return;
    }
    const KRArray<unsigned int>* own = maps.getMapArray<unsigned int>(KRMeshMaps::s_smoothingGroupsMapId);
    const bool ownGroups = own != nullptr && own->size() == faces;
    KRBoolArray smooth(faces, m_kind != Kind::kFlat);
    for (int f = 0; f < faces && (ownGroups || m_surface); ++f) {
        const bool isSmooth =
            ownGroups ? (*own)[f] != 0 : m_surface->smoothAt(ZozedudeInputFaces::faceCentre(result, f));
        if (!isSmooth) {
            smooth.clearBit(f);
        }
    }
    if (m_surface) {
        KRArray<int> scratch;
        const KRArray<int>& faceOf = cache.getOrFillCornerToFace(scratch);
        for (int e = 0; e < cache.numEdges; ++e) {
            if (!ZozedudeShading::joinsTwoFaces(cache, e) || !smooth.getBit(faceOf[cache.e2c.getBloc(e)[0]]) ||
                !smooth.getBit(faceOf[cache.e2c.getBloc(e)[1]])) {
                continue;
            }
            const KRVec3f& a = result.getPositions()[cache.edges[2 * e]];
            const KRVec3f& b = result.getPositions()[cache.edges[2 * e + 1]];
            const float reach = kAlongShare * a.distance(b);
            if (m_surface->nearSharpEdge(a, reach) && m_surface->nearSharpEdge(b, reach) &&
                m_surface->nearSharpEdge((a + b) * 0.5f, reach)) {
                hard.setBit(e);
            }
        }
    }
    if (hard.getNumberOfBitSet() > 0) {
        maps.swapHardEdges(hard, KRMeshMapBase::kTargetEdge);
    } else {
        maps.deleteMap(KRMeshMaps::s_hardEdgesMapId);
    }
    if (!ownGroups) {
        ZozedudeShading::setSmoothingGroups(result, smooth);
    }
}
