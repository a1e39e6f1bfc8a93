#pragma once

#include "framework/app/KRTextResource.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/ui/widgets/KRWidget.h"

class KRBoolParam;

// A horizontal groove across a panel, with an optional title. A collapsible
// separator folds what follows it: the flow layout that holds it leaves out
// the items after a collapsed separator up to the next separator. The
// collapsed state can be kept between runs in an auto-saved bool parameter.
//
// A left click (no modifier at the press) on a collapsible separator folds
// or unfolds it; moving over one makes it hot (lighter lines and title).
class KRSeparatorWidget : public virtual KRWidget {
    KR_TYPED_DECLARE();

    static constexpr int kFlagCollapsable = 0x1;
    static constexpr int kFlagCollapsed = 0x2;
    static constexpr int kFlagHot = 0x4;
    static constexpr int kFlagHasTitle = 0x8;

    // Collapsible, not collapsed, no title, no parameter.
    KRSeparatorWidget() = default;
    // The same with a fixed preferred size of that many pixels (scaled by
    // the UI scaling factor) in both dimensions.
    explicit KRSeparatorWidget(int size);
    // The same title (a counted reference) and the same parameter.
    KRSeparatorWidget(const KRSeparatorWidget& other);
    ~KRSeparatorWidget() override = default;

    void setCollapsable(bool collapsable);
    bool isCollapsable() const { return (m_separatorFlags & kFlagCollapsable) != 0; }
    // Nothing when unchanged. Otherwise stores the state, sets the parameter
    // (no source) and makes the parent recompute its heights and layout.
    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return (m_separatorFlags & kFlagCollapsed) != 0; }
    int getSeparatorFlags() const { return m_separatorFlags; }
    // A counted reference to the title (null: none); neither the key sizes
    // nor the look are refreshed here.
    void setTitle(KRTextResource* title);
    KRTextResource* getTitle() const { return m_title.get(); }
    // Binds the auto-saved parameter of that id (made with the default when
    // missing) and takes its value as the collapsed state. Nothing for an
    // empty id or when a parameter is already bound; the separator does not
    // follow later changes of the parameter.
    void setAutoSaveCollapsed(const KRStringC& paramId, bool defaultCollapsed);
    KRBoolParam* getCollapseParam() const { return m_collapseParam; }
    int getLineInset() const { return m_lineInset; }
    bool isHot() const { return (m_separatorFlags & kFlagHot) != 0; }

    // Two lines across (a dark one, a light one below) at half height, cut
    // around the centred title when there is one.
    void onPaint(KRPaintDriver& driver, KRPaintEvent& event) override;
    // A click folds or unfolds a hot collapsible separator.
    void onMouseButtonEvent(KRMouseEvent& event) override;
    // Moving over a collapsible separator makes it hot.
    void onMouseMoveEvent(KRMouseEvent& event) override;
    // Leaving makes it cold; the hover bit of the base is not kept.
    void onMouseEvent(KRMouseEvent& event) override;

private:
    void setFlag(int bit, bool on);

    int m_lineInset = 3;
    int m_separatorFlags = kFlagCollapsable;
    KRCountedPtr<KRTextResource> m_title;
    // Belongs to the main parameter pool.
    KRBoolParam* m_collapseParam = nullptr;
};
