#pragma once

#include "framework3d/mesh/KRCurvOnMesh.h"
#include "framework3d/mesh/KRMesh.h"
#include "remesher/core/KRAutoRetopoRunner.h"

#include <functional>

class KRProgressBar;

// A remesher the tests put behind the driver's entry point in place of the
// real one: it records what the driver gave it, advances the progress bar
// through a few steps (polling for an abort after each) and then behaves as
// the test asks.
class KRTestRemesher : public KRAutoRetopoRunner {
public:
    enum class Behaviour {
        // The output is the input cut into triangles, with its face maps.
        Triangulate,
        // The output is a fixed strip of two quads with polygroups 7 and 8.
        FixedQuads,
        // The remesher stops as if asked to abort.
        Abort,
        ThrowBadAlloc,
        // The remesher fails (the reference mesh could not be built).
        FailCode,
        // The remesher succeeds with an empty output.
        Empty,
        // FixedQuads, with kDamagedParts of its parts damaged.
        Damaged,
    };
    static constexpr int kDamagedParts = 12;

    // What the driver handed the last run.
    struct Received {
        int runs = 0;
        KRAutoRetopoSettings settings;
        int numCurves = 0;
        float firstCurveStrength = 0.0f;
        int firstCurveType = 0;
        KRMesh input;
    };

    static constexpr int kSteps = 4;

    static Behaviour s_behaviour;
    // Built on first use, like every process-wide mesh.
    static Received& received();
    // Called after each step of a run, before the abort poll.
    static std::function<void()>& afterEachStep();

    static std::unique_ptr<KRAutoRetopoRunner> create();
    // The recordings and the behaviour back to their defaults.
    static void reset();

    void setProgressBar(KRProgressBar* bar) override { m_bar = bar; }
    void setSettings(const KRAutoRetopoSettings& settings) override { m_settings = settings; }
    void setInputRefMesh(KRMesh* mesh, bool clearOutputs) override;
    void setInputRefMesh_IsPartialRetopoCase(bool) override {}
    void setUserCurves(const KRArray<KRCountedPtr<KRCurvOnMesh>>& curves) override { m_curves = curves; }
    KRRunOutcome doComputeRemesh() override;
    KRMesh& getOutputMesh() override { return m_output; }
    // Part k: "k faces turned over", for the parts 1 to kDamagedParts when
    // the behaviour is Damaged.
    KRArray<KRStringC> getDamagedParts() const override;

    KRMesh* getInputMesh() const { return m_input; }

private:
    void record();
    KRRunOutcome produceOutput();

    KRProgressBar* m_bar = nullptr;
    KRAutoRetopoSettings m_settings;
    KRMesh* m_input = nullptr;
    KRArray<KRCountedPtr<KRCurvOnMesh>> m_curves;
    KRMesh m_output;
};

// Puts the test remesher behind the entry point for the scope's length.
class KRTestRemesherScope {
public:
    explicit KRTestRemesherScope(KRTestRemesher::Behaviour behaviour);
    ~KRTestRemesherScope();
    KRTestRemesherScope(const KRTestRemesherScope&) = delete;
    KRTestRemesherScope& operator=(const KRTestRemesherScope&) = delete;

private:
    KRAutoRetopoRunner::Factory m_previous;
};
