#pragma once

#include "framework/app/KRFourCharCode.h"
#include "framework/app/KRSerializable.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/math/KRHistogram.h"
#include "framework/math/KRLogarithmicHistogram.h"
#include "framework3d/maps/KRMeshMapExtraData.h"

class KRBinaryFile;
class KRMeshMaps;
class KRNativeFormatIO;
class KRToNewToOld;

// The base of every per-element map of a mesh: one value (or flag) per
// element of one kind, the target. It holds the map's identity and display
// settings, its colour range, the statistics cached from its values and the
// extra data attached to it; the values themselves live in the kinds
// (KRMeshMap<T>, KRMeshBoolMap).
//
// A map does not know its mesh: nothing here ties the number of values to an
// element count. The container (KRMeshMaps) checks the count when values are
// installed and drives the updates that keep it in step with edits.
//
// Caches: realMinValue and realMaxValue both 0 mean "statistics not
// computed"; minValueForColors and maxValueForColors both 0 mean "no colour
// range set". The const accessors compute and store them on demand, so a
// const map is written to. Every change of the values clears them.
//
// The stored record (onSerialize / onDeserialize) has no length and no
// version of its own as written: the version comes from the native-format
// stream (KRNativeFormatIO::getMapsFormatVersion), and when that is 0 the
// record starts with it. A reader answers false on a record it cannot read
// whole (a truncated file, a count that does not fit in the rest of the file,
// an extra-data class it does not know); the rest of the file is then out of
// step and must not be read on.
class KRMeshMapBase : public virtual KRTyped, public virtual KRSerializable {
    KR_TYPED_DECLARE();

public:
    static constexpr int kTargetNone = 0;
    static constexpr int kTargetFace = 1;
    static constexpr int kTargetVertex = 2;
    static constexpr int kTargetCorner = 3;
    static constexpr int kTargetUVCoord = 4;
    static constexpr int kTargetEdge = 5;
    static constexpr int kTargetUVEdge = 6;
    static constexpr int kTargetEdgeUse = 7;

    // flags: the display colours use a logarithmic scale.
    static constexpr int kLogScaleColorsFlag = 0x1;
    // flags: the display colours pass over the map when they choose one.
    static constexpr int kSkipForDisplayFlag = 0x2;

    static constexpr unsigned int kTypeUnknown = krFourCharCode("munk");
    // Float and int maps interpolate new elements term by term.
    static constexpr unsigned int kTypeTermByTerm = krFourCharCode("mind");
    // The derived colour range leaves out values equal to FLT_MAX.
    static constexpr unsigned int kTypeMaxIsNoValue = krFourCharCode("dmdi");

    // The maps format version this system writes.
    static constexpr int kCurrentFormatVersion = 4;

    KRMeshMapBase() = default;
    // Copies the identity and display settings and clones the extra data; the
    // colour range, the statistics and the histograms start empty.
    KRMeshMapBase(const KRMeshMapBase& other);
    KRMeshMapBase& operator=(const KRMeshMapBase&) = delete;
    ~KRMeshMapBase() override;

    bool onSerialize(KRNativeFormatIO& io) const override;
    bool onDeserialize(KRNativeFormatIO& io) override;

    // Object size plus getDynMemoryUsed(); strings, extra data and histograms
    // are not counted.
    virtual long long getMemoryUsed() const;
    virtual long long getDynMemoryUsed() const;
    // Value index as a float (colours: their red channel); index not tested.
    virtual float getFloatValueAt_(int index) const;
    // As getFloatValueAt_, 0 outside the values.
    virtual float getFloatValueAt(int index) const;
    virtual int getSize() const;
    virtual bool checkIndexValid(int index) const;

    // ---- Following the mesh (the kinds implement them) ----
    // Appends one value per bloc of sources, made from the values the bloc
    // names (weights: one per bloc entry, or null).
    virtual void pushInterpolatedValues(const KRArrayByBlocs<int>& sources, const KRArray<float>* weights);
    // Renumbers the values; false when the remap holds no array.
    virtual bool applyToNewToOld(const KRToNewToOld& remap);
    // Appends other's values when other is of the same kind and target.
    virtual bool appendOtherMap(const KRMeshMapBase& other);
    // n values: appended values are all-zero bytes, extra ones dropped.
    virtual void fitNewSize(int n);
    // Rebuilds this map from other: value i of other goes to otherToThis[i]
    // (-1: nowhere), among n values.
    virtual bool buildFromOtherMapAndOtherToThis(const KRMeshMapBase& other, KRStaticArray<const int> otherToThis,
                                                 int n);
    // Rebuilds this map from other: value i is other's value thisToOther[i]
    // (-1: none).
    virtual bool buildFromOtherMapAndThisToOther(const KRMeshMapBase& other, KRStaticArray<const int> thisToOther);
    // Rebuilds this map from the values of other whose filter bit equals keep,
    // at most n of them.
    virtual bool buildFromOtherMapAndBoolArray(const KRMeshMapBase& other, const KRBoolArray& filter, bool keep, int n);
    // Hands each chart's values to that chart's container, under this map's
    // id.
    virtual bool addOtherMapsForSplitByCharts(const KRArray<KRMeshMaps*>& containers,
                                              const KRArray<int>& chartOfElement, const KRArray<int>& chartSizes) const;
    // Hands one chart's values (those of elements, in ascending order) to
    // the chart's container, as addOtherMapsForSplitByCharts gives them.
    virtual bool addOtherMapForChart(KRMeshMaps& container, KRStaticArray<const int> elements) const;
    // A plain copy (copyClone) when no remap array is given, null otherwise.
    virtual KRMeshMapBase* createCopy(const KRArray<int>* toOld, const KRArray<int>* toNew, int newCount) const;

    // ---- Statistics (filled into the cache fields) ----
    virtual void computeRealMinMaxValues() const = 0;
    virtual void computeHistogram() const = 0;
    virtual void computeLogHistogram() const = 0;

    // target and flags 0, typeCode 'munk', colorMode 2, statistics cleared;
    // id, category, description, extra data and histograms stay.
    void clearBase();
    // Clears the colour range and the statistics (not the histograms).
    void clearCacheDatas();
    // Copies id, category, description, target, flags, typeCode and colorMode.
    void copyMapBaseDatas(const KRMeshMapBase& other);

    // The first extra data of class X (or derived from it); when there is none,
    // a new one with its defaults is appended and returned. Never null.
    template <typename X>
    X* getExtraData() const {
        for (KRMeshMapExtraData* data : extraDatas) {
            X* typed = dynamic_cast<X*>(data);
            if (typed != nullptr) {
                return typed;
            }
        }
        X* made = new X();
        extraDatas.push_back(made);
        return made;
    }

    // ---- Statistics and colour range (computed on demand) ----
    float getRealMinValue() const;
    float getRealMaxValue() const;
    bool hasMinusINFValue() const;
    bool hasPlusINFValue() const;
    bool hasSpecificMinMaxForColors() const;
    void resetMinMaxValuesForColors();
    float getMinValueForColors() const;
    float getMaxValueForColors() const;
    void updateMinMaxValuesForColors() const;
    const KRHistogram& getHistogram() const;
    const KRLogarithmicHistogram& getLogHistogram() const;

    KRStringC id;
    KRStringC category;
    KRStringW description;
    int target = kTargetNone;
    int flags = 0;
    unsigned int typeCode = kTypeUnknown;
    int colorMode = 2;
    mutable float minValueForColors = 0.0f;
    mutable float maxValueForColors = 0.0f;
    // Owned; a slot may be empty.
    mutable KRArray<KRMeshMapExtraData*> extraDatas;
    mutable float realMinValue = 0.0f;
    mutable float realMaxValue = 0.0f;
    mutable bool hasMinusINF = false;
    mutable bool hasPlusINF = false;
    mutable KRHistogram histogram;
    mutable KRLogarithmicHistogram logHistogram;

protected:
    // The identity a chart's map takes from the map it was split from: id,
    // category, description, target, flags and colorMode (not the type code,
    // which stays as the chart's container made it).
    void copyIdentityToChartMap(KRMeshMapBase& chartMap) const;
    // Hands assign(i, position) each element i below count whose filter bit
    // (clear past the filter) equals keep, at positions 0, 1, ...; false as
    // soon as one more would go to position n.
    template <typename Assign>
    static bool assignFiltered(long long count, const KRBoolArray& filter, bool keep, int n, Assign assign) {
        long long stored = 0;
        for (long long i = 0; i < count; ++i) {
            const bool bit = i < filter.size() && filter.getBit(i);
            if (bit != keep) {
                continue;
            }
            if (stored == n) {
                return false;
            }
            assign(i, stored++);
        }
        return true;
    }
    bool statisticsComputed() const { return !(realMinValue == 0.0f && realMaxValue == 0.0f); }

private:
    bool readBaseRecord(const KRBinaryFile& file, int version);
    bool readExtraDatas(const KRBinaryFile& file, KRNativeFormatIO& io);
    bool writeExtraDatas(KRBinaryFile& file, KRNativeFormatIO& io) const;
    void deleteExtraDatas();
    void deriveColorRange() const;
};
