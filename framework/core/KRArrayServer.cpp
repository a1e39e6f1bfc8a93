/*
 * Carries tags through renumbering maps, picks tagged entries out of index lists and scans value
 * arrays for extremes or bad indices. Nothing is kept between calls: results go to the caller's
 * arguments or come back as the return value. The list functions ask isTagged about each index, so
 * one outside the bit array counts as untagged. The mapping overloads without a separate output
 * build a local array and swap it in.
 */
#include "framework/core/KRArrayServer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

template <typename F>
void minMaxOf(F& min, F& max, bool& negOrNaN, bool& posInf, const KRArray<F>& values) {
    negOrNaN = false;
    posInf = false;
    min = std::numeric_limits<F>::max();
    max = std::numeric_limits<F>::lowest();
    for (const F value : values) {
        // NaN fails every ordered comparison, so without the isnan test it would drop into the
        // last branch and leave no trace.
        if (std::isnan(value) || value == -std::numeric_limits<F>::infinity()) {
            negOrNaN = true;
        } else if (value == std::numeric_limits<F>::infinity()) {
            posInf = true;
        } else {
            // Both updates run for each finite value; with an else between them, a falling list
            // such as 3, 2 would never raise max.
            min = value < min ? value : min;
            max = value > max ? value : max;
        }
    }
}

}  // namespace

// Clamping count to 0 up to 2^31 keeps the unsigned test right: at 2^31 every non-negative int
// passes and every negative one still fails. With count 5, -1 becomes 4294967295 and is reported.
bool KRArrayServer::hasIndexOutOfRange(const int* values, long long n, long long count, bool allowNegative) {
    // A negative index compares as a huge unsigned one unless negatives are
    // allowed.
    const unsigned int limit = static_cast<unsigned int>(std::max(0LL, std::min(count, 1LL << 31)));
    unsigned int bad = 0;
    if (allowNegative) {
        for (long long i = 0; i < n; ++i) {
            bad |= static_cast<unsigned int>(values[i] >= 0 && static_cast<unsigned int>(values[i]) >= limit);
        }
    } else {
        for (long long i = 0; i < n; ++i) {
            bad |= static_cast<unsigned int>(static_cast<unsigned int>(values[i]) >= limit);
        }
    }
    return bad != 0;
}

void KRArrayServer::computeMinMaxValues(float& min, float& max, bool& negOrNaN, bool& posInf,
                                        const KRArray<float>& values) {
    minMaxOf(min, max, negOrNaN, posInf, values);
}

void KRArrayServer::computeMinMaxValues(double& min, double& max, bool& negOrNaN, bool& posInf,
                                        const KRArray<double>& values) {
    minMaxOf(min, max, negOrNaN, posInf, values);
}

void KRArrayServer::setBoolArrayFlags(KRBoolArray& bits, const KRArrayByBlocs<int>& blocs, int b) {
    const KRStaticArray<const int> bloc = blocs.getBloc(b);
    if (!bloc.empty()) {
        bits.set(bloc.size(), bloc.data(), false);
    }
}

void KRArrayServer::applyToNew(KRBoolArray& out, const KRBoolArray& in, const KRArray<int>& oldToNew, int newCount) {
    out.resize(newCount, false);
    const long long mapped = oldToNew.size();
    // With oldToNew {0, -1, 1} and old bits 0 and 1 set, new bit 0 is set and the deleted element
    // 1 drops out.
    for (long long i = in.findFirst(true, 0); i >= 0 && i < mapped; in.goToNextSet(i)) {
        const int target = oldToNew[i];
        if (target >= 0 && target < out.size()) {
            out.setBit(target);
        }
    }
}

void KRArrayServer::applyToNew(KRBoolArray& bits, const KRArray<int>& oldToNew, int newCount) {
    // A fresh array is needed because resize keeps existing bits, which would mix old tags with
    // mapped ones.
    KRBoolArray mapped;
    applyToNew(mapped, bits, oldToNew, newCount);
    bits.swap(mapped);
}

void KRArrayServer::applyToOld(KRBoolArray& out, const KRBoolArray& in, const KRArray<int>& newToOld) {
    const int n = static_cast<int>(newToOld.size());
    // in must not be out itself, since out is emptied before in is read.
    if (out.size() == n) {
        out.clearAll();
    } else {
        out.freeData();
        out.resize(n, false);
    }
    for (int i = 0; i < n; ++i) {
        // An entry of -1 is untagged, so a newly made element starts with a cleared bit.
        if (isTagged(in, newToOld[i])) {
            out.setBit(i);
        }
    }
}

void KRArrayServer::applyToOld(KRBoolArray& bits, const KRArray<int>& newToOld) {
    KRBoolArray mapped;
    applyToOld(mapped, bits, newToOld);
    bits.swap(mapped);
}

bool KRArrayServer::hasOneTaggedIndex(const KRBoolArray& bits, KRStaticArray<const int> indices) {
    for (int index : indices) {
        if (isTagged(bits, index)) {
            return true;
        }
    }
    return false;
}

int KRArrayServer::countTaggedIndex(const KRBoolArray& bits, KRStaticArray<const int> indices) {
    int count = 0;
    for (int index : indices) {
        count += isTagged(bits, index) ? 1 : 0;
    }
    return count;
}

void KRArrayServer::extractTaggedIndices1(KRArray<int>& out, const KRBoolArray& bits,
                                          KRStaticArray<const int> indices) {
    for (long long k = 0; k < indices.size(); ++k) {
        // For indices {7, 3} with only bit 3 set this appends position 1, where
        // extractTaggedIndices2 appends 3.
        if (isTagged(bits, indices[k])) {
            out.push_back(static_cast<int>(k));
        }
    }
}

void KRArrayServer::extractTaggedIndices2(KRArray<int>& out, const KRBoolArray& bits,
                                          KRStaticArray<const int> indices) {
    for (int index : indices) {
        if (isTagged(bits, index)) {
            out.push_back(index);
        }
    }
}

KRArray<int> KRArrayServer::filterIndices(const KRArray<int>& indices, const KRBoolArray& bits, bool keepTagged) {
    KRArray<int> kept;
    kept.reserve(indices.size());
    for (int index : indices) {
        if (isTagged(bits, index) == keepTagged) {
            kept.push_back(index);
        }
    }
    return kept;
}
