/*
 * Builds a form as a column of rows, spacers and separators. An object goes through the UI server
 * to become a widget, then through addWidgetInLine and appendToLine into the row that
 * getLineLayout finds or makes. The add methods share m_curLine, which only goToNextLine moves;
 * separators and blank lines join the end of the column and leave it as it is. After a separator
 * the caller therefore has to move on before adding components, or the current index may point at
 * a child that is no row.
 */
#include "framework/ui/layouts/KRFlowFlowLayout.h"

#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRStringServer.h"
#include "framework/params/KRParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/KRUIWidgetFactory.h"
#include "framework/ui/layouts/KRUIGroup.h"
#include "framework/ui/widgets/KREmptyWidget.h"
#include "framework/ui/widgets/KRSeparatorWidget.h"

KR_TYPED_DEFINE(KRFlowFlowLayout, KRFlowLayout);

namespace {

// A fixed preferred height (scaled), the width left to the layout.
void setFixedHeight(KRUIComponent& component, int height) {
    component.setKeySize(kKRKeySize_Preferred, KRPixSize(-1, height), true, true);
}

// Without a main pool this gives null, which goes on to createWidget as a null object.
KRParam* findMainPoolParam(const KRStringC& id) {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    return pool ? pool->findParam(id) : nullptr;
}

KRCommand* findCommand(const KRStringC& id) {
    return KRCommandMgr::s_mgr ? KRCommandMgr::s_mgr->findCommand(id) : nullptr;
}

}  // namespace

KRFlowFlowLayout::KRFlowFlowLayout() {
    // Orientation 1 makes height the main axis in the flow passes, so children stack downwards.
    setOrientation(1);
    setGap(2);
}

KRFlowLayout* KRFlowFlowLayout::getLineLayout(int index, bool create) {
    if (index < 0) {
        return nullptr;
    }
    if (index < getNumChildren()) {
        // An existing child is never replaced: for a spacer or separator the cast gives null, even
        // with create set.
        return dynamic_cast<KRFlowLayout*>(getChild(index));
    }
    if (!create) {
        return nullptr;
    }
    // Skipped rows are made too: with 2 children, asking for index 4 appends rows 2, 3 and 4.
    while (getNumChildren() <= index) {
        KRCountedPtr<KRFlowLayout> line(new KRFlowLayout());
        // A templated row tries fixed divisions of its width for up to four widgets and falls back
        // to proportional sizes.
        line->setFlowLayoutMode(kKRFlowLayout_Templated);
        addChild(line.get(), -1);
    }
    return dynamic_cast<KRFlowLayout*>(getChild(index));
}

// The index names an existing child or is -1, so nothing is ever appended here despite create
// being true. A column that ends in a separator or spacer gives null.
KRFlowLayout* KRFlowFlowLayout::getLastLineLayout() { return getLineLayout(getNumChildren() - 1, true); }

void KRFlowFlowLayout::appendSpacer(int height) {
    KRCountedPtr<KREmptyWidget> spacer(new KREmptyWidget());
    setFixedHeight(*spacer, height);
    addChild(spacer.get(), -1);
}

int KRFlowFlowLayout::goToNextLine(int height) {
    if (height == 0) {
        // Staying put when the row was never made keeps repeated calls from leaving empty rows.
        // With row 0 made, the call answers 1; a second call still answers 1 until something fills
        // index 1.
        if (getChild(m_curLine)) {
            ++m_curLine;
        }
        return m_curLine;
    }
    // The two steps match the spacer's index only while the current line is the last child: from
    // row 0, the spacer becomes child 1 and the answer is 2.
    ++m_curLine;
    appendSpacer(height);
    return ++m_curLine;
}

void KRFlowFlowLayout::addBlankLine(int height) { appendSpacer(height); }

bool KRFlowFlowLayout::appendToLine(KRUIComponent* component, int line) {
    // The row is fetched before the component is checked, so a null component still makes a
    // missing row.
    KRFlowLayout* lineLayout = getLineLayout(line, true);
    if (!lineLayout || !component) {
        return false;
    }
    lineLayout->addChild(component, -1);
    return true;
}

void KRFlowFlowLayout::addComponent(KRUIComponent* component) { appendToLine(component, m_curLine); }

void KRFlowFlowLayout::addComponent(KRUIComponent* component, float ratio) {
    addComponentInLine(component, m_curLine, ratio);
}

void KRFlowFlowLayout::addComponentInLine(KRUIComponent* component, int line) { appendToLine(component, line); }

void KRFlowFlowLayout::addComponentInLine(KRUIComponent* component, int line, float ratio) {
    // The ratio is set before the row receives the component, and only if a row can take it;
    // otherwise the component keeps its old ratio. The later lookup in appendToLine finds the row
    // made here.
    if (component && getLineLayout(line, true)) {
        component->setParentSizeRatio(ratio);
    }
    appendToLine(component, line);
}

KRUIComponent* KRFlowFlowLayout::addWidgetInLine(KRExecutiveLayerObject* object, int line, float ratio,
                                                 std::optional<unsigned> objectId) {
    // Held until the line takes it, so a widget no line receives is freed.
    KRCountedPtr<KRUIComponent> widget(KRUIServer::createWidget(object));
    // Leaving before appendToLine means that an object without a widget makes no row either.
    if (!widget) {
        return nullptr;
    }
    // The optional separates "no id given" from an id of 0, which is passed on like any other.
    if (objectId) {
        KRUIWidgetFactory::current().setParamWidgetObjectId(widget.get(), *objectId);
    }
    widget->setParentSizeRatio(ratio);
    // The raw pointer outlives the local reference because the row holds the widget by then.
    return appendToLine(widget.get(), line) ? widget.get() : nullptr;
}

KRUIComponent* KRFlowFlowLayout::addComponent(KRExecutiveLayerObject* object, float ratio) {
    return addWidgetInLine(object, m_curLine, ratio, std::nullopt);
}

KRUIComponent* KRFlowFlowLayout::addComponentInLine(KRExecutiveLayerObject* object, int line, float ratio) {
    return addWidgetInLine(object, line, ratio, std::nullopt);
}

KRUIComponent* KRFlowFlowLayout::addObjectComponent(KRExecutiveLayerObject* object, unsigned objectId, float ratio) {
    return addWidgetInLine(object, m_curLine, ratio, objectId);
}

KRUIComponent* KRFlowFlowLayout::addObjectComponentInLine(KRExecutiveLayerObject* object, unsigned objectId, int line,
                                                          float ratio) {
    return addWidgetInLine(object, line, ratio, objectId);
}

KRUIComponent* KRFlowFlowLayout::addCommandComponent(const KRStringC& id, float ratio) {
    return addComponent(findCommand(id), ratio);
}

KRUIComponent* KRFlowFlowLayout::addParamComponent(const KRStringC& id, float ratio) {
    return addComponent(findMainPoolParam(id), ratio);
}

KRUIComponent* KRFlowFlowLayout::addComponent(const KRStringC& id, float ratio) {
    // The param wins when both exist. A widget refused by the current line also gives null here,
    // and the command is then tried on the same line.
    if (KRUIComponent* widget = addParamComponent(id, ratio)) {
        return widget;
    }
    return addCommandComponent(id, ratio);
}

KRUIComponent* KRFlowFlowLayout::getLastComponent() {
    // This goes by the last child, not by m_curLine: right after addSeparator there is no last
    // component, and setLastCompObjectId does nothing.
    KRFlowLayout* line = getLastLineLayout();
    if (!line || line->getNumChildren() == 0) {
        return nullptr;
    }
    return line->getChild(line->getNumChildren() - 1);
}

void KRFlowFlowLayout::setLastCompObjectId(unsigned objectId) {
    if (KRUIComponent* last = getLastComponent()) {
        KRUIWidgetFactory::current().setParamWidgetObjectId(last, objectId);
    }
}

KRSeparatorWidget* KRFlowFlowLayout::addSeparator(int height) {
    KRCountedPtr<KRSeparatorWidget> separator(new KRSeparatorWidget());
    setFixedHeight(*separator, height);
    addChild(separator.get(), -1);
    return separator.get();
}

// The title is part of the id, so two items with the same title in one layout share a saved state
// unless data names an id. With the layout id "Main_", the title "Lights" gives "Main_Lights".
KRStringC KRFlowFlowLayout::autoSaveIdFor(const KRStringC& asciiTitle, const KRAddCollapsableItemData& data) const {
    if (!data.autoSaveId.empty()) {
        return data.autoSaveId;
    }
    if (!m_autoSaveId.empty()) {
        return m_autoSaveId + asciiTitle;
    }
    return KRStringC();
}

KRSeparatorWidget* KRFlowFlowLayout::addSeparator(int height, const KRStringW& title, KRAddCollapsableItemData& data) {
    if (height == -1) {
        height = title.empty() ? 10 : 12;
    }
    KRSeparatorWidget* separator = addSeparator(height);
    const KRStringC asciiTitle = KRStringServer::toAscii(title);
    separator->setTitle(new KRTextResource(asciiTitle, title));
    separator->setCollapsable(data.collapsable);
    separator->setAutoSaveCollapsed(autoSaveIdFor(asciiTitle, data), data.defaultCollapsed);
    return separator;
}

KRFlowFlowLayout* KRFlowFlowLayout::createAndAddGroupAndFFLayout(const KRStringW& title,
                                                                 KRAddCollapsableItemData& data) {
    // Cleared first, so the early return below cannot leave a group from an earlier call in data.
    data.group = nullptr;
    const KRStringC asciiTitle = KRStringServer::toAscii(title);
    KRCountedPtr<KRUIGroup> group(new KRUIGroup());
    group->setGroupName(new KRTextResource(asciiTitle, title));
    group->setCollapsable(data.collapsable);
    group->setAutoSaveCollapsed(autoSaveIdFor(asciiTitle, data), data.defaultCollapsed);
    KRCountedPtr<KRFlowFlowLayout> nested(new KRFlowFlowLayout());
    group->setMainComponent(nested.get());
    if (!appendToLine(group.get(), m_curLine)) {
        // Both local references end here, which frees the group and its nested layout.
        return nullptr;
    }
    data.group = group.get();
    if (!m_autoSaveId.empty()) {
        // Ids grow with depth: "Main_" with a group "Lights" gives the nested layout
        // "Main_Lights", and an item "Shadow" in it "Main_LightsShadow". This uses the layout's
        // own id even when data names one for the group.
        nested->setIdForAutoSaveCollapsed(m_autoSaveId + asciiTitle);
    }
    return nested.get();
}

KRFlowFlowLayout* KRFlowFlowLayout::createAndAddGroupAndFFLayout(const KRStringW& title,
                                                                 KRCountedPtr<KRUIGroup>* group) {
    KRAddCollapsableItemData data;
    // When no row takes the group, data.group stays null and the caller's pointer is cleared with
    // it.
    KRFlowFlowLayout* nested = createAndAddGroupAndFFLayout(title, data);
    if (group) {
        *group = data.group;
    }
    return nested;
}
