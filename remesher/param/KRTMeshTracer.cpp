// The motorcycle graph of a relaxed seamless map, traced one separatrix at a
// time: a trace ends where it meets a singular vertex or any trace traced
// before it (itself included), so the traces never cross and every meeting
// is a T.
#include "remesher/param/KRTMeshTracer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// How close a line passes to a singular vertex to end on it, and the least
// progress of a step, in grid units.
constexpr double kOnVertex = 1e-7;
constexpr double kProgress = 1e-12;
// Keeps a crossing off the ends of its edge, so the walk never stands on a
// mesh vertex: a line through a vertex turns round it a triangle at a time.
constexpr double kOffCorner = 1e-9;
constexpr int kStepsPerTriangle = 16;
// A triangle crossed by more traces than this holds a trace that winds on
// without meeting anything (an irrational iso-line of a torus): the search
// for meetings would grow with the square of its length.
constexpr int kMaxSegmentsPerTriangle = 32;
constexpr int kMaxFaceArcs = 1 << 20;

using Vec = KRVec2d;

int nextCorner(int c) { return 3 * (c / 3) + (c + 1) % 3; }
int prevCorner(int c) { return 3 * (c / 3) + (c + 2) % 3; }
double cross(const Vec& a, const Vec& b) { return a.x * b.y - a.y * b.x; }
double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y; }
Vec axis(int dir) {
    static const Vec axes[4] = {Vec(1.0, 0.0), Vec(0.0, 1.0), Vec(-1.0, 0.0), Vec(0.0, -1.0)};
    return axes[dir & 3];
}
Vec rotate(const Vec& v, int quarterTurns) {
    Vec r = v;
    for (int k = 0; k < (quarterTurns & 3); ++k) {
        r = Vec(-r.y, r.x);
    }
    return r;
}

// A piece of a trace inside one triangle, in that triangle's frame.
struct Segment {
    int trace = -1;
    int index = -1;
    Vec from;
    Vec to;
    double at = 0.0;
};

// A node on a trace: where it splits the trace into arcs.
struct Split {
    int segment = 0;
    double at = 0.0;
    int node = -1;
    int triangle = -1;
    int uv = -1;
};

struct Trace {
    int dir = 0;
    KRArray<Split> splits;
    KRArray<KRTMeshTracer::SeamCrossing> seams;
    KRArray<int> seamAfterSegment;
    int endNode = -1;
    // The T-node ends of each node kind resolved after the tracing.
    int startRayVertex = -1;
    int startRay = -1;
};

struct Ray {
    int triangle = -1;
    int corner = -1;
    int dir = 0;
    int trace = -1;
    // The trace that ended on this ray, when another trace reached it.
    int endingTrace = -1;
};

// A T-node: where trace `hitter` ended on trace `host`, with both
// directions in the frame of the node's triangle.
struct TNode {
    int host = -1;
    int hostDir = 0;
    int hitter = -1;
    int hitterDir = 0;
};

// One end of an arc at its node: side 0 its start, 1 its end.
struct ArcEnd {
    int arc = -1;
    int side = 0;
    bool operator==(const ArcEnd& o) const { return arc == o.arc && side == o.side; }
};

class Tracer {
public:
    Tracer(const KRTMeshTracer::Map& map, KRTMeshTracer::Result& out, KRStringC& whyNot)
        : m_corners(*map.corners),
          m_uvCorners(*map.uvCorners),
          m_uvs(*map.uvs),
          m_singular(*map.singularVertices),
          m_out(out),
          m_whyNot(whyNot) {}

    bool run() { return buildAdjacency() && findRays() && traceAll() && buildArcs() && buildFaces() && checkEuler(); }

private:
    bool fail(const char* why) {
        m_whyNot = why;
        return false;
    }
    Vec uvOf(int corner) const { return m_uvs[m_uvCorners[corner]]; }

    bool buildAdjacency() {
        const int C = static_cast<int>(m_corners.size());
        if (C == 0 || C % 3 != 0 || m_uvCorners.size() != C) {
            return fail("the map is not a triangle mesh");
        }
        std::unordered_map<long long, int> halfEdges;
        halfEdges.reserve(static_cast<size_t>(C));
        const auto key = [](int a, int b) { return (static_cast<long long>(a) << 32) | static_cast<unsigned>(b); };
        for (int c = 0; c < C; ++c) {
            if (!halfEdges.emplace(key(m_corners[c], m_corners[nextCorner(c)]), c).second) {
                return fail("the mesh is not an oriented manifold");
            }
        }
        m_opposite.clear();
        m_opposite.resize(C, -1);
        for (int c = 0; c < C; ++c) {
            const auto it = halfEdges.find(key(m_corners[nextCorner(c)], m_corners[c]));
            if (it == halfEdges.end()) {
                return fail("the mesh has a border");
            }
            m_opposite[c] = it->second;
        }
        int maxVertex = 0;
        for (int v : m_corners) {
            maxVertex = std::max(maxVertex, v + 1);
        }
        m_cornerOfVertex.clear();
        m_cornerOfVertex.resize(maxVertex, -1);
        for (int c = 0; c < C; ++c) {
            m_cornerOfVertex[m_corners[c]] = c;
        }
        return true;
    }

    bool positive(int t) const {
        const Vec p = uvOf(3 * t);
        return cross(uvOf(3 * t + 1) - p, uvOf(3 * t + 2) - p) > 0.0;
    }

    // The separatrices of every singular vertex, counter-clockwise round it.
    bool findRays() {
        m_nodeOfVertex.clear();
        m_nodeOfVertex.resize(m_cornerOfVertex.size(), -1);
        for (int v : m_singular) {
            if (v < 0 || v >= m_cornerOfVertex.size() || m_cornerOfVertex[v] < 0 || m_nodeOfVertex[v] >= 0) {
                return fail("a singular vertex is not a vertex of the mesh");
            }
            m_nodeOfVertex[v] = static_cast<int>(m_out.nodes.size());
            KRTMeshTracer::Node& node = m_out.nodes.push_new();
            node.vertex = v;
            m_tnodes.push_back(TNode());
            KRArray<Ray>& rays = m_rays.push_new();
            const int first = m_cornerOfVertex[v];
            int c = first;
            do {
                // The separatrices are told apart by their order round the
                // vertex, which a folded triangle there would scramble.
                if (!positive(c / 3)) {
                    return fail("a singular vertex sits among folded triangles");
                }
                raysInCorner(c, rays);
                c = m_opposite[prevCorner(c)];
            } while (c != first && rays.size() < 64);
            if (c != first || rays.empty()) {
                return fail("a singular vertex has no separatrix");
            }
        }
        return true;
    }

    void raysInCorner(int c, KRArray<Ray>& rays) const {
        const Vec p = uvOf(c);
        const Vec a = uvOf(nextCorner(c)) - p;
        const Vec b = uvOf(prevCorner(c)) - p;
        int dirs[4];
        double angles[4];
        int n = 0;
        for (int dir = 0; dir < 4; ++dir) {
            const Vec d = axis(dir);
            if (cross(a, d) >= 0.0 && cross(d, b) > 0.0) {
                dirs[n] = dir;
                angles[n++] = std::atan2(cross(a, d), dot(a, d));
            }
        }
        for (int i = 0; i < n; ++i) {
            int best = i;
            for (int j = i + 1; j < n; ++j) {
                best = angles[j] < angles[best] ? j : best;
            }
            std::swap(dirs[i], dirs[best]);
            std::swap(angles[i], angles[best]);
            Ray& ray = rays.push_new();
            ray.triangle = c / 3;
            ray.corner = c;
            ray.dir = dirs[i];
        }
    }

    bool traceAll() {
        m_segments.resize(m_corners.size() / 3);
        m_stepBudget = static_cast<long long>(kStepsPerTriangle) * static_cast<long long>(m_corners.size() / 3 + 64);
        for (int s = 0; s < m_rays.size(); ++s) {
            for (int r = 0; r < m_rays[s].size(); ++r) {
                if (m_rays[s][r].endingTrace < 0 && !traceRay(s, r)) {
                    return false;
                }
            }
        }
        return true;
    }

    struct Hit {
        double s = -1.0;
        int corner = -1;
        int segment = -1;
        Vec point;
        double along = 0.0;
    };

    bool traceRay(int node, int r) {
        const int id = static_cast<int>(m_traces.size());
        Ray& ray = m_rays[node][r];
        ray.trace = id;
        Trace& trace = m_traces.push_new();
        trace.dir = ray.dir;
        trace.startRayVertex = node;
        trace.startRay = r;
        Split start;
        start.node = node;
        start.triangle = ray.triangle;
        start.uv = m_uvCorners[ray.corner];
        trace.splits.push_back(start);
        int t = ray.triangle;
        int dir = ray.dir;
        int entry = -1;
        Vec p = uvOf(ray.corner);
        const int startCorner = ray.corner;
        double at = 0.0;
        for (int segment = 0;; ++segment) {
            if (--m_stepBudget < 0) {
                return fail("a trace does not end");
            }
            int exitEdge = -1;
            double lambda = 0.0;
            const double s = exitOf(t, p, dir, entry, exitEdge, lambda);
            if (exitEdge < 0) {
                return fail("a trace leaves no triangle");
            }
            const Hit hit = nearestHit(t, p, dir, s, segment == 0 ? startCorner : -1);
            const Vec q = hit.s >= 0.0 ? p + axis(dir) * hit.s : p + axis(dir) * s;
            if (m_segments[t].size() >= kMaxSegmentsPerTriangle) {
                return fail("a trace does not end");
            }
            storeSegment(t, id, segment, p, q, at);
            if (hit.s >= 0.0) {
                return endTrace(id, segment, t, dir, at + hit.s, hit);
            }
            at += s;
            const int c = 3 * t + exitEdge;
            const Vec a = uvOf(c);
            p = a + (uvOf(nextCorner(c)) - a) * lambda;
            const int o = m_opposite[c];
            const int quarterTurns = turnsAcross(c, o);
            if (quarterTurns >= 0) {
                KRTMeshTracer::SeamCrossing crossing;
                crossing.at = at;
                crossing.fromUV = m_uvCorners[c];
                crossing.toUV = m_uvCorners[nextCorner(o)];
                crossing.rotation = quarterTurns;
                m_traces[id].seams.push_back(crossing);
                m_traces[id].seamAfterSegment.push_back(segment);
                p = rotate(p - a, quarterTurns) + m_uvs[crossing.toUV];
                dir = (dir + quarterTurns) & 3;
            }
            t = o / 3;
            entry = o % 3;
        }
    }

    // The rotation from the frame of corner c's triangle to that of its
    // opposite o, -1 when the edge is not a seam.
    int turnsAcross(int c, int o) const {
        const int a0 = m_uvCorners[c];
        const int a1 = m_uvCorners[nextCorner(c)];
        const int b0 = m_uvCorners[nextCorner(o)];
        const int b1 = m_uvCorners[o];
        if (a0 == b0 && a1 == b1) {
            return -1;
        }
        const Vec ea = m_uvs[a1] - m_uvs[a0];
        const Vec eb = m_uvs[b1] - m_uvs[b0];
        int best = 0;
        double bestDot = -1e300;
        for (int k = 0; k < 4; ++k) {
            const double d = dot(rotate(ea, k), eb);
            if (d > bestDot) {
                bestDot = d;
                best = k;
            }
        }
        return best;
    }

    // How far the line goes in triangle t before it leaves, and by which
    // edge (at lambda along it); exitEdge -1 when it leaves by none.
    double exitOf(int t, const Vec& p, int dir, int entry, int& exitEdge, double& lambda) const {
        const Vec d = axis(dir);
        double best = kProgress;
        exitEdge = -1;
        for (int i = 0; i < 3; ++i) {
            if (i == entry) {
                continue;
            }
            const Vec a = uvOf(3 * t + i);
            const Vec b = uvOf(3 * t + (i + 1) % 3);
            const double ha = cross(d, a - p);
            const double hb = cross(d, b - p);
            if ((ha > 0.0 && hb > 0.0) || (ha < 0.0 && hb < 0.0) || ha == hb) {
                continue;
            }
            const double l = std::clamp(ha / (ha - hb), kOffCorner, 1.0 - kOffCorner);
            const double s = dot(a + (b - a) * l - p, d);
            if (s > best) {
                best = s;
                exitEdge = i;
                lambda = l;
            }
        }
        return best;
    }

    Hit nearestHit(int t, const Vec& p, int dir, double reach, int startCorner) const {
        const Vec d = axis(dir);
        Hit hit;
        const auto take = [&](double s) {
            if (s > kProgress && s <= reach && (hit.s < 0.0 || s < hit.s)) {
                hit.s = s;
                return true;
            }
            return false;
        };
        for (int i = 0; i < 3; ++i) {
            const int c = 3 * t + i;
            if (c == startCorner || m_nodeOfVertex[m_corners[c]] < 0) {
                continue;
            }
            // The walk stops a hair short of a vertex it heads for (it
            // never stands on one): the vertex is met from there.
            const Vec q = uvOf(c) - p;
            if (std::fabs(cross(d, q)) < kOnVertex && take(std::min(dot(q, d), reach))) {
                hit.corner = c;
                hit.segment = -1;
            }
        }
        for (int i = 0; i < m_segments[t].size(); ++i) {
            const Segment& seg = m_segments[t][i];
            const double h0 = cross(d, seg.from - p);
            const double h1 = cross(d, seg.to - p);
            // A trace along the same line (two separatrices of one iso-line
            // heading for each other) is passed by, not met: its rounding
            // errors would cut it anywhere.
            const bool alongTheLine = std::fabs(h0) < kOnVertex && std::fabs(h1) < kOnVertex;
            if ((h0 > 0.0 && h1 > 0.0) || (h0 < 0.0 && h1 < 0.0) || h0 == h1 || alongTheLine) {
                continue;
            }
            const double l = h0 / (h0 - h1);
            const Vec x = seg.from + (seg.to - seg.from) * l;
            if (take(dot(x - p, d))) {
                hit.corner = -1;
                hit.segment = i;
                hit.point = x;
                hit.along = seg.at + std::sqrt(dot(x - seg.from, x - seg.from));
            }
        }
        return hit;
    }

    void storeSegment(int t, int trace, int index, const Vec& from, const Vec& to, double at) {
        Segment& seg = m_segments[t].push_new();
        seg.trace = trace;
        seg.index = index;
        seg.from = from;
        seg.to = to;
        seg.at = at;
    }

    bool endTrace(int id, int segment, int t, int dir, double at, const Hit& hit) {
        Split end;
        end.segment = segment;
        end.at = at;
        end.triangle = t;
        if (hit.corner >= 0) {
            const int node = m_nodeOfVertex[m_corners[hit.corner]];
            end.node = node;
            end.uv = m_uvCorners[hit.corner];
            if (!claimRay(node, hit.corner, (dir + 2) & 3, id)) {
                return fail("a trace meets a singular vertex along no separatrix");
            }
        } else {
            // Which side of the other trace this one comes from is read in
            // the triangle's frame, turned over in a folded one.
            if (!positive(t)) {
                return fail("two traces meet in a folded triangle");
            }
            end.node = static_cast<int>(m_out.nodes.size());
            m_out.nodes.push_new().uv = hit.point;
            const Segment seg = m_segments[t][hit.segment];
            TNode tn;
            tn.host = seg.trace;
            tn.hitter = id;
            tn.hitterDir = dir;
            const Vec along = seg.to - seg.from;
            tn.hostDir = std::fabs(along.x) >= std::fabs(along.y) ? (along.x > 0.0 ? 0 : 2) : (along.y > 0.0 ? 1 : 3);
            m_tnodes.push_back(tn);
            Split split;
            split.segment = seg.index;
            split.at = hit.along;
            split.node = end.node;
            split.triangle = t;
            m_traces[seg.trace].splits.push_back(split);
        }
        m_traces[id].splits.push_back(end);
        m_traces[id].endNode = end.node;
        return true;
    }

    // The separatrix of the singular node at corner c that leaves along
    // dir (in c's triangle's frame), marked as reached by trace id.
    bool claimRay(int node, int c, int dir, int id) {
        for (Ray& ray : m_rays[node]) {
            if (ray.trace < 0 && ray.endingTrace < 0 && ray.corner == c && ray.dir == dir) {
                ray.endingTrace = id;
                return true;
            }
        }
        // On an edge of the corner the ray may sit in the next triangle.
        const int neighbours[2] = {m_opposite[c], m_opposite[prevCorner(c)]};
        const int edges[2] = {c, prevCorner(c)};
        for (int k = 0; k < 2; ++k) {
            const int turns = turnsAcross(edges[k], neighbours[k]);
            const int d = (dir + std::max(turns, 0)) & 3;
            for (Ray& ray : m_rays[node]) {
                if (ray.trace < 0 && ray.endingTrace < 0 && ray.triangle == neighbours[k] / 3 && ray.dir == d) {
                    ray.endingTrace = id;
                    return true;
                }
            }
        }
        return false;
    }

    // Each trace cut at its nodes into arcs, and each node's arc ends in
    // counter-clockwise order.
    bool buildArcs() {
        m_arcOfTraceSplit.resize(m_traces.size());
        for (int k = 0; k < m_traces.size(); ++k) {
            Trace& trace = m_traces[k];
            // The start, then the nodes met along the trace, then its end
            // (later traces may have met it after it ended).
            std::sort(trace.splits.begin() + 1, trace.splits.end(), [](const Split& a, const Split& b) {
                return a.segment != b.segment ? a.segment < b.segment : a.at < b.at;
            });
            if (trace.splits.back().node != trace.endNode) {
                return fail("a trace is met beyond its end");
            }
            KRArray<int>& arcOf = m_arcOfTraceSplit[k];
            int seam = 0;
            int dir = trace.dir;
            for (int i = 0; i + 1 < trace.splits.size(); ++i) {
                const Split& a = trace.splits[i];
                const Split& b = trace.splits[i + 1];
                arcOf.push_back(static_cast<int>(m_out.arcs.size()));
                KRTMeshTracer::Arc& arc = m_out.arcs.push_new();
                arc.from.node = a.node;
                arc.from.uv = a.uv;
                arc.from.triangle = a.triangle;
                arc.to.node = b.node;
                arc.to.uv = b.uv;
                arc.to.triangle = b.triangle;
                arc.dir = dir;
                arc.length = b.at - a.at;
                while (seam < trace.seams.size() && trace.seamAfterSegment[seam] < b.segment) {
                    arc.seams.push_back(trace.seams[seam]);
                    dir = (dir + trace.seams[seam].rotation) & 3;
                    ++seam;
                }
            }
        }
        return orderArcEnds();
    }

    int firstArc(int trace) const { return m_arcOfTraceSplit[trace][0]; }
    int lastArc(int trace) const { return m_arcOfTraceSplit[trace].back(); }
    // The arc of trace k that starts at node n (side 0) or ends there.
    int arcAt(int k, int n, int side) const {
        const KRArray<Split>& splits = m_traces[k].splits;
        for (int i = 0; i < splits.size(); ++i) {
            if (splits[i].node == n) {
                return side == 0 ? m_arcOfTraceSplit[k][i] : m_arcOfTraceSplit[k][i - 1];
            }
        }
        return -1;
    }

    bool orderArcEnds() {
        m_ends.resize(m_out.nodes.size());
        m_straight.resize(m_out.nodes.size());
        for (int n = 0; n < m_out.nodes.size(); ++n) {
            KRArray<ArcEnd>& ends = m_ends[n];
            if (n < m_rays.size()) {
                for (const Ray& ray : m_rays[n]) {
                    if (ray.trace >= 0) {
                        ends.push_back({firstArc(ray.trace), 0});
                    } else if (ray.endingTrace >= 0) {
                        ends.push_back({lastArc(ray.endingTrace), 1});
                    } else {
                        return fail("a separatrix is neither traced nor reached");
                    }
                }
                continue;
            }
            const TNode& tn = m_tnodes[n];
            const ArcEnd forward{arcAt(tn.host, n, 0), 0};
            const ArcEnd backward{arcAt(tn.host, n, 1), 1};
            const ArcEnd hitter{lastArc(tn.hitter), 1};
            // The hitter's arc leaves the node against the hitter's motion.
            const bool onTheLeft = ((tn.hitterDir + 2) & 3) == ((tn.hostDir + 1) & 3);
            ends.push_back(forward);
            ends.push_back(onTheLeft ? hitter : backward);
            ends.push_back(onTheLeft ? backward : hitter);
            m_straight[n] = {forward, backward};
        }
        m_endPosition.clear();
        m_endPosition.resize(2 * m_out.arcs.size(), -1);
        for (int n = 0; n < m_ends.size(); ++n) {
            for (int i = 0; i < m_ends[n].size(); ++i) {
                const ArcEnd& e = m_ends[n][i];
                if (e.arc < 0 || m_endPosition[2 * e.arc + e.side] >= 0) {
                    return fail("an arc end is not at its node");
                }
                m_endPosition[2 * e.arc + e.side] = i;
            }
        }
        return true;
    }

    int nodeOfEnd(const ArcEnd& e) const {
        const KRTMeshTracer::Arc& arc = m_out.arcs[e.arc];
        return e.side == 0 ? arc.from.node : arc.to.node;
    }

    // The faces, each walked with the face on its left: at every node the
    // walk leaves by the arc end that comes before the one it arrived by.
    bool buildFaces() {
        KRArray<char> visited(2 * m_out.arcs.size(), 0);
        for (int h0 = 0; h0 < visited.size(); ++h0) {
            if (visited[h0]) {
                continue;
            }
            KRArray<int> cycle;
            KRArray<char> cornerAfter;
            int h = h0;
            do {
                if (visited[h] || cycle.size() > kMaxFaceArcs) {
                    return fail("a face of the traces does not close");
                }
                visited[h] = 1;
                cycle.push_back(h / 2);
                // h = 2 arc + 0 runs the arc forward and arrives at its end.
                const ArcEnd arrive{h / 2, h % 2 == 0 ? 1 : 0};
                const int n = nodeOfEnd(arrive);
                const KRArray<ArcEnd>& ends = m_ends[n];
                const int pos = m_endPosition[2 * arrive.arc + arrive.side];
                const ArcEnd leave = ends[(pos + ends.size() - 1) % ends.size()];
                const bool straight =
                    n >= m_rays.size() && ((arrive == m_straight[n].first && leave == m_straight[n].second) ||
                                           (arrive == m_straight[n].second && leave == m_straight[n].first));
                cornerAfter.push_back(straight ? 0 : 1);
                h = 2 * leave.arc + (leave.side == 0 ? 0 : 1);
            } while (h != h0);
            if (!addFace(cycle, cornerAfter)) {
                return false;
            }
        }
        return true;
    }

    bool addFace(const KRArray<int>& cycle, const KRArray<char>& cornerAfter) {
        int corners = 0;
        int firstCorner = -1;
        for (int i = 0; i < cornerAfter.size(); ++i) {
            if (cornerAfter[i]) {
                firstCorner = firstCorner < 0 ? i : firstCorner;
                ++corners;
            }
        }
        if (corners != 4) {
            return fail("a face of the traces is not a rectangle");
        }
        KRTMeshTracer::Face& face = m_out.faces.push_new();
        int side = 0;
        const int n = static_cast<int>(cycle.size());
        for (int k = 1; k <= n; ++k) {
            const int i = (firstCorner + k) % n;
            face.sides[side].push_back(cycle[i]);
            side += cornerAfter[i] && side < 3 ? 1 : 0;
        }
        return true;
    }

    bool checkEuler() const {
        const long long T = m_corners.size() / 3;
        long long V = 0;
        for (int c : m_cornerOfVertex) {
            V += c >= 0 ? 1 : 0;
        }
        // A closed triangle mesh has 3T/2 edges.
        const long long chi = V - 3 * T / 2 + T;
        const long long tChi = m_out.nodes.size() - m_out.arcs.size() + m_out.faces.size();
        if (chi != tChi) {
            m_whyNot = "the traces do not cut the surface into discs";
            return false;
        }
        return true;
    }

    const KRArray<int>& m_corners;
    const KRArray<int>& m_uvCorners;
    const KRArray<KRVec2d>& m_uvs;
    const KRArray<int>& m_singular;
    KRTMeshTracer::Result& m_out;
    KRStringC& m_whyNot;
    KRArray<int> m_opposite;
    KRArray<int> m_cornerOfVertex;
    KRArray<int> m_nodeOfVertex;
    KRArray<KRArray<Ray>> m_rays;
    KRArray<TNode> m_tnodes;
    KRArray<Trace> m_traces;
    KRArray<KRArray<Segment>> m_segments;
    KRArray<KRArray<int>> m_arcOfTraceSplit;
    KRArray<KRArray<ArcEnd>> m_ends;
    KRArray<std::pair<ArcEnd, ArcEnd>> m_straight;
    KRArray<int> m_endPosition;
    long long m_stepBudget = 0;
};

}  // namespace

bool KRTMeshTracer::trace(const Map& map, Result& out, KRStringC& whyNot) {
    out = Result();
    whyNot.clear();
    if (map.corners == nullptr || map.uvCorners == nullptr || map.uvs == nullptr || map.singularVertices == nullptr) {
        whyNot = "no map";
        return false;
    }
    Tracer tracer(map, out, whyNot);
    return tracer.run();
}
