// The size field of a part: two target edge lengths per triangle, along its
// U and its V direction, shortened where the surface is curved so that a
// circle of curvature carries the asked number of quad edges, bounded around
// the base length, filtered, and rescaled towards the part's quad target when
// the quad count must be exact.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "algo/refmesh/KRScopedProgressLevel.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRArrayServer.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "remesher/param/KRAutoRetopoTELFilters.h"
#include "remesher/param/KRBorderSizing.h"
#include "remesher/param/KRUVCutServer.h"

#include <algorithm>
#include <cmath>

namespace {

// The chord for five points per circle: no curvature asks for less.
constexpr float kFivePointChord = 1.1755406f;
constexpr double kCurvatureEpsilon = 1e-8;
// Above this weight a triangle's curvature directions are followed, so its U and V slots can
// differ; at or below it both slots get one blended curvature.
constexpr float kAnisotropicWeight = 0.01f;
constexpr float kMinWorkingRatio = 0.9f;
// Together with kTooFewQuads this gives an uneven accepted band: for a target of 1000 quads,
// estimates from 970 to 1050 pass without correction.
constexpr float kTooManyQuads = 1.05f;
constexpr double kTooFewQuads = 0.97;
constexpr int kMaxCorrections = 4;

// Lowers both slots of each triangle to the longest edge the strips between
// its part's border loops allow (KRBorderSizing), no lower than minW.
void sizeSlotsByBorderStrips(ARA_SizeFieldState& field, const KRArray<float>& longest, float minW) {
    // An empty longest array makes n zero and leaves the field as it was; the caller relies on
    // this to switch the strip sizing off.
    const long long n = std::min({longest.size(), field.triTEL[0].size(), field.triTEL[1].size()});
    for (long long t = 0; t < n; ++t) {
        // The cap never falls under minW: a strip allowing 0.2 with minW 0.5 caps the slot at 0.5.
        // A slot already shorter than the cap keeps its length.
        const float cap = std::max(longest[t], minW);
        for (KRArray<float>& tel : field.triTEL) {
            tel[t] = std::min(tel[t], cap);
        }
    }
}

void fillPair(ARA_SizeFieldState& field, int n, float value) {
    for (KRArray<float>& tel : field.triTEL) {
        // Clearing first lets the resize give each slot the new value, so nothing of an earlier
        // pass survives a refill.
        tel.clear();
        tel.resize(n, value);
    }
}

// Lowers the slot to the curvature's demand, and raises it to the floor of
// five points per circle or minW, whichever is shorter.
void sizeSlot(float& slot, double k, float chord, float minW) {
    if (k > 0.0) {
        // chord belongs to a circle of radius 1, and dividing by k scales it to radius 1/k. At 12
        // points the chord is about 0.518, so k = 2 asks for an edge of about 0.259.
        slot = std::min(slot, static_cast<float>(chord / k));
        // With minW 0.4, k = 2 gives a floor of min(0.588, 0.4) = 0.4. At k = 10 the floor is
        // 0.118, so a tight bend may go below minW but not below five points per circle.
        slot = std::max(slot, std::min(static_cast<float>(kFivePointChord / k), minW));
        return;
    }
    slot = std::max(slot, minW);
}

// A grown slot stops at five points per circle of curvature: a thin tube
// scaled past it comes out of the grid as two faces around, which the
// meshing cannot keep. No slot ends shorter than it was.
void boundGrownSlot(float& slot, float before, double k) {
    if (k > 0.0) {
        // With k = 2 the limit is about 0.588: a slot grown from 0.3 to 0.9 ends at 0.588, while
        // one that was already 0.7 before growing ends at 0.7.
        slot = std::max(before, std::min(slot, static_cast<float>(kFivePointChord / k)));
    }
}

// Visits each curved triangle with the curvature its U and its V slot
// follow: the major and minor ones where the curvature directions lead,
// their blend for both elsewhere.
template <typename Visit>
void forEachCurvedTriangle(const ARA_SubMeshData& part, Visit visit) {
    const KRCurvDataByRadius& data = part.curvatureDirAlgo->bestData;
    const int n = static_cast<int>(std::min(part.triTEL[0].size(), part.triTEL[1].size()));
    for (int t = 0; t < n; ++t) {
        // Tagged triangles are left for the mirror copy in calcAutoLocalTargetEdgeLength.
        // Triangles without complete curvature data are not visited either and keep their present
        // lengths.
        if (KRArrayServer::isTagged(part.symmetrySkipTris, t) || t >= data.majorCurvatures.size() ||
            t >= data.minorCurvatures.size() || t >= data.triWeights.size()) {
            continue;
        }
        // The sign is dropped because a hollow needs edges as short as a bump of the same radius.
        const double a = std::fabs(data.majorCurvatures[t]);
        const double b = std::fabs(data.minorCurvatures[t]);
        // The low bit of the choice decides which slot follows the major curvature. With a = 4 and
        // b = 1, an odd choice visits with U = 4 and V = 1, an even one with U = 1 and V = 4. A
        // triangle beyond the array counts as even.
        const bool odd = t < part.triGradUChoice.size() && (part.triGradUChoice[t] & 1) != 0;
        if (data.triWeights[t] > kAnisotropicWeight) {
            // One curved direction is enough: on a cylinder the other value may be 0, and the
            // visitor must accept that.
            if (a >= kCurvatureEpsilon || b >= kCurvatureEpsilon) {
                visit(t, odd ? a : b, odd ? b : a);
            }
            continue;
        }
        if (a >= kCurvatureEpsilon) {
            // The major curvature weighs twice as much as the minor: a = 4 and b = 1 give 3 for
            // both slots.
            const double m = (2.0 * a + b) / 3.0;
            visit(t, m, m);
        }
    }
}

}  // namespace

KRPartOutcome KRAutoRetopoAlgo::computeTEL(ARA_SubMeshData& part) {
    // The base length has to be settled first, since setTELRange derives both ends of the range
    // from part.baseTEL.
    calcBaseTEL(part);
    return calcUVs_calcVariableTEL(part);
}

KRPartOutcome KRAutoRetopoAlgo::calcUVs_calcVariableTEL(ARA_SubMeshData& part) {
    // A part with frozen borders takes this step even when automatic sizing is off, because the
    // border spacing is put into the field there.
    if (sizeFieldOptions.useAutoLocalTEL || part.fbVtxFlags != nullptr) {
        calcAutoLocalTargetEdgeLength(part);
    }
    if (sizeFieldOptions.useVertexColorMap) {
        calcLocalTargetEdgeLengthFromPolyPainting(part);
    }
    if (!sizeFieldOptions.variableTELFilePath.empty()) {
        saveVariableTEL(part);
    }
    return KRPartOutcome::kDone;
}

void KRAutoRetopoAlgo::setTELRange(ARA_SubMeshData& part) const {
    if (sizeFieldOptions.exactQuadCount) {
        // The range is centred on the base length so that lengths can move both ways around the
        // target count. A ratio of 4 gives a spread of 2: base 1 yields 0.5 to 2, and max over min
        // is again 4.
        const float spread = std::sqrt(sizeFieldOptions.varDensityRatio);
        part.maxTEL = part.baseTEL * spread;
        part.minTEL = part.baseTEL / spread;
        return;
    }
    // Without an exact count the base length is the upper end: base 1 with ratio 4 yields 0.25 to
    // 1, so variation goes towards shorter edges.
    part.maxTEL = part.baseTEL;
    part.minTEL = part.baseTEL / sizeFieldOptions.varDensityRatio;
}

KRPartOutcome KRAutoRetopoAlgo::calcAutoLocalTargetEdgeLength(ARA_SubMeshData& part) {
    const int n = part.inputRefMesh->getNumCorners() / 3;
    const bool frozen = part.fbVtxFlags != nullptr;
    KRScopedProgressLevel outer(*progressBar, 1.0f);
    progressBar->declareStep(1.0f);
    progressBar->declareStep(30.0f);
    progressBar->endDeclareSteps();
    if (frozen && sizeFieldOptions.exactQuadCount) {
        // The frozen spacing fixes the quad count along the borders: the
        // rest of the run cannot honour an exact count either.
        sizeFieldOptions.exactQuadCount = false;
    }
    // This must follow the change to exactQuadCount above, which selects the formula for the
    // range.
    setTELRange(part);
    progressBar->startNextStep();
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    if (frozen) {
        freezeBorders_initTELFromBorders_Constant(part);
    }
    // A frozen part falls back to the uniform fill when the border initialisation left the first
    // slot array empty.
    if (!frozen || part.triTEL[0].empty()) {
        setTELRange(part);
        fillPair(part, n, part.maxTEL);
    }
    // At ratio 1 the shortest and longest lengths coincide, so the uniform fill is already the
    // result. A frozen part goes on, as its border lengths still have to be inserted.
    if (sizeFieldOptions.varDensityRatio == 1.0f && !frozen) {
        return KRPartOutcome::kDone;
    }
    progressBar->startNextStep();
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    // These are working bounds: the quad-count corrections change them from pass to pass, while
    // part.minTEL and part.maxTEL keep the original range.
    TELBounds bounds;
    bounds.minW = kMinWorkingRatio * part.minTEL;
    bounds.maxW = part.maxTEL;
    bounds.pointsPerCircle = static_cast<float>(sizeFieldOptions.numPointCirc);
    int state = 0;
    const bool adaptive = sizeFieldOptions.useAutoLocalTEL && sizeFieldOptions.varDensityRatio != 1.0f;
    // The strips are computed once, before the loop, because they depend on the mesh and not on
    // the corrected bounds.
    const KRArray<float> strips = adaptive && !frozen && part.sizeToBorderStrips
                                      ? KRBorderSizing::longestEdges(*part.inputRefMesh)
                                      : KRArray<float>();
    // Each pass sizes the field anew and then filters it. The loop repeats while the quad count
    // asks for new bounds, which correctTELForQuadCount limits to four corrections, hence five
    // passes at most.
    for (;;) {
        if (adaptive && (crossFieldOptions.vfMode == 0 || crossFieldOptions.vfMode == 2)) {
            sizeTELByCurvature(part, bounds);
        }
        sizeSlotsByBorderStrips(part, strips, bounds.minW);
        // This comes after the curvature sizing, which skipped the tagged triangles, so that they
        // receive finished lengths.
        if (adaptive && part.symmetrySkipTriCount != 0) {
            KRUVCutServer::copyTELFromMirrorFaces(part);
        }
        if (frozen) {
            freezeBorders_insertBorderTEL_inVarTELMap(part);
        }
        // The quad-count correction lives in filterAndSmoothTEL, so it takes place in smoothing
        // mode 1 of an adaptive field and not otherwise.
        if (!adaptive || sizeFieldOptions.telSmoothMode != 1) {
            break;
        }
        bool corrected = false;
        const KRPartOutcome result = filterAndSmoothTEL(part, bounds, state, corrected);
        if (corrected) {
            // Sizing mostly lowers slots, so a retry has to start from the new upper bound;
            // otherwise the short lengths of the rejected pass would persist.
            fillPair(part, n, bounds.maxW);
            continue;
        }
        if (result != KRPartOutcome::kDone) {
            return result;
        }
        break;
    }
    if (sizeFieldOptions.sweepDistance != 0.0f && sizeFieldOptions.sweepFactor != 1.0f) {
        calcUVs_sweepCase_updateTEL(part);
    }
    return KRPartOutcome::kDone;
}

KRPartOutcome KRAutoRetopoAlgo::filterAndSmoothTEL(ARA_SubMeshData& part, TELBounds& bounds, int& state,
                                                   bool& corrected) {
    const bool frozen = part.fbVtxFlags != nullptr;
    KRScopedProgressLevel nested(*progressBar, 1.0f);
    for (const float w : {1.0f, 1.0f, 1.0f}) {
        progressBar->declareStep(w);
    }
    // The optional steps are declared under the same conditions that start them below; the two
    // places must change together.
    if (frozen) {
        progressBar->declareStep(1.0f);
    }
    if (sizeFieldOptions.exactQuadCount) {
        progressBar->declareStep(2.0f);
    }
    for (const float w : {1.0f, 1.0f, 1.0f, 1.0f, 10.0f}) {
        progressBar->declareStep(w);
    }
    progressBar->endDeclareSteps();
    KRArray<float> work0;
    KRArray<float> work1;
    progressBar->startNextStep();
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    smoothTEL(part, 1, 1.0f, &work0, &work1);
    applyMinFilter(part, 2, &work0, &work1);
    smoothTEL(part, 1, 1.0f, &work0, &work1);
    progressBar->startNextStep();
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    applyMinFilter(part, 3, &work0, &work1);
    smoothTEL(part, 1, 1.0f, &work0, &work1);
    applyMinFilter(part, 2, &work0, &work1);
    smoothTEL(part, 1, 1.0f, &work0, &work1);
    progressBar->startNextStep();
    // Filtering moves lengths out of range, so the bounds are restored before the quads are
    // counted.
    applyMinMaxTELAndQuadRatio(part, bounds.minW, bounds.maxW, sizeFieldOptions.maxQuadRatio);
    if (frozen) {
        progressBar->startNextStep();
        if (progressBar->mustAbort()) {
            return KRPartOutcome::kAborted;
        }
        // The filters have mixed the border lengths with their neighbours, so the frozen spacing
        // is written again.
        freezeBorders_insertBorderTEL_inVarTELMap(part);
    }
    if (sizeFieldOptions.exactQuadCount) {
        progressBar->startNextStep();
        if (progressBar->mustAbort()) {
            return KRPartOutcome::kAborted;
        }
        // On false the bounds have changed and this field is to be discarded, so the least-squares
        // smoothing is skipped. The caller must look at corrected before the returned outcome.
        if (!correctTELForQuadCount(part, bounds, state)) {
            corrected = true;
            return KRPartOutcome::kDone;
        }
    }
    return smoothTELByLeastSquares(part);
}

// Returns true when the field is to be kept and false when the bounds were changed for another
// pass. state counts the corrections made and also selects which bounds the next one moves.
bool KRAutoRetopoAlgo::correctTELForQuadCount(ARA_SubMeshData& part, TELBounds& b, int& state) {
    if (part.targetQuadCount <= 0) {
        return true;
    }
    // The ratio of estimated to wanted quads: 1.3 means 30 percent too many.
    const float r = static_cast<float>(evalFinalNumQuadWithCurrentTEL(part, part.triTEL[0], part.triTEL[1])) /
                    static_cast<float>(part.targetQuadCount);
    if (r > kTooManyQuads) {
        if (state == kMaxCorrections) {
            return true;
        }
        if (state == 0) {
            // The first correction lengthens the flat areas alone: r = 1.3 raises maxW by 1.15,
            // while r = 2 would give 1.5 and is held to 1.25.
            b.maxW *= std::min((r + 1.0f) / 2.0f, 1.25f);
        } else if (state == 1) {
            const float f = std::min((r + 1.0f) / 2.0f, 1.15f);
            b.maxW *= f;
            // Fewer points per circle lengthen the edges on curved areas as well: r = 1.2 gives f
            // = 1.1, and 12 points become about 10.9.
            b.pointsPerCircle /= f;
        } else {
            // Later corrections leave maxW alone: r = 1.3 divides by 1.2, so 12 points become 10.
            // Five is the limit because sizeSlot allows no coarser circle.
            b.pointsPerCircle = std::max(5.0f, b.pointsPerCircle / ((2.0f * r + 1.0f) / 3.0f));
        }
    } else if (static_cast<double>(r) >= kTooFewQuads || state > 3) {
        // Either the count is within the band or four corrections are spent; in the latter case
        // the field is kept even if the count is still off.
        return true;
    } else {
        // Too few quads shrink both length bounds: r = 0.8 multiplies them by 0.9.
        const float f = (r + 1.0f) / 2.0f;
        b.maxW *= f;
        b.minW *= f;
        if (state == 1) {
            // A milder step than the one by f below: r = 0.8 divides by 0.95, taking 12 points to
            // about 12.6 instead of 13.3.
            b.pointsPerCircle /= static_cast<float>((static_cast<double>(r) + 3.0) * 0.25);
        } else if (state == 2 || state == 3) {
            b.pointsPerCircle /= f;
        }
    }
    ++state;
    return false;
}

void KRAutoRetopoAlgo::sizeTELByCurvature(ARA_SubMeshData& part, const TELBounds& bounds) const {
    // The chord between neighbouring points on a unit circle, 2 sin(pi / n). Five points give
    // about 1.1755, the same as kFivePointChord, so demand and floor then meet.
    const float chord = static_cast<float>(2.0 * std::sin(3.1415 / static_cast<double>(bounds.pointsPerCircle)));
    forEachCurvedTriangle(part, [&](int t, double kU, double kV) {
        sizeSlot(part.triTEL[0][t], kU, chord, bounds.minW);
        sizeSlot(part.triTEL[1][t], kV, chord, bounds.minW);
    });
}

void KRAutoRetopoAlgo::boundTELGrowthByCurvature(ARA_SubMeshData& part, const KRArray<float> (&before)[2]) const {
    // before must hold the lengths of the same triangles ahead of the growth; if the sizes differ,
    // nothing is bounded.
    if (before[0].size() != part.triTEL[0].size() || before[1].size() != part.triTEL[1].size()) {
        return;
    }
    forEachCurvedTriangle(part, [&](int t, double kU, double kV) {
        boundGrownSlot(part.triTEL[0][t], before[0][t], kU);
        boundGrownSlot(part.triTEL[1][t], before[1][t], kV);
    });
}

void KRAutoRetopoAlgo::applyMinMaxTELAndQuadRatio(ARA_SubMeshData& part, float minTEL, float, float maxRatio) {
    KRArray<float>& U = part.triTEL[0];
    KRArray<float>& V = part.triTEL[1];
    for (int t = 0; t < U.size() && t < V.size(); ++t) {
        if (KRArrayServer::isTagged(part.symmetrySkipTris, t)) {
            continue;
        }
        // The order is remembered before anything is written, so that each result returns to the
        // slot it came from.
        const bool uLarger = U[t] > V[t];
        float s = uLarger ? V[t] : U[t];
        float b = uLarger ? U[t] : V[t];
        s = std::max(s, minTEL);
        // The ratio is met by shortening the longer side, not by raising the shorter: lengths 4
        // and 1 with maxRatio 2 become 2 and 1.
        b = std::min(b, s * maxRatio);
        // Needed when both sides are too short: 0.3 and 0.2 with minTEL 0.5 would otherwise end as
        // 0.3 and 0.5.
        b = std::max(b, minTEL);
        (uLarger ? V[t] : U[t]) = s;
        (uLarger ? U[t] : V[t]) = b;
    }
}

namespace {

// The two quad-count estimators of a TEL pair: the part area over the
// area-weighted mean quad area, and the sum of the triangle areas over
// their quad areas.
struct QuadCountEstimates {
    float fromMeanQuadArea = 0.0f;
    float fromTriangles = 0.0f;
};

QuadCountEstimates estimateQuadCounts(const KRMesh& mesh, const KRArray<float>& tel0, const KRArray<float>& tel1) {
    const KRMeshTrianglesCache& triangles = *mesh.getTrianglesCache(true);
    // The triangle areas are read from this cache below, so it is brought up to date first.
    triangles.buildTriangleNormalsAndArea();
    triangles.updateTriangleNormalsAndArea();
    const float A = mesh.getMeshArea();
    float S1 = 0.0f;
    float S2 = 0.0f;
    const KRArray<float>& a = triangles.triangleAreas;
    for (int i = 0; i < a.size() && i < tel0.size() && i < tel1.size(); ++i) {
        const float q = tel0[i] * tel1[i];
        S1 += a[i] * q;
        // A triangle with a zero length in either slot adds no quads, which avoids a division by
        // zero.
        S2 += q > 0.0f ? a[i] / q : 0.0f;
    }
    // The halving here and for S2 treats each stored value as twice its triangle's area.
    S1 *= 0.5f;
    QuadCountEstimates out;
    // S1 / A is the mean quad area. For an area of 8, half with quads of 1 and half with quads of
    // 4, S1 is 20, the mean 2.5 and the estimate 3.2; fromTriangles gives 4 + 1 = 5.
    out.fromMeanQuadArea = S1 > 0.0f ? A / (S1 / A) : 0.0f;
    out.fromTriangles = 0.5f * S2;
    return out;
}

}  // namespace

int KRAutoRetopoAlgo::evalFinalNumQuadWithCurrentTEL(ARA_SubMeshData& part, const KRArray<float>& tel0,
                                                     const KRArray<float>& tel1) {
    const QuadCountEstimates q = estimateQuadCounts(*part.inputRefMesh, tel0, tel1);
    // The average of both estimates, with the fraction cut off: 3.2 and 5 give 4.1, hence 4. The
    // two agree when all quads have one size and drift apart as sizes vary.
    return static_cast<int>((q.fromTriangles + q.fromMeanQuadArea) * 0.5f);
}

int KRAutoRetopoAlgo::evalFinalNumQuadWithCurrentTEL_1(ARA_SubMeshData& part, const KRArray<float>& tel0,
                                                       const KRArray<float>& tel1) {
    return static_cast<int>(estimateQuadCounts(*part.inputRefMesh, tel0, tel1).fromMeanQuadArea);
}

int KRAutoRetopoAlgo::evalFinalNumQuadWithCurrentTEL_2(ARA_SubMeshData& part, const KRArray<float>& tel0,
                                                       const KRArray<float>& tel1) {
    return static_cast<int>(estimateQuadCounts(*part.inputRefMesh, tel0, tel1).fromTriangles);
}
