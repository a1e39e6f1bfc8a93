#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/ui/widgets/KRWidget.h"

#include <cstdint>

class KRTextEdit_NO;

// A text shown and edited through a platform text control, in one of three
// forms chosen by the flags: a single-line edit, a multi-line edit or a
// read-only rich-text browser. The widget holds no text itself: every text
// operation goes to its native peer (KRTextEdit_NO), which owns the control
// and, while there is none, a pending text. The control's notifications come
// back through the no_... entry points as calls of the three virtual hooks.
//
// Set the flags before the peer first builds its control; a later change
// shows at the next peer update, which carries the plain text over.
class KRTextEdit : public virtual KRWidget {
    KR_TYPED_DECLARE();

    static constexpr std::uint8_t kFlagEditable = 0x1;
    static constexpr std::uint8_t kFlagMultiLine = 0x2;
    static constexpr std::uint8_t kFlagBrowserLike = 0x4;
    static constexpr std::uint8_t kFlagInCallback = 0x8;

    // A read-only single-line field (no flag set), no peer yet.
    KRTextEdit() = default;
    // The component and widget state and the flags.
    KRTextEdit(const KRTextEdit& other);
    ~KRTextEdit() override = default;

    // ---- Text (each does nothing, or answers 0, without a text peer) ----

    // 8-bit texts are read as UTF-8.
    void setText(const KRStringC& text);
    // Read as HTML in the browser form.
    void setText(const KRStringW& text);
    void addText(const KRStringC& text);
    // A new paragraph in the browser form, at the end in the others.
    void addText(const KRStringW& text);
    // One addText per complete line, each ended by CR LF, then one for the
    // text after the last line feed, as it stands (a file whose last line
    // has no line feed shows that line too).
    void addMultiLine(const KRStringC& text);
    void addMultiLine(const KRStringW& text);
    // Moves the cursor of the multi-line forms (no selection).
    void setCursorPosition(int position);
    void removeAfter(int position);
    void clearText();
    int getTextSize();
    void getText(KRStringW& out);
    // Appends one entry per line.
    void getTextLines(KRArray<KRStringW>& out);
    int getNumLines();
    int getSelectedTextSize();
    void getSelectedText(KRStringW& out);

    // ---- Flags ----

    std::uint8_t getTextEditFlags() const { return m_flags; }
    void setEditableFlag(bool on) { setBit(kFlagEditable, on); }
    void setMultiLineFlag(bool on) { setBit(kFlagMultiLine, on); }
    void setBrowserLikeFlag(bool on) { setBit(kFlagBrowserLike, on); }
    bool isInCallback() const { return (m_flags & kFlagInCallback) != 0; }

    // The grey hint an empty editable field shows until something is typed:
    // no text of its own, so it is never read, sent or run. Shown from the
    // peer's next control on.
    void setPlaceholderText(const KRStringW& text) { m_placeholder = text; }
    const KRStringW& getPlaceholderText() const { return m_placeholder; }

    // ---- From the peer ----

    // Each sets the in-callback bit, runs its hook and clears the bit
    // (cleared, not restored, after a nested notification).
    void no_editingFinished();
    void no_returnPressed();
    void no_textChanged();

    // A browser asks its peer for the preferred size; otherwise, and when
    // the peer does not answer, the key size the component holds.
    bool computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) override;
    void onSizeChanged(const KRPixSize& size) override;
    // A platform control cannot be drawn inside a 3D window.
    bool canBeDrawnInWindow3D() const override;
    // Tab reaches a text, read-only ones too (a reader scrolls it with the
    // keys).
    bool takesKeyboardFocus() const override { return true; }
    virtual void onEditingFinished() {}
    virtual void onReturnPressed() {}
    virtual void onTextChanged() {}
    // The text peer, made through the peer factory on first use and brought
    // up to date at once.
    KRUIComponent_NO* getNativeObject() override;

private:
    void setBit(std::uint8_t bit, bool on);
    // The peer when it is a text peer; null otherwise.
    KRTextEdit_NO* textPeer();
    template <class Hook>
    void runCallback(Hook hook);

    std::uint8_t m_flags = 0;
    KRStringW m_placeholder;
};
