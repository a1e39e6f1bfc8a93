#pragma once

#include "ARA_SubMeshData.h"
#include "KRAutoRetopoAlgo.h"
#include "KRAutoRetopoPhases.h"
#include "KRMesh.h"
#include "KRMeshMaps.h"
#include "KRRefMeshBuilder.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Meshes and a scripted phase set for the remesher tests.
namespace KRAutoRetopoTestSupport {

// A triangle mesh over the positions and corner triples.
inline std::unique_ptr<KRMesh> triangleMesh(KRArray<KRVec3f> positions, KRArray<int> corners) {
    auto mesh = std::make_unique<KRMesh>();
    mesh->getVerticesArrayForModif_internal().swap(positions);
    mesh->refreshPositionsView();
    mesh->swapTriangles(corners);
    return mesh;
}

// A planar grid of columns x rows squares of side step, each cut into two
// triangles, starting at origin in the z = 0 plane.
inline std::unique_ptr<KRMesh> triangleGrid(int columns, int rows, float step, const KRVec3f& origin) {
    KRArray<KRVec3f> positions;
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c) {
            positions.push_back(origin + KRVec3f(c * step, r * step, 0.0f));
        }
    }
    KRArray<int> corners;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int v = r * (columns + 1) + c;
            for (const int k : {v, v + 1, v + columns + 1, v + columns + 1, v + 1, v + columns + 2}) {
                corners.push_back(k);
            }
        }
    }
    return triangleMesh(positions, corners);
}

// The meshes appended into one.
inline std::unique_ptr<KRMesh> joined(std::initializer_list<const KRMesh*> meshes) {
    auto out = std::make_unique<KRMesh>();
    for (const KRMesh* m : meshes) {
        out->addMesh(*m, nullptr);
    }
    return out;
}

// A phase set whose results the test chooses. Every call is recorded as
// "phase:partIndex"; `hook` runs first (to throw, to ask an abort...). The
// reference mesh is a copy of the input, the quad target the remesher's
// own, and a part's result mesh a copy of its part mesh, with an empty
// polygroup map when emptyPolygroups is set.
class ScriptedPhases : public KRAutoRetopoPhases {
public:
    std::vector<std::string> calls;
    // By phase name ("smooth", "uvs"...), then by part (-1 any part).
    std::map<std::string, std::map<int, KRPartOutcome>> results;
    std::function<void(const std::string& phase, ARA_SubMeshData* part)> hook;
    KRRunOutcome buildResult = KRRunOutcome::kDone;
    bool emptyPolygroups = false;

    KRPartOutcome run(const std::string& phase, ARA_SubMeshData* part) {
        const int index = part != nullptr ? part->partIndex : -1;
        calls.push_back(phase + ":" + std::to_string(index));
        if (hook) {
            hook(phase, part);
        }
        const auto byPart = results.find(phase);
        if (byPart == results.end()) {
            return KRPartOutcome::kDone;
        }
        auto it = byPart->second.find(index);
        if (it == byPart->second.end()) {
            it = byPart->second.find(-1);
        }
        return it != byPart->second.end() ? it->second : KRPartOutcome::kDone;
    }
    bool called(const std::string& call) const {
        for (const std::string& c : calls) {
            if (c == call) {
                return true;
            }
        }
        return false;
    }

    KRRunOutcome buildRefMeshForAlgo(KRAutoRetopoAlgo& algo, KRMesh& refMesh, KRMesh& input) override {
        run("build", nullptr);
        refMesh.copy(input, false);
        algo.getRefMeshBuilder()->remeshTargetQuadCount = algo.targetQuadCount;
        return buildResult;
    }
    void cutRefMeshWithInterpolatingCurves(KRAutoRetopoAlgo&, ARA_SubMeshData& p) override { run("cut", &p); }
    void densifyAroundInterpConstraintIncompatibilities(KRAutoRetopoAlgo&, ARA_SubMeshData& p) override {
        run("densify", &p);
    }
    void calcBaseTEL(KRAutoRetopoAlgo&, ARA_SubMeshData& p) override { run("baseTEL", &p); }
    KRPartOutcome buildCurvaturesForRetopo(KRAutoRetopoAlgo&, ARA_SubMeshData& p, bool, bool) override {
        return run("local", &p);
    }
    KRPartOutcome computeSmoothVF(KRAutoRetopoAlgo&, ARA_SubMeshData& p) override { return run("smooth", &p); }
    KRPartOutcome computeUVCutting(KRAutoRetopoAlgo&, ARA_SubMeshData& p) override { return run("cutting", &p); }
    KRPartOutcome computeTEL(KRAutoRetopoAlgo&, ARA_SubMeshData& p) override { return run("tel", &p); }
    KRPartOutcome computeUVs(KRAutoRetopoAlgo&, ARA_SubMeshData& p) override { return run("uvs", &p); }
    KRPartOutcome computeMeshFromUVs(KRAutoRetopoAlgo&, ARA_SubMeshData& p) override {
        const KRPartOutcome result = run("meshing", &p);
        p.resultMesh.copy(*p.inputRefMesh, false);
        if (emptyPolygroups) {
            p.resultMesh.getMeshMapsForModif().getOrCreateMap_internal<int>(KRMeshMaps::s_polygroupMapId, 1,
                                                                            nullptr);
        }
        return result;
    }
    void doFinalOuputMeshMirroring(KRAutoRetopoAlgo&) override { run("mirror", nullptr); }
    void onChooseVarsToRound_SmoothVF_AddEquationIterMethod(KRAutoRetopoAlgo&, ARA_SubMeshData& p,
                                                            KRChooseVarsToRoundEvent<double>&) override {
        run("chooseSmoothAdd", &p);
    }
    void onChooseVarsToRound_SmoothVF_UseIntVarMethod(KRAutoRetopoAlgo&, ARA_SubMeshData& p,
                                                      KRChooseVarsToRoundEvent<double>&) override {
        run("chooseSmoothInt", &p);
    }
    void onChooseVarsToRound_InterpVF_AddEquationIterMethod(KRAutoRetopoAlgo&, ARA_SubMeshData& p,
                                                            KRChooseVarsToRoundEvent<double>&) override {
        run("chooseInterpAdd", &p);
    }
    void onChooseVarsToRound_InterpVF_UseIntVarMethod(KRAutoRetopoAlgo&, ARA_SubMeshData& p,
                                                      KRChooseVarsToRoundEvent<double>&) override {
        run("chooseInterpInt", &p);
    }
    void onChooseVarsToRound_MixVF_AddEquationIterMethod(KRAutoRetopoAlgo&, ARA_SubMeshData& p,
                                                         KRChooseVarsToRoundEvent<double>&) override {
        run("chooseMix", &p);
    }
    void onChooseVarsToRound_CalcUVs(KRAutoRetopoAlgo&, ARA_SubMeshData& p,
                                     KRChooseVarsToRoundEvent<double>&) override {
        run("chooseUVs", &p);
    }
    void onRoundingDone_SmoothVF(KRAutoRetopoAlgo&, ARA_SubMeshData& p, KRRoundingDoneEvent<double>&) override {
        run("doneSmooth", &p);
    }
};

}  // namespace KRAutoRetopoTestSupport
