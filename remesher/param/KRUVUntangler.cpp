/*
 * Turns the flipped triangles of a planar map back over by minimizing an energy that is defined
 * for turned triangles too. The points are affine in the free variables; Energy goes from
 * variables to points to each triangle's Jacobian against its target, and carries the gradient
 * back the same way. untangle runs minimize, a limited-memory BFGS descent, in stages, each with
 * an eps derived from the worst determinant and the energy drop of the stage before. The caller's
 * variables are replaced only at the end, by the best state kept.
 */
#include "remesher/param/KRUVUntangler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// At this eps the chi of a turned triangle is almost 0 and its energy huge, so the line search
// practically cannot turn one over: the energy acts as a barrier.
constexpr double kTinyEps = 1e-10;
constexpr double kArmijo = 1e-4;
constexpr int kMaxHalvings = 40;
// Longest move of a single variable in a descent step that has no curvature pairs to scale it.
constexpr double kFirstStepLength = 0.1;
constexpr double kStageDecrease = 1e-7;

// chi(d) = (d + root) / 2 with root = sqrt(eps^2 + d^2), written for
// negative d without the cancellation. The gradient needs the root too.
double chiOfRoot(double d, double eps, double root) {
    // With d = -1 and eps = 1e-10, root rounds to 1 and (d + root) / 2 would be 0, a division by
    // zero in the energy; the second form gives 2.5e-21.
    return d >= 0.0 ? 0.5 * (d + root) : 0.5 * eps * eps / (root - d);
}

double chi(double d, double eps) { return chiOfRoot(d, eps, std::sqrt(eps * eps + d * d)); }

// The sum over triangles of weight * ((1 - theta) |J|^2 + theta (d^2 + 1)) / chi(d), where J maps
// the target triangle to the current one and d is its determinant. As eps goes to 0, J = identity
// gives 2 for any theta. The map is held by reference and has to outlive the object.
class Energy {
public:
    Energy(const KRUVUntangler::Map& map, double areaWeight) : m_map(map), m_theta(areaWeight) {
        const long long T = map.triangles.size() / 3;
        m_inverse.resize(4 * T);
        m_weight.resize(T);
        m_valid = map.targets.size() == 4 * T && map.constants.size() == map.terms.getNumBlocs();
        for (long long t = 0; t < T && m_valid; ++t) {
            // The target's edges a, then b: a = (2, 0) and b = (0, 1) give det 2, inverse rows
            // (0.5, 0) and (0, 1), and weight 1, the target's area.
            const double* e = &map.targets[4 * t];
            const double det = e[0] * e[3] - e[2] * e[1];
            m_valid = std::isfinite(det) && det != 0.0;
            // Inverse of the target's edge matrix [a b] (columns).
            m_inverse[4 * t] = e[3] / det;
            m_inverse[4 * t + 1] = -e[2] / det;
            m_inverse[4 * t + 2] = -e[1] / det;
            m_inverse[4 * t + 3] = e[0] / det;
            m_weight[t] = 0.5 * std::fabs(det);
        }
        for (long long i = 0; i < 3 * T && m_valid; ++i) {
            m_valid = map.triangles[i] >= 0 && 2 * map.triangles[i] + 1 < map.constants.size();
        }
    }

    // points and evaluate index the variables without a check, so each term's index is tested here
    // against their count.
    bool valid(long long variableCount) const {
        if (!m_valid) {
            return false;
        }
        for (const KRIndexAndValueCell<double>& c : m_map.terms.items) {
            if (c.index < 0 || c.index >= variableCount) {
                return false;
            }
        }
        return true;
    }

    // A coordinate without terms stays at its constant whatever the variables do; this is how a
    // point is pinned.
    void points(const KRArray<double>& x, KRArray<double>& p) const {
        const long long C = m_map.constants.size();
        p.resize(C);
        for (long long c = 0; c < C; ++c) {
            double value = m_map.constants[c];
            for (const KRIndexAndValueCell<double>& t : m_map.terms.getBloc(c)) {
                value += t.value * x[t.index];
            }
            p[c] = value;
        }
    }

    // J of triangle t as (J00, J01, J10, J11).
    void jacobian(const KRArray<double>& p, long long t, double* J) const {
        const int* v = &m_map.triangles[3 * t];
        const double ax = p[2 * v[1]] - p[2 * v[0]];
        const double ay = p[2 * v[1] + 1] - p[2 * v[0] + 1];
        const double bx = p[2 * v[2]] - p[2 * v[0]];
        const double by = p[2 * v[2] + 1] - p[2 * v[0] + 1];
        const double* m = &m_inverse[4 * t];
        // J is the current edge matrix times the inverse target, so its determinant is the ratio
        // of the signed areas: positive when the triangle is oriented like its target, 1 when the
        // areas match.
        J[0] = ax * m[0] + bx * m[2];
        J[1] = ax * m[1] + bx * m[3];
        J[2] = ay * m[0] + by * m[2];
        J[3] = ay * m[1] + by * m[3];
    }

    void determinants(const KRArray<double>& x, KRArray<double>& out) const {
        KRArray<double> p;
        points(x, p);
        const long long T = m_weight.size();
        out.resize(T);
        for (long long t = 0; t < T; ++t) {
            double J[4];
            jacobian(p, t, J);
            out[t] = J[0] * J[3] - J[1] * J[2];
        }
    }

    // The energy at x; with gradient non-null, its gradient over the
    // variables (sized like x).
    double evaluate(const KRArray<double>& x, double eps, KRArray<double>* gradient) const {
        points(x, m_points);
        const long long T = m_weight.size();
        if (gradient != nullptr) {
            m_pointGradient.clear();
            m_pointGradient.resize(m_points.size(), 0.0);
        }
        double energy = 0.0;
        for (long long t = 0; t < T; ++t) {
            double J[4];
            jacobian(m_points, t, J);
            const double d = J[0] * J[3] - J[1] * J[2];
            const double root = std::sqrt(eps * eps + d * d);
            const double c = chiOfRoot(d, eps, root);
            const double frobenius = J[0] * J[0] + J[1] * J[1] + J[2] * J[2] + J[3] * J[3];
            const double numerator = (1.0 - m_theta) * frobenius + m_theta * (d * d + 1.0);
            const double w = m_weight[t];
            energy += w * numerator / c;
            if (gradient == nullptr) {
                continue;
            }
            // dChi/dd = chi / sqrt(eps^2 + d^2).
            const double dChi = c / root;
            // Derivative of the triangle's energy by d, from the quotient rule. For J = identity
            // and a tiny eps, k = 2 theta - 2 and s = 2 - 2 theta cancel in G, so a triangle that
            // matches its target is at rest.
            const double k = w * (2.0 * m_theta * d / c - numerator * dChi / (c * c));
            const double s = w * 2.0 * (1.0 - m_theta) / c;
            // de/dJ: s J + k cof(J).
            const double G[4] = {s * J[0] + k * J[3], s * J[1] - k * J[2], s * J[2] - k * J[1], s * J[3] + k * J[0]};
            // de/d[a b] = G M^T, M the inverse target.
            const double* m = &m_inverse[4 * t];
            const double gax = G[0] * m[0] + G[1] * m[1];
            const double gbx = G[0] * m[2] + G[1] * m[3];
            const double gay = G[2] * m[0] + G[3] * m[1];
            const double gby = G[2] * m[2] + G[3] * m[3];
            const int* v = &m_map.triangles[3 * t];
            m_pointGradient[2 * v[1]] += gax;
            m_pointGradient[2 * v[1] + 1] += gay;
            m_pointGradient[2 * v[2]] += gbx;
            m_pointGradient[2 * v[2] + 1] += gby;
            // Both edges start at the first vertex, so it takes minus the sum of their gradients.
            m_pointGradient[2 * v[0]] -= gax + gbx;
            m_pointGradient[2 * v[0] + 1] -= gay + gby;
        }
        if (gradient != nullptr) {
            gradient->clear();
            gradient->resize(x.size(), 0.0);
            // The transpose of what points does: each coordinate hands its gradient to the
            // variables it was built from, with the same factors.
            for (long long c = 0; c < m_points.size(); ++c) {
                for (const KRIndexAndValueCell<double>& t : m_map.terms.getBloc(c)) {
                    (*gradient)[t.index] += t.value * m_pointGradient[c];
                }
            }
        }
        return energy;
    }

private:
    const KRUVUntangler::Map& m_map;
    double m_theta;
    bool m_valid = true;
    KRArray<double> m_inverse;
    KRArray<double> m_weight;
    // Scratch of evaluate, kept between calls to spare allocations. It makes evaluate unfit for
    // concurrent calls on one object although it is const.
    mutable KRArray<double> m_points;
    mutable KRArray<double> m_pointGradient;
};

double dot(const KRArray<double>& a, const KRArray<double>& b) {
    double sum = 0.0;
    for (long long i = 0; i < a.size(); ++i) {
        sum += a[i] * b[i];
    }
    return sum;
}

// s.y, s.s and y.y in one pass: each sum is added in dot's order, so each is
// dot's value bit for bit, while the three chains of additions overlap.
struct PairProducts {
    double sy = 0.0;
    double ss = 0.0;
    double yy = 0.0;
};

PairProducts pairProducts(const KRArray<double>& sk, const KRArray<double>& yk) {
    PairProducts p;
    for (long long i = 0; i < sk.size(); ++i) {
        p.sy += sk[i] * yk[i];
        p.ss += sk[i] * sk[i];
        p.yy += yk[i] * yk[i];
    }
    return p;
}

// The two-loop recursion d = -H g over the kept pairs (scale: the initial
// Hessian's, from the newest pair); answers the slope g.d. Each pass over
// the unknowns makes one update of d and sums the product the next update
// needs, term by term in the order dot sums it: the same bits as a pass
// per update and per product, with half the passes and the additions of
// each product overlapping an update.
double twoLoopDirection(const KRArray<double>& g, const KRArray<KRArray<double>>& steps,
                        const KRArray<KRArray<double>>& changes, const KRArray<double>& rho, double scale,
                        KRArray<double>& alpha, KRArray<double>& d) {
    const long long n = g.size();
    const long long m = steps.size();
    // product always holds the dot product the next update needs. The first is with the newest
    // step, or with g when no pair is kept, where the result is already the slope of steepest
    // descent.
    const KRArray<double>& firstFactor = m > 0 ? steps[m - 1] : g;
    double product = 0.0;
    for (long long i = 0; i < n; ++i) {
        d[i] = -g[i];
        product += firstFactor[i] * d[i];
    }
    if (m == 0) {
        return product;
    }
    for (long long k = m - 1; k > 0; --k) {
        alpha[k] = rho[k] * product;
        const KRArray<double>& change = changes[k];
        const KRArray<double>& next = steps[k - 1];
        product = 0.0;
        for (long long i = 0; i < n; ++i) {
            d[i] -= alpha[k] * change[i];
            product += next[i] * d[i];
        }
    }
    // The oldest pair is taken out of the loop because its pass also applies the scale, and the
    // product it leaves is with changes[0], which opens the second loop.
    alpha[0] = rho[0] * product;
    product = 0.0;
    for (long long i = 0; i < n; ++i) {
        d[i] -= alpha[0] * changes[0][i];
        d[i] *= scale;
        product += changes[0][i] * d[i];
    }
    // From the oldest pair to the newest; the last pass multiplies by g and so leaves the slope.
    // In one dimension with step 1, change 4 and g = 4, d comes out as -1, the Newton step, and
    // the slope as -4.
    for (long long k = 0; k < m; ++k) {
        const double coefficient = alpha[k] - rho[k] * product;
        const KRArray<double>& step = steps[k];
        const KRArray<double>& next = k + 1 < m ? changes[k + 1] : g;
        product = 0.0;
        for (long long i = 0; i < n; ++i) {
            d[i] += coefficient * step[i];
            product += next[i] * d[i];
        }
    }
    return product;
}

// Limited-memory BFGS with a backtracking line search on the energy of one
// eps; answers the iterations made, and the energy at the x it leaves in
// energyAtX.
int minimize(const Energy& energy, KRArray<double>& x, double eps, const KRUVUntangler::Settings& s,
             double& energyAtX) {
    const long long n = x.size();
    KRArray<KRArray<double>> steps;
    KRArray<KRArray<double>> changes;
    KRArray<double> rho;
    // s.y and y.y of each kept pair, for the initial scaling of the next
    // directions.
    KRArray<double> stepDotChange;
    KRArray<double> changeDotChange;
    KRArray<double> g;
    KRArray<double> d(n);
    KRArray<double> trial(n);
    KRArray<double> gTrial;
    KRArray<double> alpha(s.history);
    double e = energy.evaluate(x, eps, &g);
    int iterations = 0;
    for (; iterations < s.maxIterationsPerStage; ++iterations) {
        const long long m = steps.size();
        // s.y / y.y of the newest pair estimates the inverse curvature, which gives the direction
        // a sensible length before the pairs refine it.
        const double scale = m > 0 ? stepDotChange[m - 1] / changeDotChange[m - 1] : 1.0;
        double slope = twoLoopDirection(g, steps, changes, rho, scale, alpha, d);
        // Written as a negation so that a NaN slope lands here too. The pairs are dropped for
        // steepest descent; if that has no negative slope either, the gradient is zero or not a
        // number and the stage ends.
        if (!(slope < 0.0)) {
            steps.clear();
            changes.clear();
            rho.clear();
            stepDotChange.clear();
            changeDotChange.clear();
            for (long long i = 0; i < n; ++i) {
                d[i] = -g[i];
            }
            slope = dot(g, d);
            if (!(slope < 0.0)) {
                break;
            }
        }
        double step = 1.0;
        if (steps.empty()) {
            double largest = 0.0;
            for (long long i = 0; i < n; ++i) {
                largest = std::max(largest, std::fabs(d[i]));
            }
            // A bare gradient has no natural length: with a largest component of 5 the step is
            // 0.02, so no variable moves by more than 0.1. With pairs, the full step 1 is tried
            // first.
            step = largest > kFirstStepLength ? kFirstStepLength / largest : 1.0;
        }
        double eTrial = std::numeric_limits<double>::infinity();
        bool accepted = false;
        bool trialHasGradient = false;
        for (int h = 0; h < kMaxHalvings && !accepted; ++h, step *= 0.5) {
            for (long long i = 0; i < n; ++i) {
                trial[i] = x[i] + step * d[i];
            }
            // The first step is taken about nine times in ten: its gradient
            // comes with its energy instead of a second pass over the
            // triangles once it is accepted.
            trialHasGradient = h == 0;
            eTrial = energy.evaluate(trial, eps, trialHasGradient ? &gTrial : nullptr);
            accepted = std::isfinite(eTrial) && eTrial <= e + kArmijo * step * slope;
        }
        if (!accepted) {
            break;
        }
        // After a halving, gTrial still belongs to the rejected first trial, so the gradient is
        // computed again at the accepted point.
        if (!trialHasGradient) {
            energy.evaluate(trial, eps, &gTrial);
        }
        KRArray<double> sk(n);
        KRArray<double> yk(n);
        for (long long i = 0; i < n; ++i) {
            sk[i] = trial[i] - x[i];
            yk[i] = gTrial[i] - g[i];
        }
        const PairProducts p = pairProducts(sk, yk);
        // Backtracking alone does not ensure positive curvature along the step. A pair with s.y
        // near or below 0 is left out, since it could make the next direction point uphill.
        if (p.sy > 1e-12 * std::sqrt(p.ss * p.yy)) {
            // The five arrays run in parallel, oldest pair first, so they are trimmed and extended
            // together.
            if (steps.size() == s.history) {
                steps.erase(steps.begin());
                changes.erase(changes.begin());
                rho.erase(rho.begin());
                stepDotChange.erase(stepDotChange.begin());
                changeDotChange.erase(changeDotChange.begin());
            }
            steps.push_back(std::move(sk));
            changes.push_back(std::move(yk));
            rho.push_back(1.0 / p.sy);
            stepDotChange.push_back(p.sy);
            changeDotChange.push_back(p.yy);
        }
        const double decrease = e - eTrial;
        x.swap(trial);
        g.swap(gTrial);
        e = eTrial;
        if (decrease <= kStageDecrease * std::fabs(e)) {
            // Leaving by break skips the loop's own increment, and this step was made, so it is
            // counted here.
            ++iterations;
            break;
        }
    }
    energyAtX = e;
    return iterations;
}

int turnedCount(const KRArray<double>& determinants, double& smallest) {
    int turned = 0;
    smallest = std::numeric_limits<double>::infinity();
    for (const double d : determinants) {
        // Flat triangles and NaN determinants count as turned, since neither is greater than 0.
        // Without triangles, smallest stays infinite.
        turned += d > 0.0 ? 0 : 1;
        smallest = std::min(smallest, d);
    }
    return turned;
}

}  // namespace

void KRUVUntangler::determinants(const Map& map, const KRArray<double>& variables, KRArray<double>& out) {
    // Determinants do not depend on the area weight, so any value serves here.
    Energy(map, 0.0).determinants(variables, out);
}

KRUVUntangler::Result KRUVUntangler::untangle(const Map& map, KRArray<double>& variables, const Settings& s) {
    Result result;
    const Energy energy(map, s.areaWeight);
    KRArray<double> dets;
    double minDet = 0.0;
    if (!energy.valid(variables.size())) {
        determinants(map, variables, dets);
        result.turnedBefore = result.turnedAfter = turnedCount(dets, minDet);
        result.minDeterminant = minDet;
        return result;
    }
    energy.determinants(variables, dets);
    result.turnedBefore = turnedCount(dets, minDet);
    result.turnedAfter = result.turnedBefore;
    result.minDeterminant = minDet;
    if (result.turnedBefore == 0) {
        return result;
    }
    KRArray<double> best = variables;
    KRArray<double> x = variables;
    // eps starts in proportion to the worst determinant: about 0.2 for minDet = -1, and 1e-4 when
    // it is near 0.
    double eps = std::sqrt(1e-8 + 0.04 * minDet * minDet);
    double previous = energy.evaluate(x, eps, nullptr);
    int idle = 0;
    for (int stage = 0; stage < s.maxStages && idle < s.maxIdleStages; ++stage) {
        const bool barrier = eps <= kTinyEps;
        double e = 0.0;
        result.iterations += minimize(energy, x, eps, s, e);
        ++result.stages;
        if (s.progress) {
            s.progress();
        }
        energy.determinants(x, dets);
        const int turned = turnedCount(dets, minDet);
        // best has not been touched by this stage, so stopping here never hands back more turned
        // triangles than came in.
        if (turned > result.turnedBefore || !std::isfinite(e)) {
            break;
        }
        ++idle;
        // A state with as many turned triangles as the best is kept only when that number is 0,
        // where a later stage still improves the shapes. It does not reset idle, which counts
        // stages that brought the number no lower.
        if (turned < result.turnedAfter || turned == 0) {
            idle = turned < result.turnedAfter ? 0 : idle;
            best = x;
            result.turnedAfter = turned;
            result.minDeterminant = minDet;
        }
        // With nothing turned, one more stage still runs at the smallest eps before the loop ends
        // here.
        if (turned == 0 && barrier) {
            break;
        }
        const double sigma = std::max(1.0 - e / previous, 0.1);
        // The next eps is chosen so that chi(minDet) becomes mu: for eps^2 = 4 mu (mu - minDet)
        // the root is 2 mu - minDet. An energy drop from 10 to 4 gives sigma 0.6 and mu 0.4 of the
        // present chi; the floor of 0.1 makes mu shrink even without a drop. Once minDet reaches
        // mu, which is positive, nothing is turned and eps goes straight to its smallest value.
        const double mu = (1.0 - sigma) * chi(minDet, eps);
        eps = minDet < mu ? 2.0 * std::sqrt(mu * (mu - minDet)) : kTinyEps;
        previous = e;
    }
    variables.swap(best);
    return result;
}
