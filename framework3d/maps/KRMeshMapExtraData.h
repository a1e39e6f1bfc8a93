#pragma once

#include "framework/app/KRSerializable.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/math/KRColor4ub.h"
#include "framework/math/KRHistogram.h"
#include "framework/math/KRLogarithmicHistogram.h"

class KRNativeFormatIO;

// A small typed record attached to a mesh map that travels with it (copied
// with the map, stored after the map's base fields) without being a
// per-element value. The map owns its extra data and finds it by class
// (KRMeshMapBase::getExtraData<X>).
//
// Records carry no length: a reader must know every class a file can name.
// Every reader answers false when the file ends before the record does; the
// fields read so far keep what was read.
//
// The base class is concrete and stores nothing.
class KRMeshMapExtraData : public virtual KRTyped, public virtual KRSerializable {
    KR_TYPED_DECLARE();

public:
    KRMeshMapExtraData() = default;
    KRMeshMapExtraData(const KRMeshMapExtraData& other) = default;
    KRMeshMapExtraData& operator=(const KRMeshMapExtraData&) = delete;
    ~KRMeshMapExtraData() override;

    bool onSerialize(KRNativeFormatIO& io) const override;
    bool onDeserialize(KRNativeFormatIO& io) override;
};

// One label per integer value of the map (the label of value v at index v).
// intValue is stored and copied with the texts; the system gives it no
// meaning.
class KRMeshMapExtraData_Texts : public virtual KRMeshMapExtraData {
    KR_TYPED_DECLARE();

public:
    KRMeshMapExtraData_Texts() = default;
    KRMeshMapExtraData_Texts(const KRMeshMapExtraData_Texts& other) = default;
    ~KRMeshMapExtraData_Texts() override;

    // int32 intValue, then the string array.
    bool onSerialize(KRNativeFormatIO& io) const override;
    bool onDeserialize(KRNativeFormatIO& io) override;

    KRArray<KRStringC> texts;
    int intValue = 0;
};

// mixColors: the colour table of the gradient colour mode; itemColors:
// explicit display colours (one per element, or two for a boolean map: unset
// then set).
class KRMeshMapExtraData_EnhColors : public virtual KRMeshMapExtraData {
    KR_TYPED_DECLARE();

public:
    KRMeshMapExtraData_EnhColors() = default;
    KRMeshMapExtraData_EnhColors(const KRMeshMapExtraData_EnhColors& other) = default;
    ~KRMeshMapExtraData_EnhColors() override;

    // Two value arrays of 4-byte colours, mixColors first.
    bool onSerialize(KRNativeFormatIO& io) const override;
    bool onDeserialize(KRNativeFormatIO& io) override;

    KRArray<KRColor4ub> mixColors;
    KRArray<KRColor4ub> itemColors;
};

// A display size for the map's items; only created, copied and stored.
class KRMeshMapExtraData_ItemSize : public virtual KRMeshMapExtraData {
    KR_TYPED_DECLARE();

public:
    KRMeshMapExtraData_ItemSize() = default;
    KRMeshMapExtraData_ItemSize(const KRMeshMapExtraData_ItemSize& other) = default;
    ~KRMeshMapExtraData_ItemSize() override;

    // One float32.
    bool onSerialize(KRNativeFormatIO& io) const override;
    bool onDeserialize(KRNativeFormatIO& io) override;

    float itemSize = 2.0f;
};

// Other maps, by id, with one value each (index for index).
class KRMeshMapExtraData_OtherMaps : public virtual KRMeshMapExtraData {
    KR_TYPED_DECLARE();

public:
    KRMeshMapExtraData_OtherMaps() = default;
    KRMeshMapExtraData_OtherMaps(const KRMeshMapExtraData_OtherMaps& other) = default;
    ~KRMeshMapExtraData_OtherMaps() override;

    // The string array of names, then the value array of uint32 values.
    bool onSerialize(KRNativeFormatIO& io) const override;
    bool onDeserialize(KRNativeFormatIO& io) override;

    KRArray<KRStringC> mapNames;
    KRArray<unsigned int> mapValues;
};

// A copy slot for the two histograms of a map; never stored in files.
class KRMeshMapExtraData_Histogram : public virtual KRMeshMapExtraData {
    KR_TYPED_DECLARE();

public:
    KRMeshMapExtraData_Histogram() = default;
    KRMeshMapExtraData_Histogram(const KRMeshMapExtraData_Histogram& other) = default;
    ~KRMeshMapExtraData_Histogram() override;

    bool onSerialize(KRNativeFormatIO& io) const override;
    bool onDeserialize(KRNativeFormatIO& io) override;

    KRHistogram histogram;
    KRLogarithmicHistogram logHistogram;
};
