#include "remesher/core/KRAutoRetopoAlgoRunner.h"

#include "algo/refmesh/KRRefMeshBuilder.h"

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
    m_algo.followBorders = settings.followBorders;
    m_algo.freezeBorders = settings.freezeBorders;
    m_algo.maxThreadCount = settings.maxThreadCount;

    KRSplitOptions& split = m_algo.splitOptions;
    split.targetQuadCount = settings.targetQuadCount;
    split.targetEdgeLength = settings.targetEdgeLength;

    KRSizeFieldOptions& size = m_algo.sizeFieldOptions;
    size.freezeBordersCoefInv = settings.freezeBordersCoefInv;
    size.maxQuadRatio = settings.maxQuadRatio;
    size.exactQuadCount = settings.exactQuadCount;
    size.varDensityRatio = settings.varDensityRatio;
    size.numPointCirc = settings.numPointCirc;
    size.useVertexColorMap = settings.useVertexColorMap;
    size.sizeFieldMode = settings.sizeFieldMode;
    size.variableTELFilePath = settings.variableTELFilePath;

    m_algo.extractionOptions.keepVertexColors = settings.keepVertexColors;
    m_algo.resultOptions.curvesColorPolygroups = settings.curvesColorPolygroups;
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
