#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"

class KRMesh;

// What the user log tells of a run, so that a user sees what happened
// without opening the files: the counts of the input and of the result, and
// the time each phase took.
//
// Times are read on the monotonic clock: the application clock that stamps
// the log lines counts whole seconds, too coarse for phases that take
// milliseconds.
class ZozedudeRunReport {
public:
    // "<what>: V vertices, F faces (q quads, t triangles, n n-gons), P parts,
    // B borders": parts are the groups of faces joined by edges, borders the
    // loops of open edges (KRMeshPartsAndBorders, the numbers of
    // KRMiscMeshAlgo::countBorderLoops, so that the open edges beside a
    // non-manifold edge count too, without building the mesh's caches for a
    // log line).
    static void logMesh(const char* what, const KRMesh& mesh);
    // How many of the mesh's vertices no face uses, when there are any: an
    // input cut short (an OBJ file ending at a line end) reads as a whole
    // file, and only these vertices tell what was lost.
    static void logUnusedVertices(const char* what, const KRMesh& mesh);
    // The polygons with holes among the mesh's faces (a boundary that runs
    // round the outside, over a bridge edge, round a hole and back), when
    // there are any: they are cut with their holes kept.
    static void logPolygonsWithHoles(const char* what, const KRMesh& mesh);
    // The one text that tells a host or a progress file's reader which parts
    // of a delivered result are damaged and how: "Warning: the result is
    // damaged: Part 3: 2 border loops for 3; Part 5: 1 face turned over",
    // the first kMaxDamagedPartsTold parts and how many more; empty when no
    // part is damaged.
    static KRStringC damageText(const KRArray<KRStringC>& damagedParts);
    static constexpr int kMaxDamagedPartsTold = 10;

    // Ends the phase under way (its line names it with its time) and starts
    // the named one; the name must outlive the phase.
    void startPhase(const char* name);
    // Ends the phase under way, if any.
    void endPhase();
    // The phase under way, or the last one between two: where the run is;
    // null before the first.
    const char* phase() const { return m_phase; }

private:
    double m_phaseStart = 0.0;
    const char* m_phase = nullptr;
    bool m_open = false;
};
