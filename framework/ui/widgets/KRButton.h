#pragma once

#include "framework/app/KRCommand.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/math/KRColor4ub.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/widgets/KRWidget.h"

// A push button bound to one command: it shows the command's text,
// highlights while the mouse is over it, looks disabled when the command or
// the component is, and runs the command when a mouse button is released on
// it (the right button only for commands that ask for it).
class KRButton : public virtual KRWidget {
    KR_TYPED_DECLARE();

    // No command.
    KRButton();
    // A counted reference to the command.
    explicit KRButton(KRCommand* command);
    // Shares the command.
    KRButton(const KRButton& other);
    ~KRButton() override;

    // Takes the new command, lets the old one go and invalidates the
    // preferred size (also for the same command).
    void setCommand(KRCommand* command);
    KRCommand* getCommand() const { return m_command.get(); }
    // The command; null without one.
    KRExecutiveLayerObject* getExecutiveLayerObject() const override;
    // The skin's text colour of the state, opaque.
    virtual KRColor4ub getTextColor(int state) const;

    // The button's size for the command's text; the stored size without a
    // command.
    bool computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) override;
    void onPaint(KRPaintDriver& driver, KRPaintEvent& event) override;
    // The base's hover handling, and the arrow cursor on entering.
    void onMouseEvent(KRMouseEvent& event) override;
    // A release runs the command once, as a widget's, then begins a new undo
    // step and closes the current pop-up window.
    void onMouseButtonEvent(KRMouseEvent& event) override;
    // Space and Return press the button that holds the keyboard focus, as
    // a left click does.
    void onKeyEvent(KRKeyEvent& event) override;
    // Tab reaches a button with a command, unless it is disabled.
    bool takesKeyboardFocus() const override;

    // The focus mark's colour: near white, as the skin's glyphs.
    static constexpr KRColor4ub kFocusMarkColor{232, 234, 242, 255};

private:
    bool acceptsRelease(const KRMouseEvent& event) const;
    void runCommand(const KRUIEvent& trigger, _KRMouseButtonType button);
    void paintFocusMark(KRPaintDriver& driver) const;

    KRCountedPtr<KRCommand> m_command;
};
