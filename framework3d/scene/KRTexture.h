#pragma once

#include "framework/app/KRImage.h"
#include "framework/app/KRSerializable.h"
#include "framework/core/KRCounted.h"
#include "framework/core/KRStringW.h"

// An image file a material channel points at: its path, display name, the id
// by which texture uses name it in files, and the image once loaded.
//
// Flags: bit 0 mirror the image vertically after loading, bit 1 load done
// (nothing left to load), bit 2 the last load failed, bit 3 the image was
// handed out for modification. A new texture has no file: loaded and
// modified (10).
class KRTexture : public virtual KRTyped, public virtual KRCounted, public virtual KRSerializable {
    KR_TYPED_DECLARE();

public:
    static constexpr unsigned char kMirrorFlag = 0x1;
    static constexpr unsigned char kLoadDoneFlag = 0x2;
    static constexpr unsigned char kLoadFailedFlag = 0x4;
    static constexpr unsigned char kModifiedFlag = 0x8;

    KRTexture() = default;
    KRTexture(const KRTexture& other);
    KRTexture& operator=(const KRTexture&) = delete;
    ~KRTexture() override;

    // File name, name, id, then the mirror bit alone as one byte.
    bool onSerialize(KRNativeFormatIO& io) const override;
    // The byte becomes the whole flags: a texture read is to be loaded.
    bool onDeserialize(KRNativeFormatIO& io) override;

    const KRStringW& getFilename() const { return m_filename; }
    const KRStringW& getTexName() const { return m_texName; }
    const KRStringW& getTexId() const { return m_texId; }
    void setTexName(const KRStringW& name) { m_texName = name; }
    void setTexId(const KRStringW& id) { m_texId = id; }
    // With reload the next loadIfNotLoaded reads the new file.
    void setFilename(const KRStringW& name, bool reload, bool mirror);
    // One attempt per file name: a failed load is not retried.
    void loadIfNotLoaded();
    const KRImage& getImage() const { return m_image; }
    KRImage& getImageForModif(bool unused);
    void swapImage(KRImage& other, bool forgetFile);
    unsigned char getFlags() const { return m_flags; }

private:
    KRStringW m_filename;
    KRImage m_image;
    KRStringW m_texName;
    KRStringW m_texId;
    unsigned char m_flags = kLoadDoneFlag | kModifiedFlag;
    int m_userValue = 0;
};
