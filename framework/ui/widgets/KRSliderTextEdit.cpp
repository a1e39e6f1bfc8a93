#include "framework/ui/widgets/KRSliderTextEdit.h"

#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRVec3fParam.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/widgets/KRSlider.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <vector>

KR_TYPED_DEFINE(KRSliderTextEdit, KRTextEdit);

namespace {

constexpr int kEntryWidth = 70;
constexpr int kEntryMaxHeight = 18;

// The typed text as the parameter's value: percent and degrees are undone,
// every other unit is taken as typed. False when the text is no number of
// the parameter's kind, or not a finite one: the number parser takes "nan"
// and "inf", which no parameter clamps and no scale can place.
bool parseTypedValue(const KRParam* param, const KRStringW& text, float& value) {
    bool ok = false;
    if (const auto* f = dynamic_cast<const KRFloatParam*>(param)) {
        value = text.toFloat(&ok);
        if (f->getDisplayedUnit() == KRFloatParam::kUnitPercent) {
            value /= 100.0f;
        } else if (f->getDisplayedUnit() == KRFloatParam::kUnitDegrees) {
            value = static_cast<float>(static_cast<double>(value) * 0.017453292519943295);
        }
    } else if (dynamic_cast<const KRVec3fParam*>(param)) {
        value = text.toFloat(&ok);
    } else if (dynamic_cast<const KRIntParam*>(param)) {
        value = static_cast<float>(text.toInt(&ok, 10));
    }
    return ok && std::isfinite(value);
}

// Closed entries: an entry closes from inside its own notification, so the
// last reference goes only once that has returned (from the event loop, or
// at the next opening without one). Never destroyed itself: it may hold
// components at exit, after the UI is gone.
std::vector<KRCountedPtr<KRSliderTextEdit>>& closedEntries() {
    static auto* entries = new std::vector<KRCountedPtr<KRSliderTextEdit>>();
    return *entries;
}

void releaseClosedEntries() {
    std::vector<KRCountedPtr<KRSliderTextEdit>> released;
    released.swap(closedEntries());
}

void releaseClosedEntriesLater() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, &releaseClosedEntries, Qt::QueuedConnection);
    }
}

}  // namespace

KRSliderTextEdit::KRSliderTextEdit(const KRSliderTextEdit& other)
    : KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      KRUIComponent(other),
      KRWidget(other),
      KRTextEdit(other) {}

void KRSliderTextEdit::openFor(KRSlider& slider) {
    releaseClosedEntries();
    KRAutoStartEndComponentTreeModif bracket;
    KRCountedPtr<KRSliderTextEdit> entry(new KRSliderTextEdit());
    entry->setEditableFlag(true);
    entry->setMultiLineFlag(false);
    const KRPixSize& size = slider.getSize();
    const bool isVector = dynamic_cast<KRVec3fParam*>(slider.getParam()) != nullptr;
    const int y = isVector ? KRSlider::s_curSlider_CoordIndex * KRSlider::ROW_HEIGHT : 0;
    entry->setPosition(KRVec2i(size.width - kEntryWidth, y));
    entry->setSize(KRPixSize(kEntryWidth, std::min(size.height, kEntryMaxHeight)));
    KRSlider::s_curSliderTextEdit = entry.get();
    slider.addChild(entry.get(), -1);
    bracket.endItNow();
    entry->requestFocus();
}

KRSlider* KRSliderTextEdit::slider() const { return dynamic_cast<KRSlider*>(getParent()); }

void KRSliderTextEdit::onReturnPressed() {
    KRSlider* owner = slider();
    if (!owner) {
        return;
    }
    KRStringW text;
    getText(text);
    float value = 0.0f;
    if (parseTypedValue(owner->getParam(), text, value)) {
        KRSlider::s_isTextInputValueChange = true;
        setParamValue_Cmd(owner, owner->getParam(), KRSlider::s_curSlider_CoordIndex, value);
        KRSlider::s_isTextInputValueChange = false;
    }
    close();
}

void KRSliderTextEdit::onEditingFinished() {
    if (slider()) {
        close();
    }
}

void KRSliderTextEdit::close() {
    KRSlider* owner = slider();
    if (!owner) {
        return;
    }
    closedEntries().push_back(KRCountedPtr<KRSliderTextEdit>(this));
    KRAutoStartEndComponentTreeModif bracket;
    owner->removeChild(this);
    KRSlider::s_curSliderTextEdit = nullptr;
    bracket.endItNow();
    releaseClosedEntriesLater();
}
