#pragma once

#include <gtest/gtest.h>

class KRMeshTopology;

// The connectivity check every mesh test runs after a mutation:
//     EXPECT_TRUE(validateConnectivity(*mesh));
//
// It checks the face storage (face starts well formed for the mesh type,
// every face with at least three corners, every corner index a vertex), then
// builds a fresh topology cache from the faces and checks it against them:
// each corner's edge joins its vertex and the next corner's vertex (no edge
// for two equal vertices), each edge's ends are sorted, no vertex pair has two
// edges, edges come by increasing smaller end, and the edge-to-corners,
// vertex-to-corners, vertex-to-edges and corner-to-face tables list exactly
// the incidences of the faces, each bloc ascending. When the topology's own
// cache is valid it must equal the fresh one (with the border, non-manifold
// and free lists it holds), so a cache left stale by an edit fails too. The
// cost is linear in the mesh size.
::testing::AssertionResult validateConnectivity(const KRMeshTopology& topology);
