// The text edit's peer on Qt: three editors, the pending text and the
// signals back to the widget.

#include "framework/native/Qt/KRTextEdit_NO.h"

#include "framework/app/KRApplication.h"
#include "framework/core/KRStringW_Qt.h"
#include "framework/native/Qt/myQWidgetBase.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRColorParam.h"
#include "framework/ui/KRFont.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/widgets/KRTextEdit.h"

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QObject>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

// Routes text between a KRTextEdit and the one Qt editor that stands for it, with a pending copy
// for the time without an editor. An update saves the former editor's scroll position and plain
// text, drops it, builds and places a new one, colours it, and then lets a pending text replace
// the carried one. The text operations choose their branch by casting the current Qt widget; they
// touch the pending text only when there is no widget at all. Signals come back through a slot
// holder that asks the peer for its widget at each call.
KR_TYPED_DEFINE_NAMED(KRTextEdit_NO, "KRTextEdit_NO_Qt", KRUIComponent_NO);

// Receives the editors' signals for one peer.
class MySysTextEditSlots : public QObject {
    Q_OBJECT

public:
    // The slots use the peer without a null test: the peer creates this holder and deletes it in
    // its own destructor. Deleting a QObject also cuts its connections, so an editor still waiting
    // for deletion then reaches nobody.
    explicit MySysTextEditSlots(KRTextEdit_NO* peer) : m_peer(peer) {}

public slots:
    void editingFinished() {
        if (KRTextEdit* edit = m_peer->getTextEdit()) {
            edit->no_editingFinished();
        }
    }
    void returnPressed() {
        if (KRTextEdit* edit = m_peer->getTextEdit()) {
            edit->no_returnPressed();
        }
    }
    void textChanged() {
        if (KRTextEdit* edit = m_peer->getTextEdit()) {
            edit->no_textChanged();
        }
    }
    // The single-line editor's signal carries the new text and the multi-line one's does not. The
    // argument is dropped here, so both end in the same call on the widget.
    void textChanged(const QString&) { textChanged(); }
    void destroyedSlot() {
        // After a rebuild the former editor may die when the peer already holds a new one. Only
        // the end of the editor held now is passed on; otherwise a late signal would make the peer
        // give up its new editor.
        if (sender() != nullptr && sender() == static_cast<QObject*>(m_peer->getQtWidget())) {
            m_peer->onQWidgetDestroyed();
        }
    }
    // A browser never opens a link itself: the application checks it (only
    // absolute http and https links with a host) and hands it over.
    void anchorClicked(const QUrl& url) { KRApplication::openUrl(krFromQString(url.toString()), false); }

private:
    KRTextEdit_NO* m_peer;
};

namespace {

// An editor: the Qt editor with the back pointer to its peer. A framework
// drop target answers drops first; only a drop it leaves is Qt's (which
// inserts the dropped text). Mouse and key input stay with the editor.
template <class QtEditor>
class myQTextEditor : public QtEditor, public myQWidgetBase {
public:
    explicit myQTextEditor(QWidget* parent) : QtEditor(parent) {}
    // The text the user typed outlives the editor when its window goes
    // first (a frame torn down by docking or a room rebuild).
    ~myQTextEditor() override {
        // This runs before the Qt base class is destroyed, so the text can still be read and the
        // casts in getWinText() still recognise the editor. It must come before the notification
        // below, because keepTextOfDyingEditor() does nothing once the peer holds no widget.
        if (auto* peer = dynamic_cast<KRTextEdit_NO*>(getPeer())) {
            peer->keepTextOfDyingEditor();
        }
        notifyPeerOfDestruction();
    }

protected:
    void dropEvent(QDropEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessDropEvent(event);
        }
        if (!event->isAccepted()) {
            QtEditor::dropEvent(event);
        }
    }
};

// The three editor classes declare no Q_OBJECT, so their meta object is that of the Qt editor they
// extend. The casts below ask for those Qt classes.
class TextEdit_QTextBrowser : public myQTextEditor<QTextBrowser> {
public:
    using myQTextEditor::myQTextEditor;
};

class TextEdit_QTextEdit : public myQTextEditor<QTextEdit> {
public:
    using myQTextEditor::myQTextEditor;
};

class TextEdit_QLineEdit : public myQTextEditor<QLineEdit> {
public:
    using myQTextEditor::myQTextEditor;
};

// A browser is also a QTextEdit, so asMultiLine() accepts it too: where the two forms differ, this
// test has to come first. A null widget gives null in all three casts, so callers pass
// getQtWidget() unchecked.
QTextBrowser* asBrowser(QWidget* widget) { return qobject_cast<QTextBrowser*>(widget); }

// The multi-line and the browser forms.
QTextEdit* asMultiLine(QWidget* widget) { return qobject_cast<QTextEdit*>(widget); }

QLineEdit* asLine(QWidget* widget) { return qobject_cast<QLineEdit*>(widget); }

// The last valid cursor position, with each paragraph break counted as one: "ab", a break and "cd"
// give 5, and 0 to 5 are valid. The cursor is a separate one, so the user's cursor and selection
// stay as they are.
int documentEnd(QTextEdit& editor) {
    QTextCursor cursor(editor.document());
    cursor.movePosition(QTextCursor::End);
    return cursor.position();
}

QColor opaque(const KRColorParamBase* param) {
    const KRColor3ub c = param->getColor3ub();
    return QColor(c.r, c.g, c.b, 255);
}

}  // namespace

KRTextEdit_NO::KRTextEdit_NO(KRTextEdit* textEdit)
    : KRUIComponent_NO(textEdit), m_slots(new MySysTextEditSlots(this)) {}

// KRTyped is a virtual base, which the most derived class has to construct itself; left out, it
// would be default-built instead of copied. The pending text and its plain mark go together, since
// the mark decides how the text is read back.
KRTextEdit_NO::KRTextEdit_NO(const KRTextEdit_NO& other)
    : KRTyped(other),
      KRUIComponent_NO(other),
      m_pendingText(other.m_pendingText),
      m_pendingIsPlain(other.m_pendingIsPlain) {}

// The holder has no QObject parent, so it is deleted here. For the default-built and the copied
// instance it is null and the delete does nothing.
KRTextEdit_NO::~KRTextEdit_NO() {
    delete m_slots;
    m_slots = nullptr;
}

KRTextEdit* KRTextEdit_NO::getTextEdit() const { return dynamic_cast<KRTextEdit*>(getComponent()); }

void KRTextEdit_NO::keepTextOfDyingEditor() {
    // Without an editor getWinText() would answer the pending text itself, and the mark below
    // would turn it plain. A text "<b>a</b>" set before attaching would then show its tags in the
    // browser.
    if (!getQtWidget()) {
        return;
    }
    KRStringW text;
    getWinText(text);
    m_pendingText = text;
    // The text read from an editor has lost its formatting, so characters such as "<" in it are
    // literal and must not be parsed as markup later.
    m_pendingIsPlain = true;
}

// The editor is hidden at once: Qt deletes it only later, and until then it
// would still show in its window.
void KRTextEdit_NO::dropEditor() {
    if (QWidget* widget = getQtWidget()) {
        widget->hide();
    }
    destroyQtWidget(true);
}

void KRTextEdit_NO::update() {
    KRTextEdit* edit = getTextEdit();
    if (!edit) {
        dropEditor();
        return;
    }
    // The text is taken before the drop, because afterwards there is no editor left to read it
    // from.
    if (!edit->hasFlag(KRUIComponent::kFlagAttachedToRoot)) {
        keepTextOfDyingEditor();
        dropEditor();
        edit->setFlag(KRUIComponent::kFlagPeerUpdatePending, false);
        return;
    }
    KRVec2i position;
    QWidget* parent = findParentWidget(position);
    KRStringW carried;
    // Read while the former editor still exists; after dropEditor() the answer would be 0.
    const int scrolled = verticalScroll();
    // Only an editor's own text is carried. Without this test getWinText() would hand over the
    // pending text, which applyPendingText() sets below in its own way.
    if (getQtWidget()) {
        getWinText(carried);
        dropEditor();
    }
    createEditor(parent, carried);
    QWidget* editor = getQtWidget();
    editor->move(position.x, position.y);
    myResizeQtWidget(editor, edit->getSize().width, edit->getSize().height);
    applyPalette();
    // Comes after the carried text was set, so a pending text wins over it.
    applyPendingText();
    editor->setVisible(edit->isVisible());
    // Qt brings the cursor into view when it first shows an editor, at the
    // size the editor has then: before the layout has run that is none, and
    // a text read from its start came up scrolled down by a line. The view
    // stays where it was (a new editor's at the top).
    if (QTextEdit* multi = asMultiLine(editor)) {
        // The scroll bar limits the value to its range: a saved 300 becomes 120 if the new maximum
        // is 120.
        multi->verticalScrollBar()->setValue(scrolled);
    }
    edit->setFlag(KRUIComponent::kFlagPeerUpdatePending, false);
}

int KRTextEdit_NO::verticalScroll() const {
    QTextEdit* multi = asMultiLine(getQtWidget());
    return multi ? multi->verticalScrollBar()->value() : 0;
}

// Needs a text edit, which update() has checked. The browser flag wins over the multi-line flag,
// and with neither set the single-line form is built. Each form gets its carried text before its
// signals are connected, so the widget is not told of a change the user did not make.
void KRTextEdit_NO::createEditor(QWidget* parent, const KRStringW& carried) {
    const std::uint8_t flags = getTextEdit()->getTextEditFlags();
    const bool editable = (flags & KRTextEdit::kFlagEditable) != 0;
    const KRFont* font = KRUIComponentsInternal::s_defaultFont;
    const QString text = krToQString(carried);
    if ((flags & KRTextEdit::kFlagBrowserLike) != 0) {
        auto* browser = new TextEdit_QTextBrowser(parent);
        browser->setAcceptRichText(true);
        // With this off the browser does not navigate on a click, but it still emits
        // anchorClicked, which the slot holder handles.
        browser->setOpenLinks(false);
        browser->setOpenExternalLinks(false);
        if (font) {
            browser->setFont(font->getQFont());
        }
        browser->setStyleSheet("border: 0px;");
        setQtWidget(browser);
        // The document applies this sheet while it parses HTML, so it must be set before the text;
        // text already there would keep its old link colour.
        browser->document()->setDefaultStyleSheet("a:link {color: cyan;}");
        browser->setText(text);
        // SIGNAL and SLOT signatures are compared as text at run time. A renamed slot or a changed
        // argument still compiles, and the connection then fails with just a warning.
        QObject::connect(browser, SIGNAL(destroyed()), m_slots, SLOT(destroyedSlot()));
        QObject::connect(browser, SIGNAL(anchorClicked(const QUrl&)), m_slots, SLOT(anchorClicked(const QUrl&)));
        return;
    }
    if ((flags & KRTextEdit::kFlagMultiLine) != 0) {
        auto* multi = new TextEdit_QTextEdit(parent);
        multi->setAcceptRichText(false);
        multi->setReadOnly(!editable);
        if (font) {
            multi->setFont(font->getQFont());
        }
        multi->setStyleSheet("border: 0px;");
        multi->setPlaceholderText(krToQString(getTextEdit()->getPlaceholderText()));
        setQtWidget(multi);
        multi->setText(text);
        QObject::connect(multi, SIGNAL(textChanged()), m_slots, SLOT(textChanged()));
        QObject::connect(multi, SIGNAL(destroyed()), m_slots, SLOT(destroyedSlot()));
        return;
    }
    auto* line = new TextEdit_QLineEdit(parent);
    line->setFrame(false);
    if (font) {
        line->setFont(font->getQFont());
    }
    line->setReadOnly(!editable);
    line->setPlaceholderText(krToQString(getTextEdit()->getPlaceholderText()));
    setQtWidget(line);
    line->setText(text);
    // Pressing Return gives the widget both no_returnPressed() and no_editingFinished(); losing
    // the focus can give the latter alone.
    QObject::connect(line, SIGNAL(editingFinished()), m_slots, SLOT(editingFinished()));
    QObject::connect(line, SIGNAL(returnPressed()), m_slots, SLOT(returnPressed()));
    QObject::connect(line, SIGNAL(destroyed()), m_slots, SLOT(destroyedSlot()));
    QObject::connect(line, SIGNAL(textChanged(const QString&)), m_slots, SLOT(textChanged(const QString&)));
}

// Starts from the application's palette and replaces just the two colours the style provides.
// Without a style manager the editor keeps the palette it was created with.
void KRTextEdit_NO::applyPalette() {
    const KRGUIStyleMgr* style = KRGUIStyleMgr::s_mgr;
    if (!style) {
        return;
    }
    QPalette palette = QApplication::palette();
    if (style->backColorParam) {
        palette.setColor(QPalette::Base, opaque(style->backColorParam));
    }
    if (style->textColors[0]) {
        palette.setColor(QPalette::Text, opaque(style->textColors[0].get()));
    }
    getQtWidget()->setPalette(palette);
}

// Moves the pending text into the editor just built. The signals are connected by now, so a
// multi-line or single-line editor reports this text as a change, unlike the carried one.
void KRTextEdit_NO::applyPendingText() {
    if (m_pendingText.empty()) {
        return;
    }
    // Both values are copied and cleared before the editor is touched, so the text is used once. A
    // later update() then carries what the editor holds instead of bringing this text back.
    const KRStringW text = m_pendingText;
    const bool plain = m_pendingIsPlain;
    m_pendingText.clear();
    m_pendingIsPlain = false;
    QWidget* widget = getQtWidget();
    if (!plain) {
        onSetText(text);
    } else if (QTextEdit* multi = asMultiLine(widget)) {
        // Keeps a text such as "a<b>c" as these five characters in the browser and multi-line
        // forms. A single-line editor knows no markup, so onSetText() serves it as well.
        multi->setPlainText(krToQString(text));
    } else {
        onSetText(text);
    }
    if (QTextEdit* multi = asMultiLine(widget)) {
        QTextCursor cursor = multi->textCursor();
        cursor.setPosition(0);
        multi->setTextCursor(cursor);
    }
}

void KRTextEdit_NO::onPositionChanged() { updateRelativePos(); }

void KRTextEdit_NO::onSizeChanged() { KRUIComponent_NO::onSizeChanged(); }

// ---- Text operations ----------------------------------------------------------

void KRTextEdit_NO::onClearText() {
    QWidget* widget = getQtWidget();
    if (QTextEdit* multi = asMultiLine(widget)) {
        multi->clear();
    } else if (QLineEdit* line = asLine(widget)) {
        line->clear();
    } else if (!widget) {
        m_pendingText.clear();
    }
}

void KRTextEdit_NO::onAddText(const KRStringW& text) {
    QWidget* widget = getQtWidget();
    if (QTextBrowser* browser = asBrowser(widget)) {
        // append() starts a new paragraph, while the other forms continue the last line: adding
        // "a" and then "b" gives two paragraphs here and "ab" there.
        browser->append(krToQString(text));
    } else if (QTextEdit* multi = asMultiLine(widget)) {
        QTextCursor cursor(multi->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(krToQString(text));
    } else if (QLineEdit* line = asLine(widget)) {
        // Moves to the end without selecting, which also drops a selection; insert() would
        // otherwise replace the selected text.
        line->end(false);
        line->insert(krToQString(text));
    } else if (!widget) {
        m_pendingText += text;
    }
}

void KRTextEdit_NO::onSetText(const KRStringW& text) {
    QWidget* widget = getQtWidget();
    if (QTextBrowser* browser = asBrowser(widget)) {
        browser->setHtml(krToQString(text));
    } else if (QTextEdit* multi = asMultiLine(widget)) {
        multi->setText(krToQString(text));
    } else if (QLineEdit* line = asLine(widget)) {
        line->setText(krToQString(text));
    } else if (!widget) {
        m_pendingText = text;
        // This text comes from the caller, not from an editor, so a browser built later reads it
        // as HTML.
        m_pendingIsPlain = false;
    }
}

// Keeps the first pos characters: "hello" with 2 becomes "he", and a pos at the very end removes
// nothing.
void KRTextEdit_NO::onRemoveAfter(int pos) {
    QWidget* widget = getQtWidget();
    if (pos < 0) {
        return;
    }
    if (QTextEdit* multi = asMultiLine(widget)) {
        // Qt ignores a position outside the document and would leave the new cursor at 0; the
        // selection to the end would then delete the whole text.
        if (pos > documentEnd(*multi)) {
            return;
        }
        QTextCursor cursor(multi->document());
        cursor.setPosition(pos);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    } else if (QLineEdit* line = asLine(widget)) {
        if (pos <= line->text().size()) {
            line->setText(line->text().left(pos));
        }
    } else if (!widget && pos <= static_cast<int>(m_pendingText.size())) {
        m_pendingText.resize(static_cast<size_t>(pos));
    }
}

// With the anchor at 2 and pos 5, move false selects the characters from 2 to 5, and move true
// just places the cursor at 5.
void KRTextEdit_NO::onSetCursorPosition(int pos, bool move) {
    QTextEdit* multi = asMultiLine(getQtWidget());
    if (!multi || pos < 0 || pos > documentEnd(*multi)) {
        return;
    }
    QTextCursor cursor = multi->textCursor();
    cursor.setPosition(pos, move ? QTextCursor::MoveAnchor : QTextCursor::KeepAnchor);
    // textCursor() gives a copy, so the change shows only once it is set back.
    multi->setTextCursor(cursor);
}

int KRTextEdit_NO::getWinTextSize() {
    QWidget* widget = getQtWidget();
    // Must precede the multi-line test, which a browser passes too. A size of 0 therefore does not
    // mean that getWinText() is empty for a browser.
    if (asBrowser(widget)) {
        return 0;
    }
    if (QTextEdit* multi = asMultiLine(widget)) {
        return documentEnd(*multi);
    }
    if (QLineEdit* line = asLine(widget)) {
        return line->text().size();
    }
    return widget ? 0 : static_cast<int>(m_pendingText.size());
}

void KRTextEdit_NO::getWinText(KRStringW& out) {
    QWidget* widget = getQtWidget();
    if (QTextEdit* multi = asMultiLine(widget)) {
        out = krFromQString(multi->toPlainText());
    } else if (QLineEdit* line = asLine(widget)) {
        out = krFromQString(line->text());
    } else if (!widget) {
        out = m_pendingText;
    }
}

// Appends to out without emptying it. A line is a paragraph, however often it wraps on screen, and
// an empty multi-line editor still gives one empty line. The pending text goes in as a single
// entry, even with line breaks in it.
void KRTextEdit_NO::getWinTextLines(KRArray<KRStringW>& out) {
    QWidget* widget = getQtWidget();
    if (QTextEdit* multi = asMultiLine(widget)) {
        for (QTextBlock block = multi->document()->begin(); block.isValid(); block = block.next()) {
            out.push_back(krFromQString(block.text()));
        }
    } else if (QLineEdit* line = asLine(widget)) {
        out.push_back(krFromQString(line->text()));
    } else if (!widget) {
        out.push_back(m_pendingText);
    }
}

// Counts as getWinTextLines() does while an editor exists, so an empty multi-line editor has 1.
// Without an editor it is 0, whatever text is pending.
int KRTextEdit_NO::getNumLines() {
    QWidget* widget = getQtWidget();
    if (QTextEdit* multi = asMultiLine(widget)) {
        return multi->document()->blockCount();
    }
    return asLine(widget) ? 1 : 0;
}

// Qt separates the paragraphs of a selection with U+2029 instead of a newline, and it is passed on
// so. Without an editor out keeps its former value.
void KRTextEdit_NO::getSelectedText(KRStringW& out) {
    QWidget* widget = getQtWidget();
    if (QTextEdit* multi = asMultiLine(widget)) {
        out = krFromQString(multi->textCursor().selectedText());
    } else if (QLineEdit* line = asLine(widget)) {
        out = krFromQString(line->selectedText());
    }
}

// In which, bit 1 asks for the width and bit 2 for the height; a side not asked for stays
// untouched in out. With 3 and a hint of 256 by 192 the result is 258 by 193.
bool KRTextEdit_NO::onComputeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int which) {
    QTextBrowser* browser = asBrowser(getQtWidget());
    if (!browser || kind != kKRKeySize_Preferred) {
        return false;
    }
    const QSize hint = browser->sizeHint();
    if ((which & 1) != 0) {
        out.width = hint.width() + 2;
    }
    if ((which & 2) != 0) {
        out.height = hint.height() + 1;
    }
    return true;
}

#include "KRTextEdit_NO_Qt.moc"
