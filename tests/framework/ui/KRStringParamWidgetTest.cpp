// The text param widget: its sizes, its entry placed right of the label,
// the entry following the param and the param following the entry (wide
// and 8-bit params, UTF-8 both ways), at model level and then on a real
// line edit of the display-less platform.

#include "KRParamWidgetTestEnv.h"
#include "KRWidgetPeerTestEnv.h"
#include "framework/app/KRTextResource.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRParamListener.h"
#include "framework/params/KRParamStartEndValueChangeEvent.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRStringParam.h"
#include "framework/ui/widgets/KRStringParamWidget.h"
#include "framework/ui/widgets/KRStringParamWidgetTextEdit.h"
#include "framework/ui/widgets/KRTextEdit.h"

#include <QLineEdit>
#include <QTest>

#include <string>
#include <vector>

namespace {

KRStringW utf8(const char* text) {
    KRStringW out;
    KRStringW::fromUtf8(out, KRStringC(text));
    return out;
}

KRStringW textOf(KRTextEdit& edit) {
    KRStringW text;
    edit.getText(text);
    return text;
}

// Remembers the ends of interactive changes and the values it was told of.
class Watcher : public KRParamListener {
public:
    int ends = 0;
    int changes = 0;
    void onStartEndValueChange(KRParamStartEndValueChangeEvent& event) override { ends += event.isStart() ? 0 : 1; }
    void onValueChanged(KRParamValueChangedEvent&) override { ++changes; }
};

// Text in the Latin-1 range, elsewhere in the first plane and beyond it.
const char* const kWorldly = u8"caf\u00e9 \u20ac \U0001F600";

class KRStringParamWidgetModel : public KRParamWidgetTest {
protected:
    void SetUp() override {
        KRParamWidgetTest::SetUp();
        KRStringParamWidget::initStringWidgetStaticValues();
        name = pool().createStringParam(nullptr, KRStringC("mesh-name"));
        widget = new KRStringParamWidget(name);
        widget->setDebugString(KRStringC("string"));
        widget->setSize(KRPixSize(300, 18));
    }
    void TearDown() override {
        widget = nullptr;
        KRParamWidgetTest::TearDown();
    }
    void paint() {
        KRRecordingPaintDriver driver(KRPixSize(400, 100));
        KRPaintEvent event;
        widget->onPaint(driver, event);
    }
    // What the line edit reports for the user typing: its text becomes the
    // given one.
    void type(const KRStringW& text) {
        KRTextEdit& entry = *widget->getTextEdit();
        entry.setText(text);
        entry.no_textChanged();
    }

    KRStringParam* name = nullptr;
    KRCountedPtr<KRStringParamWidget> widget;
};

TEST_F(KRStringParamWidgetModel, SizesAndTheEntryRightOfTheLabel) {
    KRCountedPtr<KRTextResource> label(new KRTextResource(KRStringC("mesh-name"), KRStringW("Mesh name")));
    KRPixSize labelSize;
    KRUIComponent::getTextRectSize(labelSize, KRStringW("Mesh name"));
    widget->setLabelRsc(label.get());
    const struct {
        KRKeySizeTypesEnum kind;
        KRPixSize expected;
    } rows[] = {{kKRKeySize_Minimum, KRPixSize(labelSize.width + 30, 18)},
                {kKRKeySize_Preferred, KRPixSize(-1, 18)},
                {kKRKeySize_Maximum, KRPixSize(-1, -1)}};
    for (const auto& row : rows) {
        KRPixSize size;
        EXPECT_TRUE(widget->computeKeySize(size, row.kind, 3));
        EXPECT_EQ(size, row.expected) << row.kind;
    }
    EXPECT_EQ(widget->getTextEdit(), nullptr);
    paint();
    KRTextEdit* entry = widget->getTextEdit();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getParent(), widget.get());
    EXPECT_EQ(entry->getPosition(), KRVec2i(labelSize.width + 3, 0));
    EXPECT_EQ(entry->getSize(), KRPixSize(300 - labelSize.width - 3, 18));
    EXPECT_EQ(KRUITestLog::withPrefix("text:"), std::vector<std::string>{"text:1,0:Mesh name"});

    // Without a label the entry starts at 2 and the minimum is one less
    // than the constant.
    widget->setLabelRsc(nullptr);
    widget->layout();
    EXPECT_EQ(entry->getPosition(), KRVec2i(2, 0));
    KRPixSize size;
    widget->computeKeySize(size, kKRKeySize_Minimum, 1);
    EXPECT_EQ(size.width, 29);
    // The label found under the param's id, drawn grey when disabled.
    KRResourceServer::addTextRsc_PRIVATE("mesh-name", "Name");
    widget->setLabelFromParam();
    ASSERT_NE(widget->getLabelRsc(), nullptr);
    widget->setEnabled(false);
    KRUITestLog::clear();
    paint();
    EXPECT_EQ(KRUITestLog::withPrefix("text:"), std::vector<std::string>{"text:1,0:Name"});
    EXPECT_EQ(widget->getExecutiveLayerObject(), name);
}

TEST_F(KRStringParamWidgetModel, TypingWritesTheParamDirectlyAndReturnEndsTheChange) {
    Watcher watcher;
    name->addListener(&watcher, true);
    widget->forceUpdateParamValue();
    paint();
    const int steps = stack.getUndoStepsCount();
    record(true);
    for (const char* text : {"a", "ab", "abc"}) {
        type(KRStringW(text));
    }
    EXPECT_EQ(name->getValue(), KRStringW("abc"));
    EXPECT_EQ(watcher.changes, 3);
    widget->getTextEdit()->no_returnPressed();
    EXPECT_EQ(watcher.changes, 3);
    EXPECT_EQ(watcher.ends, 1);
    widget->getTextEdit()->no_editingFinished();
    record(false);
    EXPECT_EQ(stack.getUndoStepsCount(), steps);
    EXPECT_EQ(replayText(), "");
    // A drop onto the entry of a plain widget is taken and inserts nothing.
    EXPECT_EQ(dynamic_cast<KRDropTargetHandler*>(widget->getTextEdit())->onDrop(), -1);
    name->removeListener(&watcher);
}

TEST_F(KRStringParamWidgetModel, AValueSetElsewhereReplacesTheEntryAndRepaints) {
    name->setValue(KRStringW("first"), nullptr);
    name->setValue(KRStringW("before the entry"), nullptr);
    paint();
    EXPECT_EQ(textOf(*widget->getTextEdit()), KRStringW("before the entry"));
    Watcher watcher;
    name->addListener(&watcher, true);
    KRUITestLog::clear();
    name->setValue(KRStringW("renamed"), nullptr);
    EXPECT_EQ(textOf(*widget->getTextEdit()), KRStringW("renamed"));
    EXPECT_EQ(KRUITestLog::count("repaint:string"), 1);
    // Showing the new value writes nothing back: the param changed once.
    EXPECT_EQ(watcher.changes, 1);
    EXPECT_EQ(name->getValue(), KRStringW("renamed"));
    name->removeListener(&watcher);
}

TEST_F(KRStringParamWidgetModel, EightBitParamsHoldUtf8BothWays) {
    KRStringCParam* key = pool().createStringCParam(nullptr, KRStringC("mesh-key"));
    key->setValue(KRStringC(kWorldly));
    KRCountedPtr<KRStringParamWidget> bytes(new KRStringParamWidget(key));
    EXPECT_EQ(getTextFromParam(key), utf8(kWorldly));
    KRRecordingPaintDriver driver(KRPixSize(400, 100));
    KRPaintEvent event;
    bytes->onPaint(driver, event);
    EXPECT_EQ(textOf(*bytes->getTextEdit()).toUtf8(), KRStringC(kWorldly));
    key->setValue(KRStringC());
    bytes->getTextEdit()->setText(utf8(u8"\u00e9t\u00e9 \U0001F600"));
    bytes->forceUpdateParamValue();
    EXPECT_EQ(key->getValue(), KRStringC(u8"\u00e9t\u00e9 \U0001F600"));
    // Other kinds of param and no param are left alone.
    __updateParamValue(nullptr, KRStringW("x"));
    __updateParamValue(pool().createIntParam(nullptr, KRStringC(), KRStringC("count")), KRStringW("x"));
    EXPECT_TRUE(getTextFromParam(nullptr).empty());
}

class KRStringParamWidgetQt : public KRWidgetPeerTest {
protected:
    void SetUp() override {
        KRWidgetPeerTest::SetUp();
        KRStringParamWidget::initStringWidgetStaticValues();
    }
    QLineEdit* lineOf(KRStringParamWidget& widget) { return qobject_cast<QLineEdit*>(widgetOf(*widget.getTextEdit())); }
};

TEST_F(KRStringParamWidgetQt, TypedNonAsciiTextRoundTripsThroughAnEightBitParam) {
    KRStringCParam key(KRStringC("mesh-key"));
    key.setValue(KRStringC(kWorldly));
    KRCountedPtr<KRStringParamWidget> widget(new KRStringParamWidget(&key));
    attach(*widget, KRVec2i(10, 10), KRPixSize(300, 18));
    // The first paint of the window makes the entry.
    EXPECT_EQ(widget->getTextEdit(), nullptr);
    widgetOf(frame())->grab();
    ASSERT_NE(widget->getTextEdit(), nullptr);
    QLineEdit* line = lineOf(*widget);
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isReadOnly());
    EXPECT_EQ(line->text(), QString::fromUtf8(kWorldly));
    EXPECT_EQ(line->mapTo(widgetOf(frame()), QPoint(0, 0)), QPoint(12, 10));
    EXPECT_EQ(line->size(), QSize(298, 18));

    Watcher watcher;
    key.addListener(&watcher, true);
    line->clear();
    typeText(line, QString::fromUtf8(u8"\u00e9t\u00e9 \u20ac \U0001F600"));
    EXPECT_EQ(key.getValue(), KRStringC(u8"\u00e9t\u00e9 \u20ac \U0001F600"));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(watcher.ends, 1);

    key.setValue(KRStringC(u8"\U0001F600 na\u00efve"));
    EXPECT_EQ(line->text(), QString::fromUtf8(u8"\U0001F600 na\u00efve"));
    key.removeListener(&watcher);
    detach(*widget);
    widget->setParam(nullptr, KRParamWidget::kNoObjectId);
}

}  // namespace
