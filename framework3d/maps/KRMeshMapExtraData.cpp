/*
 * Writes and reads the extra records of a mesh map, one pair of functions per class. Each reader
 * takes the fields in exactly the order its writer put them, and both chain with &&, so the first
 * failure ends the record and gives false. A change to one side of a pair needs the same change on
 * the other, or whatever follows in the file is read from the wrong place.
 */
#include "framework3d/maps/KRMeshMapExtraData.h"

#include "framework/app/KRNativeFormatIO.h"

// Registered in this order, when the library is loaded, before any file is read.
KR_TYPED_DEFINE(KRMeshMapExtraData, KRTyped, KRSerializable);
KR_TYPED_DEFINE(KRMeshMapExtraData_Texts, KRMeshMapExtraData);
KR_TYPED_DEFINE(KRMeshMapExtraData_EnhColors, KRMeshMapExtraData);
KR_TYPED_DEFINE(KRMeshMapExtraData_ItemSize, KRMeshMapExtraData);
KR_TYPED_DEFINE(KRMeshMapExtraData_OtherMaps, KRMeshMapExtraData);
KR_TYPED_DEFINE(KRMeshMapExtraData_Histogram, KRMeshMapExtraData);

KRMeshMapExtraData::~KRMeshMapExtraData() = default;
KRMeshMapExtraData_Texts::~KRMeshMapExtraData_Texts() = default;
KRMeshMapExtraData_EnhColors::~KRMeshMapExtraData_EnhColors() = default;
KRMeshMapExtraData_ItemSize::~KRMeshMapExtraData_ItemSize() = default;
KRMeshMapExtraData_OtherMaps::~KRMeshMapExtraData_OtherMaps() = default;
KRMeshMapExtraData_Histogram::~KRMeshMapExtraData_Histogram() = default;

// Storing nothing counts as success; false would report a failed write.
bool KRMeshMapExtraData::onSerialize(KRNativeFormatIO&) const { return true; }

bool KRMeshMapExtraData::onDeserialize(KRNativeFormatIO&) { return true; }

bool KRMeshMapExtraData_Texts::onSerialize(KRNativeFormatIO& io) const {
    KRBinaryFile& file = io.getBinaryFile();
    return file.writeInt(intValue) && file.writeStringCArray(texts);
}

bool KRMeshMapExtraData_Texts::onDeserialize(KRNativeFormatIO& io) {
    const KRBinaryFile& file = io.getBinaryFile();
    return file.readInt(intValue) && file.readStringCArray(texts);
}

bool KRMeshMapExtraData_EnhColors::onSerialize(KRNativeFormatIO& io) const {
    KRBinaryFile& file = io.getBinaryFile();
    return file.writeArray(mixColors) && file.writeArray(itemColors);
}

// If mixColors fails, itemColors is not touched and keeps what it held before the call.
bool KRMeshMapExtraData_EnhColors::onDeserialize(KRNativeFormatIO& io) {
    const KRBinaryFile& file = io.getBinaryFile();
    return file.readArray(mixColors) && file.readArray(itemColors);
}

bool KRMeshMapExtraData_ItemSize::onSerialize(KRNativeFormatIO& io) const {
    return io.getBinaryFile().writeFloat(itemSize);
}

bool KRMeshMapExtraData_ItemSize::onDeserialize(KRNativeFormatIO& io) { return io.getBinaryFile().readFloat(itemSize); }

bool KRMeshMapExtraData_OtherMaps::onSerialize(KRNativeFormatIO& io) const {
    KRBinaryFile& file = io.getBinaryFile();
    return file.writeStringCArray(mapNames) && file.writeArray(mapValues);
}

// The lengths of the two arrays are not compared, so code that walks the pairs must bound its
// index by both.
bool KRMeshMapExtraData_OtherMaps::onDeserialize(KRNativeFormatIO& io) {
    const KRBinaryFile& file = io.getBinaryFile();
    return file.readStringCArray(mapNames) && file.readArray(mapValues);
}

bool KRMeshMapExtraData_Histogram::onSerialize(KRNativeFormatIO&) const { return true; }

// Takes no bytes, matching the writer, and leaves both histograms as they were.
bool KRMeshMapExtraData_Histogram::onDeserialize(KRNativeFormatIO&) { return true; }
