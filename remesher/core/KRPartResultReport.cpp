#include "remesher/core/KRPartResultReport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Handles gained or lost: the genus lists compared piece by piece, the
// pieces one side lacks counting their whole genus.
long long genusDifference(const KRArray<int>& a, const KRArray<int>& b) {
    const long long n = std::max(a.size(), b.size());
    long long difference = 0;
    for (long long i = 0; i < n; ++i) {
        const int x = i < a.size() ? a[i] : 0;
        const int y = i < b.size() ? b[i] : 0;
        difference += std::abs(x - y);
    }
    return difference;
}

long long percentUp(double share) { return share > 0.0 ? static_cast<long long>(std::ceil(100.0 * share)) : 0; }

int sum(const KRArray<int>& values) {
    int total = 0;
    for (const int v : values) {
        total += v;
    }
    return total;
}

void appendItem(KRStringC& text, const KRStringC& item) {
    if (!text.empty()) {
        text += ", ";
    }
    text += item;
}

const char* plural(long long n) { return n == 1 ? "" : "s"; }

}  // namespace

long long KRPartResultReport::problemCount() const {
    if (!checked) {
        return 0;
    }
    long long count = std::abs(resultPieces - inputPieces) + std::abs(resultLoops - inputLoops);
    count += genusDifference(inputGenus, resultGenus);
    count += newNonManifoldEdges + newDegenerateFaces + turnedFaces;
    return count + percentUp(missedShare) + percentUp(offSurfaceShare);
}

KRStringC KRPartResultReport::describe() const {
    KRStringC text;
    if (!checked) {
        return text;
    }
    if (resultPieces != inputPieces) {
        appendItem(text, KRStringC::SPrintf("%d piece%s for %d", resultPieces, plural(resultPieces), inputPieces));
    }
    if (resultLoops != inputLoops) {
        appendItem(text, KRStringC::SPrintf("%d border loop%s for %d", resultLoops, plural(resultLoops), inputLoops));
    }
    if (genusDifference(inputGenus, resultGenus) > 0) {
        const int in = sum(inputGenus);
        const int out = sum(resultGenus);
        appendItem(text, in == out ? KRStringC("handles moved between pieces")
                                   : KRStringC::SPrintf("genus %d for %d", out, in));
    }
    if (newNonManifoldEdges > 0) {
        appendItem(text,
                   KRStringC::SPrintf("%d non-manifold edge%s", newNonManifoldEdges, plural(newNonManifoldEdges)));
    }
    if (newDegenerateFaces > 0) {
        appendItem(text, KRStringC::SPrintf("%d degenerate face%s", newDegenerateFaces, plural(newDegenerateFaces)));
    }
    if (turnedFaces > 0) {
        appendItem(text, KRStringC::SPrintf("%d face%s turned over", turnedFaces, plural(turnedFaces)));
    }
    if (percentUp(missedShare) > 0) {
        appendItem(text, KRStringC::SPrintf("%lld %% of the surface missed", percentUp(missedShare)));
    }
    if (percentUp(offSurfaceShare) > 0) {
        appendItem(text, KRStringC::SPrintf("%lld %% of the result off the surface", percentUp(offSurfaceShare)));
    }
    return text;
}
