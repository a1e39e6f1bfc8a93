#include "KRImagePaintCache.h"

#include "KRImage.h"

void KRImagePaintCache::setImagePtr(KRImage* image, bool owned) {
    if (image != m_image)
        releaseCache();
    m_image = image;
    m_owned = owned;
}

void KRImagePaintCache::releaseCache() {
    if (m_owned)
        delete m_image;
    m_image = nullptr;
    m_owned = false;
}
