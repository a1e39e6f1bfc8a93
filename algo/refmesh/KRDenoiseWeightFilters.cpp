#include "algo/refmesh/KRDenoiseWeightFilters.h"

#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>

namespace {

// What one vertex's neighbourhood holds.
struct Neighbourhood {
    int count = 0;
    float sum = 0.0f;
    float min = 0.0f;
    float max = 0.0f;
};

// The neighbours' values of vertex i, with i's own value in min and max.
Neighbourhood gather(int i, const KRArray<float>& in, const KRArray<int>& edgeVertices,
                     const KRArrayByBlocs<int>& vertexEdges) {
    Neighbourhood n;
    n.min = in[i];
    n.max = in[i];
    if (i >= vertexEdges.getNumBlocs()) {
        return n;
    }
    for (const int e : vertexEdges.getBloc(i)) {
        const int j = edgeVertices[2 * e] == i ? edgeVertices[2 * e + 1] : edgeVertices[2 * e];
        const float value = in[j];
        ++n.count;
        n.sum += value;
        n.min = std::min(n.min, value);
        n.max = std::max(n.max, value);
    }
    return n;
}

// out[i] = blend(in[i], neighbourhood) for every vertex that has an edge and
// is selected; in[i] for the others.
template <typename Selected, typename Blend>
void filter(KRArray<float>& out, const KRArray<float>& in, const KRArray<int>& edgeVertices,
            const KRArrayByBlocs<int>& vertexEdges, Selected selected, Blend blend) {
    out.resize(in.size());
    for (int i = 0; i < in.size(); ++i) {
        out[i] = in[i];
        if (!selected(i)) {
            continue;
        }
        const Neighbourhood n = gather(i, in, edgeVertices, vertexEdges);
        if (n.count > 0) {
            out[i] = blend(in[i], n);
        }
    }
}

auto everyVertex() {
    return [](int) { return true; };
}

auto flaggedAs(const KRBoolArray& flags, bool which) {
    return [&flags, which](int i) { return krBitOrFalse(flags, i) == which; };
}

auto smoothBlend(float f) {
    return [f](float own, const Neighbourhood& n) { return (1.0f - f) * own + f * (n.sum / n.count); };
}

}  // namespace

void applyMin(KRArray<float>& out, const KRArray<float>& in, const KRArray<int>& edgeVertices,
              const KRArrayByBlocs<int>& vertexEdges) {
    filter(out, in, edgeVertices, vertexEdges, everyVertex(), [](float, const Neighbourhood& n) { return n.min; });
}

void applySmooth(KRArray<float>& out, const KRArray<float>& in, float f, const KRArray<int>& edgeVertices,
                 const KRArrayByBlocs<int>& vertexEdges) {
    filter(out, in, edgeVertices, vertexEdges, everyVertex(), smoothBlend(f));
}

void applySmooth(KRArray<float>& out, const KRArray<float>& in, float f, const KRArray<int>& edgeVertices,
                 const KRArrayByBlocs<int>& vertexEdges, const KRBoolArray& flags, bool which) {
    filter(out, in, edgeVertices, vertexEdges, flaggedAs(flags, which), smoothBlend(f));
}

void applyMinAndSmooth(KRArray<float>& out, const KRArray<float>& in, float m, float f,
                       const KRArray<int>& edgeVertices, const KRArrayByBlocs<int>& vertexEdges,
                       const KRBoolArray& flags, bool which) {
    filter(out, in, edgeVertices, vertexEdges, flaggedAs(flags, which), [m, f](float own, const Neighbourhood& n) {
        return (1.0f - f - m) * own + m * n.min + f * (n.sum / n.count);
    });
}

void applyMaxAndSmooth(KRArray<float>& out, const KRArray<float>& in, float m, float f,
                       const KRArray<int>& edgeVertices, const KRArrayByBlocs<int>& vertexEdges,
                       const KRBoolArray& flags, bool which) {
    filter(out, in, edgeVertices, vertexEdges, flaggedAs(flags, which), [m, f](float own, const Neighbourhood& n) {
        return (1.0f - f - m) * own + m * n.max + f * (n.sum / n.count);
    });
}
