/*
 * Holds an image together with its file name and loads it on first demand. The flags drive this:
 * setFilename with reload clears the done bit and the image, and loadIfNotLoaded works only while
 * that bit is clear. Saving stores the names and the mirror setting but no pixels, so a texture
 * read back has to load its image again.
 */
#include "framework3d/scene/KRTexture.h"

#include "framework/app/KRImageIO.h"
#include "framework/app/KRNativeFormatIO.h"

KR_TYPED_DEFINE(KRTexture, KRTyped, KRSerializable);

// The virtual bases are listed explicitly because a hand-written copy constructor would otherwise
// default-construct them.
KRTexture::KRTexture(const KRTexture& other)
    : KRTyped(other),
      KRCounted(other),
      KRSerializable(other),
      m_filename(other.m_filename),
      m_image(other.m_image),
      m_texName(other.m_texName),
      m_texId(other.m_texId),
      m_flags(other.m_flags),
      m_userValue(other.m_userValue) {}

KRTexture::~KRTexture() = default;

bool KRTexture::onSerialize(KRNativeFormatIO& io) const {
    KRBinaryFile& file = io.getBinaryFile();
    bool ok = file.writeStringW(m_filename);
    ok = file.writeStringW(m_texName) && ok;
    ok = file.writeStringW(m_texId) && ok;
    return file.writeUInt8(m_flags & kMirrorFlag) && ok;
}

bool KRTexture::onDeserialize(KRNativeFormatIO& io) {
    const KRBinaryFile& file = io.getBinaryFile();
    bool ok = file.readStringW(m_filename);
    ok = ok && file.readStringW(m_texName);
    ok = ok && file.readStringW(m_texId);
    return ok && file.readUInt8(m_flags);
}

void KRTexture::setFilename(const KRStringW& name, bool reload, bool mirror) {
    m_filename = name;
    m_flags = static_cast<unsigned char>(mirror ? (m_flags | kMirrorFlag) : (m_flags & ~kMirrorFlag));
    if (reload) {
        // A new texture has flags 10; reload without mirror leaves 8, with mirror 9. A successful
        // load then gives 10 or 11.
        m_flags = static_cast<unsigned char>(m_flags & ~kLoadDoneFlag);
        m_image.clear();
    }
}

void KRTexture::loadIfNotLoaded() {
    if ((m_flags & kLoadDoneFlag) != 0) {
        return;
    }
    const bool loaded = KRImageIO::loadImage(m_filename, m_image, static_cast<_KRImageFileType>(0));
    // Set on failure too, which is what prevents another attempt.
    m_flags = static_cast<unsigned char>(m_flags | kLoadDoneFlag);
    m_flags = static_cast<unsigned char>(loaded ? (m_flags & ~kLoadFailedFlag) : (m_flags | kLoadFailedFlag));
    if ((m_flags & kMirrorFlag) != 0) {
        m_image.mirrorVertically();
    }
}

KRImage& KRTexture::getImageForModif(bool) {
    // Marked when the image is handed out, whether or not the caller then changes it.
    m_flags = static_cast<unsigned char>(m_flags | kModifiedFlag);
    return m_image;
}

void KRTexture::swapImage(KRImage& other, bool forgetFile) {
    // The caller's object receives the former image.
    m_image.swap(other);
    if (forgetFile) {
        m_filename.clear();
    }
}
