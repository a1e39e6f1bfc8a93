#include "remesher/param/KRDeviationCost.h"

#include <algorithm>
#include <cmath>

void KRDeviationCost::add(double ideal, double weight) { m_terms.push_back(Term{ideal, weight}); }

void KRDeviationCost::add(const KRDeviationCost& other) {
    m_terms.push_back(other.m_terms);
    raiseMinimum(other.m_minimum);
}

void KRDeviationCost::raiseMinimum(int least) { m_minimum = std::max(m_minimum, least); }

KRDeviationCost KRDeviationCost::scaled(double factor) const {
    KRDeviationCost copy = *this;
    for (Term& term : copy.m_terms) {
        term.weight *= factor;
    }
    return copy;
}

double KRDeviationCost::value(long long x) const {
    double cost = 0.0;
    for (const Term& term : m_terms) {
        cost += term.weight * std::fabs(static_cast<double>(x) - term.ideal);
    }
    return cost;
}

double KRDeviationCost::totalWeight() const {
    double total = 0.0;
    for (const Term& term : m_terms) {
        total += term.weight;
    }
    return total;
}

double KRDeviationCost::unitCostAbove(long long x) const { return value(x + 1) - value(x); }

KRArray<long long> KRDeviationCost::breakpoints() const {
    KRArray<long long> points;
    points.reserve(2 * m_terms.size() + 1);
    points.push_back(m_minimum);
    for (const Term& term : m_terms) {
        points.push_back(static_cast<long long>(std::floor(term.ideal)));
        points.push_back(static_cast<long long>(std::ceil(term.ideal)));
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    points.erase(points.begin(), std::lower_bound(points.begin(), points.end(), m_minimum));
    return points;
}

long long KRDeviationCost::base() const {
    // Between two neighbouring breakpoints the unit cost is constant: the
    // minimum is at the first breakpoint past which the cost stops falling.
    // Past the last one every unit costs the total weight.
    const KRArray<long long> points = breakpoints();
    return *std::find_if(points.begin(), points.end() - 1,
                         [this](long long point) { return unitCostAbove(point) >= 0.0; });
}

void KRDeviationCost::runs(KRArray<Run>& up, KRArray<Run>& down) const {
    up.clear();
    down.clear();
    const KRArray<long long> points = breakpoints();
    const long long from = base();
    const long long at = std::lower_bound(points.begin(), points.end(), from) - points.begin();
    for (long long i = at; i + 1 < points.size(); ++i) {
        up.push_back({points[i + 1] - points[i], unitCostAbove(points[i])});
    }
    up.push_back({-1, totalWeight()});
    for (long long i = at - 1; i >= 0; --i) {
        down.push_back({points[i + 1] - points[i], -unitCostAbove(points[i])});
    }
}
