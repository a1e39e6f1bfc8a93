#pragma once

#include "KRBenchPartSurfaces.h"
#include "KRFieldPhasesOnly.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/core/KRCurvatureDirAlgo.h"

#include <map>
#include <memory>
#include <utility>

// One remesher part over a generated surface for the benchmarks of the
// remesher's phases, and a cache that keeps one part per surface and size
// for all the benchmarks of a program.
namespace KRBenchFieldPart {

enum Surface { kTorus, kSphere };

// One part over a surface of about `vertices` vertices, its remesher of
// kind Algo, without symmetry.
template <class Algo>
class Part {
public:
    Part(Surface surface, long long vertices) : part(new ARA_SubMeshData(&algo)) {
        part->partIndex = 0;
        part->inputRefMesh = (surface == kTorus ? KRBenchPartSurfaces::torusPart(vertices, part->baseTEL)
                                                : KRBenchPartSurfaces::spherePart(vertices, part->baseTEL))
                                 .release();
        algo.subMeshes.push_back(part);
        local().symmetryUse = 0;
        local().setMesh(part->inputRefMesh, true);
    }
    KRCurvatureDirAlgo& local() { return *part->curvatureDirAlgo; }

    Algo algo;
    ARA_SubMeshData* part;
};

// The part of that surface and size, made on first use.
template <class P>
P& partOf(Surface surface, long long vertices) {
    static std::map<std::pair<int, long long>, std::unique_ptr<P>> parts;
    std::unique_ptr<P>& part = parts[{surface, vertices}];
    if (!part) {
        part = std::make_unique<P>(surface, vertices);
    }
    return *part;
}

}  // namespace KRBenchFieldPart
