#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"
#include "remesher/core/KRAutoRetopoSettings.h"
#include "remesher/core/KRRunOutcome.h"

#include <memory>

class KRCurvOnMesh;
class KRMesh;
class KRProgressBar;

// The remesher as the remeshing driver runs it: one object per run, given a
// progress bar, its settings, the input mesh and the guide curves, asked
// once to compute, and read for its output mesh afterwards.
//
// The driver knows the remesher only through this interface and obtains it
// from create(), so the remesher behind it can be replaced (the tests put
// their own through setFactory) without any change to the driver. The
// default factory gives the built-in remesher, KRAutoRetopoAlgoRunner.
//
// Calling order: setProgressBar, setSettings, setInputRefMesh(mesh, true),
// setInputRefMesh_IsPartialRetopoCase(false), setUserCurves,
// doComputeRemesh, getOutputMesh; setInputRefMesh(nullptr, false) once the
// input mesh is gone.
class KRAutoRetopoRunner {
public:
    using Factory = std::unique_ptr<KRAutoRetopoRunner> (*)();

    virtual ~KRAutoRetopoRunner() = default;

    // Every phase reports to the bar and polls it for an abort. Not owned.
    virtual void setProgressBar(KRProgressBar* bar) = 0;
    virtual void setSettings(const KRAutoRetopoSettings& settings) = 0;
    // The mesh to remesh, not owned; with clearOutputs the previous output
    // is dropped when the mesh changes.
    virtual void setInputRefMesh(KRMesh* mesh, bool clearOutputs) = 0;
    virtual void setInputRefMesh_IsPartialRetopoCase(bool partial) = 0;
    virtual void setUserCurves(const KRArray<KRCountedPtr<KRCurvOnMesh>>& curves) = 0;
    // kDone, kAborted after an abort request, the failure otherwise.
    virtual KRRunOutcome doComputeRemesh() = 0;
    // The result of the last successful run.
    virtual KRMesh& getOutputMesh() = 0;
    // The parts of that result that came back damaged, one text each
    // ("Part 3: 2 border loops for 3, 4 faces turned over"); none for a
    // whole result, and for a remesher that checks nothing.
    virtual KRArray<KRStringC> getDamagedParts() const { return {}; }

    // A new remesher from the current factory (a test factory may give null).
    static std::unique_ptr<KRAutoRetopoRunner> create();
    // Replaces the factory (null restores the default) and answers the
    // previous one.
    static Factory setFactory(Factory factory);
};
