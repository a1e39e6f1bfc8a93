#pragma once

class KRImage;

// What a paint driver draws for one image: the image (owned or not) and,
// once a driver has drawn it, the driver's uploaded copy. The copies belong
// to the paint drivers, which fill them in on first use; here only the image
// is held. Not copyable: the image may be owned.
class KRImagePaintCache {
public:
    KRImagePaintCache() = default;
    KRImagePaintCache(const KRImagePaintCache&) = delete;
    KRImagePaintCache& operator=(const KRImagePaintCache&) = delete;
    ~KRImagePaintCache() { releaseCache(); }

    // Draws this image from now on (owned when the flag is set). Another
    // image than the one held drops the old one and its uploaded copies.
    void setImagePtr(KRImage* image, bool owned);
    // Frees the uploaded copies and an owned image; the cache is empty.
    void releaseCache();

    KRImage* getImage() const { return m_image; }
    bool hasImage() const { return m_image != nullptr; }

private:
    KRImage* m_image = nullptr;
    bool m_owned = false;
};
