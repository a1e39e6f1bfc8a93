/*
 * Constructs text resources, replacing an empty id after the base already took it.
 */
#include "framework/app/KRTextResource.h"

KRTextResource::KRTextResource(const KRStringC& id, const KRStringW& text) : KRResource(id), m_text(text) {
    if (id.empty()) {
        KRStringC fromText;
        text.convertTo(fromText);
        setId(fromText);
    }
}

KRTextResource::~KRTextResource() = default;
