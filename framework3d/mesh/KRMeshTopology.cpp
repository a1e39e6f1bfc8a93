/*
 * Stores polygon faces as one flat array of vertex indices, one per corner, with an array of face
 * starts for n-gons; quad and triangle types compute the starts from the face index instead.
 * Either array may be owned or borrowed, and its external flag decides whether it is deleted and
 * written here. Face replacements go through __doFaceModifInternal, which exchanges the arrays
 * between a before and an after notification. The two caches belong to the topology and are built
 * on demand by their getters. Type conversions change how faces are described and leave the
 * corners alone.
 */
#include "framework3d/mesh/KRMeshTopology.h"

#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoModif.h"

#include <utility>

KR_TYPED_DEFINE_ABSTRACT(KRMeshTopology, KRTopology);

namespace {

void resetToSingleZero(KRArray<int>& starts) {
    starts.clear();
    starts.push_back(0);
}

}  // namespace

KRMeshTopology::KRMeshTopology() { createStorage(); }

KRMeshTopology::KRMeshTopology(const KRMeshTopology& other) : KRTyped(other), KRTopology(other) {
    createStorage();
    // The destructor does not run for an object whose constructor throws, so the storage has to be
    // released here before the exception goes on.
    try {
        copy(other, true);
    } catch (...) {
        destroyStorage();
        throw;
    }
}

void KRMeshTopology::createStorage() {
    // All four pointers are nulled before the first allocation, so that destroyStorage can run
    // after a failure at any step: deleting a null pointer does nothing.
    m_faceStarts = nullptr;
    m_cornerIndices = nullptr;
    m_topoCache = nullptr;
    m_chartsCache = nullptr;
    try {
        // An owned face-start array begins as the single entry 0, which means zero faces; entry f
        // + 1 is the end of face f.
        m_faceStarts = new KRArray<int>(1, 0);
        m_cornerIndices = new KRArray<int>();
        m_topoCache = new KRMeshTopoCache();
        m_topoCache->topology = this;
        m_chartsCache = new KRMeshChartsCache();
        m_chartsCache->topology = this;
    } catch (...) {
        destroyStorage();
        throw;
    }
}

void KRMeshTopology::destroyStorage() {
    delete m_chartsCache;
    delete m_topoCache;
    m_chartsCache = nullptr;
    m_topoCache = nullptr;
    releaseOwnedArrays();
}

KRMeshTopology::~KRMeshTopology() { destroyStorage(); }

void KRMeshTopology::releaseOwnedArrays() {
    if (!m_faceStartsExternal) {
        delete m_faceStarts;
    }
    if (!m_cornerIndicesExternal) {
        delete m_cornerIndices;
    }
    m_faceStarts = nullptr;
    m_cornerIndices = nullptr;
}

namespace {

// Makes dst refer to src's array when that one is external, otherwise hold an
// owned copy of it.
void copyFaceArray(KRArray<int>*& dst, bool& dstExternal, KRArray<int>* src, bool srcExternal) {
    if (srcExternal) {
        // The owned array is deleted before its pointer is overwritten, as nothing else would free
        // it. Afterwards both topologies refer to the same array, which must outlive them.
        if (!dstExternal) {
            delete dst;
        }
        dst = src;
        dstExternal = true;
        return;
    }
    // A borrowed destination gets a fresh array first; assigning straight into it would overwrite
    // data that belongs to someone else.
    if (dstExternal) {
        dst = new KRArray<int>();
        dstExternal = false;
    }
    *dst = *src;
}

}  // namespace

void KRMeshTopology::copy(const KRMeshTopology& src, bool withCaches) {
    if (&src == this) {
        return;
    }
    copyFaceArray(m_faceStarts, m_faceStartsExternal, src.m_faceStarts, src.m_faceStartsExternal);
    copyFaceArray(m_cornerIndices, m_cornerIndicesExternal, src.m_cornerIndices, src.m_cornerIndicesExternal);
    m_meshType = src.m_meshType;
    m_badIndicesFlags = src.m_badIndicesFlags;
    if (withCaches) {
        m_topoCache->copy(*src.m_topoCache);
        m_chartsCache->copy(*src.m_chartsCache);
    } else {
        clearCaches();
    }
}

void KRMeshTopology::swap(KRMeshTopology& other) {
    std::swap(m_faceStarts, other.m_faceStarts);
    std::swap(m_cornerIndices, other.m_cornerIndices);
    std::swap(m_faceStartsExternal, other.m_faceStartsExternal);
    std::swap(m_cornerIndicesExternal, other.m_cornerIndicesExternal);
    std::swap(m_meshType, other.m_meshType);
    std::swap(m_badIndicesFlags, other.m_badIndicesFlags);
    // The cache objects stay with their topology and only pass their content through their own
    // swap, whereas the face arrays change hands by pointer together with their external flags.
    m_topoCache->swap(*other.m_topoCache);
    m_chartsCache->swap(*other.m_chartsCache);
}

bool KRMeshTopology::setExternalFaceBloc(const KRArray<int>* starts) {
    if (starts == nullptr) {
        return false;
    }
    // The comparison keeps the array from being deleted when the caller passes the very one
    // already held, which would leave m_faceStarts dangling.
    if (!m_faceStartsExternal && m_faceStarts != starts) {
        delete m_faceStarts;
    }
    // Borrowed arrays are never written: every writer goes through
    // getFaceStartsForModif_internal, which refuses them.
    m_faceStarts = const_cast<KRArray<int>*>(starts);
    m_faceStartsExternal = true;
    return true;
}

const KRMesh* KRMeshTopology::getMesh3D() const { return nullptr; }

KRMesh* KRMeshTopology::getMesh3D() { return nullptr; }

void KRMeshTopology::getVertexPos(KRVec3f&, int) const {}

const KRBoolArray* KRMeshTopology::getVisibilityMap() const { return nullptr; }

const KRBoolArray* KRMeshTopology::getVisibilityEdgeFlags() const { return nullptr; }

bool KRMeshTopology::isUVTopology() const { return false; }

// Null means the array is borrowed and must not be written, so callers have to test the result
// before using it.
KRArray<int>* KRMeshTopology::getCornerIndicesForModif_internal() {
    return m_cornerIndicesExternal ? nullptr : m_cornerIndices;
}

KRArray<int>* KRMeshTopology::getFaceStartsForModif_internal() const {
    return m_faceStartsExternal ? nullptr : m_faceStarts;
}

// ---- Face replacement ----

void KRMeshTopology::swapFaces(KRArray<int>& faceStarts, KRArray<int>& cornerIndices, const KRFacesModifDesc* desc) {
    __doFaceModifInternal(&faceStarts, &cornerIndices, kKRNGonMeshType, desc);
}

void KRMeshTopology::swapFaceIndices(KRArray<int>& cornerIndices, const KRFacesModifDesc* desc) {
    __doFaceModifInternal(nullptr, &cornerIndices, -1, desc);
}

void KRMeshTopology::swapQuads(KRArray<int>& cornerIndices, const KRFacesModifDesc* desc) {
    __doFaceModifInternal(nullptr, &cornerIndices, kKRQuadMeshType, desc);
}

void KRMeshTopology::swapTriangles(KRArray<int>& cornerIndices, const KRFacesModifDesc* desc) {
    __doFaceModifInternal(nullptr, &cornerIndices, kKRTriMeshType, desc);
}

void KRMeshTopology::clear() { __doFaceModifInternal(nullptr, nullptr, kKRQuadMeshType, nullptr); }

// The notice is filled before anything changes because its kind depends on the old corner count:
// 12 corners replaced by 12 others without starts is a corner-index change, 12 replaced by 16 a
// face change. After the call the caller's arrays hold the previous content wherever an exchange
// took place.
void KRMeshTopology::__doFaceModifInternal(KRArray<int>* starts, KRArray<int>* corners, int type,
                                           const KRFacesModifDesc* desc) {
    KRTopoModif notice;
    if (isUVTopology()) {
        notice.kind = KRTopoModif::kUVFacesKind;
    } else if (corners != nullptr && starts == nullptr && corners->size() == m_cornerIndices->size()) {
        notice.kind = KRTopoModif::kCornerIndicesKind;
    } else {
        notice.kind = KRTopoModif::kMeshFacesKind;
    }
    // Old-to-new information is passed on only for mesh faces, and an empty array counts as none
    // given.
    if (notice.kind != KRTopoModif::kUVFacesKind && desc != nullptr) {
        if (desc->toOldFaces != nullptr && !desc->toOldFaces->empty()) {
            notice.facesRemap.setToOld(desc->toOldFaces, false);
        }
        if (desc->toOldCorners != nullptr && !desc->toOldCorners->empty()) {
            notice.edgeUsesRemap.setToOld(desc->toOldCorners, false);
        }
    }

    onBeforeTopoModif(notice);
    replaceFaceArrays(starts, corners, type);
    onAfterTopoModif(notice);
}

// Borrowed arrays are never written: a UV set shares its mesh's face starts,
// so replacing a UV set's faces exchanges its corners only.
void KRMeshTopology::replaceFaceArrays(KRArray<int>* starts, KRArray<int>* corners, int type) {
    KRArray<int>* ownCorners = getCornerIndicesForModif_internal();
    KRArray<int>* ownStarts = getFaceStartsForModif_internal();
    // Two null arrays mean an empty topology. The n-gon type set in this branch lasts only if type
    // is -1; clear passes the quad type, which is written at the end.
    if (corners == nullptr && starts == nullptr) {
        if (ownStarts != nullptr) {
            resetToSingleZero(*ownStarts);
        }
        if (ownCorners != nullptr) {
            ownCorners->clear();
        }
        m_meshType = kKRNGonMeshType;
    }
    if (corners != nullptr && ownCorners != nullptr) {
        ownCorners->swap(*corners);
    }
    if (starts != nullptr && corners != nullptr && ownStarts != nullptr) {
        ownStarts->swap(*starts);
    }
    // Old starts must go when the type becomes quad or triangle, because hasDerivedFaceStarts
    // compares sizes only. Starts 0, 3, 7, 12 left over from three n-gons would have the right
    // size for three quads made of 12 corners and would be taken for 0, 4, 8, 12.
    if (starts == nullptr && corners != nullptr && (type == kKRQuadMeshType || type == kKRTriMeshType) &&
        ownStarts != nullptr && ownStarts->size() > 1) {
        KRArray<int>().swap(*ownStarts);
        resetToSingleZero(*ownStarts);
    }
    // A type of -1, as passed by swapFaceIndices, keeps the current type.
    if (type != -1) {
        m_meshType = type;
    }
}

// Empties whichever arrays are owned, without sending the notifications that clear sends. False
// means that both arrays are borrowed and that nothing was touched, caches included.
bool KRMeshTopology::clearInternalOnly() {
    if (m_faceStartsExternal && m_cornerIndicesExternal) {
        return false;
    }
    if (KRArray<int>* starts = getFaceStartsForModif_internal()) {
        resetToSingleZero(*starts);
    }
    if (KRArray<int>* corners = getCornerIndicesForModif_internal()) {
        corners->clear();
    }
    m_topoCache->clear();
    m_chartsCache->clear();
    return true;
}

void KRMeshTopology::releaseMemory() {
    // The notified clear comes first, so receivers learn of the change before the storage goes.
    // The swaps with temporaries below then give up the capacity that a plain clear may keep.
    __doFaceModifInternal(nullptr, nullptr, kKRQuadMeshType, nullptr);
    if (KRArray<int>* starts = getFaceStartsForModif_internal()) {
        KRArray<int>().swap(*starts);
        resetToSingleZero(*starts);
    }
    if (KRArray<int>* corners = getCornerIndicesForModif_internal()) {
        KRArray<int>().swap(*corners);
    }
    m_topoCache->releaseMemory();
    m_chartsCache->releaseMemory();
}

void KRMeshTopology::clearCaches() {
    m_topoCache->clearCache();
    m_chartsCache->clearCache();
}

// ---- Type conversions ----

bool KRMeshTopology::hasDerivedFaceStarts() const {
    return m_faceStarts->size() == static_cast<long long>(getNumFaces()) + 1;
}

// Writes one entry more than there are faces: two quads give 0, 4, 8. The type must already be
// quad or triangle, as any type other than quad is given a step of 3.
void KRMeshTopology::fillDerivedFaceStarts(KRArray<int>& starts) const {
    const int step = m_meshType == kKRQuadMeshType ? 4 : 3;
    const int faces = getNumFaces();
    starts.resize(static_cast<long long>(faces) + 1);
    for (int f = 0; f <= faces; ++f) {
        starts[f] = f * step;
    }
}

void KRMeshTopology::convertToNGonMeshType() {
    if (m_meshType != kKRQuadMeshType && m_meshType != kKRTriMeshType) {
        return;
    }
    if (!hasDerivedFaceStarts()) {
        KRArray<int>* starts = getFaceStartsForModif_internal();
        // A borrowed face-start array cannot take the derived offsets: the
        // topology keeps its type rather than answer faces it cannot describe.
        if (starts == nullptr) {
            return;
        }
        fillDerivedFaceStarts(*starts);
    }
    // The type changes last because the steps above count faces from the corners, which
    // getNumFaces does only for the quad and triangle types; as an n-gon it would count the very
    // starts still to be filled.
    m_topoCache->onBuildNGonDatasForQuadOrTriMeshType();
    m_meshType = kKRNGonMeshType;
}

namespace {

// Checks each neighbouring pair, so for 4 corners 0, 4, 8 passes and 0, 4, 7 fails. A lone 0
// passes as well, which lets a topology without faces convert.
bool allFacesHaveCorners(const KRArray<int>& starts, int cornersPerFace) {
    if (starts.empty() || starts[0] != 0) {
        return false;
    }
    for (long long i = 0; i + 1 < starts.size(); ++i) {
        if (starts[i] + cornersPerFace != starts[i + 1]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool KRMeshTopology::convertToQuadMeshType(bool keepFaceStarts) {
    // The last start must equal the corner count, since a quad topology counts its faces from the
    // corners alone. Calling back() is possible here because allFacesHaveCorners has already
    // refused an empty array.
    if (m_meshType != kKRNGonMeshType || !allFacesHaveCorners(*m_faceStarts, 4) ||
        m_faceStarts->back() != getNumCorners()) {
        return false;
    }
    if (!keepFaceStarts) {
        if (KRArray<int>* starts = getFaceStartsForModif_internal()) {
            // An empty array can never match the face count plus one, so the starts are derived
            // again when something next asks for them.
            KRArray<int>().swap(*starts);
        }
    }
    m_meshType = kKRQuadMeshType;
    return true;
}

bool KRMeshTopology::convertToTriMeshType(bool keepFaceStarts) {
    if (m_meshType != kKRNGonMeshType) {
        // A topology that is already triangular counts as success, and its starts are then left as
        // they are even when keepFaceStarts is false.
        return m_meshType == kKRTriMeshType;
    }
    if (!allFacesHaveCorners(*m_faceStarts, 3) || m_faceStarts->back() != getNumCorners()) {
        return false;
    }
    if (!keepFaceStarts) {
        if (KRArray<int>* starts = getFaceStartsForModif_internal()) {
            KRArray<int>().swap(*starts);
        }
    }
    m_meshType = kKRTriMeshType;
    return true;
}

// Fills in the starts while the type stays quad or triangle, for code that reads the array
// directly. It can be const because it writes through the pointer; borrowed starts are left alone.
// True means that starts were filled or the cache was notified.
bool KRMeshTopology::buildNGonDatasForQuadOrTriMeshType(bool, bool notifyCache) const {
    if (m_meshType != kKRQuadMeshType && m_meshType != kKRTriMeshType) {
        return false;
    }
    bool result = false;
    if (!hasDerivedFaceStarts()) {
        if (KRArray<int>* starts = getFaceStartsForModif_internal()) {
            fillDerivedFaceStarts(*starts);
            result = true;
        }
    }
    if (notifyCache) {
        m_topoCache->onBuildNGonDatasForQuadOrTriMeshType();
        result = true;
    }
    return result;
}

// Undoes buildNGonDatasForQuadOrTriMeshType. Nothing is lost, as the face queries compute quad and
// triangle ranges without the array.
bool KRMeshTopology::releaseNGonDatasForQuadOrTriMeshType(bool releaseStarts, bool notifyCache) const {
    if (m_meshType != kKRQuadMeshType && m_meshType != kKRTriMeshType) {
        return false;
    }
    bool result = false;
    if (releaseStarts) {
        KRArray<int>* starts = getFaceStartsForModif_internal();
        if (starts != nullptr && !starts->empty()) {
            KRArray<int>().swap(*starts);
            result = true;
        }
    }
    if (notifyCache) {
        m_topoCache->onReleaseNGonDatasForQuadOrTriMeshType();
        result = true;
    }
    return result;
}

// ---- Queries ----

int KRMeshTopology::getNumFaces() const {
    switch (m_meshType) {
        case kKRQuadMeshType:
            return getNumCorners() / 4;
        case kKRTriMeshType:
            return getNumCorners() / 3;
        default:
            return m_faceStarts->empty() ? 0 : static_cast<int>(m_faceStarts->size() - 1);
    }
}

int KRMeshTopology::getFaceStart(int f) const {
    switch (m_meshType) {
        case kKRQuadMeshType:
            return 4 * f;
        case kKRTriMeshType:
            return 3 * f;
        default:
            return (*m_faceStarts)[f];
    }
}

int KRMeshTopology::getFaceEnd(int f) const {
    switch (m_meshType) {
        case kKRQuadMeshType:
            return 4 * f + 4;
        case kKRTriMeshType:
            return 3 * f + 3;
        default:
            // Reads the entry after f, so f must be below getNumFaces().
            return (*m_faceStarts)[f + 1];
    }
}

// The range is given by pointers into the corner array, for quad 2 corners 8 to 11, so it should
// not be kept across a face replacement.
KRStaticArray<const int> KRMeshTopology::getFaceVertices(int f) const {
    const int* corners = m_cornerIndices->data();
    return KRStaticArray<const int>(corners + getFaceStart(f), corners + getFaceEnd(f));
}

namespace {

// Compares each entry with its index times the step: for 3, the starts 0, 3, 6 pass while 0, 3, 7
// fail at index 2.
bool startsAreMultiplesOf(const KRArray<int>& starts, int step) {
    for (long long i = 0; i < starts.size(); ++i) {
        if (starts[i] != step * i) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool KRMeshTopology::containsTrianglesOnly() const { return startsAreMultiplesOf(*m_faceStarts, 3); }

bool KRMeshTopology::containsQuadsOnly() const { return startsAreMultiplesOf(*m_faceStarts, 4); }

// Finds the edge from a to b, then returns the first triangle on it that also has c as a corner;
// winding plays no part. The cache is read as it stands and not built here, so call
// getTopoCache(true) beforehand, and the corners must be laid out in threes.
int KRMeshTopology::findTriangleFromIndices(int a, int b, int c) const {
    if (a < 0 || b < 0 || c < 0) {
        return -1;
    }
    const KRMeshTopoCache& cache = *m_topoCache;
    if (a >= cache.v2e.getNumBlocs()) {
        return -1;
    }
    const int e = KRMeshTopoCache::findEdgeFrom2Vertices(a, b, cache.edges, cache.v2e);
    if (e < 0 || e >= cache.e2c.getNumBlocs()) {
        return -1;
    }
    const int* corners = m_cornerIndices->data();
    for (int corner : cache.e2c.getBloc(e)) {
        // Corner 7 lies in triangle 2, whose corners are 6, 7 and 8.
        const int f = corner / 3;
        if (3 * f + 2 >= getNumCorners()) {
            continue;
        }
        if (corners[3 * f] == c || corners[3 * f + 1] == c || corners[3 * f + 2] == c) {
            return f;
        }
    }
    return -1;
}

// With build false the cache comes back in whatever state it is in, possibly not valid. Building
// is allowed on a const topology because the cache is derived from the faces and does not alter
// them.
KRMeshTopoCache* KRMeshTopology::getTopoCache(bool build) const {
    if (build && !m_topoCache->isValid()) {
        m_topoCache->topology = const_cast<KRMeshTopology*>(this);
        m_topoCache->build();
    }
    return m_topoCache;
}

KRMeshChartsCache* KRMeshTopology::getChartsCache(bool build) const {
    if (build && !m_chartsCache->isValid()) {
        m_chartsCache->topology = const_cast<KRMeshTopology*>(this);
        m_chartsCache->build();
    }
    return m_chartsCache;
}

long long KRMeshTopology::getDynMemoryUsed() const {
    long long bytes = m_topoCache->getDynMemoryUsed() + m_chartsCache->getDynMemoryUsed();
    // Borrowed arrays are left out, so memory is not counted again for each topology that shares
    // them. Owned ones count by capacity, not by size.
    if (!m_faceStartsExternal) {
        bytes += m_faceStarts->capacity() * static_cast<long long>(sizeof(int));
    }
    if (!m_cornerIndicesExternal) {
        bytes += m_cornerIndices->capacity() * static_cast<long long>(sizeof(int));
    }
    return bytes;
}

long long KRMeshTopology::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KRMeshTopology)) + getDynMemoryUsed();
}

// ---- Integrity ----

bool KRMeshTopology::checkTopoIntegrity(bool checkCornerEdges, bool, int extraVertices) const {
    const KRArray<int>& corners = *m_cornerIndices;
    if (m_meshType == kKRNGonMeshType) {
        const KRArray<int>& starts = *m_faceStarts;
        // The starts must begin at 0 and end at the corner count, which together with the minimum
        // face size makes the faces cover all corners without gap or overlap.
        if (starts.empty() || starts[0] != 0 || starts.back() != corners.size() ||
            findFaceWithFewerThan3Corners(starts) >= 0) {
            return false;
        }
    } else if (corners.size() % (m_meshType == kKRQuadMeshType ? 4 : 3) != 0) {
        return false;
    }
    // Room for vertices about to be added: with 8 vertices and 2 extra, indices 0 to 9 are
    // accepted.
    const long long limit = static_cast<long long>(getNumVertices()) + extraVertices;
    for (int v : corners) {
        if (v < 0 || v >= limit) {
            return false;
        }
    }
    if (checkCornerEdges) {
        // An entry of -1 fails the check. The array is read as the cache holds it, without a
        // build.
        for (int e : m_topoCache->fae) {
            if (e == -1) {
                return false;
            }
        }
    }
    return true;
}

long long KRMeshTopology::findFaceWithFewerThan3Corners(const KRArray<int>& starts) {
    for (long long f = 0; f + 1 < starts.size(); ++f) {
        // The widened subtraction cannot overflow, and starts that go backwards give a negative
        // difference, so they are reported too.
        if (static_cast<long long>(starts[f + 1]) - starts[f] < 3) {
            return f;
        }
    }
    return -1;
}

bool KRMeshTopology::checkNGonTypeIntegrity(bool, bool) const {
    if (m_meshType != kKRNGonMeshType) {
        return true;
    }
    if (m_faceStarts->empty() || m_faceStarts->back() != getNumCorners()) {
        return false;
    }
    // A cache that is not valid passes; a valid one needs one c2f entry per corner.
    return !m_topoCache->isValid() || m_topoCache->c2f.size() == getNumCorners();
}

// The answer is remembered, so the corners are scanned again only while the flag is unknown or
// when force is set. Only negative indices count as bad here; the upper bound is tested by
// checkTopoIntegrity.
void KRMeshTopology::updateBadIndicesFlags(bool force) const {
    if (!force && m_badIndicesFlags != kBadIndicesUnknown) {
        return;
    }
    m_badIndicesFlags = kNoBadIndices;
    for (int v : *m_cornerIndices) {
        if (v < 0) {
            m_badIndicesFlags = kSomeBadIndices;
            return;
        }
    }
}
