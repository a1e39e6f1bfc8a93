#pragma once

#include "framework/ui/KRUIComponent.h"
#include "framework/ui/layouts/KRTopWindow.h"

class KREvent;
class KRKeyEvent;
class KRMouseEvent;
class KRSysListView;
class KRTopWindowClass;

// The developer window that shows the last mouse and key events the
// components received: one line per kind of event (the names of the
// component-tree debugger's events list) with what the event carried, the
// component that received it and its time since the first event shown in
// this run (the reference is never reset, also across reopenings). A
// singleton top window, "evt-tracker".
class KRUIEventTrackerTopWindow : public virtual KRTopWindow, public virtual KRUIComponent {
    KR_TYPED_DECLARE();

public:
    // The record the program registers at start, null before and after.
    static KRTopWindowClass* m_topWindowClassStatic;

    KRUIEventTrackerTopWindow() = default;
    // Shares the table.
    KRUIEventTrackerTopWindow(const KRUIEventTrackerTopWindow& other) = default;
    ~KRUIEventTrackerTopWindow() override = default;

    // Registers the window's class record under "evt-tracker" (times count
    // from the first event shown after it) and forgets it again.
    static void registerTopWindowClass();
    static void forgetTopWindowClass() { m_topWindowClassStatic = nullptr; }

    // The table: four columns ("Event", "Value", "Win", "TimeStamp"), the
    // eighteen event lines.
    void buildContent() override;

    // Fill the event's line; kinds no line shows (wheel events) change
    // nothing.
    void updateLastKeyEventText(const KRKeyEvent& event, KRUIComponent* component);
    void updateLastMouseEventText(const KRMouseEvent& event, KRUIComponent* component);
    // "<ms> ms" since the reference, the event's own stamp becoming the
    // reference when there is none yet.
    void setTimeStampText(const KREvent& event, KRUIComponent* component, int line);
    // The receiver's address (its low 32 bits, upper-case hexadecimal) and
    // its debug text in brackets.
    void setWinText(const KREvent& event, KRUIComponent* component, int line);

    KRSysListView* getTable() const { return m_table; }

private:
    void fillLine(const KREvent& event, KRUIComponent* component, int line, const KRStringC& value);

    // Owned by the window's component tree.
    KRSysListView* m_table = nullptr;
};
