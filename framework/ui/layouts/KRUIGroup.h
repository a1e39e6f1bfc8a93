#pragma once

#include "framework/app/KRTextResource.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/ui/layouts/KRLayout.h"

class KRBoolParam;

enum _KRUIGroupGraphicStyle : int {
    // A rectangle with the title in a box on its top edge.
    kKRUIGroupStyle_Frame = 0,
    // A horizontal line with the title in it.
    kKRUIGroupStyle_Separator = 1,
};

// A titled frame around one content component (its main component) that a
// click on its title bar folds to a thin bar and unfolds again. The folded
// state can live in an auto-saved bool parameter so that it survives
// restarts; the group sets that parameter but does not listen to it.
//
// Main thread only.
class KRUIGroup : public virtual KRLayout {
    KR_TYPED_DECLARE();

    static constexpr int kFlagCollapsable = 0x1;
    static constexpr int kFlagCollapsed = 0x2;
    static constexpr int kFlagMouseOverTitleBar = 0x4;
    static constexpr int kFlagTitleShown = 0x8;

    // Pixel sizes of the decorations, shared by all groups: computed once by
    // initUIGroupStaticPaintValues from the UI scaling factor, at the step
    // that builds the top-window classes. TOP_BAR_HEIGHT is -1 and the others
    // 0 before.
    static int TOP_BAR_HEIGHT;
    static int SEPARATOR_BAR_HEIGHT;
    static int TOP_MARGIN;
    static int SEPARATOR_LINE_XMARGIN;
    static int KRUIGroup_BORDER_MARGIN;
    static int KRUIGroup_BOTTOM_MARGIN;
    static int COLLAPSED_YSIZE;
    static int SEPARATOR_TOP_MARGIN;
    static int SEPARATOR_BOTTOM_MARGIN;
    static int SEPARATOR_COLLAPSED_YSIZE;
    static void initUIGroupStaticPaintValues();

    // Frame style, not collapsable, expanded, title shown, no title.
    KRUIGroup() = default;
    // The same title (a counted reference), the same parameter, style and
    // flags.
    KRUIGroup(const KRUIGroup& other) = default;
    ~KRUIGroup() override = default;

    void setGraphicStyle(_KRUIGroupGraphicStyle style) { m_style = style; }
    _KRUIGroupGraphicStyle getGraphicStyle() const { return m_style; }
    void setCollapsable(bool collapsable);
    bool isCollapsable() const { return (m_groupFlags & kFlagCollapsable) != 0; }
    // Nothing when unchanged. Otherwise stores the state, sets the parameter
    // (no source), shows the content when opening and makes the heights and
    // the layout be computed again.
    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return (m_groupFlags & kFlagCollapsed) != 0; }
    int getGroupFlags() const { return m_groupFlags; }
    // Takes a counted reference to the title (null: none).
    void setGroupName(KRTextResource* title);
    KRTextResource* getGroupName() const { return m_title.get(); }
    // Binds the auto-saved parameter of that id (made with the default when
    // missing) and takes its value as the collapsed state. Nothing for an
    // empty id or when a parameter is already bound.
    void setAutoSaveCollapsed(const KRStringC& paramId, bool defaultCollapsed);
    KRBoolParam* getCollapseParam() const { return m_collapseParam; }
    // Groups are not found by id: always false, nothing done.
    static bool findAndCollapseGroup(const KRStringC& id, KRUIComponent* from, bool collapse);

    // The maximum is unbounded and the preferred width too (the group takes
    // the width it is given); a folded group is COLLAPSED_YSIZE high.
    bool computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) override;
    // A folded group hides its content; otherwise the content is shown
    // inside the decorations.
    void layout() override;
    void onPaint(KRPaintDriver& driver, KRPaintEvent& event) override;
    // A left click pressed without key modifiers on the title bar of a
    // collapsable group folds or unfolds it.
    void onMouseButtonEvent(KRMouseEvent& event) override;
    // Follows whether the mouse is over the title bar (collapsable groups).
    void onMouseMoveEvent(KRMouseEvent& event) override;
    void onMouseEvent(KRMouseEvent&) override {}

private:
    void setGroupFlag(int flag, bool on) { m_groupFlags = on ? (m_groupFlags | flag) : (m_groupFlags & ~flag); }
    int titleBarHeight() const;
    void paintFrame(KRPaintDriver& driver, bool hasTitle, int titleWidth) const;
    void paintSeparator(KRPaintDriver& driver, bool hasTitle, int titleWidth) const;

    KRCountedPtr<KRTextResource> m_title;
    // Belongs to the main parameter pool.
    KRBoolParam* m_collapseParam = nullptr;
    _KRUIGroupGraphicStyle m_style = kKRUIGroupStyle_Frame;
    int m_groupFlags = kFlagTitleShown;
};
