#pragma once

#include "framework/app/KRNativeObjectContainer.h"

class KRFont;

// The UI framework's font manager: one instance (s_mgr), made and deleted by
// the application's framework initialisation and release. It keeps a
// current font it does not own; nothing in the desktop program sets one.
// Fonts come from the platform, so loading has nothing to do.
class KRFontMgr : public virtual KRNativeObjectContainer {
    KR_TYPED_DECLARE();

    static KRFontMgr* s_mgr;

    KRFontMgr() = default;
    KRFontMgr(const KRFontMgr&) = default;
    KRFontMgr& operator=(const KRFontMgr&) = delete;
    ~KRFontMgr() override = default;

    // The manager never makes a peer: whatever the container holds (null).
    KRNativeObject* getNativeObject() override { return getHeldNativeObject(); }
    // Not owned; null allowed. Always true.
    virtual bool setCurrentFont(KRFont* font);
    KRFont* getCurrentFont() const { return m_currentFont; }

    // Nothing to load: true.
    bool loadFonts() { return true; }
    void clear() {}

private:
    KRFont* m_currentFont = nullptr;
};
