#pragma once

#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/core/KRAutoRetopoRunner.h"

// The engine's built-in remesher: the remeshing driver's interface over one
// KRAutoRetopoAlgo. The settings record lands in the remesher's and its
// reference-mesh builder's fields of the same meaning (the symmetry mode
// first, then the phases' option records); the run's quad target reaches
// the builder through the remesher's split options when the build starts.
class KRAutoRetopoAlgoRunner : public KRAutoRetopoRunner {
public:
    void setProgressBar(KRProgressBar* bar) override;
    void setSettings(const KRAutoRetopoSettings& settings) override;
    void setInputRefMesh(KRMesh* mesh, bool clearOutputs) override;
    void setInputRefMesh_IsPartialRetopoCase(bool partial) override;
    void setUserCurves(const KRArray<KRCountedPtr<KRCurvOnMesh>>& curves) override;
    KRRunOutcome doComputeRemesh() override;
    KRMesh& getOutputMesh() override;
    KRArray<KRStringC> getDamagedParts() const override { return m_algo.damagedParts; }

    KRAutoRetopoAlgo& getAlgo() { return m_algo; }

private:
    static void applyBuilderSettings(KRRefMeshBuilder& builder, const KRAutoRetopoSettings::RefMeshBuilder& settings);
    void applyRemesherSettings(const KRAutoRetopoSettings& settings);

    KRAutoRetopoAlgo m_algo;
};
