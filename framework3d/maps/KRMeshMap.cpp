#include "framework3d/maps/KRMeshMap.h"

#include "framework/app/KRNativeFormatIO.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRToNewToOld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

KR_TYPED_DEFINE_INSTANCE(KRMeshMap<unsigned char>, KRMeshMapBase);
KR_TYPED_DEFINE_INSTANCE(KRMeshMap<unsigned short>, KRMeshMapBase);
KR_TYPED_DEFINE_INSTANCE(KRMeshMap<int>, KRMeshMapBase);
KR_TYPED_DEFINE_INSTANCE(KRMeshMap<unsigned int>, KRMeshMapBase);
KR_TYPED_DEFINE_INSTANCE(KRMeshMap<float>, KRMeshMapBase);
KR_TYPED_DEFINE_INSTANCE(KRMeshMap<KRColor3ub>, KRMeshMapBase);
KR_TYPED_DEFINE_INSTANCE(KRMeshMap<KRColor4ub>, KRMeshMapBase);

namespace {

// A float truncated toward zero, saturated to the 64-bit range (0 for NaN), so
// that no weight, however extreme, makes the conversion undefined.
long long truncToInt64(float x) {
    if (!(x == x)) {
        return 0;
    }
    if (x >= 9.2e18f) {
        return std::numeric_limits<long long>::max();
    }
    if (x <= -9.2e18f) {
        return std::numeric_limits<long long>::min();
    }
    return static_cast<long long>(x);
}

// Integer results are kept modulo the width of their type.
int wrapToInt(long long v) { return static_cast<int>(static_cast<unsigned int>(static_cast<unsigned long long>(v))); }

// The channels of each value type: their number, a channel as a float, and
// the write-back of a channel's accumulated sum (wrapped to the channel's
// width; float keeps its float sum).
template <typename T>
struct KRMapChannels;

// Integer channels sum their terms truncated toward zero, modulo 2^64; the
// write-back keeps the low bits of the channel's width.
struct KRMapTruncatedTerms {
    typedef unsigned long long Sum;
    static void addTerm(Sum& sum, float product) { sum += static_cast<unsigned long long>(truncToInt64(product)); }
};

template <typename T>
struct KRMapScalarChannels : KRMapTruncatedTerms {
    static constexpr int count = 1;
    static float get(const T& v, int) { return static_cast<float>(v); }
    static void set(T& v, int, Sum sum) { v = static_cast<T>(sum); }
};

template <>
struct KRMapChannels<unsigned char> : KRMapScalarChannels<unsigned char> {};
template <>
struct KRMapChannels<unsigned short> : KRMapScalarChannels<unsigned short> {};
template <>
struct KRMapChannels<unsigned int> : KRMapScalarChannels<unsigned int> {};
template <>
struct KRMapChannels<int> : KRMapScalarChannels<int> {
    static void set(int& v, int, Sum sum) { v = wrapToInt(static_cast<long long>(sum)); }
};

template <>
struct KRMapChannels<float> {
    static constexpr int count = 1;
    typedef float Sum;
    static float get(const float& v, int) { return v; }
    static void addTerm(Sum& sum, float product) { sum += product; }
    static void set(float& v, int, Sum sum) { v = sum; }
};

// Colours are their channel bytes in memory order (red, green, blue, then
// alpha), the layout the files store.
template <typename C>
struct KRMapColorChannels : KRMapTruncatedTerms {
    static constexpr int count = static_cast<int>(sizeof(C));
    static float get(const C& v, int channel) {
        unsigned char bytes[sizeof(C)];
        std::memcpy(bytes, &v, sizeof(C));
        return bytes[channel];
    }
    static void set(C& v, int channel, Sum sum) {
        unsigned char bytes[sizeof(C)];
        std::memcpy(bytes, &v, sizeof(C));
        bytes[channel] = static_cast<unsigned char>(sum);
        std::memcpy(static_cast<void*>(&v), bytes, sizeof(C));
    }
};

static_assert(sizeof(KRColor3ub) == 3 && sizeof(KRColor4ub) == 4, "colours are stored as their channel bytes");

template <>
struct KRMapChannels<KRColor3ub> : KRMapColorChannels<KRColor3ub> {};
template <>
struct KRMapChannels<KRColor4ub> : KRMapColorChannels<KRColor4ub> {};

// The float view of a value: the number, or a colour's red channel.
template <typename T>
float valueAsFloat(const T& v) {
    return KRMapChannels<T>::get(v, 0);
}

// A value whose bytes are all zero.
template <typename T>
T zeroValue() {
    T v;
    std::memset(static_cast<void*>(&v), 0, sizeof(T));
    return v;
}

// One bloc of interpolation sources, with its weights when they are given.
struct KRSourceBloc {
    const int* sources = nullptr;
    const float* weights = nullptr;
    long long count = 0;

    float weightSum() const {
        float sum = 0.0f;
        for (long long j = 0; j < count; ++j) {
            sum += weights[j];
        }
        return sum;
    }
};

// The source of entry j when it names a value, -1 otherwise.
template <typename T>
long long sourceAt(const KRArray<T>& values, const KRSourceBloc& bloc, long long j) {
    const int s = bloc.sources[j];
    return (s >= 0 && s < values.size()) ? s : -1;
}

template <typename T>
T interpolateTermByTerm(const KRArray<T>& values, const KRSourceBloc& bloc) {
    T out = zeroValue<T>();
    if (bloc.count == 0) {
        return out;
    }
    const float weightSum = bloc.weights != nullptr ? bloc.weightSum() : 0.0f;
    if (bloc.weights != nullptr && weightSum == 0.0f) {
        return out;
    }
    const float equalFactor = 1.0f / static_cast<float>(bloc.count);
    for (int channel = 0; channel < KRMapChannels<T>::count; ++channel) {
        typename KRMapChannels<T>::Sum sum{};
        for (long long j = 0; j < bloc.count; ++j) {
            const long long s = sourceAt(values, bloc, j);
            if (s < 0) {
                continue;
            }
            const float factor = bloc.weights != nullptr ? bloc.weights[j] / weightSum : equalFactor;
            KRMapChannels<T>::addTerm(sum, KRMapChannels<T>::get(values[s], channel) * factor);
        }
        KRMapChannels<T>::set(out, channel, sum);
    }
    return out;
}

float interpolateWeightedMean(const KRArray<float>& values, const KRSourceBloc& bloc) {
    if (bloc.count == 0) {
        return 0.0f;
    }
    float sum = 0.0f;
    for (long long j = 0; j < bloc.count; ++j) {
        const long long s = sourceAt(values, bloc, j);
        if (s >= 0) {
            sum += bloc.weights != nullptr ? values[s] * bloc.weights[j] : values[s];
        }
    }
    if (bloc.weights == nullptr) {
        return sum * (1.0f / static_cast<float>(bloc.count));
    }
    const float weightSum = bloc.weightSum();
    return weightSum == 0.0f ? sum : sum * (1.0f / weightSum);
}

int interpolateWeightedMean(const KRArray<int>& values, const KRSourceBloc& bloc) {
    if (bloc.count == 0) {
        return 0;
    }
    if (bloc.weights == nullptr) {
        long long sum = 0;
        for (long long j = 0; j < bloc.count; ++j) {
            const long long s = sourceAt(values, bloc, j);
            if (s >= 0) {
                sum = wrapToInt(sum + values[s]);
            }
        }
        return wrapToInt(truncToInt64(static_cast<float>(sum) * (1.0f / static_cast<float>(bloc.count))));
    }
    // The running sum is truncated at every step, as the stored maps expect.
    int sum = 0;
    for (long long j = 0; j < bloc.count; ++j) {
        const long long s = sourceAt(values, bloc, j);
        if (s >= 0) {
            sum = wrapToInt(truncToInt64(static_cast<float>(values[s]) * bloc.weights[j] + static_cast<float>(sum)));
        }
    }
    const float weightSum = bloc.weightSum();
    return weightSum == 0.0f ? sum : wrapToInt(truncToInt64(static_cast<float>(sum) * (1.0f / weightSum)));
}

// Only float and int maps have a weighted-mean rule; the other members always
// interpolate term by term.
template <typename T>
T interpolateWeightedMean(const KRArray<T>& values, const KRSourceBloc& bloc) {
    return interpolateTermByTerm(values, bloc);
}

template <typename T>
constexpr bool hasWeightedMeanRule() {
    return std::is_same<T, float>::value || std::is_same<T, int>::value;
}

}  // namespace

template <typename T>
KRMeshMap<T>::KRMeshMap(const KRMeshMap& other)
    : KRTyped(other), KRSerializable(other), KRMeshMapBase(other), values(other.values) {}

template <typename T>
KRMeshMap<T>::~KRMeshMap() = default;

template <typename T>
const KRMeshMap<T>* KRMeshMap<T>::sameKind(const KRMeshMapBase& other) {
    return dynamic_cast<const KRMeshMap<T>*>(&other);
}

template <typename T>
bool KRMeshMap<T>::usesTermByTermRule() const {
    return !hasWeightedMeanRule<T>() || typeCode == kTypeTermByTerm;
}

// ---- Record ----

template <typename T>
bool KRMeshMap<T>::onSerialize(KRNativeFormatIO& io) const {
    return KRMeshMapBase::onSerialize(io) && io.getBinaryFile().writeArray(values);
}

template <typename T>
bool KRMeshMap<T>::onDeserialize(KRNativeFormatIO& io) {
    return KRMeshMapBase::onDeserialize(io) && io.getBinaryFile().readArray(values);
}

// ---- Sizes and values ----

template <typename T>
long long KRMeshMap<T>::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KRMeshMap<T>)) + getDynMemoryUsed();
}

template <typename T>
long long KRMeshMap<T>::getDynMemoryUsed() const {
    return values.capacity() * static_cast<long long>(sizeof(T));
}

template <typename T>
float KRMeshMap<T>::getFloatValueAt_(int index) const {
    return valueAsFloat(values[index]);
}

// ---- Following the mesh ----

template <typename T>
void KRMeshMap<T>::pushInterpolatedValues(const KRArrayByBlocs<int>& sources, const KRArray<float>* weights) {
    const long long blocs = sources.getNumBlocs();
    // Weights are per source entry; a list of another length cannot be matched.
    const bool weighted = weights != nullptr && weights->size() == sources.items.size();
    values.reserve(values.size() + blocs);
    const bool termByTerm = usesTermByTermRule();
    for (long long b = 0; b < blocs; ++b) {
        KRSourceBloc bloc;
        bloc.count = sources.getBlocSize(b);
        bloc.sources = sources.items.data() + sources.getBlocStart(b);
        bloc.weights = weighted ? weights->data() + sources.getBlocStart(b) : nullptr;
        const T value = termByTerm ? interpolateTermByTerm(values, bloc) : interpolateWeightedMean(values, bloc);
        values.push_back(value);
    }
    clearCacheDatas();
}

template <typename T>
bool KRMeshMap<T>::applyToNewToOld(const KRToNewToOld& remap) {
    KRArray<T> renumbered;
    if (remap.toOld != nullptr) {
        const KRArray<int>& toOld = *remap.toOld;
        renumbered.resize(toOld.size());
        for (long long i = 0; i < toOld.size(); ++i) {
            const int old = toOld[i];
            if (old >= 0 && old < values.size()) {
                renumbered[i] = values[old];
            }
        }
    } else if (remap.toNew != nullptr) {
        const KRArray<int>& toNew = *remap.toNew;
        const int newCount = remap.newCount > 0 ? remap.newCount : 0;
        renumbered.resize(newCount);
        const long long n = std::min(values.size(), toNew.size());
        for (long long i = 0; i < n; ++i) {
            const int to = toNew[i];
            if (to >= 0 && to < newCount) {
                renumbered[to] = values[i];
            }
        }
    } else {
        return false;
    }
    values.swap(renumbered);
    clearCacheDatas();
    return true;
}

template <typename T>
bool KRMeshMap<T>::appendOtherMap(const KRMeshMapBase& other) {
    const KRMeshMap* source = sameKind(other);
    if (source == nullptr || source->target != target) {
        return false;
    }
    values.push_back(source->values);
    clearCacheDatas();
    return true;
}

template <typename T>
void KRMeshMap<T>::fitNewSize(int n) {
    if (n < 0 || n == values.size()) {
        return;
    }
    values.resize(n, zeroValue<T>());
    clearCacheDatas();
}

template <typename T>
const KRMeshMap<T>* KRMeshMap<T>::beginBuildFrom(const KRMeshMapBase& other, long long n) {
    const KRMeshMap* source = sameKind(other);
    if (source == nullptr || n < 0) {
        return nullptr;
    }
    copyMapBaseDatas(*source);
    values.resize(n);
    clearCacheDatas();
    return source;
}

template <typename T>
bool KRMeshMap<T>::buildFromOtherMapAndOtherToThis(const KRMeshMapBase& other, KRStaticArray<const int> otherToThis,
                                                   int n) {
    const KRMeshMap* source = beginBuildFrom(other, n);
    if (source == nullptr) {
        return false;
    }
    const long long count = std::min(otherToThis.size(), source->values.size());
    for (long long i = 0; i < count; ++i) {
        const int to = otherToThis[i];
        if (to >= 0 && to < n) {
            values[to] = source->values[i];
        }
    }
    return true;
}

template <typename T>
bool KRMeshMap<T>::buildFromOtherMapAndThisToOther(const KRMeshMapBase& other, KRStaticArray<const int> thisToOther) {
    const KRMeshMap* source = beginBuildFrom(other, thisToOther.size());
    if (source == nullptr) {
        return false;
    }
    for (long long i = 0; i < thisToOther.size(); ++i) {
        const int from = thisToOther[i];
        if (from >= 0 && from < source->values.size()) {
            values[i] = source->values[from];
        }
    }
    return true;
}

template <typename T>
bool KRMeshMap<T>::buildFromOtherMapAndBoolArray(const KRMeshMapBase& other, const KRBoolArray& filter, bool keep,
                                                 int n) {
    const KRMeshMap* source = beginBuildFrom(other, n);
    if (source == nullptr) {
        return false;
    }
    return assignFiltered(source->values.size(), filter, keep, n,
                          [&](long long from, long long to) { values[to] = source->values[from]; });
}

template <typename T>
bool KRMeshMap<T>::addOtherMapsForSplitByCharts(const KRArray<KRMeshMaps*>& containers,
                                                const KRArray<int>& chartOfElement,
                                                const KRArray<int>& chartSizes) const {
    if (containers.size() != chartSizes.size()) {
        return false;
    }
    const long long charts = chartSizes.size();
    KRArray<KRArray<T>> perChart(charts);
    for (long long c = 0; c < charts; ++c) {
        perChart[c].reserve(std::max(0, chartSizes[c]));
    }
    for (long long i = 0; i < chartOfElement.size(); ++i) {
        const int c = chartOfElement[i];
        if (c >= 0 && c < charts) {
            perChart[c].push_back(i < values.size() ? values[i] : T());
        }
    }
    for (long long c = 0; c < charts; ++c) {
        if (containers[c] != nullptr) {
            giveChartValues(*containers[c], perChart[c]);
        }
    }
    return true;
}

template <typename T>
bool KRMeshMap<T>::addOtherMapForChart(KRMeshMaps& container, KRStaticArray<const int> elements) const {
    KRArray<T> chartValues;
    chartValues.reserve(elements.size());
    for (const int i : elements) {
        chartValues.push_back(i < values.size() ? values[i] : T());
    }
    giveChartValues(container, chartValues);
    return true;
}

template <typename T>
void KRMeshMap<T>::giveChartValues(KRMeshMaps& container, KRArray<T>& chartValues) const {
    KRMeshMap<T>* made = container.easySwapMap<T>(id, chartValues, kTargetNone, nullptr);
    if (made != nullptr) {
        copyIdentityToChartMap(*made);
    }
}

// ---- Statistics ----

template <typename T>
void KRMeshMap<T>::computeRealMinMaxValues() const {
    const float maxFinite = std::numeric_limits<float>::max();
    realMinValue = maxFinite;
    realMaxValue = -maxFinite;
    hasMinusINF = false;
    hasPlusINF = false;
    for (const T& value : values) {
        const float x = valueAsFloat(value);
        if (std::isfinite(x)) {
            if (x > realMaxValue) {
                realMaxValue = x;
            }
            if (x < realMinValue) {
                realMinValue = x;
            }
        } else if (x > 0.0f) {
            hasPlusINF = true;
        } else {
            // NaN lands here too.
            hasMinusINF = true;
        }
    }
}

template <typename T>
void KRMeshMap<T>::computeHistogram() const {
    histogram.clean(-1);
}

template <typename T>
void KRMeshMap<T>::computeLogHistogram() const {
    logHistogram.clear();
    for (const T& value : values) {
        logHistogram.addValue(static_cast<double>(valueAsFloat(value)));
    }
    logHistogram.clean(-1);
}

template class KRMeshMap<unsigned char>;
template class KRMeshMap<unsigned short>;
template class KRMeshMap<int>;
template class KRMeshMap<unsigned int>;
template class KRMeshMap<float>;
template class KRMeshMap<KRColor3ub>;
template class KRMeshMap<KRColor4ub>;
