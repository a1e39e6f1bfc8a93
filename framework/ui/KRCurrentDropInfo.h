#pragma once

#include "framework/app/KRModifierFlags.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRStringW.h"

class KRUIComponent;
class QDropEvent;

// The drag in progress over one of the program's windows, as the drop
// target handlers read it while their operation runs. Static only.
class KRCurrentDropInfo {
public:
    KRCurrentDropInfo() = delete;

    // The drop effect the last drag-over answered; kept until the next.
    static int m_curDropEffect;
    // The component whose peer received the event; set only while
    // onDragOver or onDrop runs.
    static KRUIComponent* m_curDropUIComponent;
    // The platform's drop event; set only while onDrop runs.
    static QDropEvent* m_curDropEvent;
    // Keyboard modifiers of the last drag-move or drop.
    static KRModifierFlags m_modifiers;
    // The local files dragged, in the dragged order; refilled at each drag
    // event. Remote URLs are left out: they name no file here.
    static KRArray<KRStringW> m_fileList;
};
