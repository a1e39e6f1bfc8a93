/*
 * Records a topological edit as pointers to the caller's arrays, so those arrays must stay alive
 * until the edit has been used. The add, swap and remove calls only fill fields, and the removal
 * queries read the same fields to tell whether faces merely disappear or are also added or
 * replaced. On that answer buildToOldCornersIfPossible derives the old index of each surviving
 * corner, which needs editedMesh and oldFaceStarts to be set first.
 */
#include "framework3d/mesh/KRMeshTopoModifData.h"

#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"

KRMeshTopoModifData::KRMeshTopoModifData() = default;

KRMeshTopoModifData::KRMeshTopoModifData(const KRMeshTopoModifData&) : KRMeshTopoModifData() {}

KRMeshTopoModifData::~KRMeshTopoModifData() { delete extraMaps; }

void KRMeshTopoModifData::addNewVertices(KRArray<KRVec3f>& v, KRArrayByBlocs<int>* sources, KRArray<float>* weights) {
    newVertices = &v;
    interpSources = sources;
    interpWeights = weights;
    verticesRemap.mode = KRToNewToOld::kModeAppended;
}

void KRMeshTopoModifData::addNewVertices(KRArray<KRVec3f>& v) { addNewVertices(v, nullptr, nullptr); }

void KRMeshTopoModifData::addNewVertices(const KRStaticArray<const KRVec3f>& v) {
    newVerticesView = v;
    interpSources = nullptr;
    interpWeights = nullptr;
    verticesRemap.mode = KRToNewToOld::kModeAppended;
}

void KRMeshTopoModifData::addNewVertices(KRArray<KRVec3f>& v, KRArray<int>& sources) {
    const long long n = v.size();
    const long long s = sources.size();
    // The zero test has to come first, since s % n would otherwise divide by zero. An uneven count
    // falls back to vertices without sources.
    if (n == 0 || s % n != 0) {
        addNewVertices(v);
        return;
    }
    const long long k = s / n;
    ownedSources.offsets.resize(n + 1);
    for (long long i = 0; i <= n; ++i) {
        // With 3 vertices and 6 sources, k is 2 and the offsets are 0, 2, 4, 6; the extra last
        // entry closes the final bloc.
        ownedSources.offsets[i] = static_cast<int>(i * k);
    }
    // Clearing before the exchange is what gives the caller an empty array back rather than the
    // items of an earlier call.
    ownedSources.items.clear();
    ownedSources.items.swap(sources);
    addNewVertices(v, &ownedSources, nullptr);
}

void KRMeshTopoModifData::swapFaces(KRArray<int>& faceStarts, KRArray<int>& cornerIndices, _KRMeshType type) {
    newFaceStarts = &faceStarts;
    newCornerIndices = &cornerIndices;
    if (type != kKRKeepMeshType) {
        newMeshType = type;
    }
}

void KRMeshTopoModifData::swapFaceIndices(KRArray<int>& cornerIndices, bool sameFaces) {
    newCornerIndices = &cornerIndices;
    newMeshType = kKRKeepMeshType;
    if (sameFaces) {
        facesRemap.mode = KRToNewToOld::kModeUnchanged;
    }
}

void KRMeshTopoModifData::swapQuads(KRArray<int>& cornerIndices) {
    newCornerIndices = &cornerIndices;
    newMeshType = kKRQuadMeshType;
}

void KRMeshTopoModifData::swapTriangles(KRArray<int>& cornerIndices) {
    newCornerIndices = &cornerIndices;
    newMeshType = kKRTriMeshType;
}

void KRMeshTopoModifData::removeFaces(const KRArray<int>& faces) {
    // The record never writes a borrowed form: the const_cast only fits the
    // set's field types.
    facesToRemove.borrowIndexArray(const_cast<KRArray<int>*>(&faces));
}

void KRMeshTopoModifData::removeFaces(const KRBoolArray& flags) {
    facesToRemove.borrowBoolArray(const_cast<KRBoolArray*>(&flags));
}

void KRMeshTopoModifData::removeFaces(KRFlaggedIndexArray<int>& faces) { facesToRemove.swap(faces); }

bool KRMeshTopoModifData::someFaceFlaggedForRemoval() const {
    if (facesToRemove.m_listCurrent && facesToRemove.m_list != nullptr && !facesToRemove.m_list->empty()) {
        return true;
    }
    return facesToRemove.m_bitsCurrent && facesToRemove.m_bits != nullptr &&
           facesToRemove.m_bits->findFirst(true, 0) >= 0;
}

bool KRMeshTopoModifData::isRemoveFacesOnlyCase() const {
    return someFaceFlaggedForRemoval() && addFacesMesh == nullptr && newCornerIndices == nullptr &&
           newFaceStarts == nullptr;
}

KRMeshMaps* KRMeshTopoModifData::getExtraMaps() {
    if (extraMaps == nullptr) {
        extraMaps = new KRMeshMaps();
    }
    return extraMaps;
}

bool KRMeshTopoModifData::buildToOldCornersIfPossible() {
    // A false result also covers a map that already exists, so a caller should look at toOld
    // itself and not at the result alone.
    if (cornersRemap.isUnchanged() || cornersRemap.toOld != nullptr) {
        return false;
    }
    if (!someFaceFlaggedForRemoval()) {
        return false;
    }
    if (addFacesMesh != nullptr || newCornerIndices != nullptr || newFaceStarts != nullptr || editedMesh == nullptr ||
        oldFaceStarts == nullptr) {
        return false;
    }
    const KRBoolArray& removed = facesToRemove.getBoolArray();
    KRArray<int>& toOld = cornersRemap.createOwnedToOld();
    toOld.reserve(editedMesh->getNumCorners());
    const KRArray<int>& starts = *oldFaceStarts;
    // With starts 0, 3, 7, 10 and face 1 removed, corners 3 to 6 are skipped and toOld becomes 0,
    // 1, 2, 7, 8, 9, indexed by new corner.
    for (long long f = 0; f + 1 < starts.size(); ++f) {
        // The bits may be shorter than the face count; faces past their end count as kept.
        if (f < removed.size() && removed.getBit(f)) {
            continue;
        }
        for (int c = starts[f]; c < starts[f + 1]; ++c) {
            toOld.push_back(c);
        }
    }
    return true;
}
