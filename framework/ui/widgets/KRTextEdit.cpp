/*
 * Forwards text operations to the native text peer and turns the peer's notifications into virtual
 * hooks. Each operation goes through textPeer, which creates the peer on first use, so even a
 * query such as getTextSize may create it. In the other direction the peer calls a no_... method,
 * which marks the widget as in a callback while the hook runs; a derived entry overrides the hook
 * to react. Only the flags and the placeholder live here.
 */
#include "framework/ui/widgets/KRTextEdit.h"

#include "framework/native/Qt/KRTextEdit_NO.h"
#include "framework/ui/KRNativePeerFactory.h"

KR_TYPED_DEFINE(KRTextEdit, KRWidget);

namespace {

const KRWChar kLineFeed = 10;
const KRWChar kCarriageReturn = 13;

}  // namespace

// The text itself is not copied here, since it belongs to the other widget's peer.
KRTextEdit::KRTextEdit(const KRTextEdit& other)
    : KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      KRUIComponent(other),
      KRWidget(other),
      m_flags(other.m_flags),
      m_placeholder(other.m_placeholder) {}

KRUIComponent_NO* KRTextEdit::getNativeObject() {
    if (KRUIComponent_NO* held = heldPeer()) {
        return held;
    }
    return adoptPeer(KRNativePeerFactory::current().createTextEditPeer(this));
}

// Gives null when the peer is not a text peer; the callers test for that and then do nothing or
// return 0.
KRTextEdit_NO* KRTextEdit::textPeer() { return dynamic_cast<KRTextEdit_NO*>(getNativeObject()); }

void KRTextEdit::setText(const KRStringC& text) {
    KRStringW wide;
    wide.convertFrom(text);
    setText(wide);
}

void KRTextEdit::setText(const KRStringW& text) {
    if (KRTextEdit_NO* peer = textPeer()) {
        peer->onSetText(text);
    }
}

void KRTextEdit::addText(const KRStringC& text) {
    KRStringW wide;
    wide.convertFrom(text);
    addText(wide);
}

void KRTextEdit::addText(const KRStringW& text) {
    if (KRTextEdit_NO* peer = textPeer()) {
        peer->onAddText(text);
    }
}

// Lines are cut in 8-bit text, so a multi-byte character never straddles a
// cut; each line is converted on its own.
void KRTextEdit::addMultiLine(const KRStringC& text) {
    // For "a\nb" the loop adds "a\r\n" and moves start to 2, and "b" follows below. An empty line
    // still adds its CR LF.
    size_t start = 0;
    for (size_t feed = text.find('\n'); feed != KRStringC::npos; feed = text.find('\n', start)) {
        KRStringC line(text.substr(start, feed - start));
        line += "\r\n";
        addText(line);
        start = feed + 1;
    }
    // False when the text ends with a line feed or is empty, so no empty piece is added.
    if (start < text.size()) {
        addText(KRStringC(text.substr(start)));
    }
}

void KRTextEdit::addMultiLine(const KRStringW& text) {
    size_t start = 0;
    for (size_t feed = text.find(kLineFeed); feed != KRStringW::npos; feed = text.find(kLineFeed, start)) {
        KRStringW line(text.substr(start, feed - start));
        line += kCarriageReturn;
        line += kLineFeed;
        addText(line);
        start = feed + 1;
    }
    if (start < text.size()) {
        addText(KRStringW(text.substr(start)));
    }
}

void KRTextEdit::setCursorPosition(int position) {
    if (KRTextEdit_NO* peer = textPeer()) {
        peer->onSetCursorPosition(position, true);
    }
}

void KRTextEdit::removeAfter(int position) {
    if (KRTextEdit_NO* peer = textPeer()) {
        peer->onRemoveAfter(position);
    }
}

void KRTextEdit::clearText() {
    if (KRTextEdit_NO* peer = textPeer()) {
        peer->onClearText();
    }
}

int KRTextEdit::getTextSize() {
    KRTextEdit_NO* peer = textPeer();
    return peer ? peer->getWinTextSize() : 0;
}

void KRTextEdit::getText(KRStringW& out) {
    // Without a text peer out keeps what it held, so a caller should pass an empty string.
    if (KRTextEdit_NO* peer = textPeer()) {
        peer->getWinText(out);
    }
}

void KRTextEdit::getTextLines(KRArray<KRStringW>& out) {
    if (KRTextEdit_NO* peer = textPeer()) {
        peer->getWinTextLines(out);
    }
}

int KRTextEdit::getNumLines() {
    KRTextEdit_NO* peer = textPeer();
    return peer ? peer->getNumLines() : 0;
}

int KRTextEdit::getSelectedTextSize() {
    KRTextEdit_NO* peer = textPeer();
    return peer ? peer->getSelectedTextSize() : 0;
}

void KRTextEdit::getSelectedText(KRStringW& out) {
    if (KRTextEdit_NO* peer = textPeer()) {
        peer->getSelectedText(out);
    }
}

void KRTextEdit::setBit(std::uint8_t bit, bool on) {
    if (on) {
        m_flags |= bit;
    } else {
        // The complement is computed as an int, hence the cast back to the flags' 8 bits; the
        // other flags stay as they are.
        m_flags &= static_cast<std::uint8_t>(~bit);
    }
}

// Calling through a pointer to a virtual member still picks the override, so
// &KRTextEdit::onTextChanged reaches the derived class's version. The bit is set around the call
// so that code run by the hook can tell, through isInCallback, that the control is notifying.
template <class Hook>
void KRTextEdit::runCallback(Hook hook) {
    setBit(kFlagInCallback, true);
    (this->*hook)();
    setBit(kFlagInCallback, false);
}

void KRTextEdit::no_editingFinished() { runCallback(&KRTextEdit::onEditingFinished); }

void KRTextEdit::no_returnPressed() { runCallback(&KRTextEdit::onReturnPressed); }

void KRTextEdit::no_textChanged() { runCallback(&KRTextEdit::onTextChanged); }

bool KRTextEdit::computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) {
    // Only the browser form asks its peer for a size; the edit forms go straight to the base, as
    // does a browser whose peer returns false.
    if ((m_flags & kFlagBrowserLike) != 0) {
        KRTextEdit_NO* peer = textPeer();
        if (peer && peer->onComputeKeySize(out, kind, dimensions)) {
            return true;
        }
    }
    return KRWidget::computeKeySize(out, kind, dimensions);
}

void KRTextEdit::onSizeChanged(const KRPixSize& size) { KRUIComponent::onSizeChanged(size); }

bool KRTextEdit::canBeDrawnInWindow3D() const { return false; }
