#include "app/KRDevWindowLayout.h"

#include "framework/app/KRExecutiveLayerObject.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/layouts/KRFlowLayout.h"
#include "framework/ui/widgets/KRTextEdit.h"

KRCountedPtr<KRFlowLayout> KRDevWindowLayout::column() {
    KRCountedPtr<KRFlowLayout> layout(new KRFlowLayout());
    layout->setOrientation(1);
    layout->setFlowLayoutMode(kKRFlowLayout_Proportional);
    return layout;
}

KRCountedPtr<KRFlowLayout> KRDevWindowLayout::buttonRow(std::initializer_list<KRExecutiveLayerObject*> objects) {
    KRCountedPtr<KRFlowLayout> row(new KRFlowLayout());
    row->setOrientation(0);
    row->setAlignment(15);
    for (KRExecutiveLayerObject* object : objects) {
        KRCountedPtr<KRUIComponent> widget(object ? KRUIServer::createWidget(object) : nullptr);
        if (widget) {
            row->addChild(widget.get(), -1);
        }
    }
    return row;
}

KRCountedPtr<KRTextEdit> KRDevWindowLayout::textArea(bool editable) {
    KRCountedPtr<KRTextEdit> edit(new KRTextEdit());
    edit->setEditableFlag(editable);
    edit->setMultiLineFlag(true);
    edit->setKeySize(kKRKeySize_Preferred, KRPixSize(-1, -1), true, true);
    edit->setKeySize(kKRKeySize_Minimum, KRPixSize(200, 200), true, true);
    return edit;
}

KRCountedPtr<KRTextEdit> KRDevWindowLayout::messageArea() {
    KRCountedPtr<KRTextEdit> edit(new KRTextEdit());
    edit->setEditableFlag(false);
    edit->setMultiLineFlag(true);
    // As high at the window's smallest as at its opening: the column gives
    // each item its preferred height and takes nothing back from it when the
    // text above is raised to its minimum, so a smaller minimum here would
    // push the area out of the window.
    edit->setKeySize(kKRKeySize_Preferred, KRPixSize(-1, 56), true, true);
    edit->setKeySize(kKRKeySize_Minimum, KRPixSize(100, 56), true, true);
    return edit;
}
