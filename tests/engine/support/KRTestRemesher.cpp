/*
 * Gives the tests a remesher whose result is known in advance. The driver obtains a runner from
 * create() and hands it its inputs; doComputeRemesh then records them, walks through the progress
 * steps and lets produceOutput fill the output mesh. The behaviour, the recordings and the step
 * hook are shared by the whole process, so they outlast the runner and tests can read them after a
 * run. The progress bar and the input mesh must be set before a run, as both are dereferenced.
 */
#include "KRTestRemesher.h"

#include "framework/app/KRProgressBar.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRCurvOnMesh.h"
#include "framework3d/mesh/KRMeshTriMeshBridge.h"

#include <new>

KRTestRemesher::Behaviour KRTestRemesher::s_behaviour = KRTestRemesher::Behaviour::Triangulate;

KRTestRemesher::Received& KRTestRemesher::received() {
    static Received r;
    return r;
}

std::function<void()>& KRTestRemesher::afterEachStep() {
    static std::function<void()> f;
    return f;
}

namespace {

// Closes the progress level on each way out of the block, including the early return on an abort
// and an exception from the hook.
class ScopedLevel {
public:
    ScopedLevel(KRProgressBar& bar, float steps) : m_bar(bar) { m_bar.startNewLevel(steps); }
    ~ScopedLevel() { m_bar.endCurrentLevel(); }
    ScopedLevel(const ScopedLevel&) = delete;
    ScopedLevel& operator=(const ScopedLevel&) = delete;

private:
    KRProgressBar& m_bar;
};

// Vertices 0 to 2 form the lower row and 3 to 5 the upper one; the two quads share the edge from 1
// to 4, and each has one group entry.
void buildQuadStrip(KRMesh& mesh) {
    KRArray<KRVec3f> positions{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
    KRArray<int> quads{0, 1, 4, 3, 1, 2, 5, 4};
    KRArray<int> groups{7, 8};
    mesh.swapVertices(positions);
    mesh.swapQuads(quads);
    mesh.getMeshMapsForModif().swapPolygroups(groups, false);
}

}  // namespace

std::unique_ptr<KRAutoRetopoRunner> KRTestRemesher::create() { return std::make_unique<KRTestRemesher>(); }

void KRTestRemesher::reset() {
    s_behaviour = Behaviour::Triangulate;
    received().runs = 0;
    received().settings = KRAutoRetopoSettings();
    received().numCurves = 0;
    received().firstCurveStrength = 0.0f;
    received().firstCurveType = 0;
    received().input.clear();
    afterEachStep() = nullptr;
}

void KRTestRemesher::setInputRefMesh(KRMesh* mesh, bool clearOutputs) {
    // Setting the same mesh again keeps the former output, even when clearing is asked for.
    if (mesh != m_input && clearOutputs) {
        m_output.clear();
    }
    m_input = mesh;
}

void KRTestRemesher::record() {
    ++received().runs;
    received().settings = m_settings;
    received().numCurves = static_cast<int>(m_curves.size());
    if (!m_curves.empty()) {
        received().firstCurveStrength = m_curves[0]->strength;
        received().firstCurveType = m_curves[0]->type;
    }
    // A copy, so a test can inspect the input after the driver has changed or dropped its own
    // mesh.
    received().input.copy(*m_input, false);
}

KRRunOutcome KRTestRemesher::doComputeRemesh() {
    // Recorded before the first step, so an aborted run is counted too.
    record();
    {
        ScopedLevel level(*m_bar, static_cast<float>(kSteps));
        for (int step = 0; step < kSteps; ++step) {
            m_bar->startNextStep(1.0f);
            // The hook comes before the poll: an abort it requests in step 2 ends the run in step
            // 2, before any output is made.
            if (afterEachStep()) {
                afterEachStep()();
            }
            if (m_bar->mustAbort()) {
                return KRRunOutcome::kAborted;
            }
        }
    }
    return produceOutput();
}

KRArray<KRStringC> KRTestRemesher::getDamagedParts() const {
    KRArray<KRStringC> parts;
    // The behaviour is part of the loop condition, so the list is empty for the others. k serves
    // as both part number and face count: "Part 3: 3 faces turned over".
    for (int k = 1; s_behaviour == Behaviour::Damaged && k <= kDamagedParts; ++k) {
        parts.push_back(KRStringC::SPrintf("Part %d: %d faces turned over", k, k));
    }
    return parts;
}

KRRunOutcome KRTestRemesher::produceOutput() {
    switch (s_behaviour) {
        case Behaviour::Triangulate: {
            KRMeshTriMeshBridge::ConvertOptions options;
            options.carryMapsA = true;
            return KRMeshTriMeshBridge::meshToTriMesh(m_output, *m_input, options) ? KRRunOutcome::kDone
                                                                                   : KRRunOutcome::kFailed;
        }
        case Behaviour::FixedQuads:
        case Behaviour::Damaged:
            buildQuadStrip(m_output);
            return KRRunOutcome::kDone;
        case Behaviour::Abort:
            return KRRunOutcome::kAborted;
        case Behaviour::ThrowBadAlloc:
            throw std::bad_alloc();
        case Behaviour::FailCode:
            return KRRunOutcome::kFailed;
        case Behaviour::Empty:
            // Cleared explicitly, since a runner used twice may still hold the mesh of its earlier
            // run.
            m_output.clear();
            return KRRunOutcome::kDone;
    }
    return KRRunOutcome::kFailed;
}

KRTestRemesherScope::KRTestRemesherScope(KRTestRemesher::Behaviour behaviour)
    : m_previous(KRAutoRetopoRunner::setFactory(&KRTestRemesher::create)) {
    // reset() sets Triangulate, so the wanted behaviour has to be assigned after it.
    KRTestRemesher::reset();
    KRTestRemesher::s_behaviour = behaviour;
}

KRTestRemesherScope::~KRTestRemesherScope() {
    KRAutoRetopoRunner::setFactory(m_previous);
    KRTestRemesher::reset();
}
