#pragma once

#include "framework/core/KRArray.h"

class KRImage;
class MyQPixmap;
class QPixmap;

// The OpenGL objects of one image in one render context (0 = none).
class KRImagePaintCachePerShObjRC {
public:
    unsigned int textureId = 0;
    unsigned int pboId = 0;
};

// What the paint drivers draw one image with: the image (owned or borrowed),
// per render context an OpenGL texture and pixel-unpack buffer, and one
// platform pixmap for the Qt painter. Each is made on first use and reused by
// every later draw, so an image drawn every frame is uploaded once.
//
// OpenGL objects are made and deleted only with a context of their render
// context current (getTextureId, getPBOId, releaseTextureId, releasePBOId).
// Replacing the image and the destructor forget their ids without deleting
// them: the right context is not known there. Every operation taking a
// render-context id first grows the per-context array to hold it.
class KRImagePaintCache {
public:
    KRImagePaintCache() = default;
    // No per-context objects and no pixmap; an owned image is duplicated
    // (owned by the copy), a borrowed one borrowed again.
    KRImagePaintCache(const KRImagePaintCache& other);
    KRImagePaintCache& operator=(const KRImagePaintCache&) = delete;
    // Destroys the pixmap and an owned image.
    ~KRImagePaintCache();

    // Another image than the one held: the owned one is deleted, the pixmap
    // destroyed and the OpenGL ids forgotten. The ownership flag is set in
    // every case.
    void setImagePtr(KRImage* image, bool owned);
    // Destroys the pixmap; an owned image is deleted and the cache left
    // without image (a borrowed one stays). The OpenGL ids stay.
    void releaseCache();
    void releaseQtPixmap();
    // Forgets the pixmap without destroying it, for a pixmap the platform can
    // no longer free safely (it stays allocated).
    void releaseQtPixmap_MemoryLeak();

    // The texture of the image in render context rcId, made (and left bound,
    // texturing enabled) on first use; 0 without image.
    unsigned int getTextureId(int rcId) const;
    void releaseTextureId(int rcId);
    // The pixel-unpack buffer holding the image's pixels in render context
    // rcId, made on first use; 0 without image or without buffer support.
    unsigned int getPBOId(int rcId) const;
    void releasePBOId(int rcId);
    // The platform pixmap of the image, made on first use; null without image
    // or without a platform GUI application. Destroying it (from either
    // side) makes the next call build a new one.
    QPixmap* getQtPixmap() const;

    KRImage* getImage() const { return m_image; }
    bool hasImage() const { return m_image != nullptr; }
    bool ownsImage() const { return m_ownsImage; }
    // The number of render contexts with an entry.
    long long getNumPerContextEntries() const { return m_perContext.size(); }
    const KRImagePaintCachePerShObjRC& getPerContextEntry(int rcId) const { return m_perContext[rcId]; }

private:
    friend class MyQPixmap;

    KRImagePaintCachePerShObjRC& entry(int rcId) const;
    void deleteOwnedImage();

    KRImage* m_image = nullptr;
    bool m_ownsImage = false;
    mutable KRArray<KRImagePaintCachePerShObjRC> m_perContext;
    mutable MyQPixmap* m_qtPixmap = nullptr;
};
