#pragma once

class KRMesh;

// The manifold repair of the import clean-up in the form the mesh file
// formats call it, and its installation into them, which the engine's
// start-up does.
class KRMeshImportRepair {
public:
    KRMeshImportRepair() = delete;

    // The manifold repair (mode 0) with the import's choices: reoriented,
    // fake topological holes welded, unused vertices removed.
    static void makeManifold(KRMesh& mesh);
    // Installs it into the import clean-up; false removes it.
    static void install(bool on);
};
