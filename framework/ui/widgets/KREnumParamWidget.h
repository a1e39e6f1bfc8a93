#pragma once

#include "framework/app/KRPixRect.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/math/KRVec2i.h"
#include "framework/ui/widgets/KRParamWidget.h"

class KREnumParam;
class KRTextResource;

// Shows an enumeration parameter and lets the user pick one of its items.
// The parameter's widget style chooses the look: 0 (the default) is the
// parameter's label followed by a platform combo box, which the native peer
// (KREnumParamWidget_NO) shows and keeps in step with the selection in both
// directions; 1 to 3 are drawn by the widget (a group box, buttons, a bar of
// joined buttons), which keeps one entry rectangle per item for picking and
// highlights the entry under the mouse.
class KREnumParamWidget : public virtual KRParamWidget {
    KR_TYPED_DECLARE();

    // Unbound; entering and leaving do not repaint by themselves.
    KREnumParamWidget();
    // The component and widget state, the parameter and object id (not
    // registered as a listener), the entries, highlight, gap and margins.
    KREnumParamWidget(const KREnumParamWidget& other);
    // Unbinds.
    ~KREnumParamWidget() override;

    void setGap(int gap) { m_gap = gap; }
    void setMarginX(int margin) { m_marginX = margin; }
    void setMarginY(int margin) { m_marginY = margin; }
    int getHighlightedItem() const { return m_highlightedItem; }
    // Repaints when the index changes.
    void setHighlightedItem(int index);
    // The first entry rectangle holding the point; -1 when none does.
    int pickItem(const KRVec2i& point) const;
    // The point standing for the item with that id: 30 % across and half
    // down its entry ((min x, min y) for an empty one); (0, 0) when the
    // parameter has no such item or the entry has no rectangle.
    KRVec2i getMousePosForItem(const KRStringC& id) const;
    // Fixes the width of one key size for the combo-box look: the label
    // (with its gap), 26 pixels of box, and the shortest item text
    // (which 0), the longest (which 1) or a ratio between them (scaled by
    // the UI factor). Without items the text term is 0.
    void setUserKeySizeFromParam_ComboBox(KRKeySizeTypesEnum type, int which, float ratio);
    const KRArray<KRPixRect>& getEntryRects() const { return m_entryRects; }

    // The enum peer, made through the peer factory on first use (in every
    // style) and brought up to date at once.
    KRUIComponent_NO* getNativeObject() override;
    // 0 by 0 without parameter. The combo-box look: unbounded maximum; the
    // minimum and preferred are 60 pixels plus the label by 20 (scaled).
    // The drawn looks fit their entries (margins and gap included) and
    // answer the sizes the component holds for the maximum.
    bool computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) override;
    // The combo-box look draws its label (the box is the peer's); the drawn
    // looks draw every entry and rebuild the entry rectangles.
    void onPaint(KRPaintDriver& driver, KRPaintEvent& event) override;
    // Any button event over an entry other than the selected one selects
    // it through "SetParamValue" (recorded for replay, then a new undo step
    // for an undo-sensitive parameter).
    void onMouseButtonEvent(KRMouseEvent& event) override;
    // The entry under the mouse becomes the highlighted one.
    void onMouseMoveEvent(KRMouseEvent& event) override;
    // Leaving clears the highlight, then the hover bit of the base.
    void onMouseEvent(KRMouseEvent& event) override;
    // Shows the new selection in the combo box and repaints.
    void onValueChanged(KRParamValueChangedEvent& event) override;
    // The item list changed: key sizes and layout are invalidated and the
    // peer rebuilds its entries.
    void onGlobalParamModif(KREvent& event) override;

    // The bound parameter when it is an enumeration; null otherwise.
    KREnumParam* getEnumParam() const;

private:
    // 0 normal, 1 highlighted, 2 selected.
    int entryState(int index, int selected) const;
    void resetEntryRects(int count);
    bool groupBoxSize(KRPixSize& out, const KREnumParam& param) const;
    bool buttonsSize(KRPixSize& out, const KREnumParam& param) const;
    bool buttonBarSize(KRPixSize& out, const KREnumParam& param) const;
    void paintGroupBox(KRPaintDriver& driver, const KREnumParam& param);
    void paintButtons(KRPaintDriver& driver, const KREnumParam& param);
    void paintButtonBar(KRPaintDriver& driver, const KREnumParam& param);
    void recordSelection(const KREnumParam& param, int index) const;

    KRArray<KRPixRect> m_entryRects;
    int m_highlightedItem = -1;
    int m_gap = 0;
    int m_marginX = 0;
    int m_marginY = 0;
};
