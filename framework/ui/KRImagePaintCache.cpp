/*
 * Turns one image into what the painting paths need: an OpenGL texture and a pixel buffer for each
 * context id, and one Qt pixmap. Each is made on first request and then reused, which is why the
 * const getters change the cache. The image may be owned or borrowed, and that flag decides
 * whether it is deleted. OpenGL objects are made and deleted through calls that need the matching
 * context current, so they have their own release methods by id.
 */
#include "framework/ui/KRImagePaintCache.h"

#include "framework/app/KRImage.h"
#include "framework/ui/KRGLBufferMgr.h"
#include "framework/ui/KRGLImageFormat.h"
#include "framework/ui/KRQtServer.h"

#include <GL/glew.h>

#include <QGuiApplication>
#include <QPixmap>

// The cache's pixmap. It tells its cache when it goes, so that a pixmap
// destroyed by whoever holds it never leaves the cache a dangling pointer.
class MyQPixmap : public virtual QPixmap {
public:
    explicit MyQPixmap(const KRImagePaintCache* owner) : m_owner(owner) {}
    MyQPixmap(const MyQPixmap&) = delete;
    MyQPixmap& operator=(const MyQPixmap&) = delete;
    // The pointer is compared first, so a pixmap that its cache no longer refers to does not clear
    // the cache's newer one.
    ~MyQPixmap() override {
        if (m_owner != nullptr && m_owner->m_qtPixmap == this) {
            m_owner->m_qtPixmap = nullptr;
        }
    }

    // The cache lets go of the pixmap without destroying it.
    void forgetOwner() { m_owner = nullptr; }

private:
    const KRImagePaintCache* m_owner;
};

// Only the image and its ownership are taken over; the copy builds its own textures, buffers and
// pixmap. A borrowed image is shared by pointer and must outlive both caches.
KRImagePaintCache::KRImagePaintCache(const KRImagePaintCache& other) : m_ownsImage(other.m_ownsImage) {
    // Sharing an owned image would delete it twice.
    m_image = other.m_ownsImage && other.m_image != nullptr ? new KRImage(*other.m_image) : other.m_image;
}

// Textures and buffers are not deleted here: releaseTextureId and releasePBOId have to be called
// for each id beforehand.
KRImagePaintCache::~KRImagePaintCache() {
    releaseQtPixmap();
    deleteOwnedImage();
}

void KRImagePaintCache::deleteOwnedImage() {
    if (m_ownsImage) {
        delete m_image;
    }
    m_image = nullptr;
}

void KRImagePaintCache::setImagePtr(KRImage* image, bool owned) {
    // Passing the same pointer changes only the ownership and keeps what was built, so pixels
    // altered in place do not show up in it.
    if (image != m_image) {
        deleteOwnedImage();
        releaseQtPixmap();
        m_perContext.clear();
        m_image = image;
    }
    // Set last, because deleteOwnedImage above must still see the flag that belongs to the old
    // image.
    m_ownsImage = owned;
}

void KRImagePaintCache::releaseCache() {
    releaseQtPixmap();
    if (m_ownsImage) {
        deleteOwnedImage();
    }
}

void KRImagePaintCache::releaseQtPixmap() {
    delete m_qtPixmap;  // its destructor clears m_qtPixmap
    m_qtPixmap = nullptr;
}

// Gives the pixmap up to whoever holds it: it stays alive, no longer reports back, and the next
// getQtPixmap makes a new one.
void KRImagePaintCache::releaseQtPixmap_MemoryLeak() {
    if (m_qtPixmap != nullptr) {
        m_qtPixmap->forgetOwner();
    }
    m_qtPixmap = nullptr;
}

// Grows the array up to the id: id 3 on an empty array makes four entries. The id must not be
// negative, and a later call that grows the array may invalidate the reference.
KRImagePaintCachePerShObjRC& KRImagePaintCache::entry(int rcId) const {
    if (m_perContext.size() <= rcId) {
        m_perContext.resize(rcId + 1);
    }
    return m_perContext[rcId];
}

unsigned int KRImagePaintCache::getTextureId(int rcId) const {
    // A window without context has no id (-1): nothing to hold.
    if (rcId < 0) {
        return 0;
    }
    KRImagePaintCachePerShObjRC& e = entry(rcId);
    // A texture made earlier is returned without being bound, whereas making one leaves it bound;
    // callers should bind the id themselves.
    if (e.textureId != 0 || m_image == nullptr) {
        return e.textureId;
    }
    glEnable(GL_TEXTURE_2D);
    GLuint id = 0;
    glGenTextures(1, &id);
    e.textureId = id;
    glBindTexture(GL_TEXTURE_2D, id);
    KRGLImageFormat format;
    if (KRGLImageFormat::ofPacking(m_image->getPacking(), format)) {
        // KRImage rows are packed: a 3-byte row is not padded to 4 bytes as
        // OpenGL's default unpacking expects.
        GLint alignment = 4;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        // With the default of 4, a row of five 3-byte pixels would be read as 16 bytes instead of
        // 15, and each following row would be skewed.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, format.components, m_image->getWidth(), m_image->getHeight(), 0, format.format,
                     GL_UNSIGNED_BYTE, m_image->getPixels());
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    }
    // Only level 0 is uploaded, while OpenGL's default minifying filter expects mipmaps; without
    // this the texture would be incomplete and not sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return id;
}

void KRImagePaintCache::releaseTextureId(int rcId) {
    if (rcId < 0) {
        return;
    }
    KRImagePaintCachePerShObjRC& e = entry(rcId);
    if (e.textureId == 0) {
        return;
    }
    GLuint id = e.textureId;
    glDeleteTextures(1, &id);
    e.textureId = 0;
}

unsigned int KRImagePaintCache::getPBOId(int rcId) const {
    if (rcId < 0) {
        return 0;
    }
    KRImagePaintCachePerShObjRC& e = entry(rcId);
    if (e.pboId != 0 || m_image == nullptr) {
        return e.pboId;
    }
    KRGLBufferMgr::glGenBuffer(&e.pboId);
    // The entry still holds 0, so the next call tries again.
    if (e.pboId == 0) {
        return 0;
    }
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, e.pboId);
    KRGLImageFormat format;
    if (KRGLImageFormat::ofPacking(m_image->getPacking(), format)) {
        glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(m_image->getByteCount()), m_image->getPixels(),
                     GL_STATIC_DRAW);
    }
    // While a buffer stays bound here, OpenGL takes the pixel pointer of a texture upload as an
    // offset into it, which would break getTextureId.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    return e.pboId;
}

void KRImagePaintCache::releasePBOId(int rcId) {
    if (rcId < 0) {
        return;
    }
    KRImagePaintCachePerShObjRC& e = entry(rcId);
    if (e.pboId == 0) {
        return;
    }
    KRGLBufferMgr::glDeleteBuffer(&e.pboId);
    e.pboId = 0;
}

QPixmap* KRImagePaintCache::getQtPixmap() const {
    if (m_qtPixmap != nullptr) {
        return m_qtPixmap;
    }
    // Qt ends the process when a pixmap is made without a GUI application.
    if (m_image == nullptr || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    KRImage converted;
    const QImage image = KRQtServer::kr2qtImg(*m_image, converted);
    m_qtPixmap = new MyQPixmap(this);
    m_qtPixmap->convertFromImage(image);
    return m_qtPixmap;
}
