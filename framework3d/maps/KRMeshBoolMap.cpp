#include "framework3d/maps/KRMeshBoolMap.h"

#include "framework/app/KRNativeFormatIO.h"
#include "framework/core/KRArrayServer.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRToNewToOld.h"

#include <algorithm>

KR_TYPED_DEFINE(KRMeshBoolMap, KRMeshMapBase);

KRMeshBoolMap::KRMeshBoolMap(const KRMeshBoolMap& other)
    : KRTyped(other), KRSerializable(other), KRMeshMapBase(other), values(other.values) {}

KRMeshBoolMap::~KRMeshBoolMap() = default;

bool KRMeshBoolMap::onSerialize(KRNativeFormatIO& io) const {
    return KRMeshMapBase::onSerialize(io) && io.getBinaryFile().writeBoolArray(values);
}

bool KRMeshBoolMap::onDeserialize(KRNativeFormatIO& io) {
    return KRMeshMapBase::onDeserialize(io) && io.getBinaryFile().readBoolArray(values);
}

long long KRMeshBoolMap::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KRMeshBoolMap)) + getDynMemoryUsed();
}

long long KRMeshBoolMap::getDynMemoryUsed() const { return values.getDynMemoryUsed(); }

float KRMeshBoolMap::getFloatValueAt_(int index) const { return flagAt(index) ? 1.0f : 0.0f; }

// ---- Following the mesh ----

void KRMeshBoolMap::pushInterpolatedValues(const KRArrayByBlocs<int>& sources, const KRArray<float>* weights) {
    const long long blocs = sources.getNumBlocs();
    const long long before = values.size();
    // Weights are per source entry; a list of another length cannot be matched.
    const KRArray<float>* matched = weights != nullptr && weights->size() == sources.items.size() ? weights : nullptr;
    // The new flags start clear, so a source naming one not yet computed
    // reads as clear.
    values.resize(before + blocs, false);
    for (long long b = 0; b < blocs; ++b) {
        if (interpolatedFlag(sources, matched, b)) {
            values.setBit(before + b);
        }
    }
    clearCacheDatas();
}

bool KRMeshBoolMap::interpolatedFlag(const KRArrayByBlocs<int>& sources, const KRArray<float>* weights,
                                     long long bloc) const {
    const long long start = sources.getBlocStart(bloc);
    const long long count = sources.getBlocSize(bloc);
    if (weights == nullptr) {
        if (count == 0 || count > 2) {
            return false;
        }
        for (long long j = start; j < start + count; ++j) {
            if (!flagAt(sources.items[j])) {
                return false;
            }
        }
        return true;
    }
    int counted = 0;
    for (long long j = start; j < start + count; ++j) {
        if (flagAt(sources.items[j]) && (*weights)[j] > 0.0f) {
            ++counted;
        }
    }
    return counted == 1 || counted == 2;
}

bool KRMeshBoolMap::applyToNewToOld(const KRToNewToOld& remap) {
    if (remap.toOld != nullptr) {
        KRArrayServer::applyToOld(values, *remap.toOld);
    } else if (remap.toNew != nullptr) {
        KRArrayServer::applyToNew(values, *remap.toNew, std::max(0, remap.newCount));
    } else {
        return false;
    }
    clearCacheDatas();
    return true;
}

bool KRMeshBoolMap::appendOtherMap(const KRMeshMapBase& other) {
    const KRMeshBoolMap* source = dynamic_cast<const KRMeshBoolMap*>(&other);
    if (source == nullptr || source->target != target) {
        return false;
    }
    values.append(source->values);
    clearCacheDatas();
    return true;
}

void KRMeshBoolMap::fitNewSize(int n) {
    if (n < 0 || n == values.size()) {
        return;
    }
    values.resize(n, false);
    clearCacheDatas();
}

const KRMeshBoolMap* KRMeshBoolMap::beginBuildFrom(const KRMeshMapBase& other, long long n) {
    const KRMeshBoolMap* source = dynamic_cast<const KRMeshBoolMap*>(&other);
    if (source == nullptr || n < 0) {
        return nullptr;
    }
    copyMapBaseDatas(*source);
    values.resize(n, false);
    clearCacheDatas();
    return source;
}

void KRMeshBoolMap::assignFlag(long long i, bool on) {
    if (on) {
        values.setBit(i);
    } else {
        values.clearBit(i);
    }
}

bool KRMeshBoolMap::buildFromOtherMapAndOtherToThis(const KRMeshMapBase& other, KRStaticArray<const int> otherToThis,
                                                    int n) {
    const KRMeshBoolMap* source = beginBuildFrom(other, n);
    if (source == nullptr) {
        return false;
    }
    for (long long i = 0; i < otherToThis.size(); ++i) {
        const int to = otherToThis[i];
        if (to >= 0 && to < n) {
            assignFlag(to, source->flagAt(i));
        }
    }
    return true;
}

bool KRMeshBoolMap::buildFromOtherMapAndThisToOther(const KRMeshMapBase& other, KRStaticArray<const int> thisToOther) {
    const KRMeshBoolMap* source = beginBuildFrom(other, thisToOther.size());
    if (source == nullptr) {
        return false;
    }
    for (long long j = 0; j < thisToOther.size(); ++j) {
        if (thisToOther[j] != -1) {
            assignFlag(j, source->flagAt(thisToOther[j]));
        }
    }
    return true;
}

bool KRMeshBoolMap::buildFromOtherMapAndBoolArray(const KRMeshMapBase& other, const KRBoolArray& filter, bool keep,
                                                  int n) {
    const KRMeshBoolMap* source = beginBuildFrom(other, n);
    if (source == nullptr) {
        return false;
    }
    return assignFiltered(source->values.size(), filter, keep, n,
                          [&](long long from, long long to) { assignFlag(to, source->values.getBit(from)); });
}

bool KRMeshBoolMap::addOtherMapsForSplitByCharts(const KRArray<KRMeshMaps*>& containers,
                                                 const KRArray<int>& chartOfElement,
                                                 const KRArray<int>& chartSizes) const {
    if (containers.size() != chartSizes.size()) {
        return false;
    }
    const long long charts = chartSizes.size();
    KRArray<KRBoolArray> perChart(charts);
    for (long long c = 0; c < charts; ++c) {
        perChart[c].reserve(std::max(0, chartSizes[c]));
    }
    for (long long i = 0; i < chartOfElement.size(); ++i) {
        const int c = chartOfElement[i];
        if (c >= 0 && c < charts) {
            perChart[c].push_back(flagAt(i));
        }
    }
    for (long long c = 0; c < charts; ++c) {
        if (containers[c] != nullptr) {
            giveChartFlags(*containers[c], perChart[c]);
        }
    }
    return true;
}

bool KRMeshBoolMap::addOtherMapForChart(KRMeshMaps& container, KRStaticArray<const int> elements) const {
    KRBoolArray chartFlags;
    chartFlags.reserve(elements.size());
    for (const int i : elements) {
        chartFlags.push_back(flagAt(i));
    }
    giveChartFlags(container, chartFlags);
    return true;
}

void KRMeshBoolMap::giveChartFlags(KRMeshMaps& container, KRBoolArray& chartFlags) const {
    KRMeshBoolMap* made = container.easySwapBoolMap(id, chartFlags, kTargetNone, nullptr);
    if (made != nullptr) {
        copyIdentityToChartMap(*made);
    }
}

// ---- Statistics ----

void KRMeshBoolMap::computeRealMinMaxValues() const {
    hasMinusINF = false;
    hasPlusINF = false;
    const long long set = values.getNumberOfBitSet();
    const bool someSet = set > 0;
    const bool allSet = someSet && set == values.size();
    realMinValue = allSet ? 1.0f : 0.0f;
    realMaxValue = someSet ? 1.0f : 0.0f;
}

void KRMeshBoolMap::computeHistogram() const { histogram.clean(-1); }

void KRMeshBoolMap::computeLogHistogram() const {}
