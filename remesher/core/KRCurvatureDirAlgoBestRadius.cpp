// The choice, per triangle, of the evaluation radius that describes it best:
// a small radius sees fine detail and noise, a large one the overall shape.
// Radii whose direction agrees with their neighbouring radii, that are clearly
// anisotropic, curved enough for their size and in the triangle's plane are
// preferred. Imposed triangles keep their direction and only take curvatures.
#include "remesher/core/KRCurvatureDirAlgo.h"

#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <cfloat>
#include <cmath>

namespace {

// Settles each triangle on one evaluation radius and writes the resulting direction, curvatures
// and weight to bestData. The reset comes first, then directions may be imposed, then
// chooseBestRadius_MT_Start sizes the per-radius scores, ranges of triangles are handled
// independently, and chooseBestRadius_MT_End fills the triangles skipped for symmetry. A triangle
// with a stable radius takes the short path; the others are ranked by a cost over the radii, or
// averaged. The smoothing passes then move the chosen index towards its neighbours', reading one
// index array and writing the other.
constexpr double kHalfPi = M_PI / 2.0;
constexpr double kDeg4 = 0.06981317;
constexpr double kDeg5 = 0.0872665;
constexpr double kDeg8 = 0.13962634;
constexpr double kDeg20 = 0.3490659;
constexpr float kStableWeight = 500.0f;

// The angle between two lines (opposite vectors are the same line).
double lineAngle(const KRVec3f& u, const KRVec3f& v) {
    const double lengths = static_cast<double>(u.length()) * v.length();
    // A zero vector has no line, so it counts as full agreement instead of dividing by zero.
    if (lengths == 0.0) {
        return 0.0;
    }
    const double c =
        std::fabs(static_cast<double>(u.x) * v.x + static_cast<double>(u.y) * v.y + static_cast<double>(u.z) * v.z) /
        lengths;
    // Rounding can lift the quotient just above 1, where acos would give NaN.
    return c >= 1.0 ? 0.0 : std::acos(c);
}

// Up to 5 degrees costs nothing, and beyond 20 degrees a second, steeper term joins in. For 60
// degrees the cost is 60/90 + 3 * 40/90 = 2.0.
double angleCost(const KRVec3f& u, const KRVec3f& v) {
    const double a = lineAngle(u, v);
    return (a > kDeg5 ? a / kHalfPi : 0.0) + (a > kDeg20 ? 3.0 * (a - kDeg20) / kHalfPi : 0.0);
}

// Linear ramp from y0 at x0 to y1 at x1.
double ramp(double x, double x0, double x1, double y0, double y1) { return y0 + (y1 - y0) * (x - x0) / (x1 - x0); }

}  // namespace

// Must run before directions are imposed, because it wipes triFlags and triDirs, where those are
// stored.
void KRCurvatureDirAlgo::initBestRadiusDatas() {
    const int nF = mesh->getNumCorners() / 3;
    bestRadiusIndex.clear();
    bestRadiusIndex.resize(nF, -1);
    numReliableRadii.clear();
    numReliableRadii.resize(nF, 0);
    numStableRadii.clear();
    numStableRadii.resize(nF, 0);
    bestData.triFlags.clear();
    bestData.triFlags.resize(nF, 0);
    bestData.triDirs.clear();
    bestData.triDirs.resize(nF, KRVec3f(0.0f, 0.0f, 0.0f));
    bestData.minorCurvatures.clear();
    bestData.minorCurvatures.resize(nF, 0.0f);
    bestData.majorCurvatures.clear();
    bestData.majorCurvatures.resize(nF, 0.0f);
    // Mode 1 leaves triWeights unsized, so code that can run in that mode must not write a weight.
    if (vfMode == 0 || vfMode == 2) {
        bestData.triWeights.clear();
        bestData.triWeights.resize(nF, 1.0f);
    }
}

int KRCurvatureDirAlgo::chooseBestRadius_MT_Start() {
    if (mesh == nullptr) {
        return 2;
    }
    const int nF = mesh->getNumCorners() / 3;
    radiusWindowScores.clear();
    radiusWindowScores.resize(radiusDatas.size());
    for (int k = 0; k < radiusDatas.size(); ++k) {
        radiusWindowScores[k].resize(nF, 0.0f);
        radiusDatas[k].stableFlags.assign(nF, false);
    }
    return 0;
}

// The window is clipped at both ends of the radius list: with 7 radii and 2 on each side, radius 0
// sees 0 to 2 and radius 6 sees 4 to 6.
int KRCurvatureDirAlgo::windowBegin(int k) const { return std::max(0, k - radiusWindowBefore); }

int KRCurvatureDirAlgo::windowEnd(int k) const {
    return std::min(k + radiusWindowAfter, static_cast<int>(radiusDatas.size()) - 1);
}

// One unreliable radius in the window is enough to fail. Radii at the ends have fewer neighbours
// to satisfy because their window is clipped.
bool KRCurvatureDirAlgo::isStable(int k, int t) const {
    for (int j = windowBegin(k); j <= windowEnd(k); ++j) {
        if (!radiusDatas[j].reliableFlags.getBit(t)) {
            return false;
        }
    }
    return true;
}

float KRCurvatureDirAlgo::radiusAnisotropy(int k, int t) const { return radiusDatas[k].calcRelativeAnisotropy(t); }

// The imposed direction stays and only a radius to take curvatures from is sought. When a stable
// one is found, bestRadiusIndex is not written and keeps its initial -1, which also excludes the
// triangle from index smoothing.
void KRCurvatureDirAlgo::chooseImposedTriangle(int t, KRArray<double>& aniso) {
    const int n = static_cast<int>(radiusDatas.size());
    if (vfMode != 1) {
        bestData.triWeights[t] = kImposedWeight;
    }
    const KRVec3f& dir = bestData.triDirs[t];
    const int firstHalfEnd = std::min(n / 2, n - 1);
    int winner = -1;
    double best = 0.0;
    for (int i = 0; i < n; ++i) {
        if (!isStable(i, t)) {
            continue;
        }
        double cost = angleCost(dir, radiusDatas[i].triDirs[t]) + 2.0 * radiusAnisotropy(i, t);
        // The factor depends on the place in the list: with 7 radii it is 0.5 for radius 0, 1 for
        // radii 1 to 3, 1.5 for 4 and 5, and 1/1.5 for the largest.
        if (i <= firstHalfEnd) {
            cost = i == 0 ? 0.5 * cost : cost;
        } else {
            cost = i == n - 1 ? cost / 1.5 : cost * 1.5;
        }
        if (winner == -1 || cost < best) {
            winner = i;
            best = cost;
        }
    }
    if (winner == -1) {
        chooseWithoutStableRadius(t, aniso);
        return;
    }
    const KRCurvDataByRadius& r = radiusDatas[winner];
    // The curvatures were measured along the radius's own direction, so they are blended to fit
    // the imposed one.
    updateAnisotropicCurvatures(dir, r.triDirs[t], r.minorCurvatures[t], r.majorCurvatures[t],
                                bestData.minorCurvatures[t], bestData.majorCurvatures[t]);
    bestData.triFlags[t] |= KRCurvDataByRadius::kCurvaturesSet;
}

// Among the stable radii, the one whose direction differs least on average from its window wins.
// The comparison is strict, so a tie goes to the smaller radius.
void KRCurvatureDirAlgo::chooseFreeTriangle(int t, KRArray<double>& aniso) {
    const int n = static_cast<int>(radiusDatas.size());
    int winner = -1;
    double bestScore = 0.0;
    for (int k = 0; k < n; ++k) {
        if (!radiusDatas[k].reliableFlags.getBit(t)) {
            continue;
        }
        ++numReliableRadii[t];
        if (!isStable(k, t)) {
            continue;
        }
        // These flags later limit which radii the index smoothing may move this triangle to.
        radiusDatas[k].stableFlags.setBit(t);
        ++numStableRadii[t];
        double sum = 0.0;
        for (int j = windowBegin(k); j <= windowEnd(k); ++j) {
            if (j != k) {
                sum += lineAngle(radiusDatas[k].triDirs[t], radiusDatas[j].triDirs[t]);
            }
        }
        // The divisor counts radius k itself, with angle 0, so a window of one gives 0 and not a
        // division by zero. Angles 0.03 and 0.06 to two neighbours give 0.09 / 3 = 0.03.
        const double h = sum / (windowEnd(k) - windowBegin(k) + 1);
        radiusWindowScores[k][t] = static_cast<float>(h);
        if (winner == -1 || h < bestScore) {
            winner = k;
            bestScore = h;
        }
    }
    bestRadiusIndex[t] = winner;
    if (winner == -1) {
        chooseWithoutStableRadius(t, aniso);
        return;
    }
    const KRCurvDataByRadius& r = radiusDatas[winner];
    bestData.triDirs[t] = r.triDirs[t];
    bestData.minorCurvatures[t] = r.minorCurvatures[t];
    bestData.majorCurvatures[t] = r.majorCurvatures[t];
    bestData.triFlags[t] |= KRCurvDataByRadius::kDirSet | KRCurvDataByRadius::kCurvaturesSet;
    if (vfMode == 1) {
        return;
    }
    const double h = bestScore;
    // The agreement part falls from 1000 at angle 0 to 500 at 4 degrees and stays there.
    const double ar = h < 0.0 ? 1000.0 : (h > kDeg4 ? 500.0 : 1000.0 - 500.0 * h / kDeg4);
    const double A = minRelativeAniso;
    const double a = radiusAnisotropy(winner, t);
    // The anisotropy part runs from 1500 at the minimum A to 3000 at 1, so the weight lies between
    // 500 and 1000. With A = 0.5, a = 0.75 and h at 2 degrees, it is (2250 + 750) / 4 = 750.
    const double aq = a < A ? 1500.0 : (a > 1.0 ? 3000.0 : 3.0 * (500.0 * (a - A) / (1.0 - A) + 500.0));
    bestData.triWeights[t] = static_cast<float>((aq + ar) / 4.0);
}

// Reliable radii count five times as much as the others, and the first and last count half. With
// three radii, only the middle one reliable, and major curvatures 2, 4, 2, the result is (1 + 20 +
// 1) / 6 = 3.67. The absolute values are averaged, so signs are lost.
void KRCurvatureDirAlgo::averageCurvatures(int t) {
    const int n = static_cast<int>(radiusDatas.size());
    double sumY = 0.0;
    double sum1 = 0.0;
    double sum2 = 0.0;
    for (int l = 0; l < n; ++l) {
        double y = radiusDatas[l].reliableFlags.getBit(t) ? 5.0 : 1.0;
        if (l == 0 || l == n - 1) {
            y *= 0.5;
        }
        sumY += y;
        sum1 += y * std::fabs(radiusDatas[l].minorCurvatures[t]);
        sum2 += y * std::fabs(radiusDatas[l].majorCurvatures[t]);
    }
    if (sumY > 0.0) {
        bestData.minorCurvatures[t] = static_cast<float>(sum1 / sumY);
        bestData.majorCurvatures[t] = static_cast<float>(sum2 / sumY);
    }
}

// Each radius gets a cost from direction disagreement S, weak anisotropy and curvature I, and tilt
// out of the triangle's plane N; the lowest cost wins. Unlike the stable path, this one accepts
// radii that failed the reliability test.
void KRCurvatureDirAlgo::chooseGeneralPath(int t, KRArray<double>& aniso) {
    const int n = static_cast<int>(radiusDatas.size());
    const KRVec3f& normal = mesh->getNormalsCache(true)->getFaceNormals()[t];
    const bool imposed = (bestData.triFlags[t] & KRCurvDataByRadius::kImposedFlags) != 0;
    aniso.resize(n);
    for (int k = 0; k < n; ++k) {
        aniso[k] = radiusAnisotropy(k, t);
    }
    int Q = -1;
    double R = 0.0;
    for (int k = 0; k < n; ++k) {
        const double a = aniso[k];
        const double kappa = radiusDatas[k].majorCurvatures[t];
        const double V = radiusCurvThresholds[k];
        // The cost falls from 1 at anisotropy 0.3 to 0 at 0.7, so 0.5 costs 0.5. Below 0.05 the
        // extra 2 makes it 3.
        double I = a < 0.3 ? 1.0 : (a > 0.7 ? 0.0 : 1.0 - (a - 0.3) / 0.4);
        if (a < 0.05) {
            I += 2.0;
        }
        // The curvature term adds to the anisotropy term: a radius already
        // costly by both skips the stability measure.
        if (kappa < V / 5.0) {
            // Radii too flat for their size are dropped, but the largest is kept at a cost of 4.
            // As that exceeds 1.5, the stability step cannot drop it either, so a candidate
            // remains.
            if (k != n - 1) {
                continue;
            }
            I += 4.0;
        } else if (kappa < V / 2.0) {
            // This ramp meets the next one at 1.5. With V = 10, curvature 3.5 costs 2.75, 5 costs
            // 1.5, 7.5 costs 0.75 and 10 costs nothing.
            I += ramp(kappa, V / 5.0, V / 2.0, 4.0, 1.5);
        } else if (kappa <= V) {
            I += ramp(kappa, V / 2.0, V, 1.5, 0.0);
        }
        // The value 1 stands for a mean disagreement of 90 degrees, so radii that skip the measure
        // are charged the worst case.
        double S = 1.0;
        if (I < 1.5) {
            double sum = 0.0;
            int count = 0;
            for (int l = 0; l < n; ++l) {
                // Nearly isotropic radii have no meaningful direction and are left out of the
                // comparison.
                if (l != k && aniso[l] >= 0.3) {
                    sum += lineAngle(radiusDatas[k].triDirs[t], radiusDatas[l].triDirs[t]);
                    ++count;
                }
            }
            if (count == 0) {
                // With no other radius to compare to, the direction cannot be confirmed and the
                // radius is dropped.
                continue;
            }
            S = sum / count / kHalfPi;
        }
        const double x = std::fabs(static_cast<double>(normal.dot(radiusDatas[k].triDirs[t])));
        double N = 0.0;
        // The cost rises from 0 to 5 between the low and middle limits, then to 20 at the high
        // limit, and jumps to 100 beyond it.
        if (x > sinNormalCostHigh) {
            N = 100.0;
        } else if (x > sinNormalCostMid) {
            N = 5.0 + 15.0 * (x - sinNormalCostMid) / (sinNormalCostHigh - sinNormalCostMid);
        } else if (x > sinNormalCostLow) {
            N = 5.0 * (x - sinNormalCostLow) / (sinNormalCostMid - sinNormalCostLow);
        }
        // With a single radius there is no range to favour the larger radii
        // over.
        const double position = n > 1 ? static_cast<double>(k) / (n - 1) : 0.0;
        // Larger radii get smaller factors, and the last two are reduced again. With 7 radii the
        // factors are 1.5 for radius 0, 1.0 for radius 3, 0.33 for radius 5 and 0.125 for radius
        // 6.
        double w = (S + I + N) * (1.5 - position);
        if (k == n - 2) {
            w *= 0.5;
        }
        if (k == n - 1) {
            w *= 0.25;
        }
        if (Q == -1 || w < R) {
            Q = k;
            R = w;
        }
    }
    bestRadiusIndex[t] = Q;
    // No radius qualified, so only averaged curvatures are stored, without setting a flag. An
    // imposed triangle keeps the weight it was given earlier.
    if (Q == -1) {
        averageCurvatures(t);
        if (!imposed) {
            bestData.triWeights[t] = kUntrustedWeight;
        }
        return;
    }
    const KRCurvDataByRadius& r = radiusDatas[Q];
    const double X = r.majorCurvatures[t];
    const double Y = aniso[Q];
    const double Z = radiusCurvThresholds[Q];
    const double B = Z / 2.5;
    // This must be read before the flag is set below, because the weight depends on whether the
    // direction was there beforehand.
    const bool hadDirection = (bestData.triFlags[t] & KRCurvDataByRadius::kDirSet) != 0;
    if (!hadDirection) {
        bestData.triDirs[t] = r.triDirs[t];
        bestData.triFlags[t] |= KRCurvDataByRadius::kDirSet;
        bestData.minorCurvatures[t] = r.minorCurvatures[t];
        bestData.majorCurvatures[t] = r.majorCurvatures[t];
    }
    if (Z / 1.5 > X && Y > 0.5) {
        bestData.triFlags[t] |= KRCurvDataByRadius::kCurvaturesSet;
    }
    const double x = std::fabs(static_cast<double>(normal.dot(r.triDirs[t])));
    double weight = 0.0;
    if (hadDirection) {
        weight = kImposedWeight;
    } else if (Y < 0.1 || X < Z / 20.0 || x > sinNormalCostHigh) {
        weight = kUntrustedWeight;
    } else {
        // The curvature factor climbs from 0.1 at Z / 2.5 to 60 at Z: for Z = 10, curvature 4
        // gives 0.1, 7 gives 30.05 and 10 gives 60.
        const double G0 = X < B ? 0.1 : (X > Z ? 60.0 : ramp(X, B, Z, 0.1, 60.0));
        double G = 0.0;
        if (Y < 0.3) {
            G = X < B ? 1e-13 : 1e-12 * G0;
        } else {
            const double A = minRelativeAniso;
            const double H = Y < A ? ramp(Y, 0.3, A, 0.1, 1.0) : (Y > 1.0 ? 60.0 : ramp(Y, A, 1.0, 1.0, 60.0));
            // The factor drops from 60 H at winning cost 0 to 0.1 H at kDeg8 and stays there.
            // Curvature under Z / 5 overrides this with a tiny factor whatever the cost.
            double factor = H * (60.0 - 59.9 * R / kDeg8);
            if (X < Z / 5.0) {
                factor = 1e-6 * H;
            } else if (R < 0.0) {
                factor = 60.0 * H;
            } else if (R > kDeg8) {
                factor = 0.1 * H;
            }
            G = G0 * factor;
        }
        // Roughly a cube root, which squeezes the huge spread of G: the largest product, 60 * 60 *
        // 60 = 216000, becomes just under 60.
        weight = std::pow(G, 0.333);
        // The divisor is continuous at the middle limit: it grows from 1 to 10 below it and from
        // 10 to 1000 above it.
        if (x > sinNormalCostMid) {
            weight /= 10.0 + 990.0 * (x - sinNormalCostMid) / (sinNormalCostHigh - sinNormalCostMid);
        } else if (x > sinNormalCostLow) {
            weight /= 1.0 + 9.0 * (x - sinNormalCostLow) / (sinNormalCostMid - sinNormalCostLow);
        }
    }
    bestData.triWeights[t] = static_cast<float>(weight);
}

// In mode 1 bestRadiusIndex stays at -1 here, so index smoothing passes over the triangle.
// Returning early also keeps that mode away from the weight writes of the general path.
void KRCurvatureDirAlgo::chooseWithoutStableRadius(int t, KRArray<double>& aniso) {
    // The interpolating mode weighs nothing: it only averages the curvatures.
    if (vfMode == 1) {
        averageCurvatures(t);
        return;
    }
    chooseGeneralPath(t, aniso);
}

void KRCurvatureDirAlgo::chooseBestRadiusInRange(const KRAppThreadData_CalcVF& rec) {
    // One buffer for the range: an allocation per triangle cost more than
    // the choice itself.
    KRArray<double> aniso;
    for (int t = rec.triBegin; t < rec.triEnd; ++t) {
        // Skipped triangles get their values from their mirror in chooseBestRadius_MT_End.
        if (symSkipTriFlags.getBit(t)) {
            continue;
        }
        if ((bestData.triFlags[t] & KRCurvDataByRadius::kImposedFlags) != 0) {
            chooseImposedTriangle(t, aniso);
        } else {
            chooseFreeTriangle(t, aniso);
        }
    }
}

int KRCurvatureDirAlgo::chooseBestRadius_MT_SMOOTHING_MIX(KRAppThreadData_CalcVF& rec) {
    chooseBestRadiusInRange(rec);
    return 0;
}

int KRCurvatureDirAlgo::chooseBestRadius_MT_INTERPOLATE(KRAppThreadData_CalcVF& rec) {
    chooseBestRadiusInRange(rec);
    return 0;
}

// Must wait until all ranges are done, since a mirror triangle may belong to a different range
// than the one skipping its partner.
void KRCurvatureDirAlgo::chooseBestRadius_MT_End() {
    if (symSkipTriCount == 0) {
        return;
    }
    const KRArray<int>& mirrorFaces = mesh->getSymmetryCache(true)->getSymFacesInd();
    for (int t = 0; t < symSkipTriFlags.size(); ++t) {
        if (!symSkipTriFlags.getBit(t) || t >= mirrorFaces.size()) {
            continue;
        }
        const int m = mirrorFaces[t];
        // Without a mirror the triangle keeps its initial values.
        if (m < 0) {
            continue;
        }
        bestData.minorCurvatures[t] = bestData.minorCurvatures[m];
        bestData.majorCurvatures[t] = bestData.majorCurvatures[m];
        bestData.triFlags[t] = bestData.triFlags[m];
        bestRadiusIndex[t] = bestRadiusIndex[m];
        if (vfMode == 0 || vfMode == 2) {
            bestData.triWeights[t] = bestData.triWeights[m];
        }
    }
}

// The copy keeps the old index for each triangle the pass leaves alone. Ranges read
// bestRadiusIndex and write only the copy, so the result does not depend on their order.
void KRCurvatureDirAlgo::chooseBestRadius_MT_StartOneSmoothIter() { smoothedRadiusIndex = bestRadiusIndex; }

// Averages the index with the neighbours across the three edges, then walks from that average back
// towards the current index and takes the first stable radius. Only the index changes here;
// bestData is not touched.
void KRCurvatureDirAlgo::chooseBestRadius_MT_SmoothChoosenRadiusIndex(KRAppThreadData_CalcVF& rec) {
    if (!smoothRadiusIndexEnabled) {
        return;
    }
    const KRMeshTopoCache* topo = mesh->getTopoCache(true);
    for (int t = rec.triBegin; t < rec.triEnd; ++t) {
        const int e = bestRadiusIndex[t];
        if (symSkipTriFlags.getBit(t) || e == -1) {
            continue;
        }
        double sum = e;
        int count = 1;
        for (int j = 0; j < 3; ++j) {
            const int edge = topo->fae[3 * t + j];
            // Only an edge shared by exactly two corners has a single clear neighbour; border and
            // non-manifold edges are ignored.
            if (edge < 0 || topo->e2c.getBlocSize(edge) != 2) {
                continue;
            }
            const int c0 = topo->e2c.items[topo->e2c.offsets[edge]];
            const int c1 = topo->e2c.items[topo->e2c.offsets[edge] + 1];
            const int other = c0 / 3 == t ? c1 / 3 : c0 / 3;
            if (bestRadiusIndex[other] != -1) {
                sum += bestRadiusIndex[other];
                ++count;
            }
        }
        // Rounds to nearest. With index 2 and neighbours 5, 5 and 4, the mean is 16 / 4 = 4, so
        // radii 4 and 3 are tried and, if neither is stable, 2 stays.
        const int l = static_cast<int>(sum / count + 0.5);
        const int step = l < e ? 1 : -1;
        for (int k = l; k != e; k += step) {
            if (k >= 0 && k < radiusDatas.size() && radiusDatas[k].stableFlags.getBit(t)) {
                smoothedRadiusIndex[t] = k;
                break;
            }
        }
    }
}

// Publishes the pass and must follow its last range. With smoothing disabled both arrays hold the
// same indices, so the swap changes nothing.
void KRCurvatureDirAlgo::chooseBestRadius_MT_EndOneSmoothIter() { bestRadiusIndex.swap(smoothedRadiusIndex); }
