#include "framework3d/mesh/KRDelaunayTriAlgo.h"

#include "framework/core/KRLogServer.h"
#include "framework/core/KRStringW.h"
#include "framework/math/KRColor3ub.h"
#include "framework/math/KRVec3d.h"
#include "framework3d/mesh/KRMeshGeomAlgo.h"

// The only unit that includes CGAL: its headers are large and slow to compile.
// Its advice, on standard error, to keep a constraint hierarchy is declined.
#define CGAL_NO_CDT_2_WARNING
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Constrained_triangulation_face_base_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Triangulation_data_structure_2.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <cmath>

namespace {

// Exact constructions: the crossing of two constraint segments is computed
// exactly, so nearly parallel segments cannot make the triangulation
// inconsistent.
using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;

// The number of the point a vertex stands for; -1 until numbered.
struct VertexInfo {
    int index = -1;
};
// How many constraint edges separate the face from the outside; -1 until
// reached.
struct FaceInfo {
    int nesting = -1;
};

using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<VertexInfo, Kernel>;
using FaceBaseWithInfo = CGAL::Triangulation_face_base_with_info_2<FaceInfo, Kernel>;
using FaceBase = CGAL::Constrained_triangulation_face_base_2<Kernel, FaceBaseWithInfo>;
using DataStructure = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, DataStructure, CGAL::Exact_intersections_tag>;

struct Triangulation {
    KRArray<int> triangles;
    KRArray<KRVec2d> addedPoints;
};

bool isFinitePoint(const KRVec2d& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool inputIsUsable(const KRArray<KRVec2d>& points, const KRArray<int>& segments) {
    if (points.size() < 3) {
        return false;
    }
    for (const KRVec2d& p : points) {
        if (!isFinitePoint(p)) {
            return false;
        }
    }
    const long long count = points.size();
    for (long long i = 0; i + 1 < segments.size(); i += 2) {
        if (segments[i] < 0 || segments[i] >= count || segments[i + 1] < 0 || segments[i + 1] >= count) {
            return false;
        }
    }
    return true;
}

// Equal points share one vertex, numbered by the first of them.
void insertPoints(Cdt& cdt, const KRArray<KRVec2d>& points, KRArray<Cdt::Vertex_handle>& handles) {
    handles.resize(points.size());
    for (long long i = 0; i < points.size(); ++i) {
        handles[i] = cdt.insert(Cdt::Point(points[i].x, points[i].y));
        if (handles[i]->info().index < 0) {
            handles[i]->info().index = static_cast<int>(i);
        }
    }
}

// A segment whose ends are one point (equal input points) constrains nothing.
void insertSegments(Cdt& cdt, const KRArray<int>& segments, const KRArray<Cdt::Vertex_handle>& handles) {
    for (long long i = 0; i + 1 < segments.size(); i += 2) {
        const Cdt::Vertex_handle a = handles[segments[i]];
        const Cdt::Vertex_handle b = handles[segments[i + 1]];
        if (a != b) {
            cdt.insert_constraint(a, b);
        }
    }
}

// Crossings of segments are the vertices still unnumbered: they follow the
// input points.
void numberAddedVertices(Cdt& cdt, int firstIndex, KRArray<KRVec2d>& addedPoints) {
    int next = firstIndex;
    for (const Cdt::Vertex_handle v : cdt.finite_vertex_handles()) {
        if (v->info().index >= 0) {
            continue;
        }
        v->info().index = next++;
        addedPoints.push_back(KRVec2d(CGAL::to_double(v->point().x()), CGAL::to_double(v->point().y())));
    }
}

// Floods the faces reachable from start without crossing a constraint, giving
// them nesting; the constraint edges met on the way are queued for the next
// level.
void floodLevel(const Cdt& cdt, Cdt::Face_handle start, int nesting, KRArray<Cdt::Edge>& border) {
    if (start->info().nesting != -1) {
        return;
    }
    KRArray<Cdt::Face_handle> pending(1, start);
    while (!pending.empty()) {
        const Cdt::Face_handle face = pending.back();
        pending.pop_back();
        if (face->info().nesting != -1) {
            continue;
        }
        face->info().nesting = nesting;
        for (int i = 0; i < 3; ++i) {
            const Cdt::Face_handle neighbour = face->neighbor(i);
            if (neighbour->info().nesting != -1) {
                continue;
            }
            if (cdt.is_constrained(Cdt::Edge(face, i))) {
                border.push_back(Cdt::Edge(face, i));
            } else {
                pending.push_back(neighbour);
            }
        }
    }
}

// Every face gets the number of constraints between it and the outside; a
// level is flooded whole before the next one starts, so a constraint that
// ends inside a region does not split it.
void markNesting(const Cdt& cdt) {
    KRArray<Cdt::Edge> border;
    floodLevel(cdt, cdt.infinite_face(), 0, border);
    for (long long i = 0; i < border.size(); ++i) {
        const Cdt::Edge edge = border[i];
        const Cdt::Face_handle beyond = edge.first->neighbor(edge.second);
        floodLevel(cdt, beyond, edge.first->info().nesting + 1, border);
    }
}

void collectTriangles(const Cdt& cdt, bool convexHull, KRArray<int>& triangles) {
    for (const Cdt::Face_handle face : cdt.finite_face_handles()) {
        if (!convexHull && face->info().nesting % 2 != 1) {
            continue;
        }
        for (int i = 0; i < 3; ++i) {
            triangles.push_back(face->vertex(i)->info().index);
        }
    }
}

// False, result unspecified, for unusable input, collinear points or any
// failure of the triangulator (memory included).
bool triangulate(const KRArray<KRVec2d>& points, const KRArray<int>& segments, bool convexHull, Triangulation& result) {
    if (!inputIsUsable(points, segments)) {
        return false;
    }
    try {
        // The kernel allocates its shared zero point on the first default
        // point of a thread. That must not happen inside the triangulation:
        // its vertex store is not safe against a constructor that throws.
        const Cdt::Point zero;
        Cdt cdt;
        KRArray<Cdt::Vertex_handle> handles;
        insertPoints(cdt, points, handles);
        if (cdt.dimension() < 2) {
            return false;
        }
        insertSegments(cdt, segments, handles);
        numberAddedVertices(cdt, static_cast<int>(points.size()), result.addedPoints);
        if (!convexHull) {
            markNesting(cdt);
        }
        collectTriangles(cdt, convexHull, result.triangles);
        return true;
    } catch (...) {
        return false;
    }
}

KRArray<KRVec2d> toDouble(const KRArray<KRVec2f>& points) {
    KRArray<KRVec2d> converted;
    converted.reserve(points.size());
    for (const KRVec2f& p : points) {
        converted.push_back(KRVec2d(p));
    }
    return converted;
}

// Appends all or nothing: the room is made before the first element moves.
void appendAll(KRArray<int>& out, const KRArray<int>& values) {
    out.reserve(out.size() + values.size());
    out.push_back(values);
}

void logLine(const KRStringW& text) { KRLogServer::genericLog(0, 0, KRColor3ub(), text); }

}  // namespace

KRDelaunayTriAlgo::KRDelaunayTriAlgo() = default;

KRDelaunayTriAlgo::~KRDelaunayTriAlgo() = default;

bool KRDelaunayTriAlgo::triangulatePointSetWithSegments(const KRArray<KRVec2d>& points, const KRArray<int>& segments,
                                                        bool convexHull) {
    try {
        Triangulation result;
        if (!triangulate(points, segments, convexHull, result)) {
            return false;
        }
        KRArray<KRVec2d> allPoints;
        allPoints.reserve(points.size() + result.addedPoints.size());
        allPoints.push_back(points);
        allPoints.push_back(result.addedPoints);
        appendAll(outTriangles, result.triangles);
        outPoints.swap(allPoints);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool KRDelaunayTriAlgo::triangulatePointSetWithSegments(const KRArray<KRVec2f>& points, const KRArray<int>& segments,
                                                        bool convexHull) {
    try {
        Triangulation result;
        if (!triangulate(toDouble(points), segments, convexHull, result)) {
            return false;
        }
        appendAll(outTriangles, result.triangles);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool KRDelaunayTriAlgo::triangulateMeshFace(const KRStaticArray<const int>& faceVertices,
                                            const KRStaticArray<const KRVec3f>& positions) {
    const long long n = faceVertices.size();
    if (n < 3) {
        return false;
    }
    for (const int v : faceVertices) {
        if (v < 0 || v >= positions.size()) {
            return false;
        }
    }
    try {
        // U and V are orthogonal and of one length, so the flattened polygon
        // is a scaled copy of the face, counter-clockwise about its normal.
        KRVec3d normal;
        KRMeshGeomAlgo::calcFaceNormal(normal, positions, faceVertices);
        KRVec3d u;
        normal.findOrthogonalVector(u);
        const KRVec3d v = normal.cross(u);
        KRArray<KRVec2d> points(n);
        KRArray<int> segments(2 * n);
        for (long long i = 0; i < n; ++i) {
            const KRVec3d p(positions[faceVertices[i]]);
            points[i] = KRVec2d(u.dot(p), v.dot(p));
            segments[2 * i] = static_cast<int>(i);
            segments[2 * i + 1] = static_cast<int>((i + 1) % n);
        }
        for (long long i = 0; i < n; ++i) {
            if (points[i] == points[(i + 1) % n]) {
                return false;
            }
        }
        Triangulation result;
        if (!triangulate(points, segments, false, result) || !result.addedPoints.empty()) {
            return false;
        }
        appendAll(outTriangles, result.triangles);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void KRDelaunayTriAlgo::triangulateLoop2D(const KRArray<KRVec2f>& loop) {
    try {
        logLine(KRStringW("Input point set:\n\n"));
        for (long long i = 0; i < loop.size(); ++i) {
            logLine(KRStringW::SPrintf("%lld: %.9g %.9g", i, loop[i].x, loop[i].y));
        }
        Triangulation result;
        if (!triangulate(toDouble(loop), KRArray<int>(), true, result)) {
            logLine(KRStringW("Triangulation failed"));
            return;
        }
        logLine(KRStringW::SPrintf("Triangulation: %lld points, %lld triangles",
                                   loop.size() + result.addedPoints.size(), result.triangles.size() / 3));
    } catch (const std::bad_alloc&) {
        // A diagnostic never fails its caller.
    }
}
