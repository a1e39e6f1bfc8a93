#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRCounted.h"
#include "framework/core/KRStaticArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRTyped.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRCurvSegmentData.h"
#include "framework3d/mesh/KRTopoItem.h"

class KRMesh;

// A curve lying on the surface of a mesh: its points in curve order, and
// optionally per point the mesh element it lies on, the face under it, a
// surface normal and a tag of the curve's builder, plus the settings that make
// it a guide curve of the remesher.
//
// The per-point arrays (points, normals, items, pointFaces, pointTags) are
// filled directly by the curve builders, which keep each of the last four
// either empty or one entry per point. The class computes nothing from its
// mesh except the length of a curve given only by vertex items.
//
// Shared through KRCountedPtr (a mesh's curve list, the remesher's
// constraints); a copy starts with no holder.
class KRCurvOnMesh : public virtual KRTyped, public virtual KRCounted {
    KR_TYPED_DECLARE();

public:
    KRCurvOnMesh() = default;
    // The settings and the per-point arrays; no segment records, no mesh, item
    // counts not computed.
    KRCurvOnMesh(const KRCurvOnMesh& other);
    // Arrays of curves grow by moving them: a move keeps everything, the mesh
    // link, the item counts and the segment records included, which a copy
    // leaves out. The moved-from curve is empty.
    KRCurvOnMesh(KRCurvOnMesh&& other) noexcept;
    KRCurvOnMesh& operator=(const KRCurvOnMesh&) = delete;
    ~KRCurvOnMesh() override;

    // Empties the per-point arrays (storage kept), forgets the item counts and
    // the length and resets the settings; segments and mesh stay.
    void clear();
    // Frees the per-point arrays and forgets the length; settings, item
    // counts, segments and mesh stay.
    void releaseMemory();
    // Exchange or assign the settings, the cached length and the per-point
    // arrays; mesh, item counts and segments stay with their object.
    void swap(KRCurvOnMesh& other);
    void copy(const KRCurvOnMesh& other);
    // Bytes reserved by the per-point arrays.
    long long getDynMemoryUsed() const;

    // The length, computed once and kept until invalidateLength, clear or
    // releaseMemory (editing points directly does not refresh it). A curve
    // without points measures its leading run of vertex items on mesh, up to
    // the first item that is no vertex of that mesh.
    float getLength() const;
    void invalidateLength() { cachedLength = -1.0f; }

    // The counts of vertex, face and edge items, computed on demand.
    void invalidateMeshItemsStats() const { numVertexItems = -1; }
    void validateMeshItemsStats() const;

    // Unit tangents from the points; false (outputs untouched) for fewer than
    // two points or an index outside the points.
    bool calcStrokeStartEndTangents(KRVec3f& start, KRVec3f& end) const;
    bool calcStrokeTangentAtPoint(KRVec3f& tangent, int index) const;
    // tangents gets one entry per point (new entries zero); false, after the
    // sizing, for fewer than two points. The flag has no effect.
    bool buildStrokeTangents(KRArray<KRVec3f>& tangents, bool unused) const;

    // The point at arc length abscissa from the first point; the last point
    // when the curve is shorter. False, out untouched, for no points.
    static bool calcPointAtAbcisse(KRVec3f& out, KRStaticArray<const KRVec3f> points, float abscissa);
    // Not provided: false, out untouched.
    static bool calcPointAtAbcisseFromEnd(KRVec3f& out, KRStaticArray<const KRVec3f> points, float abscissa);
    static float calcCurveLength(KRStaticArray<const KRVec3f> points);

    void logCurve(const KRStringC& title) const;
    // Frees items when none of them names an element (every index -1).
    void clearMeshItemsIfOnlyMinusOne();

    KRArray<KRVec3f> points;
    KRArray<KRVec3f> normals;
    KRArray<KRTopoItem> items;
    KRArray<int> pointFaces;
    KRArray<int> pointTags;
    // The mesh the vertex items index; read only by getLength, never copied.
    const KRMesh* mesh = nullptr;
    // Origin bits of curves the remesher extracts from a mesh.
    int flags = 0;
    // -1: the three counts are not computed.
    mutable int numVertexItems = -1;
    mutable int numFaceItems = 0;
    mutable int numEdgeItems = 0;
    KRArray<KRCurvSegmentData> segments;
    int type = 1;
    bool enabled = true;
    float strength = 0.5f;
    // Negative: not set.
    float influenceRadius = -1.0f;
    float reservedValue = -1.0f;
    // Set when a topological edit of the mesh dropped the items.
    bool itemsInvalidated = false;
    // -1: not computed.
    mutable float cachedLength = -1.0f;

private:
    void resetSettings();
    float measureVertexItems() const;
};
