#pragma once

// The options of the quad extraction that builds a part's result mesh from
// its integer-grid UVs (computeMeshFromUVs). keepVertexColors comes from the
// run's settings; the rest are internal switches.
struct KRExtractionOptions {
    // The part mesh's vertex colours are interpolated at the result's
    // vertices, and kept through the final mirroring.
    bool keepVertexColors = false;
    // The integer-grid tracing first follows a link already traced from the
    // node in the matching direction.
    bool tracingReuseLinks = true;
    // The polygon registration links the polygons' edges.
    bool addPolyEdgeLinks = true;
    // Each part result is relaxed towards the field.
    bool relaxPostProcess = true;
    // Each part result gets its final clean-up.
    bool finalClean = true;
    // The n-gons of each part result become quads.
    bool nGonToQuad = true;
    // Inner holes of the result are filled (non-zero).
    unsigned char fillInnerHoles = 1;
};
