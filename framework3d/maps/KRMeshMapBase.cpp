#include "framework3d/maps/KRMeshMapBase.h"

#include "framework/app/KRNativeFormatIO.h"

#include <cmath>
#include <limits>

KR_TYPED_DEFINE_ABSTRACT(KRMeshMapBase, KRTyped, KRSerializable);

namespace {

constexpr float kMaxFinite = std::numeric_limits<float>::max();
// The upper end a 'dmdi' map starts from when it leaves out its FLT_MAX values.
constexpr float kNoValueRangeFloor = 1e-15f;

}  // namespace

KRMeshMapBase::KRMeshMapBase(const KRMeshMapBase& other)
    : KRTyped(other),
      KRSerializable(other),
      id(other.id),
      category(other.category),
      description(other.description),
      target(other.target),
      flags(other.flags),
      typeCode(other.typeCode),
      colorMode(other.colorMode) {
    extraDatas.reserve(other.extraDatas.size());
    for (const KRMeshMapExtraData* data : other.extraDatas) {
        extraDatas.push_back(data != nullptr ? dynamic_cast<KRMeshMapExtraData*>(data->copyClone()) : nullptr);
    }
}

KRMeshMapBase::~KRMeshMapBase() { deleteExtraDatas(); }

void KRMeshMapBase::deleteExtraDatas() {
    for (KRMeshMapExtraData* data : extraDatas) {
        delete data;
    }
    extraDatas.clear();
}

// ---- Record ----

bool KRMeshMapBase::onSerialize(KRNativeFormatIO& io) const {
    KRBinaryFile& file = io.getBinaryFile();
    return file.writeStringC(id) && file.writeStringC(category) && file.writeStringW(description) &&
           file.writeInt(target) && file.writeInt(flags) && file.writeUInt(typeCode) && file.writeInt(colorMode) &&
           file.writeFloat(minValueForColors) && file.writeFloat(maxValueForColors) && writeExtraDatas(file, io);
}

bool KRMeshMapBase::writeExtraDatas(KRBinaryFile& file, KRNativeFormatIO& io) const {
    if (!file.writeInt(static_cast<int>(extraDatas.size()))) {
        return false;
    }
    for (const KRMeshMapExtraData* data : extraDatas) {
        const bool written = data != nullptr ? io.writeSerializableObject(data) : file.writeClassType(nullptr);
        if (!written) {
            return false;
        }
    }
    return true;
}

bool KRMeshMapBase::onDeserialize(KRNativeFormatIO& io) {
    const KRBinaryFile& file = io.getBinaryFile();
    int version = io.getMapsFormatVersion();
    if (version == 0 && !file.readInt(version)) {
        return false;
    }
    if (version < 1) {
        return false;
    }
    return readBaseRecord(file, version) && (version < 3 || readExtraDatas(file, io));
}

bool KRMeshMapBase::readBaseRecord(const KRBinaryFile& file, int version) {
    if (!file.readStringC(id) || !file.readStringC(category) || !file.readStringW(description) ||
        !file.readInt(target)) {
        return false;
    }
    if (version < 2) {
        // Version 1 stored a flag here that nothing uses any more.
        bool dropped = false;
        if (!file.readBoolAsChar(dropped)) {
            return false;
        }
    } else if (!file.readInt(flags)) {
        return false;
    }
    if (version >= 3 && !file.readUInt(typeCode)) {
        return false;
    }
    if (!file.readInt(colorMode)) {
        return false;
    }
    if (version <= 2) {
        // Two arrays of 4-byte values of the old colour settings, dropped.
        KRArray<int> dropped;
        if (!file.readArray(dropped) || !file.readArray(dropped)) {
            return false;
        }
    }
    if (!file.readFloat(minValueForColors) || !file.readFloat(maxValueForColors)) {
        return false;
    }
    if (version == 1 || version == 2) {
        // The old value labels and their setting, dropped.
        KRArray<KRStringC> droppedTexts;
        int droppedValue = 0;
        if (!file.readStringCArray(droppedTexts) || !file.readInt(droppedValue)) {
            return false;
        }
    }
    return true;
}

bool KRMeshMapBase::readExtraDatas(const KRBinaryFile& file, KRNativeFormatIO& io) {
    int count = 0;
    // Each entry takes at least its class name's 4-byte length.
    if (!file.readInt(count) || count < 0 || !file.countFits(count, 4)) {
        return false;
    }
    deleteExtraDatas();
    extraDatas.resize(count, nullptr);
    for (int i = 0; i < count; ++i) {
        KRStringC name;
        if (!file.readClassType(name)) {
            return false;
        }
        if (name.empty()) {
            continue;
        }
        // A class this reader cannot create leaves its record unread: the rest
        // of the file cannot be found, so the whole read fails.
        KRMeshMapExtraData* data = KRTyped::createInstanceByName<KRMeshMapExtraData>(name.c_str());
        if (data == nullptr) {
            return false;
        }
        extraDatas[i] = data;
        if (!data->onDeserialize(io)) {
            return false;
        }
    }
    return true;
}

// ---- Base bodies of the per-element protocol ----

long long KRMeshMapBase::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KRMeshMapBase)) + getDynMemoryUsed();
}

long long KRMeshMapBase::getDynMemoryUsed() const { return 0; }

float KRMeshMapBase::getFloatValueAt_(int) const { return 0.0f; }

float KRMeshMapBase::getFloatValueAt(int index) const {
    return checkIndexValid(index) ? getFloatValueAt_(index) : 0.0f;
}

int KRMeshMapBase::getSize() const { return 0; }

bool KRMeshMapBase::checkIndexValid(int) const { return true; }

void KRMeshMapBase::pushInterpolatedValues(const KRArrayByBlocs<int>&, const KRArray<float>*) {}

bool KRMeshMapBase::applyToNewToOld(const KRToNewToOld&) { return false; }

bool KRMeshMapBase::appendOtherMap(const KRMeshMapBase&) { return false; }

void KRMeshMapBase::fitNewSize(int) {}

bool KRMeshMapBase::buildFromOtherMapAndOtherToThis(const KRMeshMapBase&, KRStaticArray<const int>, int) {
    return false;
}

bool KRMeshMapBase::buildFromOtherMapAndThisToOther(const KRMeshMapBase&, KRStaticArray<const int>) { return false; }

bool KRMeshMapBase::buildFromOtherMapAndBoolArray(const KRMeshMapBase&, const KRBoolArray&, bool, int) { return false; }

bool KRMeshMapBase::addOtherMapsForSplitByCharts(const KRArray<KRMeshMaps*>&, const KRArray<int>&,
                                                 const KRArray<int>&) const {
    return false;
}

bool KRMeshMapBase::addOtherMapForChart(KRMeshMaps&, KRStaticArray<const int>) const { return false; }

KRMeshMapBase* KRMeshMapBase::createCopy(const KRArray<int>* toOld, const KRArray<int>* toNew, int) const {
    if (toOld != nullptr || toNew != nullptr) {
        return nullptr;
    }
    return dynamic_cast<KRMeshMapBase*>(copyClone());
}

// ---- Base data ----

void KRMeshMapBase::clearBase() {
    target = kTargetNone;
    flags = 0;
    typeCode = kTypeUnknown;
    colorMode = 2;
    clearCacheDatas();
}

void KRMeshMapBase::clearCacheDatas() {
    minValueForColors = 0.0f;
    maxValueForColors = 0.0f;
    realMinValue = 0.0f;
    realMaxValue = 0.0f;
    hasMinusINF = false;
    hasPlusINF = false;
}

void KRMeshMapBase::copyMapBaseDatas(const KRMeshMapBase& other) {
    id = other.id;
    category = other.category;
    description = other.description;
    target = other.target;
    flags = other.flags;
    typeCode = other.typeCode;
    colorMode = other.colorMode;
}

void KRMeshMapBase::copyIdentityToChartMap(KRMeshMapBase& chartMap) const {
    chartMap.id = id;
    chartMap.category = category;
    chartMap.description = description;
    chartMap.target = target;
    chartMap.flags = flags;
    chartMap.colorMode = colorMode;
}

// ---- Statistics and colour range ----

float KRMeshMapBase::getRealMinValue() const {
    if (!statisticsComputed()) {
        computeRealMinMaxValues();
    }
    return realMinValue;
}

float KRMeshMapBase::getRealMaxValue() const {
    if (!statisticsComputed()) {
        computeRealMinMaxValues();
    }
    return realMaxValue;
}

bool KRMeshMapBase::hasMinusINFValue() const {
    if (!statisticsComputed()) {
        computeRealMinMaxValues();
    }
    return hasMinusINF;
}

bool KRMeshMapBase::hasPlusINFValue() const {
    if (!statisticsComputed()) {
        computeRealMinMaxValues();
    }
    return hasPlusINF;
}

bool KRMeshMapBase::hasSpecificMinMaxForColors() const {
    // A NaN end counts as set.
    return !(minValueForColors == 0.0f) || !(maxValueForColors == 0.0f);
}

void KRMeshMapBase::resetMinMaxValuesForColors() {
    minValueForColors = 0.0f;
    maxValueForColors = 0.0f;
}

float KRMeshMapBase::getMinValueForColors() const {
    deriveColorRange();
    return minValueForColors;
}

float KRMeshMapBase::getMaxValueForColors() const {
    deriveColorRange();
    return maxValueForColors;
}

void KRMeshMapBase::updateMinMaxValuesForColors() const { deriveColorRange(); }

void KRMeshMapBase::deriveColorRange() const {
    if (hasSpecificMinMaxForColors()) {
        return;
    }
    minValueForColors = getRealMinValue();
    maxValueForColors = getRealMaxValue();
    if (maxValueForColors != kMaxFinite || typeCode != kTypeMaxIsNoValue) {
        return;
    }
    // FLT_MAX marks elements without a value in such a map: the upper end is
    // the largest other finite value.
    float upper = kNoValueRangeFloor;
    const int count = getSize();
    for (int i = 0; i < count; ++i) {
        const float x = getFloatValueAt_(i);
        if (std::isfinite(x) && x != kMaxFinite && x > upper) {
            upper = x;
        }
    }
    maxValueForColors = upper;
}

const KRHistogram& KRMeshMapBase::getHistogram() const {
    if (histogram.getCount() == 0) {
        computeHistogram();
    }
    return histogram;
}

const KRLogarithmicHistogram& KRMeshMapBase::getLogHistogram() const {
    if (logHistogram.getCount() == 0) {
        computeLogHistogram();
    }
    return logHistogram;
}
