#pragma once

#include "framework/math/KRColor3ub.h"
#include "framework/math/KRColor4ub.h"
#include "framework3d/maps/KRMeshMapBase.h"

// A mesh map holding one value of type T per element of its target, in
// element order. The family has seven members (unsigned char, unsigned short,
// int, unsigned int, float, KRColor3ub, KRColor4ub), each registered under its
// instance name ("KRMeshMap<KRColor3ub>") so that a file can recreate it.
// They differ only in the value width, in the float view of a value (colours
// show their red channel) and in how new elements are interpolated:
// - unsigned types and colours, and float and int maps of type code 'mind':
//   term by term, each weighted term truncated (integers, per colour channel)
//   and summed in the width of T;
// - other float and int maps: the weighted mean (int with its running sum
//   truncated at every step).
// Truncation makes integer interpolations land at or below the exact mean.
//
// New elements take the default value of T in renumberings and builds, and
// all-zero bytes in fitNewSize and interpolation: the two differ only for
// KRColor4ub, (0, 0, 0, 255) against (0, 0, 0, 0).
//
// Every operation that changes the values clears the cached statistics and
// colour range. Index entries of the records (renumberings, sources, index
// maps) that point outside the arrays they address are skipped.
template <typename T>
class KRMeshMap : public KRMeshMapBase {
    KR_TYPED_DECLARE();

public:
    KRMeshMap() = default;
    KRMeshMap(const KRMeshMap& other);
    ~KRMeshMap() override;

    // The base record, then the values as a value array.
    bool onSerialize(KRNativeFormatIO& io) const override;
    bool onDeserialize(KRNativeFormatIO& io) override;

    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    float getFloatValueAt_(int index) const override;
    int getSize() const override { return static_cast<int>(values.size()); }
    bool checkIndexValid(int index) const override { return index >= 0 && index < values.size(); }

    void pushInterpolatedValues(const KRArrayByBlocs<int>& sources, const KRArray<float>* weights) override;
    bool applyToNewToOld(const KRToNewToOld& remap) override;
    bool appendOtherMap(const KRMeshMapBase& other) override;
    void fitNewSize(int n) override;
    bool buildFromOtherMapAndOtherToThis(const KRMeshMapBase& other, KRStaticArray<const int> otherToThis,
                                         int n) override;
    bool buildFromOtherMapAndThisToOther(const KRMeshMapBase& other, KRStaticArray<const int> thisToOther) override;
    bool buildFromOtherMapAndBoolArray(const KRMeshMapBase& other, const KRBoolArray& filter, bool keep,
                                       int n) override;
    bool addOtherMapsForSplitByCharts(const KRArray<KRMeshMaps*>& containers, const KRArray<int>& chartOfElement,
                                      const KRArray<int>& chartSizes) const override;
    bool addOtherMapForChart(KRMeshMaps& container, KRStaticArray<const int> elements) const override;

    void computeRealMinMaxValues() const override;
    // The linear histogram is left empty: nothing in the system reads it.
    void computeHistogram() const override;
    void computeLogHistogram() const override;

    KRArray<T> values;

private:
    // Other as a map of the same T, null otherwise.
    static const KRMeshMap* sameKind(const KRMeshMapBase& other);
    // The start of every build from another map: other as this kind (null,
    // nothing changed, when it is not or n is negative), its base data
    // copied, n values.
    const KRMeshMap* beginBuildFrom(const KRMeshMapBase& other, long long n);
    bool usesTermByTermRule() const;
    // A chart's values, taken, as the chart container's map of this id.
    void giveChartValues(KRMeshMaps& container, KRArray<T>& chartValues) const;
};

KR_TYPED_DECLARE_INSTANCE(KRMeshMap<unsigned char>);
KR_TYPED_DECLARE_INSTANCE(KRMeshMap<unsigned short>);
KR_TYPED_DECLARE_INSTANCE(KRMeshMap<int>);
KR_TYPED_DECLARE_INSTANCE(KRMeshMap<unsigned int>);
KR_TYPED_DECLARE_INSTANCE(KRMeshMap<float>);
KR_TYPED_DECLARE_INSTANCE(KRMeshMap<KRColor3ub>);
KR_TYPED_DECLARE_INSTANCE(KRMeshMap<KRColor4ub>);

extern template class KRMeshMap<unsigned char>;
extern template class KRMeshMap<unsigned short>;
extern template class KRMeshMap<int>;
extern template class KRMeshMap<unsigned int>;
extern template class KRMeshMap<float>;
extern template class KRMeshMap<KRColor3ub>;
extern template class KRMeshMap<KRColor4ub>;
