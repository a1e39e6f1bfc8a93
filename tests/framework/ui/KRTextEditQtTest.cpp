// The text edit and its peer on real Qt editors (display-less platform).

#include "KRWidgetPeerTestEnv.h"
#include "framework/app/KRApplication.h"
#include "framework/native/Qt/KRTextEdit_NO.h"
#include "framework/ui/KRDropTargetHandler.h"
#include "framework/ui/widgets/KRTextEdit.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QUrl>

#include <string>
#include <vector>

namespace {

// Counts the notifications and remembers whether the in-callback bit was
// set while each ran.
class CountingTextEdit : public KRTextEdit {
public:
    // The three counters are kept apart because the forms of the editor differ in which
    // notifications they send.
    int editingFinished = 0;
    int returnPressed = 0;
    int textChanged = 0;
    bool bitSetInside = false;
    void onEditingFinished() override { ++editingFinished; }
    void onReturnPressed() override { ++returnPressed; }
    void onTextChanged() override {
        ++textChanged;
        // Read while the notification is still running; the bit is cleared again by the time the
        // caller could look. Each change overwrites the answer of the one before.
        bitSetInside = isInCallback();
    }
};

// An editable line that takes drops as a framework drop target, with a
// chosen answer.
class DroppingTextEdit : public KRTextEdit, public KRDropTargetHandler {
    // Goes with the definition macro further down, which names both base classes so that the
    // framework's own casts can find the drop target.
    KR_TYPED_DECLARE();

    // Made editable because a read-only line edit takes no drops.
    explicit DroppingTextEdit(int answer) : m_answer(answer) { setEditableFlag(true); }
    int onDrop() override { return m_answer; }

    int m_answer;
};

// Filled by recordLink and shared by the whole program, so a test that reads it has to clear it
// first.
std::vector<std::string> g_opened;

// A plain function, so that it can be installed as the application's URL opener; it notes the
// address as UTF-8 and opens nothing.
bool recordLink(const KRStringW& url) {
    g_opened.push_back(url.toUtf8());
    return true;
}

}  // namespace

// Stands outside the unnamed namespace, which is closed just before and opened again after it.
KR_TYPED_DEFINE_ABSTRACT(DroppingTextEdit, KRTextEdit, KRDropTargetHandler);

namespace {

class KRTextEditQt : public KRWidgetPeerTest {
protected:
    // Takes the form as bits: 1 is editable, 2 is multi-line and 4 is browser-like, so 3 is an
    // editable multi-line edit. The flags are set before the edit is attached, since they decide
    // which editor is made.
    KRCountedPtr<CountingTextEdit> makeEdit(int flags) {
        KRCountedPtr<CountingTextEdit> edit(new CountingTextEdit());
        edit->setEditableFlag((flags & 1) != 0);
        edit->setMultiLineFlag((flags & 2) != 0);
        edit->setBrowserLikeFlag((flags & 4) != 0);
        return edit;
    }
    static KRStringW textOf(KRTextEdit& edit) {
        KRStringW text;
        edit.getText(text);
        return text;
    }
};

// The browser bit wins over the other two: with 7 the edit is still a read-only browser although
// the editable bit is set. Without it, the multi-line bit chooses between line edit and text edit,
// and the editable bit only decides whether it can be typed into.
TEST_F(KRTextEditQt, TheFlagsChooseTheEditor) {
    struct Case {
        int flags;
        const char* qtClass;
        bool readOnly;
    };
    const Case cases[] = {
        {0, "QLineEdit", true},  {1, "QLineEdit", false},   {2, "QTextEdit", true},
        {3, "QTextEdit", false}, {7, "QTextBrowser", true}, {6, "QTextBrowser", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        KRCountedPtr<CountingTextEdit> edit = makeEdit(c.flags);
        attach(*edit);
        QWidget* widget = widgetOf(*edit);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->inherits(c.qtClass));
        EXPECT_EQ(widget->parentWidget(), widgetOf(frame()));
        EXPECT_EQ(widget->pos(), QPoint(10, 10));
        EXPECT_EQ(widget->size(), QSize(200, 100));
        EXPECT_TRUE(widget->isVisible());
        // Attaching builds the control at once and leaves no update waiting.
        EXPECT_FALSE(edit->hasFlag(KRUIComponent::kFlagPeerUpdatePending));
        if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            EXPECT_EQ(line->isReadOnly(), c.readOnly);
            EXPECT_FALSE(line->hasFrame());
        } else {
            auto* multi = qobject_cast<QTextEdit*>(widget);
            EXPECT_EQ(multi->isReadOnly(), c.readOnly);
            // Only the browser form takes rich text; in the others markup stays plain characters.
            EXPECT_EQ(multi->acceptRichText(), (c.flags & 4) != 0);
        }
        detach(*edit);
        EXPECT_EQ(widgetOf(*edit), nullptr);
    }
}

// Each typed character is reported on its own, so three keys make three changes. The callback bit
// is set during the notification and cleared after it.
TEST_F(KRTextEditQt, TypingIntoALineTellsTheOwner) {
    KRCountedPtr<CountingTextEdit> edit = makeEdit(1);
    attach(*edit);
    QTest::keyClicks(widgetOf(*edit), "abc");
    EXPECT_EQ(edit->textChanged, 3);
    EXPECT_TRUE(edit->bitSetInside);
    EXPECT_FALSE(edit->isInCallback());
    EXPECT_EQ(textOf(*edit), KRStringW("abc"));
    QTest::keyClick(widgetOf(*edit), Qt::Key_Return);
    EXPECT_EQ(edit->returnPressed, 1);
    // At least one, not exactly one, because Qt also reports the end of editing when a line edit
    // loses the focus.
    EXPECT_GE(edit->editingFinished, 1);
    EXPECT_EQ(edit->getNumLines(), 1);
    EXPECT_EQ(edit->getTextSize(), 3);
    // 8-bit texts are UTF-8.
    edit->setText(KRStringC("caf\xc3\xa9 \xf0\x9f\x99\x82"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(widgetOf(*edit))->text(), QString::fromUtf8("caf\xc3\xa9 \xf0\x9f\x99\x82"));
    EXPECT_EQ(textOf(*edit).toUtf8(), KRStringC("caf\xc3\xa9 \xf0\x9f\x99\x82"));
    edit->setPosition(KRVec2i(30, 40));
    edit->setSize(KRPixSize(120, 24));
    // With an editor in place, position and size reach it directly, without an update in between.
    EXPECT_EQ(widgetOf(*edit)->geometry(), QRect(30, 40, 120, 24));
}

// Return inserts a line break here, so it counts as a text change and not as a pressed Return: a,
// b, the break and c make 4 changes. The break also counts as one character of the text size, in 2
// lines.
TEST_F(KRTextEditQt, TypingIntoAMultiLineEditTellsTheOwnerOfChangesOnly) {
    KRCountedPtr<CountingTextEdit> edit = makeEdit(3);
    attach(*edit);
    QTest::keyClicks(widgetOf(*edit), "ab");
    QTest::keyClick(widgetOf(*edit), Qt::Key_Return);
    QTest::keyClicks(widgetOf(*edit), "c");
    EXPECT_EQ(edit->textChanged, 4);
    EXPECT_EQ(edit->returnPressed, 0);
    EXPECT_EQ(edit->editingFinished, 0);
    EXPECT_EQ(textOf(*edit), KRStringW("ab\nc"));
    EXPECT_EQ(edit->getNumLines(), 2);
    EXPECT_EQ(edit->getTextSize(), 4);
    KRArray<KRStringW> lines;
    lines.push_back(KRStringW("kept"));
    // Appends to the array it is given: the entry already there stays first, and the two lines
    // make it three.
    edit->getTextLines(lines);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], KRStringW("kept"));
    EXPECT_EQ(lines[1], KRStringW("ab"));
    EXPECT_EQ(lines[2], KRStringW("c"));
}

TEST_F(KRTextEditQt, AReadOnlyLineTakesNoTyping) {
    KRCountedPtr<CountingTextEdit> edit = makeEdit(0);
    attach(*edit);
    QTest::keyClicks(widgetOf(*edit), "abc");
    EXPECT_EQ(edit->textChanged, 0);
    EXPECT_TRUE(textOf(*edit).empty());
}

// Until there is an editor the peer collects the text itself. Clearing drops "gone", and the two
// pieces added after it join to 7 characters. The number of lines is 0 for as long as no editor
// can count them.
TEST_F(KRTextEditQt, TextSetBeforeTheEditorExistsIsShownWhenAttached) {
    KRCountedPtr<CountingTextEdit> edit = makeEdit(3);
    edit->addText(KRStringW("gone"));
    edit->clearText();
    edit->addText(KRStringW("one"));
    edit->addText(KRStringW(" two"));
    EXPECT_EQ(edit->getNumLines(), 0);
    EXPECT_EQ(edit->getTextSize(), 7);
    EXPECT_EQ(textOf(*edit), KRStringW("one two"));
    attach(*edit);
    auto* peer = dynamic_cast<KRTextEdit_NO*>(edit->getNativeObject());
    ASSERT_NE(peer, nullptr);
    // The collected text has moved into the editor and is not kept a second time.
    EXPECT_TRUE(peer->getPendingText().empty());
    EXPECT_EQ(qobject_cast<QTextEdit*>(widgetOf(*edit))->toPlainText(), QString("one two"));
    EXPECT_EQ(qobject_cast<QTextEdit*>(widgetOf(*edit))->textCursor().position(), 0);
}

// On detaching, the text has to be taken out of the control before that is destroyed, and it must
// go back in as plain text. The typed tags would vanish if it passed through HTML on the way.
TEST_F(KRTextEditQt, DetachAndReattachKeepTheTypedText) {
    for (int flags : {1, 3}) {
        SCOPED_TRACE(flags);
        KRCountedPtr<CountingTextEdit> edit = makeEdit(flags);
        attach(*edit);
        QTest::keyClicks(widgetOf(*edit), "typed <b>x</b>");
        detach(*edit);
        EXPECT_EQ(widgetOf(*edit), nullptr);
        EXPECT_EQ(textOf(*edit), KRStringW("typed <b>x</b>"));
        attach(*edit);
        ASSERT_NE(widgetOf(*edit), nullptr);
        EXPECT_EQ(textOf(*edit), KRStringW("typed <b>x</b>"));
        detach(*edit);
    }
}

// Changing a flag leaves the existing editor alone, which is why it is still a line edit right
// after. The new form only appears once an update has been requested and carried out.
TEST_F(KRTextEditQt, ARebuildKeepsThePlainTextAndTakesTheNewForm) {
    KRCountedPtr<CountingTextEdit> edit = makeEdit(1);
    attach(*edit);
    edit->setText(KRStringW("line"));
    edit->setMultiLineFlag(true);
    EXPECT_TRUE(widgetOf(*edit)->inherits("QLineEdit"));
    edit->requestNativeObjectUpdate();
    edit->updateNOIfNeeded();
    EXPECT_TRUE(widgetOf(*edit)->inherits("QTextEdit"));
    EXPECT_EQ(textOf(*edit), KRStringW("line"));
}

TEST_F(KRTextEditQt, EditingOperationsOnEachForm) {
    for (int flags : {1, 3}) {
        SCOPED_TRACE(flags);
        KRCountedPtr<CountingTextEdit> edit = makeEdit(flags);
        attach(*edit);
        edit->setText(KRStringW("hello world"));
        // Keeps the first 5 characters. A position past the end or below zero changes nothing,
        // while 0 is valid and empties the text.
        edit->removeAfter(5);
        EXPECT_EQ(textOf(*edit), KRStringW("hello"));
        edit->removeAfter(99);
        edit->removeAfter(-1);
        EXPECT_EQ(textOf(*edit), KRStringW("hello"));
        edit->removeAfter(0);
        EXPECT_TRUE(textOf(*edit).empty());
        edit->addMultiLine(KRStringC("a\nb\nrest"));
        // An empty text adds nothing, not even a line end.
        edit->addMultiLine(KRStringC(""));
        // Each complete line goes in ended by CR LF, the rest after the last
        // line feed as it stands; the editor keeps a line edit's text as it is
        // and makes paragraphs of a document's lines.
        EXPECT_EQ(textOf(*edit), KRStringW(flags == 1 ? "a\r\nb\r\nrest" : "a\nb\nrest"));
        detach(*edit);
    }
}

// In the multi-line form a move can extend a selection, and a position past the end is ignored
// instead of being cut to the length. The line form ignores cursor moves altogether.
TEST_F(KRTextEditQt, TheCursorMovesOnlyInMultiLineForms) {
    KRCountedPtr<CountingTextEdit> multi = makeEdit(3);
    attach(*multi);
    multi->setText(KRStringW("abcdef"));
    multi->setCursorPosition(1);
    auto* peer = dynamic_cast<KRTextEdit_NO*>(multi->getNativeObject());
    // With false the selection's start stays at 1 while the cursor goes to 4, which selects the
    // characters 1 to 3, "bcd".
    peer->onSetCursorPosition(4, false);
    KRStringW selected;
    multi->getSelectedText(selected);
    EXPECT_EQ(selected, KRStringW("bcd"));
    EXPECT_EQ(multi->getSelectedTextSize(), 0);
    multi->setCursorPosition(50);
    // Position 50 lies beyond the six characters, so the cursor is still at 4.
    EXPECT_EQ(qobject_cast<QTextEdit*>(widgetOf(*multi))->textCursor().position(), 4);

    KRCountedPtr<CountingTextEdit> line = makeEdit(1);
    // Placed below the first editor, which reaches down to 110.
    attach(*line, KRVec2i(10, 150));
    line->setText(KRStringW("abcdef"));
    // Where setting the text leaves the cursor is up to Qt, so the test compares with that place
    // and not with a fixed number.
    const int before = qobject_cast<QLineEdit*>(widgetOf(*line))->cursorPosition();
    line->setCursorPosition(2);
    EXPECT_EQ(qobject_cast<QLineEdit*>(widgetOf(*line))->cursorPosition(), before);
}

// The browser leaves both kinds of link opening in Qt switched off, so a click only raises a
// signal, and the framework decides whether the address reaches the opener.
TEST_F(KRTextEditQt, ABrowserReadsHtmlAndHandsLinksToTheCheckedOpener) {
    g_opened.clear();
    // The opener belongs to the whole application, so the one found here is put back at the end.
    KRApplication::UrlOpener previous = KRApplication::setUrlOpener(&recordLink);
    KRCountedPtr<CountingTextEdit> edit = makeEdit(4);
    edit->setText(KRStringW("<p>see <a href=\"https://example.org/a\">this</a></p>"));
    attach(*edit);
    auto* browser = qobject_cast<QTextBrowser*>(widgetOf(*edit));
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(browser->openExternalLinks());
    EXPECT_FALSE(browser->openLinks());
    EXPECT_EQ(browser->toPlainText(), QString("see this"));
    EXPECT_EQ(edit->getTextSize(), 0);
    // Loading the content is not reported as a change by the user.
    EXPECT_EQ(edit->textChanged, 0);

    // Raises the browser's signal by name, so no click on the rendered text is needed. Of the
    // three addresses only the first arrives: the second has the file scheme and the third carries
    // a user name and password.
    QMetaObject::invokeMethod(browser, "anchorClicked", Q_ARG(QUrl, QUrl("https://example.org/a")));
    QMetaObject::invokeMethod(browser, "anchorClicked", Q_ARG(QUrl, QUrl("file:///etc/passwd")));
    QMetaObject::invokeMethod(browser, "anchorClicked", Q_ARG(QUrl, QUrl("https://user:pw@example.org/")));
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], "https://example.org/a");
    // The browser did not navigate away from its content.
    EXPECT_EQ(browser->toPlainText(), QString("see this"));

    // Starts from values no size computation would give, so a width that is right must have been
    // written by the call.
    KRPixSize preferred(-5, -5);
    EXPECT_TRUE(
        dynamic_cast<KRTextEdit_NO*>(edit->getNativeObject())->onComputeKeySize(preferred, kKRKeySize_Preferred, 3));
    EXPECT_EQ(preferred.width, browser->sizeHint().width() + 2);
    KRPixSize minimum(-5, -5);
    // The peer has an answer for the preferred size only; false tells the caller that it has none
    // for the minimum.
    EXPECT_FALSE(
        dynamic_cast<KRTextEdit_NO*>(edit->getNativeObject())->onComputeKeySize(minimum, kKRKeySize_Minimum, 3));
    KRApplication::setUrlOpener(previous);
}

// Setting the text inside the Return notification raises a text change within it. When that inner
// one ends it clears the bit, although the outer one is still running, so a handler cannot rely on
// the bit after it has changed the text.
TEST_F(KRTextEditQt, ANestedNotificationClearsTheCallbackBit) {
    class Nesting : public KRTextEdit {
    public:
        // Starts as true, so the final false can only come from the handler having run.
        bool bitAfterInner = true;
        int depth = 0;
        void onReturnPressed() override {
            setText(KRStringW("changed"));
            bitAfterInner = isInCallback();
        }
        void onTextChanged() override { ++depth; }
    };
    KRCountedPtr<Nesting> edit(new Nesting());
    edit->setEditableFlag(true);
    attach(*edit);
    QTest::keyClick(widgetOf(*edit), Qt::Key_Return);
    EXPECT_EQ(edit->depth, 1);
    EXPECT_FALSE(edit->bitAfterInner);
}

// The framework target is asked first. If it answers copy, the editor must not insert the text as
// well; if it answers none, the drop is left to the editor, which inserts "dropped" as usual.
TEST_F(KRTextEditQt, ADropTheFrameworkTakesInsertsNothing) {
    for (int answer : {KRDropTargetHandler::kDropCopy, KRDropTargetHandler::kDropNone}) {
        SCOPED_TRACE(answer);
        KRCountedPtr<DroppingTextEdit> edit(new DroppingTextEdit(answer));
        attach(*edit);
        QWidget* editor = widgetOf(*edit);
        QMimeData data;
        data.setText("dropped");
        // A drag enter goes before the drop, as in a real drag. Both events only point to the mime
        // data, so that has to live until the drop has been handled.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(editor, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(editor, &drop);
        KRStringW text;
        edit->getText(text);
        EXPECT_EQ(text, KRStringW(answer == KRDropTargetHandler::kDropNone ? "dropped" : ""));
        detach(*edit);
    }
}

}  // namespace

// A window shows its content before its layout has given the editor a size:
// Qt's first show brings the cursor into a view of no height, which scrolled
// an agreement read from its start down by a line.
TEST_F(KRTextEditQt, ALongReadOnlyTextOpensAtItsTopAndWrapsToItsWidth) {
    // The agreement's form: multi-line and read-only.
    KRCountedPtr<CountingTextEdit> edit = makeEdit(2);
    KRStringW text;
    // With 200 paragraphs the text is far taller than the view of 200 pixels, so a wrong scroll
    // position would show.
    for (int i = 0; i < 200; ++i) {
        text += KRStringW("a line of the agreement that is long enough to be wrapped by a narrow window\n");
    }
    edit->addText(text);
    edit->setCursorPosition(0);
    // The window has to be visible already, so that attaching shows the editor at once, while its
    // size is still 0 by 0.
    widgetOf(frame())->show();
    attach(*edit, KRVec2i(10, 10), KRPixSize(0, 0));
    {
        // Groups the resize as a layout pass would; the inner scope ends the bracket before the
        // editor is examined.
        KRAutoStartEndComponentTreeModif bracket;
        edit->setSize(KRPixSize(300, 200));
    }
    auto* multi = qobject_cast<QTextEdit*>(widgetOf(*edit));
    ASSERT_NE(multi, nullptr);
    ASSERT_TRUE(multi->isVisible());
    EXPECT_EQ(multi->verticalScrollBar()->value(), 0);
    EXPECT_EQ(multi->textCursor().position(), 0);
    EXPECT_EQ(multi->lineWrapMode(), QTextEdit::WidgetWidth);

    // Rebuilt (a new form, a new parent), the editor keeps its view.
    multi->verticalScrollBar()->setValue(300);
    edit->requestNativeObjectUpdate();
    edit->updateNOIfNeeded();
    // The update has replaced the control, so the old pointer must not be used any more.
    multi = qobject_cast<QTextEdit*>(widgetOf(*edit));
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->verticalScrollBar()->value(), 300);
}
