/*
 * Writes a run's account to the user log: the make-up of a mesh, notes on its holes and unused
 * vertices, and the seconds each phase took. The mesh functions are static and read only the mesh
 * they are given, so their order is free. The phase timer is the one part with state: startPhase
 * closes the open phase before it records the next name and start time, and endPhase logs the
 * difference. damageText logs nothing and leaves its text to the caller.
 */
#include "engine/ZozedudeRunReport.h"

#include "algo/topology/KRMeshPartsAndBorders.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRTimeServer.h"
#include "framework3d/mesh/KRFaceLoops.h"
#include "framework3d/mesh/KRMesh.h"

#include <algorithm>

void ZozedudeRunReport::logMesh(const char* what, const KRMesh& mesh) {
    long long quads = 0;
    long long triangles = 0;
    const int faces = mesh.getNumFaces();
    for (int f = 0; f < faces; ++f) {
        const int size = mesh.getFaceSize(f);
        quads += size == 4 ? 1 : 0;
        triangles += size == 3 ? 1 : 0;
    }
    const KRMeshPartsAndBorders::Counts counts = KRMeshPartsAndBorders::count(mesh);
    // N-gons are what remains after quads and triangles: 10 faces with 6 quads and 3 triangles
    // leave 1.
    KRLogServer::userLog("%s: %d vertices, %d faces (%lld quads, %lld triangles, %lld n-gons), %d parts, %d borders",
                         what, mesh.getNumVertices(), faces, quads, triangles, faces - quads - triangles, counts.parts,
                         counts.borders);
}

void ZozedudeRunReport::logPolygonsWithHoles(const char* what, const KRMesh& mesh) {
    // The smallest polygon with a hole: two triangles and a bridge there
    // and back.
    constexpr int kMinCornersWithHole = 8;
    const int* corners = mesh.getCornerIndices().data();
    KRFaceLoops loops;
    int polygons = 0;
    long long holes = 0;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        const int start = mesh.getFaceStart(f);
        const int end = mesh.getFaceEnd(f);
        if (end - start < kMinCornersWithHole) {
            continue;
        }
        loops.split(corners, start, end);
        // A single loop is a plain outline, so holes are searched for only from two loops on.
        if (loops.getNumLoops() < 2) {
            continue;
        }
        loops.findHoles(corners, mesh.getPositions());
        // A face with three holes adds 1 to polygons and 3 to holes.
        polygons += loops.getNumHoles() > 0 ? 1 : 0;
        holes += loops.getNumHoles();
    }
    if (polygons > 0) {
        KRLogServer::userLog(
            "%s: %d polygon(s) with %lld hole(s) in all (each boundary runs over a bridge edge to its "
            "hole and back): cut with their holes kept",
            what, polygons, holes);
    }
}

void ZozedudeRunReport::logUnusedVertices(const char* what, const KRMesh& mesh) {
    const int vertices = mesh.getNumVertices();
    KRBoolArray used(vertices, false);
    for (const int v : mesh.getCornerIndices()) {
        // An index outside the vertex range has no bit to set. A vertex shared by several faces
        // sets the same bit again and so counts once.
        if (v >= 0 && v < vertices) {
            used.setBit(v);
        }
    }
    const long long unused = used.getNumberOfBitCleared();
    if (unused > 0) {
        KRLogServer::userLog(
            "%s: %lld of its %d vertices are used by no face (a file cut short keeps the vertices of the faces "
            "it lost)",
            what, unused, vertices);
    }
}

KRStringC ZozedudeRunReport::damageText(const KRArray<KRStringC>& damagedParts) {
    if (damagedParts.empty()) {
        return KRStringC();
    }
    KRStringC text("Warning: the result is damaged: ");
    // With 13 damaged parts, 10 are told and the text ends in "; and 3 more damaged part(s)".
    const long long told = std::min<long long>(damagedParts.size(), kMaxDamagedPartsTold);
    for (long long i = 0; i < told; ++i) {
        text += (i > 0 ? "; " : "") + damagedParts[i];
    }
    if (damagedParts.size() > told) {
        text += KRStringC::SPrintf("; and %lld more damaged part(s)", damagedParts.size() - told);
    }
    return text;
}

void ZozedudeRunReport::startPhase(const char* name) {
    endPhase();
    m_phase = name;
    m_open = true;
    m_phaseStart = KRTimeServer::getMonotonicTimeInS();
}

void ZozedudeRunReport::endPhase() {
    // The flag keeps a phase from being logged twice, as when startPhase follows an explicit
    // endPhase.
    if (!m_open) {
        return;
    }
    KRLogServer::userLog("Phase %s: %.3f s", m_phase, KRTimeServer::getMonotonicTimeInS() - m_phaseStart);
    m_open = false;
}
