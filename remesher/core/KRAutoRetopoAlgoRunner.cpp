#include "KRAutoRetopoAlgoRunner.h"

#include "KRAutoRetopoBuiltInPhases.h"
#include "KRRefMeshBuilder.h"

KRAutoRetopoAlgoRunner::KRAutoRetopoAlgoRunner() { m_algo.setPhases(&KRAutoRetopoBuiltInPhases::instance()); }

void KRAutoRetopoAlgoRunner::setProgressBar(KRProgressBar* bar) {
    m_algo.progressBar = bar;
    m_algo.getRefMeshBuilder()->progressBar = bar;
}

void KRAutoRetopoAlgoRunner::setSettings(const KRAutoRetopoSettings& settings) {
    applyBuilderSettings(*m_algo.getRefMeshBuilder(), settings.refMeshBuilder);
    applyRemesherSettings(settings);
}

void KRAutoRetopoAlgoRunner::applyBuilderSettings(KRRefMeshBuilder& builder,
                                                  const KRAutoRetopoSettings::RefMeshBuilder& settings) {
    builder.symAxis = settings.symAxis;
    builder.symLocal = settings.symLocal;
    builder.targetQuadCount = settings.targetQuadCount;
    builder.targetEdgeLength = settings.targetEdgeLength;
    builder.denoiseStrength = settings.denoiseStrength;
    builder.freezeBorders = settings.freezeBorders;
    builder.hardEdgeAngle = settings.hardEdgeAngle;
    builder.usePolygroups = settings.usePolygroups;
    builder.useHardEdges = settings.useHardEdges;
    builder.keepDecimatedCopy = settings.keepDecimatedCopy;
    builder.autoDetectHardEdges = settings.autoDetectHardEdges;
}

void KRAutoRetopoAlgoRunner::applyRemesherSettings(const KRAutoRetopoSettings& settings) {
    m_algo.setSymmetryMode(settings.symmetryMode);
    m_algo.symLocal = settings.symLocal;
    m_algo.followBorders = settings.followBorders;
    m_algo.freezeBorders = settings.freezeBorders;
    m_algo.freezeBordersCoefInv = settings.freezeBordersCoefInv;
    m_algo.targetEdgeLength = settings.targetEdgeLength;
    m_algo.targetQuadCount = settings.targetQuadCount;
    m_algo.maxQuadRatio = settings.maxQuadRatio;
    m_algo.exactQuadCount = settings.exactQuadCount;
    m_algo.varDensityRatio = settings.varDensityRatio;
    m_algo.numPointCirc = settings.numPointCirc;
    m_algo.useVertexColorMap = settings.useVertexColorMap;
    m_algo.sizeFieldMode = settings.sizeFieldMode;
    m_algo.variableTELFilePath = settings.variableTELFilePath;
    m_algo.keepVertexColors = settings.keepVertexColors;
    m_algo.gradEqWeightMax = settings.gradEqWeightMax;
    m_algo.maxThreadCount = settings.maxThreadCount;
    m_algo.curvesColorPolygroups = settings.curvesColorPolygroups;
}

void KRAutoRetopoAlgoRunner::setInputRefMesh(KRMesh* mesh, bool clearOutputs) {
    m_algo.setInputRefMesh(mesh, clearOutputs);
}

void KRAutoRetopoAlgoRunner::setInputRefMesh_IsPartialRetopoCase(bool partial) {
    m_algo.setInputRefMesh_IsPartialRetopoCase(partial);
}

void KRAutoRetopoAlgoRunner::setUserCurves(const KRArray<KRCountedPtr<KRCurvOnMesh>>& curves) {
    m_algo.setUserCurves(curves);
}

KRRunOutcome KRAutoRetopoAlgoRunner::doComputeRemesh() { return m_algo.doComputeRemesh(); }

KRMesh& KRAutoRetopoAlgoRunner::getOutputMesh() { return m_algo.outputMesh; }
