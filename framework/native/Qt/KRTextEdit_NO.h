#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringW.h"
#include "framework/native/Qt/KRUIComponent_NO.h"
#include "framework/ui/KRUIComponent.h"

class KRTextEdit;
class MySysTextEditSlots;
class QWidget;

// The native peer of a KRTextEdit. It builds one of three Qt editors from
// the widget's flags (browser, multi-line, single-line) inside the window of
// the nearest ancestor that has one, carries every text operation of the
// widget onto it, keeps the text that arrives (or stays) while no editor
// exists as a pending text, and turns the editor's signals into the widget's
// no_... calls. Links clicked in the browser go through the application's
// checked opener, never straight to the desktop.
//
// The editor exists only while the component is attached under the root;
// when it goes (a detach, a rebuild, its window destroyed) its plain text
// becomes the pending text, so docking and room rebuilds keep what the user
// typed.
class KRTextEdit_NO : public KRUIComponent_NO {
    KR_TYPED_DECLARE();

    // Without widget or slot holder (the class record's instance).
    KRTextEdit_NO() = default;
    // Bound to the text edit, with a slot holder.
    explicit KRTextEdit_NO(KRTextEdit* textEdit);
    // The same component and pending text; no widget, no slot holder.
    KRTextEdit_NO(const KRTextEdit_NO& other);
    ~KRTextEdit_NO() override;

    // Builds the editor afresh from the widget's flags (carrying the former
    // editor's plain text), or drops it when the component is detached.
    void update() override;
    void onPositionChanged() override;
    void onSizeChanged() override;

    // ---- Text operations (the pending text stands in without editor) ----
    void onClearText();
    void onAddText(const KRStringW& text);
    void onSetText(const KRStringW& text);
    // Nothing for a position outside the text.
    void onRemoveAfter(int pos);
    // Multi-line forms: the cursor to pos, with move the anchor too
    // (otherwise the selection runs from the anchor to pos). Nothing for
    // the single-line form, without editor, and outside the text.
    void onSetCursorPosition(int pos, bool move);
    // 0 for the browser form.
    int getWinTextSize();
    void getWinText(KRStringW& out);
    void getWinTextLines(KRArray<KRStringW>& out);
    int getNumLines();
    int getSelectedTextSize() { return 0; }
    void getSelectedText(KRStringW& out);
    // The browser's preferred size from its size hint (+2, +1); false for
    // anything else.
    bool onComputeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int which);

    const KRStringW& getPendingText() const { return m_pendingText; }
    // The widget served; null when the owner is none.
    KRTextEdit* getTextEdit() const;
    // From an editor being destroyed while this peer still holds it.
    void keepTextOfDyingEditor();

private:
    void dropEditor();
    void createEditor(QWidget* parent, const KRStringW& carried);
    void applyPalette();
    void applyPendingText();
    // How far a multi-line editor is scrolled down (0 for any other form).
    int verticalScroll() const;

    KRStringW m_pendingText;
    // The pending text came from an editor: restored as plain text.
    bool m_pendingIsPlain = false;
    MySysTextEditSlots* m_slots = nullptr;
};
