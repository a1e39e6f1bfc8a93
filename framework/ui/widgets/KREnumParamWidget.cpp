/*
 * Shows an enumeration parameter in one of several looks and turns a button event on an entry into
 * a parameter change. Painting a drawn look rebuilds the entry rectangles; mouse moves look the
 * pointer up in them to set the highlight, and a button event selects the highlighted entry, so
 * picking relies on the last paint. The selection goes out as a command, not as a direct write,
 * and onValueChanged brings the native peer into step and repaints. The size methods and the paint
 * methods each work out the layout on their own, so a change to one side has to be matched on the
 * other.
 */
#include "framework/ui/widgets/KREnumParamWidget.h"

#include "framework/app/KRCommandServer.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRScriptTextServer.h"
#include "framework/native/Qt/KREnumParamWidget_NO.h"
#include "framework/params/KREnumParam.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRNativePeerFactory.h"
#include "framework/ui/KRPaintDriver.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/widgets/KRButtonBase.h"
#include "framework/ui/widgets/KRWidgetReplay.h"

#include <algorithm>

KR_TYPED_DEFINE(KREnumParamWidget, KRParamWidget);

namespace {

// Null counts as no text, so callers can pass the resource of an item or a parameter without
// testing it first.
int textWidth(const KRTextResource* text) {
    if (!text) {
        return 0;
    }
    KRPixSize size;
    KRUIComponent::getTextRectSize(size, text->getText());
    return size.width;
}

// The label with the gap after it; 0 without a label or for an empty one.
int labelTerm(const KREnumParam& param) {
    // A label 40 wide gives 45; a width of 0 stays 0, so a missing label leaves no stray gap.
    const int width = textWidth(param.getTextRsc());
    return width != 0 ? width + 5 : 0;
}

// The upper edges are exclusive, so two entries that share an edge never both hold a point: with x
// from 0 to 10, x = 10 already belongs to the neighbour.
bool holds(const KRPixRect& rect, const KRVec2i& p) {
    return p.x >= rect.m_xMin && p.x < rect.m_xMax && p.y >= rect.m_yMin && p.y < rect.m_yMax;
}

// May be null, so callers test it before taking colours or images from it.
const KRGUIStyleMgr* skin() { return KRGUIStyleMgr::s_mgr; }

int buttonHeight() { return skin() ? skin()->buttonHeight : 0; }

// A style colour may be unset; the driver then keeps the colour it had.
void setColorFrom(KRPaintDriver& driver, const KRCountedPtr<KRColorParam>& colour) {
    if (colour) {
        driver.setColor(colour->getColor3ub());
    }
}

void drawSlot(KRPaintDriver& driver, const KRGUIStyleImageSlot& slot, const KRVec2i& pos) {
    driver.drawImage(slot.cache, pos);
}

// These values index the skin's per-state arrays (textColors, checkBoxImages, buttonLeft and the
// like), so they have to follow the order of those arrays.
constexpr int kStateNormal = 0;
constexpr int kStateHighlighted = 1;
constexpr int kStateSelected = 2;
constexpr int kStateDisabled = 3;

// An item's button: the skin button of its text (or of no text).
KRPixSize itemButtonSize(const KRTextResource* text) {
    KRPixSize size;
    KRButtonBase::computeKeySize(size, kKRKeySize_Preferred, text);
    return size;
}

// Splits the single state into the three flags that paintButton takes, so at most one of them is
// set; the normal state sets none.
void paintItemButton(KRPaintDriver& driver, const KRVec2i& pos, const KRPixSize& size, const KRTextResource* text,
                     int state) {
    KRButtonBase::paintButton(driver, pos, size, text, state == kStateHighlighted, state == kStateSelected,
                              state == kStateDisabled, true, nullptr, nullptr);
}

}  // namespace

// No repaint is needed for entering or leaving as such, since setHighlightedItem asks for one when
// the highlight really changes.
KREnumParamWidget::KREnumParamWidget() { m_widgetFlags &= ~kFlagRepaintOnEnterLeave; }

// The bases are virtual, so the most derived class initialises them: one left out of this list
// would be default-constructed instead of copied.
KREnumParamWidget::KREnumParamWidget(const KREnumParamWidget& other)
    : KRListener(other),
      KRParamListener(other),
      KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      KRUIComponent(other),
      KRWidget(other),
      KRParamWidget(other),
      m_entryRects(other.m_entryRects),
      m_highlightedItem(other.m_highlightedItem),
      m_gap(other.m_gap),
      m_marginX(other.m_marginX),
      m_marginY(other.m_marginY) {}

KREnumParamWidget::~KREnumParamWidget() { setParam(nullptr, kNoObjectId); }

KREnumParam* KREnumParamWidget::getEnumParam() const { return dynamic_cast<KREnumParam*>(getParam()); }

// Makes a peer only when none is held, so a call from onValueChanged or onGlobalParamModif can be
// the one that creates it.
KRUIComponent_NO* KREnumParamWidget::getNativeObject() {
    if (KRUIComponent_NO* held = heldPeer()) {
        return held;
    }
    return adoptPeer(KRNativePeerFactory::current().createEnumWidgetPeer(this));
}

void KREnumParamWidget::setHighlightedItem(int index) {
    // Mouse moves come through here one after another; returning on an equal index spares the
    // repaints while the pointer stays within one entry.
    if (index == m_highlightedItem) {
        return;
    }
    m_highlightedItem = index;
    askRepaint();
}

int KREnumParamWidget::pickItem(const KRVec2i& point) const {
    for (long long i = 0; i < m_entryRects.size(); ++i) {
        if (holds(m_entryRects[i], point)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

KRVec2i KREnumParamWidget::getMousePosForItem(const KRStringC& id) const {
    const KREnumParam* param = getEnumParam();
    const int index = param ? param->findItemIndexFromId(id) : -1;
    // The entry list can be shorter than the item list: it is empty until a drawn look has been
    // painted, and the combo-box look does not fill it.
    if (index < 0 || index >= m_entryRects.size()) {
        return KRVec2i(0, 0);
    }
    const KRPixRect& rect = m_entryRects[index];
    if (rect.m_isEmpty) {
        return KRVec2i(rect.m_xMin, rect.m_yMin);
    }
    // An entry from (10, 0) to (110, 20) gives x = 10 + 100 * 3 / 10 = 40 and y = 0 + 20 / 2 = 10.
    // Multiplying before dividing keeps the integer arithmetic from rounding too early.
    return KRVec2i(rect.m_xMin + (rect.m_xMax - rect.m_xMin) * 3 / 10, rect.m_yMin + (rect.m_yMax - rect.m_yMin) / 2);
}

// Without items there is no shortest text: its term is 0, not the search's
// starting value.
void KREnumParamWidget::setUserKeySizeFromParam_ComboBox(KRKeySizeTypesEnum type, int which, float ratio) {
    const KREnumParam* param = getEnumParam();
    if (!param) {
        return;
    }
    int shortest = 0;
    int longest = 0;
    for (long long i = 0; i < param->getItems().size(); ++i) {
        const int width = textWidth(param->getItems()[i].textRsc.get());
        // The first item seeds the minimum; compared with the starting 0, shortest would never
        // rise above it.
        shortest = i == 0 ? width : std::min(shortest, width);
        longest = std::max(longest, width);
    }
    int width = labelTerm(*param) + 26;
    if (which == 0) {
        width += shortest;
    } else if (which == 1) {
        width += longest;
    } else {
        // With shortest 40, longest 100 and ratio 0.25 the text term is 25 + 30 = 55; the cast
        // drops any fraction.
        width += static_cast<int>(longest * ratio + (1.0f - ratio) * shortest);
    }
    setKeySize(type, 0, width, true, true);
}

bool KREnumParamWidget::computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) {
    const KREnumParam* param = getEnumParam();
    if (!param) {
        out = KRPixSize(0, 0);
        return true;
    }
    const int style = param->getWidgetStyle();
    if (style != 0) {
        if (kind == kKRKeySize_Maximum) {
            return KRWidget::computeKeySize(out, kind, dimensions);
        }
        if (style == 1) {
            return groupBoxSize(out, *param);
        }
        if (style == 2) {
            return buttonsSize(out, *param);
        }
        // The bar is measured only for orientation 0; any other orientation gets the base's
        // answer, as an unknown style does.
        if (style == 3 && param->getWidgetOrientation() == 0) {
            return buttonBarSize(out, *param);
        }
        return KRWidget::computeKeySize(out, kind, dimensions);
    }
    if (kind == kKRKeySize_Maximum) {
        // The dimensions argument is a bit mask, 1 for the width and 2 for the height. A dimension
        // that is not asked for keeps the caller's value, and -1 stands for unbounded.
        if ((dimensions & 1) != 0) {
            out.width = -1;
        }
        if ((dimensions & 2) != 0) {
            out.height = -1;
        }
        return true;
    }
    if ((dimensions & 1) != 0) {
        // At a scaling factor of 1, a label 40 wide makes this 60 + 45 = 105.
        out.width = KRUIComponentsInternal::scaledPixels(60) + labelTerm(*param);
    }
    if ((dimensions & 2) != 0) {
        out.height = KRUIComponentsInternal::scaledPixels(20);
    }
    return true;
}

void KREnumParamWidget::onPaint(KRPaintDriver& driver, KRPaintEvent&) {
    KREnumParam* param = getEnumParam();
    if (!param) {
        return;
    }
    // Comes before the switch because everything drawn below reads the parameter's label, items or
    // selection.
    param->validate();
    switch (param->getWidgetStyle()) {
        case 0:
            if (skin()) {
                setColorFrom(driver, skin()->textColors[kStateNormal]);
            }
            if (const KRTextResource* label = param->getTextRsc()) {
                driver.drawText(label, KRVec2i(0, 3));
            }
            return;
        case 1:
            paintGroupBox(driver, *param);
            return;
        case 2:
            paintButtons(driver, *param);
            return;
        case 3:
            paintButtonBar(driver, *param);
            return;
        // An unknown style draws nothing and leaves the entry rectangles as they were.
        default:
            return;
    }
}

int KREnumParamWidget::entryState(int index, int selected) const {
    // Selection is tested first, so the selected entry keeps its look while the pointer is over
    // it.
    if (index == selected) {
        return kStateSelected;
    }
    return index == m_highlightedItem ? kStateHighlighted : kStateNormal;
}

// Clearing first gives each slot a fresh rectangle; a plain resize would keep old ones for entries
// that the next paint skips. There is one slot per item, drawn or not, so a rectangle's index is
// also the item's index, which pickItem returns and the selection command uses.
void KREnumParamWidget::resetEntryRects(int count) {
    m_entryRects.clear();
    m_entryRects.resize(count, KRPixRect());
}

bool KREnumParamWidget::groupBoxSize(KRPixSize& out, const KREnumParam& param) const {
    int widest = 20;
    for (const KREnumParamItem& item : param.getItems()) {
        if (item.textRsc) {
            // The added 20 is the room for the check box to the left of the text.
            widest = std::max(widest, KRUIComponentsInternal::scaledPixels(20) + textWidth(item.textRsc.get()));
        }
    }
    // Without a label the box is titled with a fixed text, measured here too.
    int titleWidth = 0;
    if (const KRTextResource* label = param.getTextRsc()) {
        titleWidth = textWidth(label);
    } else {
        KRPixSize size;
        KRUIComponent::getTextRectSize(size, KRStringW("enum param"));
        titleWidth = size.width;
    }
    const int n = param.getNumItems();
    out.width = std::max(titleWidth + KRUIComponentsInternal::scaledPixels(16), widest) + 2 * m_marginX;
    // Three items with buttons 20 high, no gap, no margins and a scaling factor of 1 give 16 + 60
    // + 4 = 80.
    out.height = KRUIComponentsInternal::scaledPixels(16) + n * buttonHeight() + (n - 1) * m_gap +
                 KRUIComponentsInternal::scaledPixels(4) + 2 * m_marginY;
    return true;
}

bool KREnumParamWidget::buttonsSize(KRPixSize& out, const KREnumParam& param) const {
    const int orientation = param.getWidgetOrientation();
    if (orientation != 0 && orientation != 1) {
        return true;
    }
    const int n = param.getNumItems();
    // Handled apart because (n - 1) * m_gap below would subtract a gap for n = 0.
    if (n == 0) {
        out = orientation == 0 ? KRPixSize(2 * m_marginX, KRUIComponentsInternal::scaledPixels(20) + 2 * m_marginY)
                               : KRPixSize(2 * m_marginX + 2, 2 * m_marginY);
        return true;
    }
    // The sum runs along the row or column, while largest is the extent across it. Its starting
    // value is the least extent allowed: 20 scaled pixels for a row, 2 pixels for a column.
    int sum = 0;
    int largest = orientation == 0 ? KRUIComponentsInternal::scaledPixels(20) : 2;
    for (const KREnumParamItem& item : param.getItems()) {
        const KRPixSize button = itemButtonSize(item.textRsc.get());
        sum += orientation == 0 ? button.width : button.height;
        largest = std::max(largest, orientation == 0 ? button.height : button.width);
    }
    // A row of two buttons, 50 by 20 and 70 by 22, with gap 4 and both margins 3 gives along =
    // 124, and so a size of 130 by 28 at a scaling factor of 1.
    const int along = sum + (n - 1) * m_gap;
    if (orientation == 0) {
        out = KRPixSize(along + 2 * m_marginX, largest + 2 * m_marginY);
    } else {
        out = KRPixSize(largest + 2 * m_marginX, along + 2 * m_marginY);
    }
    return true;
}

bool KREnumParamWidget::buttonBarSize(KRPixSize& out, const KREnumParam& param) const {
    int width = 0;
    int height = buttonHeight();
    if (const KRTextResource* label = param.getTextRsc()) {
        KRPixSize size;
        KRUIComponent::getTextRectSize(size, label->getText());
        if (!label->getText().empty()) {
            width = size.width + 2;
        }
        height = std::max(height, size.height);
    }
    for (const KREnumParamItem& item : param.getItems()) {
        const KRPixSize button = itemButtonSize(item.textRsc.get());
        width += button.width;
        height = std::max(height, button.height);
    }
    // Two items 50 wide without label or margins give 100 + 8 + 4 = 112. The 2 per item matches
    // what paintButtonBar adds for the separators.
    out = KRPixSize(width + 2 * m_marginX + 8 + 2 * param.getNumItems(), height + 2 * m_marginY);
    return true;
}

// A frame titled with the label, one check box and text per item that has
// a text; items without text take no room.
void KREnumParamWidget::paintGroupBox(KRPaintDriver& driver, const KREnumParam& param) {
    const int w = getSize().width;
    const int h = getSize().height;
    const int g = KRUIComponentsInternal::scaledPixels(6);
    driver.setColor(KRColor3ub(40, 40, 40));
    // The five lines run from the left of the title round to its right, leaving the top edge open
    // from x = 10 to w - 10 for the title text drawn at x = 18.
    driver.drawLine(KRVec2i(10, g), KRVec2i(0, g));
    driver.drawLine(KRVec2i(0, g), KRVec2i(0, h - 1));
    driver.drawLine(KRVec2i(0, h - 1), KRVec2i(w - 1, h - 1));
    driver.drawLine(KRVec2i(w - 1, h - 1), KRVec2i(w - 1, g));
    driver.drawLine(KRVec2i(w - 1, g), KRVec2i(w - 10, g));
    const KRArray<KREnumParamItem>& items = param.getItems();
    resetEntryRects(static_cast<int>(items.size()));
    const KRGUIStyleMgr* style = skin();
    const int selected = param.getSelectedItemIndex();
    const int step = buttonHeight();
    int y = 20;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        // A skipped item keeps the default rectangle from resetEntryRects, so the indices of the
        // items after it do not shift.
        if (!items[i].textRsc) {
            continue;
        }
        const KRCountedPtr<KRImageResource>* box = style ? &style->checkBoxImages[entryState(i, selected)] : nullptr;
        if (box && *box) {
            driver.drawImage((*box)->getImage(), KRVec2i(1, y));
        }
        // The entry spans the widget's full width, so it is picked over the box, the text and the
        // blank space beyond.
        m_entryRects[i].set(KRVec2i(0, y), KRPixSize(w, step));
        y += step;
    }
    if (style) {
        setColorFrom(driver, style->radioTextColors[kStateNormal]);
    }
    if (const KRTextResource* label = param.getTextRsc()) {
        driver.drawText(label, KRVec2i(18, 0));
    } else {
        driver.drawText(KRStringW("enum param"), KRVec2i(18, 0));
    }
    // This loop has to skip the same items and advance by the same step as the one above, or texts
    // and boxes drift apart. It starts one pixel higher, at 19 instead of 20.
    y = 19;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        if (!items[i].textRsc) {
            continue;
        }
        if (style) {
            setColorFrom(driver, style->radioTextColors[entryState(i, selected)]);
        }
        driver.drawText(items[i].textRsc.get(), KRVec2i(20, y));
        y += step;
    }
}

// One skin button per item, in a row (any orientation but 1) or a column
// as wide as the widget.
void KREnumParamWidget::paintButtons(KRPaintDriver& driver, const KREnumParam& param) {
    const KRArray<KREnumParamItem>& items = param.getItems();
    resetEntryRects(static_cast<int>(items.size()));
    const bool column = param.getWidgetOrientation() == 1;
    const bool enabled = isEnabled();
    const int selected = param.getSelectedItemIndex();
    KRVec2i pos(m_marginX, m_marginY);
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const KRTextResource* text = items[i].textRsc.get();
        const KRPixSize size =
            column ? KRPixSize(getSize().width - 2 * m_marginX, buttonHeight()) : itemButtonSize(text);
        // In a disabled widget the disabled state replaces the selected and highlighted ones on
        // each button.
        paintItemButton(driver, pos, size, text, enabled ? entryState(i, selected) : kStateDisabled);
        // Stored exactly as drawn, so a gap between two buttons belongs to neither: with margin 3,
        // gap 4 and a first button 50 wide, the first entry ends at x = 53 and the second begins
        // at 57.
        m_entryRects[i].set(pos, size);
        if (column) {
            pos.y += size.height + m_gap;
        } else {
            pos.x += size.width + m_gap;
        }
    }
}

// The label, then the items as one bar of joined buttons: against the
// right edge after a label, centred without one.
void KREnumParamWidget::paintButtonBar(KRPaintDriver& driver, const KREnumParam& param) {
    const KRGUIStyleMgr* style = skin();
    const KRTextResource* label = param.getTextRsc();
    const bool labelled = label && !label->getText().empty();
    if (labelled) {
        if (style) {
            setColorFrom(driver, style->radioTextColors[kStateNormal]);
        }
        driver.drawText(label, KRVec2i(0, 3));
    }
    const KRArray<KREnumParamItem>& items = param.getItems();
    const int n = static_cast<int>(items.size());
    KRArray<KRPixSize> sizes;
    int sum = 0;
    for (const KREnumParamItem& item : items) {
        sizes.push_back(itemButtonSize(item.textRsc.get()));
        // The 2 covers the dark and the light separator, one pixel each, that stand between two
        // neighbouring buttons.
        sum += sizes.back().width + 2;
    }
    // In a widget 112 wide, two items 50 wide make sum 104 and free 4: the bar starts at x = 2
    // without a label and at x = 4 after one.
    const int free = getSize().width - sum - 4;
    int x = labelled ? free : free / 2;
    resetEntryRects(n);
    // The rectangles have been reset by now, so without a skin no entry keeps one from an earlier
    // paint.
    if (!style) {
        return;
    }
    const int selected = param.getSelectedItemIndex();
    for (int i = 0; i < n; ++i) {
        // One state serves the ends, separators, middle and text of an item, so its edges change
        // along with it.
        const int state = entryState(i, selected);
        const int start = x;
        int textX = 0;
        // The left end takes 4 pixels and a light separator 1, so the text begins 3 pixels into
        // the middle part of the first button and 4 pixels into that of the later ones.
        if (i == 0) {
            drawSlot(driver, style->buttonLeft[state], KRVec2i(x, 0));
            textX = x + 7;
            x += 4;
        } else {
            drawSlot(driver, style->buttonSepLight[state], KRVec2i(x, 0));
            textX = x + 5;
            x += 1;
        }
        driver.drawTileImage(style->buttonMiddle[state].cache, KRVec2i(x, 0), sizes[i]);
        x += sizes[i].width;
        if (i == n - 1) {
            drawSlot(driver, style->buttonRight[state], KRVec2i(x, 0));
        } else {
            drawSlot(driver, style->buttonSepDark[state], KRVec2i(x, 0));
            x += 1;
        }
        // With two items 50 wide and the bar at x = 2, the entries run from 2 to 57 and from 57 to
        // 108. They touch, so the highlight passes straight from one to the next; the right end
        // image, drawn at 108, lies outside the last entry.
        m_entryRects[i].set(KRVec2i(start, 0), KRPixSize(x - start, sizes[i].height));
        if (const KRTextResource* text = items[i].textRsc.get()) {
            setColorFrom(driver, style->textColors[state]);
            driver.drawText(text, KRVec2i(textX, 3));
        }
    }
}

void KREnumParamWidget::onMouseButtonEvent(KRMouseEvent& event) {
    KREnumParam* param = getEnumParam();
    const int index = m_highlightedItem;
    // The entry comes from the last highlight, not from this event's own position. Choosing the
    // selected entry again stops here and so makes no command, replay line or undo step.
    if (!param || index == -1 || index == param->getSelectedItemIndex()) {
        return;
    }
    // Written before the command runs, so the recorded id is that of the item the index named when
    // it was picked.
    recordSelection(*param, index);
    // The command may take the widget out of the tree: it stays alive until
    // the selection is complete.
    KRCountedPtr<KREnumParamWidget> self(this);
    {
        KRExecuteCommandEvent command;
        command.setSource(this);
        command.setSourceType(KRExecuteCommandEvent::kSourceWidget);
        command.setTimeStamp(event.getTimeStamp());
        KRCommandServer::executeEnumParamModifCommand(param, index, command);
    }
    // Has to follow the command, so that the step being closed contains the change.
    if (param->hasFlags(KRParam::kUndoSensitive)) {
        KRCommandServer::executeDefineNewUndoStepCmd();
    }
    KRUIComponentsInternal::setCanCloseCurPopUpAtLeaveAfterComponentModif(this);
    askRepaint();
}

// The widget writes its own replay lines: the command's are not asked for.
void KREnumParamWidget::recordSelection(const KREnumParam& param, int index) const {
    if (!KRWidgetReplay::isRecording()) {
        return;
    }
    // The line is passed to addLine in pieces, so relPos and value each bring their own closing
    // bracket: for index 2, value is ", 2)". The move line names the item by its id, the form
    // getMousePosForItem accepts, while the value line uses the index.
    KRStringC relPos(", relPos=");
    KRScriptTextServer::appendQuoted(relPos, param.getItemIdFromIndex(index));
    relPos += ")";
    KRWidgetReplay::addLine("kr.MoveMouseToUIComp(", param.getId(), relPos);
    KRStringC value;
    value.appendPrintf(", %d)", index);
    KRWidgetReplay::addLine("kr.SetParamValue(", param.getId(), value);
    KRWidgetReplay::addNewUndoStep();
}

// Off the entries pickItem gives -1, which clears the highlight and makes a button event there do
// nothing.
void KREnumParamWidget::onMouseMoveEvent(KRMouseEvent& event) { setHighlightedItem(pickItem(event.getPosition())); }

void KREnumParamWidget::onMouseEvent(KRMouseEvent& event) {
    // Once the pointer has left, onMouseMoveEvent no longer clears the highlight. An index left
    // behind would stay drawn and would be what a later button event selects.
    if (event.getType() != kKRMouseEvent_Enter && m_highlightedItem != -1) {
        setHighlightedItem(-1);
    }
    KRWidget::onMouseEvent(event);
}

void KREnumParamWidget::onValueChanged(KRParamValueChangedEvent&) {
    // The cast gives null for a peer of another kind, and then only the repaint remains. The -1
    // stands for having no enumeration parameter bound.
    if (auto* peer = dynamic_cast<KREnumParamWidget_NO*>(getNativeObject())) {
        peer->onCurrentIndexChanged_FromKR(getEnumParam() ? getEnumParam()->getSelectedItemIndex() : -1);
    }
    askRepaint();
}

void KREnumParamWidget::onGlobalParamModif(KREvent&) {
    // The key sizes are dropped ahead of the layout, so that the next layout measures the new
    // items instead of using sizes kept from the old ones.
    invalidateKeySize(kKRKeySize_Preferred);
    invalidateKeySize(kKRKeySize_Minimum);
    invalidateKeySize(kKRKeySize_Maximum);
    invalidateLayout();
    if (auto* peer = dynamic_cast<KREnumParamWidget_NO*>(getNativeObject())) {
        peer->update();
    }
    askRepaint();
}
