#pragma once

#include "framework/app/KRImageResource.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"

// One choice of an enumeration parameter: the text resource and/or the image
// resource that show it. Either may be null. A plain value: copying an item
// takes one more reference on each resource, destroying it gives it back, so
// a resource made for an item alone dies with the last item holding it.
class KREnumParamItem {
public:
    KRCountedPtr<const KRTextResource> textRsc;
    KRCountedPtr<const KRImageResource> imageRsc;

    KREnumParamItem() = default;
    KREnumParamItem(const KRTextResource* text, const KRImageResource* image) : textRsc(text), imageRsc(image) {}

    // The id of the text resource when there is one, else the id of the
    // image resource when there is one, else s_emptyId.
    const KRStringC& getId() const;

    // The id of an item without resources.
    static const KRStringC s_emptyId;
};
