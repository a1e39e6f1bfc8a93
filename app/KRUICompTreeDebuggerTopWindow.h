#pragma once

#include "framework/ui/KRUIComponent.h"
#include "framework/ui/layouts/KRTopWindow.h"

class KRTopWindowClass;
class KRUICompTreeDebuggerContent;

// The developer's window onto the component tree: a singleton top window
// ("ui-comp-debugger") whose content is the debugger's tree, property and
// event lists. It is never part of a room layout, so rebuilding a room
// neither stores nor closes it.
class KRUICompTreeDebuggerTopWindow : public virtual KRTopWindow, public virtual KRUIComponent {
    KR_TYPED_DECLARE();

public:
    // The record the program registers at start, null before and after.
    static KRTopWindowClass* m_topWindowClassStatic;

    KRUICompTreeDebuggerTopWindow();

    // Registers the window's class record under "ui-comp-debugger" and
    // forgets it again.
    static void registerTopWindowClass();
    static void forgetTopWindowClass() { m_topWindowClassStatic = nullptr; }

    void buildContent() override;
    bool showMinimizeMaximizeButton() const override { return true; }
    bool showCloseButton() const override { return true; }

    KRUICompTreeDebuggerContent* getContent() const { return m_content; }

private:
    // Owned by the window's component tree; its destructor clears the
    // debugger's selection.
    KRUICompTreeDebuggerContent* m_content = nullptr;
};
