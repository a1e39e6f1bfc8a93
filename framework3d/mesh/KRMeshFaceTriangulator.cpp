/*
 * Cuts mesh faces into triangles and writes them one after another into the caller's arrays, with
 * optional source corners, UV corners and edge flags. prepare() or prepareSymmetric() comes first,
 * because the cutting rules read the tables they fill. cutFace() copies a triangle, splits a quad
 * along a chosen diagonal and breaks a larger face into loops, while cutFaceSymmetric() fans a
 * face in step with its mirror. All of them write through writeTriangle(), which advances one
 * shared position, so triangles come out in the order of the calls.
 */
#include "framework3d/mesh/KRMeshFaceTriangulator.h"

#include "framework/app/KRProgressBar.h"
#include "framework/math/KRGLUTrianguler.h"
#include "framework3d/mesh/KR3DShapeServer.h"
#include "framework3d/mesh/KRDelaunayTriAlgo.h"
#include "framework3d/mesh/KRFaceLoops.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshGeomAlgo.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <algorithm>
#include <cmath>

namespace {

// The float values the angle rule compares with.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Corners of a face run from start up to but not including end, and both helpers wrap inside that
// range: with start 8 and end 12, the corner after 11 is 8 and the one before 8 is 11.
int nextCorner(int c, int start, int end) { return c + 1 == end ? start : c + 1; }
int previousCorner(int c, int start, int end) { return c == start ? end - 1 : c - 1; }

float angleBetween(const KRVec3f& u, const KRVec3f& w) {
    return static_cast<float>(KRMeshGeomAlgo::cornerAngleFromEdges(u, w));
}

// An index outside the array reads as not set, so a flag array that is empty or too short is
// allowed.
bool flagAt(const KRBoolArray& flags, long long i) { return i >= 0 && i < flags.size() && flags.getBit(i); }

}  // namespace

// Raw pointers to the mesh's corners and face starts are kept, so those arrays must not be
// reallocated while this object is in use.
KRMeshFaceTriangulator::KRMeshFaceTriangulator(const KRMesh& mesh, const Rules& rules, const Sources& sources,
                                               const Output& output)
    : m_mesh(mesh),
      m_rules(rules),
      m_sources(sources),
      m_output(output),
      m_corners(mesh.getCornerIndices().data()),
      m_starts(mesh.getFaceStarts().data()) {}

KRMeshFaceTriangulator::~KRMeshFaceTriangulator() = default;

const KRVec3f& KRMeshFaceTriangulator::position(int corner) const { return m_mesh.getPositions()[m_corners[corner]]; }

// ---- Preparation ----

void KRMeshFaceTriangulator::prepare() {
    // isValence2Vertex() reads the topology without a null test, so it must be fetched before any
    // face is cut under this rule.
    if (m_rules.splitQuadsAtValence2) {
        m_topology = m_mesh.getTopoCache(true);
    }
    if (m_rules.splitQuadsByAngles) {
        prepareAngles();
    }
    if (m_rules.splitQuadsByNormals) {
        prepareVertexNormals();
    }
}

void KRMeshFaceTriangulator::prepareSymmetric() {
    if (m_rules.splitQuadsAtValence2) {
        m_topology = m_mesh.getTopoCache(true);
    }
    // -1 marks a face that has not been cut yet; cutFaceSymmetric() replaces it with the vertex
    // its fan started from.
    m_fanStartVertex = KRArray<int>(m_mesh.getNumFaces(), -1);
}

// A quad corner's split angle is the sum of its angles in the two triangles
// of the diagonal through it: at least pi exactly when the quad is concave
// there.
void KRMeshFaceTriangulator::prepareAngles() {
    const int corners = m_mesh.getNumCorners();
    m_cornerAngles = KRArray<float>(corners, 0.0f);
    m_splitAngles = KRArray<float>(corners, 0.0f);
    const int faces = m_mesh.getNumFaces();
    for (int f = 0; f < faces; ++f) {
        const int start = m_starts[f];
        const int end = m_starts[f + 1];
        for (int c = start; c < end; ++c) {
            const KRVec3f& p = position(c);
            const KRVec3f toNext = position(nextCorner(c, start, end)) - p;
            const KRVec3f toPrevious = position(previousCorner(c, start, end)) - p;
            m_cornerAngles[c] = angleBetween(toNext, toPrevious);
            // Other faces have no diagonal to consider, so their plain angle stands in and adds
            // the same amount to both vertex sums below.
            if (end - start != 4) {
                m_splitAngles[c] = m_cornerAngles[c];
                continue;
            }
            const KRVec3f toOpposite = position(start + (c - start + 2) % 4) - p;
            // The angle between two vectors never exceeds pi, so a flat quad's 200 degree corner
            // measures 160 directly. Measured through the diagonal it gives, say, 120 + 80 = 200,
            // which reveals the concave corner.
            m_splitAngles[c] = angleBetween(toNext, toOpposite) + angleBetween(toOpposite, toPrevious);
        }
    }
    const KRArrayByBlocs<int>& vertexToCorners = KR3DShapeServer::getVertexToCorners(&m_mesh);
    const int vertices = static_cast<int>(vertexToCorners.getNumBlocs());
    m_avoidDiagonalAt.assign(vertices, false);
    for (int v = 0; v < vertices; ++v) {
        float quadSum = 0.0f;
        float splitSum = 0.0f;
        for (const int c : vertexToCorners.getBloc(v)) {
            quadSum += m_cornerAngles[c];
            splitSum += std::max(m_cornerAngles[c], m_splitAngles[c]);
        }
        // Marks a vertex whose plain angles come closer to a flat 2 pi than its split angles. Sums
        // of 6.30 and 6.60 are off by about 0.02 and 0.32, so the vertex is marked; equal sums
        // leave it unmarked.
        if (std::fabs(kTwoPi - quadSum) < std::fabs(kTwoPi - splitSum)) {
            m_avoidDiagonalAt.setBit(v);
        }
    }
}

void KRMeshFaceTriangulator::prepareVertexNormals() {
    const KRArray<KRVec3f>& faceNormals = m_mesh.getNormalsCache(true)->getFaceNormals();
    m_vertexNormals = KRArray<KRVec3f>(m_mesh.getNumVertices(), KRVec3f());
    // The smaller count keeps the loop inside both arrays if there are fewer normals than faces.
    const int faces = std::min(m_mesh.getNumFaces(), static_cast<int>(faceNormals.size()));
    for (int f = 0; f < faces; ++f) {
        for (int c = m_starts[f]; c < m_starts[f + 1]; ++c) {
            // Each corner adds its face's normal as it stands, with no weight for the angle at
            // that corner.
            m_vertexNormals[m_corners[c]] += faceNormals[f];
        }
    }
    for (KRVec3f& normal : m_vertexNormals) {
        normal.normalize();
    }
}

// ---- Writing ----

void KRMeshFaceTriangulator::writeTriangle(int a, int b, int c, int start, int end) {
    const int triangle[3] = {a, b, c};
    for (int j = 0; j < 3; ++j) {
        const int corner = triangle[j];
        // Entries are indexed, not appended, so the output arrays must already be long enough.
        // Slot j also stands for the edge from corner j to the next corner of the triangle, and
        // the flags below follow that numbering.
        const long long out = m_written + j;
        (*m_output.vertices)[out] = m_corners[corner];
        if (m_output.sourceCorners != nullptr) {
            (*m_output.sourceCorners)[out] = corner;
        }
        if (m_output.uvCorners != nullptr) {
            (*m_output.uvCorners)[out] = (*m_sources.uvCorners)[corner];
        }
        // By vertices: a loop of a face that touches itself runs along the
        // face from the last occurrence of a vertex it met twice.
        const bool alongFace = m_corners[triangle[(j + 1) % 3]] == m_corners[nextCorner(corner, start, end)];
        // An edge that lies on the face takes the hard flag of the corner it starts from; a
        // diagonal never becomes hard. Bits are only set, never cleared, so the output flags have
        // to start at zero.
        if (m_output.hardFlags != nullptr && alongFace && flagAt(*m_sources.hardFlags, corner)) {
            m_output.hardFlags->setBit(out);
        }
        if (m_output.addedFlags != nullptr && !alongFace) {
            m_output.addedFlags->setBit(out);
        }
    }
    m_written += 3;
}

// Joins corner k to each face edge that does not touch it, which gives n - 2 triangles for n
// corners. For a quad with corners 0 to 3, k = 0 writes (0, 1, 2) and (0, 2, 3), and k = 1 writes
// (1, 2, 3) and (1, 3, 0).
void KRMeshFaceTriangulator::splitFrom(int k, int start, int end) {
    for (int d = start; d < end; ++d) {
        const int t = nextCorner(d, start, end);
        if (k != d && k != t) {
            writeTriangle(k, d, t, start, end);
        }
    }
}

void KRMeshFaceTriangulator::writeLocalTriangles(const KRArray<int>& local, KRStaticArray<const int> loop, int start,
                                                 int end) {
    // The local numbers are positions in the loop, and the loop in turn holds corners of the mesh,
    // so two lookups lead back to a corner.
    for (long long i = 0; i + 2 < local.size(); i += 3) {
        writeTriangle(loop[local[i]], loop[local[i + 1]], loop[local[i + 2]], start, end);
    }
}

// ---- Faces ----

void KRMeshFaceTriangulator::cutFace(int face) {
    const int start = m_starts[face];
    const int end = m_starts[face + 1];
    const int n = end - start;
    // A face with fewer than three corners writes nothing and does not advance the output.
    if (n == 3) {
        writeTriangle(start, start + 1, start + 2, start, end);
    } else if (n == 4) {
        splitFrom(chooseQuadSplitCorner(start), start, end);
    } else if (n > 4) {
        cutPolygon(start, end);
    }
}

int KRMeshFaceTriangulator::chooseQuadSplitCorner(int start) const {
    // The rules are tried in a fixed order: a valence 2 corner wins over normals, normals over
    // angles, and the shorter diagonal decides when no other rule applies.
    if (m_rules.splitQuadsAtValence2) {
        const int corner = firstValence2Corner(start, start + 4);
        if (corner >= 0) {
            return corner;
        }
    }
    if (m_rules.splitQuadsByNormals) {
        return splitCornerByNormals(start);
    }
    if (m_rules.splitQuadsByAngles) {
        return splitCornerByAngles(start);
    }
    return splitCornerByLength(start);
}

bool KRMeshFaceTriangulator::isValence2Vertex(int vertex) const {
    // Both counts are needed. A border vertex between two faces also has two corners but three
    // edges, and a border vertex of a single face has two edges but one corner.
    return m_topology->v2c.getBlocSize(vertex) == 2 && m_topology->v2e.getBlocSize(vertex) == 2;
}

int KRMeshFaceTriangulator::firstValence2Corner(int start, int end) const {
    for (int c = start; c < end; ++c) {
        if (isValence2Vertex(m_corners[c])) {
            return c;
        }
    }
    return -1;
}

// The diagonal whose two triangles agree best with the vertex normals at the
// corners they do not share.
int KRMeshFaceTriangulator::splitCornerByNormals(int start) const {
    const int end = start + 4;
    auto disagreement = [&](int c) {
        const KRVec3f& p = position(c);
        KRVec3f n = (position(nextCorner(c, start, end)) - p).cross(position(previousCorner(c, start, end)) - p);
        n.normalize();
        // 0 when the triangle at this corner faces the same way as the vertex normal, 2 when it
        // faces the opposite way.
        return 1.0f - n.dot(m_vertexNormals[m_corners[c]]);
    };
    // The diagonal from corner 0 to corner 2 leaves 1 and 3 as the tips of its triangles, so its
    // cost is read at those two. Costs of 0.1 and 0.4 for the first and second diagonal choose
    // start; a tie chooses start + 1.
    const float costFirstDiagonal = disagreement(start + 1) + disagreement(start + 3);
    const float costSecondDiagonal = disagreement(start) + disagreement(start + 2);
    return costSecondDiagonal > costFirstDiagonal ? start : start + 1;
}

// A concave corner takes the diagonal; otherwise each corner votes against a
// diagonal through a vertex whose angles already sum to a flat 2 pi.
int KRMeshFaceTriangulator::splitCornerByAngles(int start) const {
    int score = 0;
    for (int d = start; d < start + 4; ++d) {
        if (m_splitAngles[d] >= kPi) {
            return d;
        }
        const bool onFirstDiagonal = (d - start) % 2 == 0;
        // A positive vote favours the diagonal through start. With no vertex marked the votes
        // cancel to 0 and start is taken; with only the first corner marked they are -1, -1, +1,
        // -1, and the sum of -2 moves the diagonal to start + 1.
        score += flagAt(m_avoidDiagonalAt, m_corners[d]) != onFirstDiagonal ? 1 : -1;
    }
    return score < 0 ? start + 1 : start;
}

int KRMeshFaceTriangulator::splitCornerByLength(int start) const {
    // Squared lengths order the diagonals just as lengths do. A tie, as in a square, goes to
    // start.
    const float first = (position(start) - position(start + 2)).squaredLength();
    const float second = (position(start + 1) - position(start + 3)).squaredLength();
    return first <= second ? start : start + 1;
}

void KRMeshFaceTriangulator::cutPolygon(int start, int end) {
    // Even when aborted, the face gets its full n - 2 triangles from a plain fan, so the faces
    // after it keep their places in the output.
    if (m_rules.abortBar != nullptr && m_rules.abortBar->mustAbort()) {
        splitFrom(start, start, end);
        return;
    }
    KRFaceLoops loops;
    loops.split(m_corners, start, end);
    loops.findHoles(m_corners, m_mesh.getPositions());
    const long long count = loops.getNumLoops();
    // Cut alone, the loops take k - 2 triangles each; an outer loop cut with
    // its h holes takes 2 more per hole than it and its holes alone, which
    // the face's n - 2 triangles allow where bridges repeat corners.
    int spare = end - start - 2;
    for (long long l = 0; l < count; ++l) {
        spare -= std::max(0, static_cast<int>(loops.getLoop(l).size()) - 2);
    }
    KRBoolArray cutWithItsOuter(count, false);
    int written = 0;
    for (long long l = 0; l < count; ++l) {
        const KRStaticArray<const int> loop = loops.getLoop(l);
        // Holes wait for the second pass, when it is known which of them were cut together with
        // their outer loop. A loop of fewer than three corners has no area to cut.
        if (loops.getHoleOf(l) >= 0 || loop.size() < 3) {
            continue;
        }
        const int holes = countHolesOf(loops, l);
        // A square with a square hole takes 8 + 2 - 2 = 8 triangles when cut together but 2 + 2 =
        // 4 apart, hence 4 extra per hole. If bridging makes it a face of 10 corners whose only
        // loops of three or more corners are these squares, spare is 8 - 4 = 4, just enough.
        if (holes > 0 && 4 * holes <= spare && cutLoopWithHoles(loops, l, start, end, written)) {
            spare -= 4 * holes;
            markHolesOf(loops, l, cutWithItsOuter);
            continue;
        }
        written += cutLoop(loop, start, end);
    }
    for (long long l = 0; l < count; ++l) {
        // A hole that was not cut with its outer loop is filled as a polygon of its own.
        if (loops.getHoleOf(l) >= 0 && !cutWithItsOuter.getBit(l)) {
            written += cutLoop(loops.getLoop(l), start, end);
        }
    }
    // Fills the rest of the face's n - 2 places with triangles that repeat one corner and have no
    // area. The 10-corner face above, cut loop by loop, writes 4 real triangles and then 4 of
    // these.
    for (; written < end - start - 2; ++written) {
        writeTriangle(start, start, start, start, end);
    }
}

int KRMeshFaceTriangulator::countHolesOf(const KRFaceLoops& loops, long long outer) {
    int holes = 0;
    for (long long l = 0; l < loops.getNumLoops(); ++l) {
        holes += loops.getHoleOf(l) == outer ? 1 : 0;
    }
    return holes;
}

void KRMeshFaceTriangulator::markHolesOf(const KRFaceLoops& loops, long long outer, KRBoolArray& marks) {
    for (long long l = 0; l < loops.getNumLoops(); ++l) {
        if (loops.getHoleOf(l) == outer) {
            marks.setBit(l);
        }
    }
}

// The outer loop and its holes as contours of the GLU tessellator, taken
// only when the tessellator cuts them into n + 2h - 2 triangles of their own
// corners.
bool KRMeshFaceTriangulator::cutLoopWithHoles(const KRFaceLoops& loops, long long outer, int start, int end,
                                              int& written) {
    KRArray<int> contour;
    KRArray<int> contourStarts;
    loops.getContours(outer, contour, contourStarts);
    if (contour.size() > kMaxTessellatedCorners) {
        return false;
    }
    // The starts hold one entry per contour plus a closing one, so an outer loop with one hole has
    // three entries.
    const long long holes = contourStarts.size() - 2;
    const long long expected = contour.size() + 2 * holes - 2;
    KRArray<int> vertices(contour.size());
    for (long long i = 0; i < contour.size(); ++i) {
        vertices[i] = m_corners[contour[i]];
    }
    KRArray<int> local;
    if (!tessellator().triangulatePolygon3D(local, vertices, contourStarts, m_mesh.getPositions(),
                                            loops.getFaceNormal()) ||
        local.size() != 3 * expected) {
        // Nothing has been written at this point, so the caller can fall back to cutting the loops
        // separately from the same output position.
        return false;
    }
    writeLocalTriangles(local, contour, start, end);
    written += static_cast<int>(expected);
    return true;
}

KRGLUTrianguler& KRMeshFaceTriangulator::tessellator() {
    // Created for the first loop that needs it and then reused, so the start call is made once,
    // right after creation.
    if (!m_tessellator) {
        m_tessellator = std::make_unique<KRGLUTrianguler>();
        m_tessellator->startUsing_NonIndexed();
    }
    return *m_tessellator;
}

int KRMeshFaceTriangulator::cutLoop(KRStaticArray<const int> loop, int start, int end) {
    const int k = static_cast<int>(loop.size());
    KRArray<int> vertices(k);
    for (int i = 0; i < k; ++i) {
        vertices[i] = m_corners[loop[i]];
    }
    KRArray<int> local;
    // Delaunay is tried first if the rules ask for it, then the tessellator for loops within its
    // size limit. A failed Delaunay attempt leaves local untouched, so the tessellator starts from
    // an empty array.
    if ((m_rules.delaunayForPolygons && triangulateByDelaunay(vertices, local)) ||
        (k <= kMaxTessellatedCorners && triangulateByTessellator(vertices, local))) {
        writeLocalTriangles(local, loop, start, end);
        return k - 2;
    }
    // The last resort is a fan from the loop's first corner, which ignores concave corners but
    // keeps the count: five corners give i = 1 to 3, three triangles.
    for (int i = 1; i + 1 < k; ++i) {
        writeTriangle(loop[0], loop[i], loop[i + 1], start, end);
    }
    return k - 2;
}

bool KRMeshFaceTriangulator::triangulateByDelaunay(const KRArray<int>& vertices, KRArray<int>& local) const {
    KRDelaunayTriAlgo delaunay;
    // Success alone is not enough: cutPolygon() counts on k - 2 triangles per loop, so a result of
    // another size is refused.
    if (!delaunay.triangulateMeshFace(vertices, m_mesh.getPositions()) ||
        delaunay.outTriangles.size() != 3LL * (vertices.size() - 2)) {
        return false;
    }
    local.swap(delaunay.outTriangles);
    return true;
}

bool KRMeshFaceTriangulator::triangulateByTessellator(const KRArray<int>& vertices, KRArray<int>& local) {
    return tessellator().triangulatePolygon3D(local, vertices, m_mesh.getPositions()) &&
           local.size() == 3LL * (vertices.size() - 2);
}

// ---- Symmetric mode ----

void KRMeshFaceTriangulator::cutFaceSymmetric(int face, const KRArray<int>& mirrorFaces,
                                              const KRArray<int>& mirrorVertices) {
    const int start = m_starts[face];
    const int end = m_starts[face + 1];
    const int mirror = face < mirrorFaces.size() ? mirrorFaces[face] : -1;
    int first = start;
    // A face without a mirror, its own mirror, or the lower-numbered one of a pair chooses its
    // start itself. The higher-numbered one follows its partner, so faces must be cut in ascending
    // order.
    if (mirror < 0 || mirror >= face) {
        const int corner = m_rules.splitQuadsAtValence2 ? firstValence2Corner(start, end) : -1;
        first = corner >= 0 ? corner : start;
    } else {
        // If face 3 was fanned from vertex 7 and the mirror of 7 is 12, its partner face 9 starts
        // at its own corner on vertex 12. When that vertex is unknown or not in the face, the
        // first corner is used.
        const int startVertex = m_fanStartVertex[mirror];
        const int target = startVertex >= 0 && startVertex < mirrorVertices.size() ? mirrorVertices[startVertex] : -1;
        const KRStaticArray<const int> vertices(m_corners + start, m_corners + end);
        const long long found = target >= 0 ? vertices.find(target) : -1;
        first = found >= 0 ? start + static_cast<int>(found) : start;
    }
    // A vertex is stored rather than a corner, because the mirror table translates vertices.
    m_fanStartVertex[face] = m_corners[first];
    splitFrom(first, start, end);
}
