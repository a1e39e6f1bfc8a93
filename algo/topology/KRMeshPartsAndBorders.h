#pragma once

class KRMeshTopology;

// The number of parts and of border loops of a mesh, as a run reports them
// for its input and its result: the same numbers as the charts cache's chart
// count (faces joined by edges, a non-manifold edge joining all its faces,
// faces touching only at a vertex not) and KRMiscMeshAlgo::countBorderLoops.
//
// Those build the topology and charts caches of the mesh, most of a large
// input's load. Here one pass over the faces' corners counts both when the
// borders are simple: every edge has one or two uses, the two uses of an
// edge run opposite ways, no face repeats a vertex from one corner to the
// next, and no vertex has more than two border edges. The border loops are
// then the cycles of the border edges, which the walk of the charts cache
// follows edge for edge. Any other mesh (a non-manifold or badly oriented
// edge, a pinched border, a bad vertex index) is counted through the caches,
// so that the numbers never differ.
class KRMeshPartsAndBorders {
public:
    KRMeshPartsAndBorders() = delete;

    struct Counts {
        int parts = 0;
        int borders = 0;
    };
    // Both 0 for a mesh without faces. Nothing is written to the mesh; only
    // the counting through the caches builds caches.
    static Counts count(const KRMeshTopology& topology);
    // The same numbers, always through the caches.
    static Counts countThroughCaches(const KRMeshTopology& topology);
};
