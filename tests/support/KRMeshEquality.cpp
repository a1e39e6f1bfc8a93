/*
 * Checks two meshes part by part, with one helper for each kind of data. expectSameMesh compares
 * the faces in any case and then runs the helpers that Parts switches on. Within a helper, EXPECT
 * records a difference and goes on, while ASSERT leaves that helper where later lines would read
 * missing or shorter data. The caller does not look at such an exit, so the remaining parts are
 * still compared. The context string is carried through to label each failure.
 */
#include "KRMeshEquality.h"

#include "framework3d/maps/KRMeshBoolMap.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/mesh/KRMeshCurves.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

#include <cstring>

namespace KRMeshEquality {

namespace {

// Compares the raw bytes, so floats must match bit for bit: 0.0 and -0.0 differ, while two NaNs
// with the same bits are equal. The empty case is settled before memcmp, which must not be given a
// null pointer even for zero bytes.
template <typename T>
bool sameBytes(const KRArray<T>& a, const KRArray<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// The size check comes first because the loop reads both arrays up to the size of a.
bool sameBits(const KRBoolArray& a, const KRBoolArray& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (long long i = 0; i < a.size(); ++i) {
        if (a.getBit(i) != b.getBit(i)) {
            return false;
        }
    }
    return true;
}

// A false result can mean that a does not hold values of type T or that the values differ. The
// flag known tells the two apart: it is set as soon as a is found to be of type T, and it is never
// cleared here.
template <typename T>
bool sameTypedValues(const KRMeshMapBase& a, const KRMeshMapBase& b, bool& known) {
    const auto* ta = dynamic_cast<const KRMeshMap<T>*>(&a);
    const auto* tb = dynamic_cast<const KRMeshMap<T>*>(&b);
    if (ta == nullptr) {
        return false;
    }
    known = true;
    // When a has type T and b does not, the maps differ and known stays set, so the caller takes
    // the false as final.
    return tb != nullptr && sameBytes(ta->values, tb->values);
}

// Tries the value types in turn until one reports equality. If the type matches but the values
// differ, the chain runs on through the other types, whose casts of a fail, and the result stays
// false. A map class that is neither in this list nor a KRMeshBoolMap compares unequal even to
// itself.
bool sameValues(const KRMeshMapBase& a, const KRMeshMapBase& b) {
    bool known = false;
    bool same = sameTypedValues<unsigned char>(a, b, known) || sameTypedValues<unsigned short>(a, b, known) ||
                sameTypedValues<int>(a, b, known) || sameTypedValues<unsigned int>(a, b, known) ||
                sameTypedValues<float>(a, b, known) || sameTypedValues<KRColor3ub>(a, b, known) ||
                sameTypedValues<KRColor4ub>(a, b, known);
    if (known) {
        return same;
    }
    const auto* ba = dynamic_cast<const KRMeshBoolMap*>(&a);
    const auto* bb = dynamic_cast<const KRMeshBoolMap*>(&b);
    return ba != nullptr && bb != nullptr && sameBits(ba->values, bb->values);
}

void expectSameFaces(const KRMesh& e, const KRMesh& a, const std::string& ctx) {
    EXPECT_EQ(e.getMeshType(), a.getMeshType()) << ctx;
    EXPECT_EQ(e.getNumFaces(), a.getNumFaces()) << ctx;
    // Triangles and quads have a fixed number of corners, so their type and corner list already
    // settle where each face begins.
    if (e.getMeshType() == kKRNGonMeshType) {
        EXPECT_EQ(e.getFaceStarts(), a.getFaceStarts()) << ctx;
    }
    EXPECT_EQ(e.getCornerIndices(), a.getCornerIndices()) << ctx;
    // Stops here on a mismatch, since the loop indexes both position arrays with the expected
    // count.
    ASSERT_EQ(e.getNumVertices(), a.getNumVertices()) << ctx;
    for (int v = 0; v < e.getNumVertices(); ++v) {
        EXPECT_EQ(e.getPositions()[v], a.getPositions()[v]) << ctx << ", vertex " << v;
    }
}

// A missing set and a set without corners count as the same, so a format may drop an empty set.
// Both the indices and the coordinates have to match: the same UVs stored in another order fail.
void expectSameUVSet(const KRMeshUVs* e, const KRMeshUVs* a, const std::string& ctx) {
    const bool eEmpty = e == nullptr || e->getNumCorners() == 0;
    const bool aEmpty = a == nullptr || a->getNumCorners() == 0;
    // Once this holds and the expected set is not empty, both pointers are non-null.
    ASSERT_EQ(eEmpty, aEmpty) << ctx;
    if (eEmpty) {
        return;
    }
    EXPECT_EQ(e->getCornerIndices(), a->getCornerIndices()) << ctx;
    EXPECT_TRUE(sameBytes(e->getUVCoords(), a->getUVCoords())) << ctx;
}

// Maps are paired by id and target, so their order in the list does not matter. Hard edges are
// left out of the pairing and the counts and are compared at the end, one bit per edge.
void expectSameMaps(const KRMesh& e, const KRMesh& a, const std::string& ctx) {
    const KRMeshMaps& em = e.getMeshMaps();
    const KRMeshMaps& am = a.getMeshMaps();
    int compared = 0;
    for (int i = 0; i < em.getNumMaps(); ++i) {
        const KRMeshMapBase* map = em.getMap(i);
        if (map->id == KRMeshMaps::s_hardEdgesMapId) {
            continue;
        }
        ++compared;
        const KRMeshMapBase* other = am.findMap(map->id, map->target);
        ASSERT_NE(other, nullptr) << ctx << ", map " << map->id;
        EXPECT_EQ(map->getClassType(), other->getClassType()) << ctx << ", map " << map->id;
        EXPECT_TRUE(sameValues(*map, *other)) << ctx << ", map " << map->id;
    }
    int actualCount = 0;
    for (int i = 0; i < am.getNumMaps(); ++i) {
        actualCount += am.getMap(i)->id == KRMeshMaps::s_hardEdgesMapId ? 0 : 1;
    }
    // The first loop only proves that the expected maps exist in the actual mesh. The counts
    // reveal extra ones: 3 expected maps against 4 actual ones fail here even if the 3 match.
    EXPECT_EQ(compared, actualCount) << ctx << ": maps";
    KRBoolArray es;
    KRBoolArray as;
    const KRBoolArray* eh = em.getHardEdges_AsEdge(es);
    const KRBoolArray* ah = am.getHardEdges_AsEdge(as);
    // Either both sides yield a per-edge array or neither does; after this, testing one pointer is
    // enough for both.
    ASSERT_EQ(eh != nullptr, ah != nullptr) << ctx << ": hard edges";
    if (eh != nullptr) {
        EXPECT_TRUE(sameBits(*eh, *ah)) << ctx << ": hard edges";
    }
}

void expectSameNormals(const KRMesh& e, const KRMesh& a, const std::string& ctx) {
    const KRMeshNormalsCache* en = e.getNormalsCache(false);
    const KRMeshNormalsCache* an = a.getNormalsCache(false);
    ASSERT_EQ(en->getNormalsMode(), an->getNormalsMode()) << ctx << ": normals";
    // In other modes only the mode itself is compared, not the normals.
    if (en->getNormalsMode() == KRMeshNormalsCache::kGivenNormals) {
        EXPECT_EQ(en->normalIndices, an->normalIndices) << ctx;
        EXPECT_TRUE(sameBytes(en->normals, an->normals)) << ctx;
    }
}

// Curves are paired by position in the list, so the same curves in another order fail. The count
// is asserted first to keep getCurve(c) in range on both sides.
void expectSameCurves(const KRMesh& e, const KRMesh& a, const Parts& parts, const std::string& ctx) {
    ASSERT_EQ(e.getMeshCurves().getNumCurves(), a.getMeshCurves().getNumCurves()) << ctx << ": curves";
    for (int c = 0; c < e.getMeshCurves().getNumCurves(); ++c) {
        const KRCurvOnMesh& ec = *e.getMeshCurves().getCurve(c);
        const KRCurvOnMesh& ac = *a.getMeshCurves().getCurve(c);
        const std::string cc = ctx + ", curve " + std::to_string(c);
        EXPECT_TRUE(sameBytes(ec.points, ac.points)) << cc;
        EXPECT_EQ(ec.type, ac.type) << cc;
        EXPECT_EQ(ec.strength, ac.strength) << cc;
        EXPECT_EQ(ec.influenceRadius, ac.influenceRadius) << cc;
        if (parts.curveNormals) {
            EXPECT_TRUE(sameBytes(ec.normals, ac.normals)) << cc;
        }
        // The fields above are compared for each curve, the normals depending on their own switch;
        // those below only count when the format stores everything.
        if (!parts.allCurveFields) {
            continue;
        }
        EXPECT_EQ(ec.enabled, ac.enabled) << cc;
        EXPECT_EQ(ec.reservedValue, ac.reservedValue) << cc;
        EXPECT_EQ(ec.flags, ac.flags) << cc;
        EXPECT_TRUE(sameBytes(ec.items, ac.items)) << cc;
        EXPECT_EQ(ec.pointFaces, ac.pointFaces) << cc;
        EXPECT_EQ(ec.pointTags, ac.pointTags) << cc;
        EXPECT_TRUE(sameBytes(ec.segments, ac.segments)) << cc;
    }
}

// Selections are paired by list position, and their items by index. Edge selections therefore
// match only if both meshes number their edges alike.
void expectSameSelections(const KRMesh& e, const KRMesh& a, const std::string& ctx) {
    const KRMeshSelections& es = e.getMeshSelections();
    const KRMeshSelections& as = a.getMeshSelections();
    ASSERT_EQ(es.getNumSelections(), as.getNumSelections()) << ctx << ": selections";
    EXPECT_EQ(es.getCurrentSelectionId(), as.getCurrentSelectionId()) << ctx;
    for (int s = 0; s < es.getNumSelections(); ++s) {
        const KRSelection& sa = *es.getSelection(s);
        const KRSelection& sb = *as.getSelection(s);
        EXPECT_EQ(sa.getId(), sb.getId()) << ctx;
        for (KRTopoItemType type : {kKRTopoItemVertex, kKRTopoItemEdge, kKRTopoItemFace}) {
            EXPECT_EQ(sa.getSelectedItemsIndices(type, false), sb.getSelectedItemsIndices(type, false))
                << ctx << ", selection " << s << ", type " << type;
        }
    }
}

// Only the settings are compared, not the symmetry found from them.
void expectSameSymmetryInputs(const KRMesh& e, const KRMesh& a, const std::string& ctx) {
    const KRMeshSymmetryCache& es = *e.getSymmetryCache(false);
    const KRMeshSymmetryCache& as = *a.getSymmetryCache(false);
    EXPECT_EQ(es.isSymmetryEnabled(), as.isSymmetryEnabled()) << ctx;
    EXPECT_EQ(es.getInputTopologicalFlag(), as.getInputTopologicalFlag()) << ctx;
    EXPECT_EQ(es.getInputSymmetryPlaneAxis(), as.getInputSymmetryPlaneAxis()) << ctx;
    EXPECT_EQ(es.getInputSymmetryPlaneAxisVec(), as.getInputSymmetryPlaneAxisVec()) << ctx;
    EXPECT_EQ(es.getInputSymmetryPlaneCenter(), as.getInputSymmetryPlaneCenter()) << ctx;
    EXPECT_EQ(es.getInputSymmetryPlane_CenterToBBox(), as.getInputSymmetryPlane_CenterToBBox()) << ctx;
    EXPECT_EQ(es.getInputSymSourceEdges(), as.getInputSymSourceEdges()) << ctx;
    EXPECT_EQ(es.getInputSymSourceVtxCouples(), as.getInputSymSourceVtxCouples()) << ctx;
}

}  // namespace

void expectSameMesh(const KRMesh& expected, const KRMesh& actual, const Parts& parts, const std::string& context) {
    expectSameFaces(expected, actual, context);
    if (parts.allUVSets) {
        // Running to the larger count exposes a set that only one side has. With 1 expected and 2
        // actual sets, set 1 is compared with null and passes only if it has no corners.
        const int n = std::max(expected.getNumUVSets(), actual.getNumUVSets());
        for (int s = 0; s < n; ++s) {
            expectSameUVSet(s < expected.getNumUVSets() ? expected.getUVs(s, false) : nullptr,
                            s < actual.getNumUVSets() ? actual.getUVs(s, false) : nullptr,
                            context + ", UV set " + std::to_string(s));
        }
    } else {
        expectSameUVSet(expected.getCurrentUVs(), actual.getCurrentUVs(), context + ", current UV set");
    }
    if (parts.maps) {
        expectSameMaps(expected, actual, context);
    }
    if (parts.givenNormals) {
        expectSameNormals(expected, actual, context);
    }
    if (parts.curves) {
        expectSameCurves(expected, actual, parts, context);
    }
    if (parts.selections) {
        expectSameSelections(expected, actual, context);
    }
    if (parts.symmetryInputs) {
        expectSameSymmetryInputs(expected, actual, context);
    }
}

}  // namespace KRMeshEquality
