#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "remesher/param/KRTMeshTracer.h"

#include <functional>

struct ARA_SubMeshData;

// The integer unknowns of a part's UV system chosen together, from its
// relaxed solution: the T-mesh of the relaxed map is traced, its arcs get
// integer lengths that keep every face a rectangle, and each arc then ties
// the unknowns at its two ends (through the seams it crosses) to its
// integer length along it and to nothing across it. Those ties name every
// singular vertex's position and every seam's translation; their least
// squares solve reads the integer unknowns off. One solve with all of them
// fixed then makes the map, with no grid line shared by two features the
// relaxed map keeps apart.
class KRUVTMeshRounding {
public:
    // Integer arc lengths for a traced T-mesh; false with the reason.
    using Quantize = std::function<bool(const KRTMeshTracer::Result& tmesh, KRArray<int>& lengths, KRStringC& whyNot)>;

    // The value of each of integerVars (unknowns of the part's system) from
    // the relaxed solution (per unknown). False, with the reason, when the
    // part is not one the T-mesh covers (a border, curves, frozen borders, a
    // mirrored half), when the T-mesh cannot be traced or quantized, or
    // when its ties leave an integer unknown unnamed.
    static bool integerValues(const ARA_SubMeshData& part, const KRArray<double>& solution,
                              const KRArray<int>& integerVars, const Quantize& quantize, KRArray<double>& values,
                              KRStringC& whyNot);

    // Whether the part's features let the T-mesh cover it: false, with the
    // reason, for a mirrored part, frozen borders, and curves or followed
    // borders. Known before the part is solved, unlike its singular
    // vertices: the solve's setup may name a seam junction one.
    static bool coversFeatures(const ARA_SubMeshData& part, KRStringC& whyNot);

    // The UV triangles the solution turns over or flattens.
    static int foldedTriangles(const ARA_SubMeshData& part, const KRArray<double>& solution);
};
