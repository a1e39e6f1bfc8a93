/*
 * Pins the values a newly constructed builder starts with and its answer about exporting
 * conversion steps. The tests read and write public fields directly, with no mesh and no build, so
 * a deliberate change of a default has to be repeated here.
 */
#include "algo/refmesh/KRRefMeshBuilder.h"
#include "framework3d/maps/KRSetMeshMapOptions.h"

#include <gtest/gtest.h>

TEST(KRRefMeshBuilderTest, AFreshBuilderHoldsTheDefaultSettings) {
    const KRRefMeshBuilder builder;
    EXPECT_EQ(nullptr, builder.retopoAlgo);
    EXPECT_EQ(nullptr, builder.progressBar);
    EXPECT_TRUE(builder.symAxis.empty());
    EXPECT_TRUE(builder.symLocal);
    EXPECT_EQ(50000, builder.decimationTargetVertexCount);
    // The float settings go through EXPECT_FLOAT_EQ, which allows four units in the last place;
    // integers, flags and pointers must match exactly.
    EXPECT_FLOAT_EQ(1.6f, builder.workingVerticesPerQuad);
    EXPECT_EQ(8000, builder.minWorkingVertexCount);
    EXPECT_EQ(50000, builder.workingVertexBudget);
    EXPECT_EQ(0, builder.targetQuadCount);
    EXPECT_FLOAT_EQ(-1.0f, builder.targetEdgeLength);
    EXPECT_FALSE(builder.partialAsWhole);
    EXPECT_FALSE(builder.freezeBorders);
    EXPECT_EQ(-1, builder.densifyMaxVertexCount);
    EXPECT_EQ(4, builder.densifyIterations);
    EXPECT_TRUE(builder.usePolygroups);
    EXPECT_TRUE(builder.useHardEdges);
    EXPECT_FALSE(builder.keepDecimatedCopy);
    EXPECT_TRUE(builder.autoDetectHardEdges);
    EXPECT_FLOAT_EQ(0.5236f, builder.hardEdgeAngle);
    EXPECT_FALSE(builder.uvSeamsAsHardEdges);
    EXPECT_FLOAT_EQ(0.5f, builder.denoiseStrength);
    EXPECT_EQ(-1, builder.maxThreadCount);
    EXPECT_FALSE(builder.buildStarted);
    EXPECT_FALSE(builder.isPartialRetopo);
    EXPECT_FALSE(builder.hardEdgesActive);
    EXPECT_FLOAT_EQ(-1.0f, builder.meshArea);
    EXPECT_EQ(-1, builder.featureState);
    EXPECT_EQ(-1, builder.topologyFixCount);
    EXPECT_EQ(-1, builder.densifySplitCount);
    // Compared exactly, unlike the float settings above: a component that is merely close to zero
    // fails.
    for (float plane : builder.mirrorPlanes) {
        EXPECT_EQ(0.0f, plane);
    }
    EXPECT_TRUE(builder.extractedCurves.empty());
    EXPECT_EQ(0, builder.decimatedMesh.getNumVertices());
    EXPECT_EQ("RefMeshBuilder", KRRefMeshBuilder::s_refMeshBuilderCategory().category);
}

TEST(KRRefMeshBuilderTest, NoConversionStepIsExportedBeforeOrAfterTheFirstBuild) {
    KRRefMeshBuilder builder;
    // Writing the flag by hand reaches both states without running a build. The same builder
    // serves both passes, giving twelve checks, and the message names the step and state that
    // failed.
    for (const bool started : {false, true}) {
        builder.buildStarted = started;
        for (int step = 0; step < 6; ++step) {
            EXPECT_FALSE(builder.MustExportConvertStep(step)) << "step " << step << " started " << started;
        }
    }
}
