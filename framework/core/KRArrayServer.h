#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRStaticArray.h"

// Static helpers that combine bit arrays with index arrays (tagging, remapping
// after the elements of a mesh were renumbered, filtering) and scan value
// arrays for their finite minimum and maximum.
//
// An index is "tagged" when it is below the bit array's count and its bit is
// set. Listed indices and map entries are meant to be valid (not negative,
// inside the arrays they index); entries that are not are skipped, so that a
// bad map never reads or writes outside an array.
class KRArrayServer {
public:
    // negOrNaN and posInf start false, min at the largest and max at the
    // lowest finite value of the type. A NaN or -inf sets negOrNaN, +inf sets
    // posInf, a finite value updates min and max; without finite values min
    // and max keep their starting values.
    static void computeMinMaxValues(float& min, float& max, bool& negOrNaN, bool& posInf, const KRArray<float>& values);
    static void computeMinMaxValues(double& min, double& max, bool& negOrNaN, bool& posInf,
                                    const KRArray<double>& values);

    // Sets the bits of the indices of bloc b, growing as
    // KRBoolArray::set(n, indices, false) does; nothing for an empty bloc.
    // b must be a bloc of blocs.
    static void setBoolArrayFlags(KRBoolArray& bits, const KRArrayByBlocs<int>& blocs, int b);

    // Old-to-new map: each old element's new index, negative for a deleted
    // element. Resizes out to newCount (added bits cleared, existing bits kept,
    // so callers pass an empty array), then sets bit oldToNew[i] of out for
    // every set bit i of in with oldToNew[i] >= 0.
    static void applyToNew(KRBoolArray& out, const KRBoolArray& in, const KRArray<int>& oldToNew, int newCount);
    // The same into a new array, which then replaces bits.
    static void applyToNew(KRBoolArray& bits, const KRArray<int>& oldToNew, int newCount);
    // New-to-old map: each new element's old element, -1 for an element that
    // did not exist. With n = newToOld's size, out becomes n cleared bits
    // (cleared in place when it already holds n, else freed and resized), then
    // bit i is set for every i whose old element newToOld[i] is set in in.
    static void applyToOld(KRBoolArray& out, const KRBoolArray& in, const KRArray<int>& newToOld);
    // The same into a new array, which then replaces bits.
    static void applyToOld(KRBoolArray& bits, const KRArray<int>& newToOld);

    // True when some listed index is tagged.
    static bool hasOneTaggedIndex(const KRBoolArray& bits, KRStaticArray<const int> indices);
    // The number of tagged listed indices (a repeated index counts each time).
    static int countTaggedIndex(const KRBoolArray& bits, KRStaticArray<const int> indices);
    // Appends to out the positions in the list (0, 1, ...) of the tagged
    // listed indices.
    static void extractTaggedIndices1(KRArray<int>& out, const KRBoolArray& bits, KRStaticArray<const int> indices);
    // Appends to out the tagged listed indices themselves, in list order.
    static void extractTaggedIndices2(KRArray<int>& out, const KRBoolArray& bits, KRStaticArray<const int> indices);
    // A new array holding, in list order, the listed indices whose tag equals
    // keepTagged (indices at or past the count count as untagged).
    static KRArray<int> filterIndices(const KRArray<int>& indices, const KRBoolArray& bits, bool keepTagged);

    // Appends to out, in order, every in[i] whose position i is not set in
    // removeFlags (positions past its count are kept); out is not emptied.
    // Room is reserved for in's size minus removedCount more entries (in's
    // size when removedCount is negative).
    template <typename T>
    static void removeIndices(KRArray<T>& out, KRStaticArray<const T> in, const KRBoolArray& removeFlags,
                              int removedCount) {
        const long long wanted = removedCount < 0 ? in.size() : in.size() - removedCount;
        if (wanted > 0) {
            out.reserve(out.size() + wanted);
        }
        for (long long i = 0; i < in.size(); ++i) {
            if (!isTagged(removeFlags, i)) {
                out.push_back(in[i]);
            }
        }
    }

    // True when some of the n values lies outside [0, count), a negative one
    // counting as inside when allowNegative. One pass without early exit,
    // so that it runs at memory speed: it is what judges a file's index
    // arrays, which are nearly always good, before they are trusted.
    static bool hasIndexOutOfRange(const int* values, long long n, long long count, bool allowNegative);

    // True when index is below the count of bits and its bit is set.
    static bool isTagged(const KRBoolArray& bits, long long index) {
        return index >= 0 && index < bits.size() && bits.getBit(index);
    }
};
