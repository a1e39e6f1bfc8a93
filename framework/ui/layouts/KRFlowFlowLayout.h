#pragma once

#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringW.h"
#include "framework/ui/layouts/KRAddCollapsableItemData.h"
#include "framework/ui/layouts/KRFlowLayout.h"

#include <optional>

class KRExecutiveLayerObject;
class KRSeparatorWidget;
class KRUIGroup;

// The form builder of the program's windows: a column of lines filled top
// to bottom. Each line is a row (a templated flow layout) that receives
// widgets made for params and commands; between lines come blank lines,
// titled separators and collapsible groups holding a nested flow-flow
// layout. The column is sequential, so each line keeps its preferred height
// and a collapsed separator folds the lines after it up to the next one.
//
// A line index is a child index: a child that is no flow layout (a spacer or
// a separator) receives no component.
//
// Collapsed states are auto-saved under ids made from this layout's
// auto-save id followed by the item's title, unless the item names its own.
class KRFlowFlowLayout : public virtual KRFlowLayout {
    KR_TYPED_DECLARE();

    // A sequential column with gap 2.
    KRFlowFlowLayout();
    KRFlowFlowLayout(const KRFlowFlowLayout& other) = default;
    ~KRFlowFlowLayout() override = default;

    // ---- Lines ----

    int getCurLine() const { return m_curLine; }
    // The child at index when it is a line layout (null when it is not).
    // Past the last child: null without create; with create, line layouts are
    // appended up to index and the last one is answered. Null for a negative
    // index.
    KRFlowLayout* getLineLayout(int index, bool create);
    // The last child as a line layout; null without children.
    KRFlowLayout* getLastLineLayout();
    // With 0: moves to the next line unless the current one was never made.
    // Otherwise: moves on, appends a spacer of that height (scaled) as a
    // line of its own, and moves on past it. Answers the current line.
    int goToNextLine(int height);
    // Appends a spacer of that height (scaled); the current line stays.
    void addBlankLine(int height);

    // ---- Components in lines ----
    //
    // Each appends to the current line (or the given one), made when needed;
    // nothing is added (and null answered) when that line is no line layout.
    // The forms taking an object, an id or a ratio set the component's
    // parent-size ratio; those taking an object make its widget through the
    // UI server and answer null when none is made.

    void addComponent(KRUIComponent* component);
    void addComponent(KRUIComponent* component, float ratio);
    void addComponentInLine(KRUIComponent* component, int line);
    void addComponentInLine(KRUIComponent* component, int line, float ratio);
    KRUIComponent* addComponent(KRExecutiveLayerObject* object, float ratio);
    KRUIComponent* addComponentInLine(KRExecutiveLayerObject* object, int line, float ratio);
    // The same, giving the widget the object id first when it is a param
    // widget.
    KRUIComponent* addObjectComponent(KRExecutiveLayerObject* object, unsigned objectId, float ratio);
    KRUIComponent* addObjectComponentInLine(KRExecutiveLayerObject* object, unsigned objectId, int line, float ratio);
    // The command of that id in the command manager.
    KRUIComponent* addCommandComponent(const KRStringC& id, float ratio);
    // The param of that id in the main param pool.
    KRUIComponent* addParamComponent(const KRStringC& id, float ratio);
    // The param of that id when it gives a widget, else the command.
    KRUIComponent* addComponent(const KRStringC& id, float ratio);
    // The last component of the last line layout; null when there is none.
    KRUIComponent* getLastComponent();
    // Gives the last component the object id when it is a param widget.
    void setLastCompObjectId(unsigned objectId);

    // ---- Separators and groups ----

    // A separator line of that height (scaled, fixed) appended as a line of
    // its own.
    KRSeparatorWidget* addSeparator(int height);
    // The same with a title (height -1: 12 with a title, 10 without), folding
    // and auto-saved as data says.
    KRSeparatorWidget* addSeparator(int height, const KRStringW& title, KRAddCollapsableItemData& data);
    // A group titled so, folding and auto-saved as data says, holding a new
    // flow-flow layout, appended to the current line; data.group receives
    // it. Answers the nested layout, whose items are auto-saved under ids of
    // the group's own. Null (and no group in data) when the current line is
    // no line layout.
    KRFlowFlowLayout* createAndAddGroupAndFFLayout(const KRStringW& title, KRAddCollapsableItemData& data);
    // With the default options; group (when given) receives the group.
    KRFlowFlowLayout* createAndAddGroupAndFFLayout(const KRStringW& title, KRCountedPtr<KRUIGroup>* group);
    void setIdForAutoSaveCollapsed(const KRStringC& id) { m_autoSaveId = id; }
    const KRStringC& getIdForAutoSaveCollapsed() const { return m_autoSaveId; }

private:
    bool appendToLine(KRUIComponent* component, int line);
    KRUIComponent* addWidgetInLine(KRExecutiveLayerObject* object, int line, float ratio,
                                   std::optional<unsigned> objectId);
    void appendSpacer(int height);
    // Data's own id, else this layout's id followed by the title, else none.
    KRStringC autoSaveIdFor(const KRStringC& asciiTitle, const KRAddCollapsableItemData& data) const;

    int m_curLine = 0;
    KRStringC m_autoSaveId;
};
