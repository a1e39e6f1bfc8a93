#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3f.h"

#include <cstdint>

class GLUtesselator;

// Cuts a polygon given as one closed contour into triangles with the GLU
// polygon tessellator, and writes them as a flat list of index triples.
//
// One object owns one tessellator and serves any number of polygons:
// construct, call startUsing_NonIndexed() or startUsing_Indexed() once, then
// triangulate. The non-indexed overloads (and the 3D ones, built on them)
// need a tessellator made by startUsing_NonIndexed(), the indexed overloads
// one made by startUsing_Indexed(); a call in the wrong mode, or before any
// startUsing_ call, writes nothing and answers false.
//
// Where edges cross or vertices coincide the tessellator creates vertices.
// Such a result is not a triangulation of the polygon's own points: the
// combine flag is raised (getCombineFlag()) and every overload answers false.
// The overloads with a new-point output still record each created point and,
// per created point, two weights: for each of the two merged pairs of
// vertices, the lower vertex number plus the fraction along the edge from
// it. All overloads answer true when the triangles use only the polygon's
// own points, no tessellator error occurred and the input was accepted; a
// simple polygon of n corners then gives 3(n - 2) indices, a polygon of
// fewer than three corners none.
//
// Input rejected before tessellation (nothing written, false): polygon
// indices outside the points, points with NaN or infinite coordinates, more
// corners or points than an int can count.
//
// Outputs are appended to, never cleared, except by the 3D overloads, which
// replace their output on success and leave it untouched on failure.
// Not copyable; one object is used by one thread at a time.
class KRGLUTrianguler {
public:
    KRGLUTrianguler();
    ~KRGLUTrianguler();
    KRGLUTrianguler(const KRGLUTrianguler&) = delete;
    KRGLUTrianguler& operator=(const KRGLUTrianguler&) = delete;

    // Creates the tessellator (releasing one made earlier by this object) with
    // the non-zero winding rule, for the non-indexed or the indexed overloads.
    void startUsing_NonIndexed();
    void startUsing_Indexed();
    // Sets the tessellator's winding rule (a GLU_TESS_WINDING_* code). False,
    // and nothing changed, before a startUsing_ call or for another code.
    bool setWindingRuleProperty(int rule);

    // True when the last triangulation created vertices.
    bool getCombineFlag() const { return m_combineFlag; }

    // Non-indexed: the polygon is the points in order; appends triples of
    // (point position + indexOffset). Created vertices are not stored.
    bool triangulatePolygon(KRArray<int>& triangles, const KRArray<KRVec2f>& points, int indexOffset);
    // The same, appending each created point to newPoints and its two weights
    // to weights; a created vertex's index is points.size() + its position in
    // newPoints, plus indexOffset.
    bool triangulatePolygon(KRArray<int>& triangles, KRArray<KRVec2f>& newPoints, KRArray<float>& weights,
                            const KRArray<KRVec2f>& points, int indexOffset);
    // Several closed contours, contour k being the points [contourStarts[k],
    // contourStarts[k + 1]) (the starts begin at 0 and end at points.size()):
    // with the default rule, a contour running the other way round inside
    // another is a hole in it. No new-point output.
    bool triangulatePolygon(KRArray<int>& triangles, const KRArray<KRVec2f>& points, const KRArray<int>& contourStarts,
                            int indexOffset);
    // Indexed: the polygon is given as indices into points. triangles receives
    // point indices, corners beside each the vertex number it came from (its
    // position in polygon, or polygon.size() + k for the k-th created vertex).
    // A created vertex's point index is points.size() + k.
    bool triangulatePolygon(KRArray<int>& triangles, KRArray<int>& corners, KRArray<KRVec2f>& newPoints,
                            KRArray<float>& weights, const KRArray<int>& polygon, const KRArray<KRVec2f>& points);
    // The same with the polygon's indices running over points followed by
    // morePoints. A created vertex's point index is
    // points.size() + morePoints.size() + k, past both lists.
    bool triangulatePolygon(KRArray<int>& triangles, KRArray<int>& corners, KRArray<KRVec2f>& newPoints,
                            KRArray<float>& weights, const KRArray<int>& polygon, const KRArray<KRVec2f>& points,
                            const KRArray<KRVec2f>& morePoints);

    // A 3D polygon given by indices into points, projected onto the plane of
    // its own (Newell) normal. On success the output is replaced by triples of
    // positions in polygon (0 .. polygon.size() - 1) and the result is true.
    bool triangulatePolygon3D(KRArray<int>& triangles, const KRStaticArray<const int>& polygon,
                              const KRStaticArray<const KRVec3f>& points);
    // The same, projected along the caller's normal (used as given).
    bool triangulatePolygon3D(KRArray<int>& triangles, const KRStaticArray<const int>& polygon,
                              const KRStaticArray<const KRVec3f>& points, const KRVec3f& normal);
    // The same with the polygon's indices running over points followed by
    // morePoints.
    bool triangulatePolygon3D(KRArray<int>& triangles, const KRStaticArray<const int>& polygon,
                              const KRStaticArray<const KRVec3f>& points, const KRArray<KRVec3f>& morePoints,
                              const KRVec3f& normal);

    // The same with the polygon's corners cut into contours as the
    // two-dimensional form above cuts its points: a polygon with holes.
    bool triangulatePolygon3D(KRArray<int>& triangles, const KRStaticArray<const int>& polygon,
                              const KRArray<int>& contourStarts, const KRStaticArray<const KRVec3f>& points,
                              const KRVec3f& normal);

    // Tessellator callbacks; polygonData is the triangulator.
    static void gluTessBeginDataCB(unsigned int type, void* polygonData);
    static void gluTessVertexDataCB(void* vertexData, void* polygonData);
    static void gluTessEndDataCB(void* polygonData);
    static void gluTessEndDataCB_indexed(void* polygonData);
    static void gluTessCombineDataCB(double coords[3], void* vertexData[4], float weight[4], void** outData,
                                     void* polygonData);
    // Records a tessellator error: the run then answers false.
    static void errorCallback(unsigned int error, void* polygonData);

private:
    enum class Mode { None, NonIndexed, Indexed };

    void startUsing(Mode mode);
    void releaseTessellator();
    // Clears the flags of the previous run and forgets the caller's arrays.
    void resetRun();
    void forgetCallerArrays();
    // contourStarts null: one contour of every point.
    bool runNonIndexed(KRArray<int>& triangles, KRArray<KRVec2f>* newPoints, KRArray<float>* weights,
                       const KRArray<KRVec2f>& points, int indexOffset, const KRArray<int>* contourStarts = nullptr);
    bool runIndexed(KRArray<int>& triangles, KRArray<int>& corners, KRArray<KRVec2f>& newPoints,
                    KRArray<float>& weights, const KRArray<int>& polygon, const KRArray<KRVec2f>& points,
                    const KRArray<KRVec2f>* morePoints);
    bool run3D(KRArray<int>& triangles, const KRStaticArray<const int>& polygon, const KRArray<int>* contourStarts,
               const KRStaticArray<const KRVec3f>& points, const KRArray<KRVec3f>* morePoints, const KRVec3f* normal);
    bool finishRun();

    // The vertex of the current primitive numbered n, as written to the
    // triangle output.
    int outputIndex(int n);
    void emitVertex(void* vertexData, bool indexed);
    void emitPrimitive(bool indexed);
    void* combine(const double coords[3], void* const vertexData[4], const float weight[4]);

    // Vertex numbers travel as the integer value of the tessellator's vertex
    // data pointer, offset from this base: integer arithmetic, never pointer
    // arithmetic on a null pointer.
    static constexpr std::uintptr_t s_basePointer = 0;
    static void* dataOfNumber(int n);
    static int numberOfData(const void* data);

    int m_primitiveType = 0;
    KRArray<void*> m_vertexList;
    const KRArray<int>* m_cornerList = nullptr;
    const KRArray<KRVec2f>* m_pointList = nullptr;
    // Number of points that polygon indices may name (both lists in the
    // fourth overload): created points are numbered from here on.
    int m_pointCount = 0;
    int m_cornerCount = 0;
    KRArray<int>* m_triangleOutput = nullptr;
    KRArray<int>* m_cornerOutput = nullptr;
    int m_indexOffset = 0;
    KRArray<KRVec2f>* m_newPointOutput = nullptr;
    KRArray<float>* m_weightOutput = nullptr;
    bool m_combineFlag = false;
    GLUtesselator* m_tessellator = nullptr;

    Mode m_mode = Mode::None;
    // Raised by a tessellator error, a failed allocation inside a callback or
    // an index that cannot be written: the run's output is not to be trusted.
    bool m_failed = false;
};
