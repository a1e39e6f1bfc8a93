#pragma once

#include "algo/refmesh/KRRefMeshBuilder.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Meshes and a remesher with scripted phases for the remesher tests.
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

// The script of a remesher's phases: the results the test chooses. Every
// call is recorded as "phase:partIndex"; `hook` runs first (to throw, to ask
// an abort...).
struct ScriptedPhases {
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
};

// A remesher whose phases follow a script. The reference mesh is a copy of
// the input, the quad target the remesher's own, and a part's result mesh a
// copy of its part mesh, with an empty polygroup map when the script's
// emptyPolygroups is set.
class ScriptedAlgo : public KRAutoRetopoAlgo {
public:
    // The script and its hooks are the test's own state, not made for
    // threads: the parts run one after the other.
    explicit ScriptedAlgo(ScriptedPhases& script) : m_script(script) { maxThreadCount = 1; }

    void calcBaseTEL(ARA_SubMeshData& p) override { m_script.run("baseTEL", &p); }
    KRPartOutcome computeSmoothVF(ARA_SubMeshData& p) override { return m_script.run("smooth", &p); }
    KRPartOutcome computeUVCutting(ARA_SubMeshData& p) override { return m_script.run("cutting", &p); }
    KRPartOutcome computeTEL(ARA_SubMeshData& p) override { return m_script.run("tel", &p); }
    KRPartOutcome computeUVs(ARA_SubMeshData& p) override { return m_script.run("uvs", &p); }
    KRPartOutcome computeMeshFromUVs(ARA_SubMeshData& p) override {
        const KRPartOutcome result = m_script.run("meshing", &p);
        p.resultMesh.copy(*p.inputRefMesh, false);
        if (m_script.emptyPolygroups) {
            p.resultMesh.getMeshMapsForModif().getOrCreateMap_internal<int>(KRMeshMaps::s_polygroupMapId, 1, nullptr);
        }
        return result;
    }
    int doFinalOuputMeshMirroring() override {
        m_script.run("mirror", nullptr);
        return 0;
    }
    void onChooseVarsToRound_SmoothVF_AddEquationIterMethod(KRChooseVarsToRoundEvent<double>& event) override {
        m_script.run("chooseSmoothAdd", partOf(event));
    }
    void onChooseVarsToRound_SmoothVF_UseIntVarMethod(KRChooseVarsToRoundEvent<double>& event) override {
        m_script.run("chooseSmoothInt", partOf(event));
    }
    void onChooseVarsToRound_InterpVF_AddEquationIterMethod(KRChooseVarsToRoundEvent<double>& event) override {
        m_script.run("chooseInterpAdd", partOf(event));
    }
    void onChooseVarsToRound_InterpVF_UseIntVarMethod(KRChooseVarsToRoundEvent<double>& event) override {
        m_script.run("chooseInterpInt", partOf(event));
    }
    void onChooseVarsToRound_MixVF_AddEquationIterMethod(KRChooseVarsToRoundEvent<double>& event) override {
        m_script.run("chooseMix", partOf(event));
    }
    void onChooseVarsToRound_CalcUVs(KRChooseVarsToRoundEvent<double>& event) override {
        m_script.run("chooseUVs", partOf(event));
    }
    void onRoundingDone_SmoothVF(KRRoundingDoneEvent<double>& event) override {
        m_script.run("doneSmooth", partOf(*event.chooseEvent));
    }

protected:
    KRRunOutcome buildRefMeshForAlgo(KRMesh& out, KRMesh& input) override {
        m_script.run("build", nullptr);
        out.copy(input, false);
        return m_script.buildResult;
    }
    void cutRefMeshWithInterpolatingCurves(ARA_SubMeshData& p) override { m_script.run("cut", &p); }
    void densifyAroundInterpConstraintIncompatibilities(ARA_SubMeshData& p) override { m_script.run("densify", &p); }
    KRPartOutcome buildCurvaturesForRetopo(ARA_SubMeshData& p, bool, bool) override {
        return m_script.run("local", &p);
    }

private:
    static ARA_SubMeshData* partOf(const KRChooseVarsToRoundEvent<double>& event) {
        return static_cast<ARA_SubMeshData*>(event.userData);
    }

    ScriptedPhases& m_script;
};

}  // namespace KRAutoRetopoTestSupport
