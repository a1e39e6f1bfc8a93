#pragma once

#include "framework/app/KRImage.h"
#include "framework/app/KRResource.h"

// An image with its id: an icon shown beside a text. A copy copies the image
// (owned pixels duplicated, borrowed pixels shared) and the id.
class KRImageResource : public KRResource {
public:
    // Empty id, empty image.
    KRImageResource() = default;
    explicit KRImageResource(const KRStringC& id) : KRResource(id) {}
    KRImageResource(const KRImageResource& other) = default;
    ~KRImageResource() override;

    KRImage& getImage() { return m_image; }
    const KRImage& getImage() const { return m_image; }

private:
    KRImage m_image;
};
