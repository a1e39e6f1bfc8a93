#pragma once

class KRGridMesh;

// Operations on grids of points.
class KRGridMeshAlgo {
public:
    struct GridRelaxOptions {
        GridRelaxOptions() = default;

        bool doRelax = true;
        int iterationCount = 10;
    };

    // Smooths the inner points in place; the first and last rows and columns
    // stay fixed, so the grid keeps its outline.
    static void doGridRelax(KRGridMesh& grid, GridRelaxOptions& options);
};
