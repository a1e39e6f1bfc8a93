#pragma once

struct ARA_SubMeshData;

// Walks that close a loop or two away from the rest of a part's grid leave
// islands of one or two faces lying on the part's surface beside its result
// (the hole filling would then close a lone quad into a two-face pillow).
// Such an island is no piece of the surface: it is dropped, and the user log
// says so. A piece of the part surface whose whole result is that small
// keeps it.
class KRMeshingIslands {
public:
    KRMeshingIslands() = delete;

    // The largest piece that counts as an island.
    static constexpr int kMaxIslandFaces = 2;

    // Turns the faces of the islands into bad faces (every corner on one
    // vertex) for the next clean-up to remove; the number of islands.
    static int markTinyIslands(ARA_SubMeshData& part);
};
