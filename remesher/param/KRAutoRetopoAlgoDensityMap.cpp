// The painted density map: the caller's vertex colours scale the size field
// locally, white keeping it, red shortening, cyan lengthening the lengths.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework/math/KRColor3ub.h"
#include "framework3d/maps/KRMeshMapServer.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "remesher/core/KRDensityColorServer.h"

// Turns painted vertex colours into densities and divides the target edge lengths by them, so
// density 2 halves a length. Depending on the size field mode, the painting scales the field
// already there or builds a new one from the base length. convertTELToColors goes the opposite
// way, from lengths back to colours, and both directions leave the colour scale to
// KRDensityColorServer.
void KRAutoRetopoAlgo::getDensityCoefFromColor(float& density, const KRColor3ub& color, float minDensity,
                                               float maxDensity) {
    KRDensityColorServer::getDensityCoefFromColor(density, color, minDensity, maxDensity);
}

void KRAutoRetopoAlgo::getColorFromDensityCoef(KRColor3ub& color, float density, float minDensity, float maxDensity) {
    KRDensityColorServer::getColorFromDensityCoef(color, density, minDensity, maxDensity);
}

// Returns 0 when the painting replaced the field, 1 when it scaled the field or there are no
// colours, and 2 when the colour count differs from the vertex count.
int KRAutoRetopoAlgo::calcLocalTargetEdgeLengthFromPolyPainting(ARA_SubMeshData& part) {
    const KRMesh& mesh = *part.inputRefMesh;
    KRArray<KRColor3ub> converted;
    const KRArray<KRColor3ub>* colors = mesh.getMeshMaps().getMapArray<KRColor3ub>(KRMeshMaps::s_polypaintMapId);
    if (colors == nullptr && KRMeshMapServer::convertVertexColorsMapToColor3ub(converted, mesh)) {
        colors = &converted;
    }
    if (colors == nullptr || colors->empty()) {
        return 1;
    }
    if (colors->size() != mesh.getNumVertices()) {
        return 2;
    }
    const int T = mesh.getNumCorners() / 3;
    const KRArray<int>& corners = mesh.getCornerIndices();
    const auto density = [&](int corner) {
        float d = 1.0f;
        getDensityCoefFromColor(d, (*colors)[corners[corner]], sizeFieldOptions.colorMapMinDensity,
                                sizeFieldOptions.colorMapMaxDensity);
        return d;
    };
    if (sizeFieldOptions.sizeFieldMode == 0) {
        // A field of the wrong size is restarted from the base lengths, for both directions
        // together.
        if (part.triTEL[0].size() != T || part.triTEL[1].size() != T) {
            part.triTEL[0].clear();
            part.triTEL[0].resize(T, part.baseTELU);
            part.triTEL[1].clear();
            part.triTEL[1].resize(T, part.baseTELV);
        }
        for (int t = 0; t < T; ++t) {
            // Densities are averaged before dividing: 1, 1 and 2.5 give 1.5, and a length of 3
            // becomes 2.
            const float mean = (density(3 * t) + density(3 * t + 1) + density(3 * t + 2)) / 3.0f;
            part.triTEL[0][t] /= mean;
            part.triTEL[1][t] /= mean;
        }
        return 1;
    }
    // The painted map replaces the field.
    for (KRArray<float>& tel : part.triTEL) {
        tel.resize(T, 0.0f);
    }
    for (int t = 0; t < T; ++t) {
        // Here the lengths are averaged instead: base 6 with densities 1, 2 and 3 gives (6 + 3 +
        // 2) / 3, about 3.67, not 6 / 2 = 3.
        const float mean =
            (part.baseTEL / density(3 * t) + part.baseTEL / density(3 * t + 1) + part.baseTEL / density(3 * t + 2)) /
            3.0f;
        part.triTEL[0][t] = mean;
        part.triTEL[1][t] = mean;
    }
    return 0;
}

void KRAutoRetopoAlgo::convertTELToColors(KRArray<KRColor3ub>& colors, const KRArray<float>& tel, float baseTEL,
                                          float minDensity, float maxDensity) {
    colors.resize(tel.size(), KRColor3ub());
    for (int i = 0; i < tel.size(); ++i) {
        // A length of half the base gives density 2; lengths must not be zero.
        KRDensityColorServer::getColorFromDensityCoef(colors[i], baseTEL / tel[i], minDensity, maxDensity);
    }
}
