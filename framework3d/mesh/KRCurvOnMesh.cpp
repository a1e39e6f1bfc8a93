/*
 * Stores a curve's per-point arrays and settings, and derives lengths, item counts, tangents and
 * points at an arc length from them. Length and item counts are computed on demand inside const
 * methods and kept in mutable members, so code that edits points or items directly has to call the
 * matching invalidate method before reading them again. The copy constructor, copy and swap treat
 * the same set of fields; a new setting or per-point array has to be added to all three, and to
 * the methods that reset, free or measure it.
 */
#include "framework3d/mesh/KRCurvOnMesh.h"

#include "framework3d/mesh/KR3DShapeServer.h"
#include "framework3d/mesh/KRMesh.h"

#include <utility>

KR_TYPED_DEFINE(KRCurvOnMesh, KRTyped);

namespace {

template <typename T>
void freeArray(KRArray<T>& array) {
    // The temporary takes over the storage and frees it at the end of the statement.
    KRArray<T>().swap(array);
}

template <typename T>
long long capacityBytes(const KRArray<T>& array) {
    return array.capacity() * static_cast<long long>(sizeof(T));
}

bool isVertexItem(const KRTopoItem& item) { return item.type == kKRTopoItemVertex; }

// The direction from a to b, normalised (a vector too short to normalise is
// kept as it is).
KRVec3f unitDirection(const KRVec3f& a, const KRVec3f& b) {
    KRVec3f direction = b - a;
    direction.normalize();
    return direction;
}

}  // namespace

// Members not listed take their initialisers from the header. As mesh is null in the copy, a curve
// given only by vertex items measures 0 there, unless its length was already cached or mesh is set
// before the first getLength.
KRCurvOnMesh::KRCurvOnMesh(const KRCurvOnMesh& other)
    : KRTyped(other),
      KRCounted(),
      points(other.points),
      normals(other.normals),
      items(other.items),
      pointFaces(other.pointFaces),
      pointTags(other.pointTags),
      flags(other.flags),
      type(other.type),
      enabled(other.enabled),
      strength(other.strength),
      influenceRadius(other.influenceRadius),
      reservedValue(other.reservedValue),
      itemsInvalidated(other.itemsInvalidated),
      cachedLength(other.cachedLength) {}

KRCurvOnMesh::~KRCurvOnMesh() = default;

void KRCurvOnMesh::resetSettings() {
    // These values repeat the member initialisers in the header. A default has to be changed in
    // both places, or a cleared curve differs from a new one.
    type = 1;
    enabled = true;
    strength = 0.5f;
    influenceRadius = -1.0f;
    reservedValue = -1.0f;
    itemsInvalidated = false;
    flags = 0;
}

void KRCurvOnMesh::clear() {
    points.clear();
    normals.clear();
    items.clear();
    pointFaces.clear();
    pointTags.clear();
    invalidateMeshItemsStats();
    invalidateLength();
    resetSettings();
}

void KRCurvOnMesh::releaseMemory() {
    freeArray(points);
    freeArray(normals);
    freeArray(items);
    freeArray(pointFaces);
    freeArray(pointTags);
    invalidateLength();
}

KRCurvOnMesh::KRCurvOnMesh(KRCurvOnMesh&& other) noexcept : KRTyped(), KRCounted() {
    // This object still holds its defaults here, so the exchanges leave other with them. swap()
    // covers only the settings, the length and the per-point arrays, which is why the remaining
    // members follow one by one.
    swap(other);
    std::swap(mesh, other.mesh);
    std::swap(numVertexItems, other.numVertexItems);
    std::swap(numFaceItems, other.numFaceItems);
    std::swap(numEdgeItems, other.numEdgeItems);
    segments.swap(other.segments);
}

void KRCurvOnMesh::swap(KRCurvOnMesh& other) {
    std::swap(type, other.type);
    std::swap(enabled, other.enabled);
    std::swap(strength, other.strength);
    std::swap(influenceRadius, other.influenceRadius);
    std::swap(reservedValue, other.reservedValue);
    std::swap(flags, other.flags);
    std::swap(itemsInvalidated, other.itemsInvalidated);
    // The cached length has to travel with the points it was measured from.
    std::swap(cachedLength, other.cachedLength);
    points.swap(other.points);
    normals.swap(other.normals);
    items.swap(other.items);
    pointFaces.swap(other.pointFaces);
    pointTags.swap(other.pointTags);
}

void KRCurvOnMesh::copy(const KRCurvOnMesh& other) {
    if (&other == this) {
        return;
    }
    type = other.type;
    enabled = other.enabled;
    strength = other.strength;
    influenceRadius = other.influenceRadius;
    reservedValue = other.reservedValue;
    flags = other.flags;
    itemsInvalidated = other.itemsInvalidated;
    cachedLength = other.cachedLength;
    points = other.points;
    normals = other.normals;
    items = other.items;
    pointFaces = other.pointFaces;
    pointTags = other.pointTags;
}

long long KRCurvOnMesh::getDynMemoryUsed() const {
    return capacityBytes(points) + capacityBytes(normals) + capacityBytes(items) + capacityBytes(pointFaces) +
           capacityBytes(pointTags);
}

// ---- Length ----

float KRCurvOnMesh::getLength() const {
    // The exact comparison works because a sum of distances is never negative. A result of 0 is
    // cached too: if mesh is set after such a call, invalidateLength() is needed before the items
    // are measured.
    if (cachedLength != -1.0f) {
        return cachedLength;
    }
    cachedLength = points.empty() ? measureVertexItems() : calcCurveLength(points);
    return cachedLength;
}

// Items come from outside (files, other meshes) and may outlive the faces
// they were made for: a vertex item is read only when it names a vertex of
// the mesh, and the walk ends at the first one that does not.
float KRCurvOnMesh::measureVertexItems() const {
    if (mesh == nullptr || items.size() < 2 || !isVertexItem(items[0]) ||
        !KR3DShapeServer::checkTopoItemValidity(items[0], mesh)) {
        return 0.0f;
    }
    const KRStaticArray<KRVec3f>& positions = KR3DShapeServer::getVertices(*mesh);
    float length = 0.0f;
    // items[i] has already passed the checks, as the first item or as next in the previous round,
    // so only next is tested. The items vertex 4, vertex 7, face 2, vertex 9 give the distance
    // from 4 to 7 alone.
    for (long long i = 0; i + 1 < items.size(); ++i) {
        const KRTopoItem& next = items[i + 1];
        if (!isVertexItem(next) || !KR3DShapeServer::checkTopoItemValidity(next, mesh)) {
            break;
        }
        length += positions[items[i].index].distance(positions[next.index]);
    }
    return length;
}

float KRCurvOnMesh::calcCurveLength(KRStaticArray<const KRVec3f> points) {
    float length = 0.0f;
    for (long long i = 0; i + 1 < points.size(); ++i) {
        length += points[i].distance(points[i + 1]);
    }
    return length;
}

// ---- Item counts ----

void KRCurvOnMesh::validateMeshItemsStats() const {
    // numVertexItems alone marks all three counts as computed. Items of other types are not
    // counted, so the three need not add up to items.size().
    if (numVertexItems != -1) {
        return;
    }
    numVertexItems = 0;
    numFaceItems = 0;
    numEdgeItems = 0;
    for (const KRTopoItem& item : items) {
        if (item.type == kKRTopoItemVertex) {
            ++numVertexItems;
        } else if (item.type == kKRTopoItemFace) {
            ++numFaceItems;
        } else if (item.type == kKRTopoItemEdge) {
            ++numEdgeItems;
        }
    }
}

void KRCurvOnMesh::clearMeshItemsIfOnlyMinusOne() {
    for (const KRTopoItem& item : items) {
        // One real index keeps the whole array, since entries belong to points by position. An
        // empty array passes the loop as well and gives up its reserved storage.
        if (item.index != -1) {
            return;
        }
    }
    freeArray(items);
}

// ---- Tangents ----

bool KRCurvOnMesh::calcStrokeStartEndTangents(KRVec3f& start, KRVec3f& end) const {
    const long long n = points.size();
    if (n < 2) {
        return false;
    }
    start = unitDirection(points[0], points[1]);
    // Both tangents run forward along the curve, so this one points out of it at the last point.
    // With two points they are equal.
    end = unitDirection(points[n - 2], points[n - 1]);
    return true;
}

bool KRCurvOnMesh::calcStrokeTangentAtPoint(KRVec3f& tangent, int index) const {
    const long long n = points.size();
    if (index < 0 || index >= n || n < 2) {
        return false;
    }
    // An inner point uses the neighbours on both sides: for (0,0,0), (1,0,0), (1,1,0), index 1
    // gives about (0.707, 0.707, 0). At the ends the point itself replaces the missing neighbour,
    // which agrees with calcStrokeStartEndTangents.
    const long long before = index == 0 ? 0 : index - 1;
    const long long after = index == n - 1 ? n - 1 : index + 1;
    tangent = unitDirection(points[before], points[after]);
    return true;
}

bool KRCurvOnMesh::buildStrokeTangents(KRArray<KRVec3f>& tangents, bool) const {
    const long long n = points.size();
    tangents.resize(n);
    if (n < 2) {
        return false;
    }
    for (long long i = 0; i < n; ++i) {
        // The result can be ignored, because n is at least 2 and i stays within the points.
        calcStrokeTangentAtPoint(tangents[i], static_cast<int>(i));
    }
    return true;
}

// ---- Points at an arc length ----

bool KRCurvOnMesh::calcPointAtAbcisse(KRVec3f& out, KRStaticArray<const KRVec3f> points, float abscissa) {
    if (points.empty()) {
        return false;
    }
    double walked = 0.0;
    for (long long k = 0; k + 1 < points.size(); ++k) {
        const double segment = points[k].distance(points[k + 1]);
        walked += segment;
        // walked is the length up to the end of segment k. An abscissa that falls exactly on a
        // joint moves on to the next segment, where t becomes 1 and gives the joint itself.
        if (walked <= abscissa) {
            continue;
        }
        // A zero-length segment is only passed first by a negative abscissa:
        // its point is the answer, not a division by zero.
        if (segment == 0.0) {
            out = points[k + 1];
            return true;
        }
        // t is the weight of the segment's first point, measured back from its end. For points at
        // 0, 2 and 5 on a line and abscissa 3, walked is 5 and segment 3, so t is 2/3 and the
        // result is 2 * 2/3 + 5 * 1/3 = 3.
        const float t = static_cast<float>((walked - abscissa) / segment);
        out = points[k] * t + points[k + 1] * (1.0f - t);
        return true;
    }
    // Reached for a single point, and when the abscissa equals or exceeds the whole length.
    out = points.back();
    return true;
}

bool KRCurvOnMesh::calcPointAtAbcisseFromEnd(KRVec3f&, KRStaticArray<const KRVec3f>, float) { return false; }

void KRCurvOnMesh::logCurve(const KRStringC&) const {}
