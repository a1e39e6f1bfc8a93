#pragma once

struct ARA_SubMeshData;

// The check of a part's UV set before its grid is traced: what would make
// the tracing miss cells. The tracing runs whatever is found (the hole
// fixing repairs the cells it misses); the findings go to the user log.
class KRMeshingUVCheck {
public:
    struct Report {
        int nonFiniteUVs = 0;
        // Triangles whose UV orientation is against that of most triangles
        // (folds), and those of zero UV area.
        int flippedTriangles = 0;
        int flatTriangles = 0;
        // Singular vertices with a UV that is not a grid point.
        int offGridSingularVertices = 0;
        // Seam edges whose two charts are not related by the edge's
        // quarter-turn jump and an integer translation.
        int mismatchedSeamEdges = 0;
        // Seam edges whose charts do not match either, but which the UV
        // system leaves free on purpose (the part's openSeamEdges: pole
        // stars, partial-pole cuts): no fault of the solve, though the
        // tracing still misses cells there.
        int openSeamEdges = 0;

        bool anyFinding() const {
            return nonFiniteUVs + flippedTriangles + flatTriangles + offGridSingularVertices + mismatchedSeamEdges +
                       openSeamEdges >
                   0;
        }
    };

    // The meshing block's part-mesh pointers must be set.
    static Report check(const ARA_SubMeshData& part);
    // check, with one user-log line when anything was found.
    static Report checkAndLog(const ARA_SubMeshData& part);
};
