#pragma once

#include "framework/core/KRBoolArray.h"
#include "framework3d/maps/KRMeshMapBase.h"

// The mesh map of one flag per element of its target (hard edges, face
// visibility, triangulation edges, any flag map a caller adds). It follows
// the same per-element protocol as the typed maps, with its own rules where
// a flag cannot be averaged:
// - an interpolated element is set when one or two of its sources are set
//   flags (with weights: counted only when their weight is positive) and,
//   without weights, every source is set; three or more never give a set flag;
// - a source or renumbering entry outside the flags reads as a clear flag.
//
// Every change of the flags clears the cached statistics: the visibility
// map's real minimum tells the mesh whether some face is hidden.
//
// The stored record is the base record followed by the flags as a bool array
// (a size field, then one byte per flag; any non-zero byte reads as set).
class KRMeshBoolMap : public KRMeshMapBase {
    KR_TYPED_DECLARE();

public:
    KRMeshBoolMap() = default;
    KRMeshBoolMap(const KRMeshBoolMap& other);
    ~KRMeshBoolMap() override;

    bool onSerialize(KRNativeFormatIO& io) const override;
    bool onDeserialize(KRNativeFormatIO& io) override;

    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    // 1 for a set flag, 0 for a clear one or outside the flags.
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

    // 0 and 0 when no flag is set (or there is none), 1 and 1 when all are,
    // 0 and 1 otherwise.
    void computeRealMinMaxValues() const override;
    void computeHistogram() const override;
    // The logarithmic histogram of flags stays empty.
    void computeLogHistogram() const override;

    // One flag per element; named like the typed maps' values, as the base's
    // flags word holds the map's display bits.
    KRBoolArray values;

private:
    bool flagAt(long long i) const { return i >= 0 && i < values.size() && values.getBit(i); }
    const KRMeshBoolMap* beginBuildFrom(const KRMeshMapBase& other, long long n);
    void assignFlag(long long i, bool on);
    bool interpolatedFlag(const KRArrayByBlocs<int>& sources, const KRArray<float>* weights, long long bloc) const;
    // A chart's flags, taken, as the chart container's map of this id.
    void giveChartFlags(KRMeshMaps& container, KRBoolArray& chartFlags) const;
};
