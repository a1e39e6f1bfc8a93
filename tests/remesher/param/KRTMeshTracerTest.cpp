#include "../core/KRCrossFieldTestSupport.h"
#include "remesher/param/KRTMeshTracer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A torus of n x n cells (the tests' torus mesh, whose corners run cell by
// cell from (i, j) counter-clockwise) with a seamless map over one chart
// cut along u = 0 and v = 0: the UVs of the cut's far sides are those of the near
// sides moved by (n, shift) and (shift, n). Every vertex is moved off the grid
// by a small periodic jitter, so that no iso-line runs along an edge,
// except the singular vertices, which stay on grid points.
struct TorusMap {
    KRArray<int> corners;
    KRArray<int> uvCorners;
    KRArray<KRVec2d> uvs;
    KRArray<int> singular;

    TorusMap(int n, double shift, std::initializer_list<int> singularVertices) : singular() {
        for (int v : singularVertices) {
            singular.push_back(v);
        }
        const auto isSingular = [&](int v) {
            for (int s : singular) {
                if (s == v) {
                    return true;
                }
            }
            return false;
        };
        for (int j = 0; j <= n; ++j) {
            for (int i = 0; i <= n; ++i) {
                const int v = (i % n) + n * (j % n);
                const int a = i % n;
                const int b = j % n;
                const double jx = isSingular(v) ? 0.0 : 0.18 * std::sin(1.7 * a + 2.3 * b + 0.4);
                const double jy = isSingular(v) ? 0.0 : 0.16 * std::cos(2.9 * a - 1.1 * b + 0.9);
                uvs.push_back(KRVec2d(i + jx + shift * j / n, j + jy + shift * i / n));
            }
        }
        corners = KRCrossFieldTestSupport::torus(n, n, 2.0f, 0.7f)->getCornerIndices();
        const auto uv = [n](int i, int j) { return i + (n + 1) * j; };
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                for (const int k :
                     {uv(i, j), uv(i + 1, j), uv(i + 1, j + 1), uv(i, j), uv(i + 1, j + 1), uv(i, j + 1)}) {
                    uvCorners.push_back(k);
                }
            }
        }
    }

    KRTMeshTracer::Map map() const {
        KRTMeshTracer::Map m;
        m.corners = &corners;
        m.uvCorners = &uvCorners;
        m.uvs = &uvs;
        m.singularVertices = &singular;
        return m;
    }
};

double sideLength(const KRTMeshTracer::Result& r, const KRArray<int>& side) {
    double sum = 0.0;
    for (int a : side) {
        sum += r.arcs[a].length;
    }
    return sum;
}

}  // namespace

// The traces of one and of two singular vertices on a torus whose map
// closes up: each face a rectangle whose opposite sides are equally long in
// the relaxed map, each arc on two face sides, as many nodes, arcs and
// faces as the torus' Euler characteristic allows. The second vertex's
// rays meet the first one's loops from both sides at one point.
TEST(KRTMeshTracer, TheTracesOfAClosedMapCutItIntoRectangles) {
    struct Case {
        const char* name;
        std::initializer_list<int> singular;
        int nodes;
        int arcs;
        int faces;
    };
    const int n = 8;
    for (const Case& c : {Case{"one vertex", {0}, 1, 2, 1}, Case{"two vertices", {0, 4 + 4 * n}, 6, 10, 4}}) {
        SCOPED_TRACE(c.name);
        const TorusMap torus(n, 0.0, c.singular);
        KRTMeshTracer::Result r;
        KRStringC why;
        ASSERT_TRUE(KRTMeshTracer::trace(torus.map(), r, why)) << why;
        EXPECT_EQ(r.nodes.size(), c.nodes);
        EXPECT_EQ(r.arcs.size(), c.arcs);
        ASSERT_EQ(r.faces.size(), c.faces);
        KRArray<int> uses(r.arcs.size(), 0);
        double area = 0.0;
        for (const KRTMeshTracer::Face& f : r.faces) {
            EXPECT_NEAR(sideLength(r, f.sides[0]), sideLength(r, f.sides[2]), 1e-6);
            EXPECT_NEAR(sideLength(r, f.sides[1]), sideLength(r, f.sides[3]), 1e-6);
            area += sideLength(r, f.sides[0]) * sideLength(r, f.sides[1]);
            for (const KRArray<int>& side : f.sides) {
                EXPECT_FALSE(side.empty());
                for (int a : side) {
                    ++uses[a];
                }
            }
        }
        for (int u : uses) {
            EXPECT_EQ(u, 2);
        }
        // The faces tile the map: their areas add up to the torus' n x n.
        EXPECT_NEAR(area, n * n, 1e-6);
    }
}

// An arc carries the seams it crosses: its start moved by its length along
// its direction and by each seam's translation lands on its end, as the
// loops round the torus do across the cut (which the jittered lines cross
// back and forth).
TEST(KRTMeshTracer, AnArcsSeamsCarryItsStartOntoItsEnd) {
    const TorusMap torus(6, 0.0, {0});
    KRTMeshTracer::Result r;
    KRStringC why;
    ASSERT_TRUE(KRTMeshTracer::trace(torus.map(), r, why)) << why;
    ASSERT_EQ(r.arcs.size(), 2);
    for (const KRTMeshTracer::Arc& arc : r.arcs) {
        EXPECT_NEAR(arc.length, 6.0, 1e-6);
        EXPECT_FALSE(arc.seams.empty());
        const KRVec2d step = arc.dir == 0   ? KRVec2d(1, 0)
                             : arc.dir == 1 ? KRVec2d(0, 1)
                             : arc.dir == 2 ? KRVec2d(-1, 0)
                                            : KRVec2d(0, -1);
        KRVec2d p = torus.uvs[arc.from.uv] + step * arc.length;
        for (const KRTMeshTracer::SeamCrossing& seam : arc.seams) {
            EXPECT_EQ(seam.rotation, 0);
            p += torus.uvs[seam.toUV] - torus.uvs[seam.fromUV];
        }
        EXPECT_NEAR(p.x, torus.uvs[arc.to.uv].x, 1e-6);
        EXPECT_NEAR(p.y, torus.uvs[arc.to.uv].y, 1e-6);
    }
}

// What the tracer refuses, each with its reason: a border, a folded
// triangle at a singular vertex, and a loop that winds round the torus
// without closing.
TEST(KRTMeshTracer, MapsItCannotTraceAreRefusedWithTheReason) {
    struct Case {
        const char* name;
        const char* why;
    };
    for (const Case& c :
         {Case{"border", "the mesh has a border"}, Case{"folded", "a singular vertex sits among folded triangles"},
          Case{"winding", "a trace does not end"}}) {
        SCOPED_TRACE(c.name);
        TorusMap torus(8, std::string(c.name) == "winding" ? 0.37 : 0.0, {0});
        if (std::string(c.name) == "border") {
            torus.corners.resize(torus.corners.size() - 6);
            torus.uvCorners.resize(torus.uvCorners.size() - 6);
        } else if (std::string(c.name) == "folded") {
            // The first triangle has the singular vertex as a corner.
            std::swap(torus.uvCorners[1], torus.uvCorners[2]);
        }
        KRTMeshTracer::Result r;
        KRStringC why;
        EXPECT_FALSE(KRTMeshTracer::trace(torus.map(), r, why));
        EXPECT_STREQ(why.c_str(), c.why);
    }
}
