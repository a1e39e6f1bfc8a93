#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"

// Neighbourhood filters of per-vertex values, the denoiser's toolbox. The
// neighbours of vertex i are the other ends of the edges of its
// vertex-to-edges block (edgeVertices holding two vertex indices per edge).
// Every filter sizes out to one entry per entry of in and reads only in, so
// out must be another array: a filter never sees its own output. A vertex
// without edges keeps in[i]. In the flagged forms only the vertices whose
// flag equals which change (a vertex past the end of the flags counts as
// clear); the others keep in[i] but still count for their neighbours.

// The minimum of in[i] and of its neighbours' values.
void applyMin(KRArray<float>& out, const KRArray<float>& in, const KRArray<int>& edgeVertices,
              const KRArrayByBlocs<int>& vertexEdges);
// (1 - f) in[i] + f mean(neighbours).
void applySmooth(KRArray<float>& out, const KRArray<float>& in, float f, const KRArray<int>& edgeVertices,
                 const KRArrayByBlocs<int>& vertexEdges);
void applySmooth(KRArray<float>& out, const KRArray<float>& in, float f, const KRArray<int>& edgeVertices,
                 const KRArrayByBlocs<int>& vertexEdges, const KRBoolArray& flags, bool which);
// (1 - f - m) in[i] + m min(in[i], neighbours) + f mean(neighbours).
void applyMinAndSmooth(KRArray<float>& out, const KRArray<float>& in, float m, float f,
                       const KRArray<int>& edgeVertices, const KRArrayByBlocs<int>& vertexEdges,
                       const KRBoolArray& flags, bool which);
// (1 - f - m) in[i] + m max(in[i], neighbours) + f mean(neighbours).
void applyMaxAndSmooth(KRArray<float>& out, const KRArray<float>& in, float m, float f,
                       const KRArray<int>& edgeVertices, const KRArrayByBlocs<int>& vertexEdges,
                       const KRBoolArray& flags, bool which);
