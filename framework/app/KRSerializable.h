#pragma once

#include "framework/core/KRTyped.h"

class KRNativeFormatIO;

// An object that the framework's native binary files store by class name:
// the file holds the object's registered class name followed by whatever its
// onSerialize writes, and a reader recreates it with the class builder and
// hands it to onDeserialize. Every concrete class therefore registers a class
// builder that makes an empty object.
//
// Abstract: no builder, copyClone and emptyClone return null.
class KRSerializable : public virtual KRTyped {
    KR_TYPED_DECLARE();

public:
    // Writes the object's contents through io's binary file; true when
    // everything was written.
    virtual bool onSerialize(KRNativeFormatIO& io) const = 0;
    // Reads them back into an empty object made by the class builder; true
    // when everything was read and the object is usable.
    virtual bool onDeserialize(KRNativeFormatIO& io) = 0;
    // Called by a file reader once the whole file has been read, for each
    // object that asked for it from its onDeserialize (to resolve links to
    // objects read later). Does nothing by default.
    virtual void onAfterAllDeserialized(KRNativeFormatIO& io);
};
