#pragma once

#include "framework/app/KRResource.h"
#include "framework/core/KRStringW.h"

// A user-visible text with its id: the label of a parameter, the title or
// help of a command, an item of an enumeration.
class KRTextResource : public KRResource {
public:
    // Empty id, empty text.
    KRTextResource() = default;
    // Stores the text; the id when it is not empty, otherwise the text
    // encoded as UTF-8 becomes the id.
    KRTextResource(const KRStringC& id, const KRStringW& text);
    ~KRTextResource() override;

    const KRStringW& getText() const { return m_text; }
    void setText(const KRStringW& text) { m_text = text; }

private:
    KRStringW m_text;
};
