#pragma once

#include "framework/app/KRExecutiveLayerObject.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"

class KRCommandHandler;
class KRExecuteCommandEvent;
class KRImageResource;
class KRTextResource;

// A named action. A command holds no behaviour of its own: it calls either a
// handler object (flag kHandlerCallback) or a plain function, and subclasses
// override onExecute instead. Whatever triggers the action (a menu entry, a
// hot key, a script line, code) hands it a KRExecuteCommandEvent carrying the
// arguments, which also receives the command's returned value.
//
// Commands are shared through KRCountedPtr; the command manager holds the
// reference that keeps a registered command alive.
class KRCommand : public virtual KRExecutiveLayerObject {
    KR_TYPED_DECLARE();

    // The function form of the callback.
    typedef bool (*Function)(const KRCommand* cmd, KRExecuteCommandEvent& event);

    // Flag bits.
    enum Flags : int {
        // The desktop program's replay recorder writes nothing for it.
        kNoReplayLine = 0x1,
        // Set at construction; the framework's own commands clear it. Nothing
        // in the framework reads it.
        kDefaultCommand = 0x2,
        // The replay recorder writes "kr.<id>(...)" instead of a
        // "kr.ExecCmd(" line.
        kReplayAsCall = 0x4,
        // A button also runs it on a release of the right mouse button.
        kRunsOnRightButton = 0x8,
        // Enabled: menus show a command without it as disabled. execute does
        // not test it.
        kEnabled = 0x20,
        // The callback is a KRCommandHandler, not a function.
        kHandlerCallback = 0x40,
        // Hot keys also run it on auto-repeated key presses.
        kRepeatOnHeldKeys = 0x80,
        // Hot keys do not run it while the document is locked.
        kDocumentLockSensitive = 0x100,
        // Every constructor's flag word.
        kConstructionFlags = kDefaultCommand | kEnabled | kDocumentLockSensitive,
    };

    // Empty id, no label, no icon, no callback, kConstructionFlags.
    KRCommand();
    explicit KRCommand(const KRStringC& id);
    // The same id, help, label, icon (one more reference on each resource),
    // callback and flags; a count of 0.
    KRCommand(const KRCommand& other);
    KRCommand& operator=(const KRCommand&) = delete;
    // Releases the icon, then the label; the base part releases the help.
    ~KRCommand() override;

    // ---- Execution ------------------------------------------------------

    // Runs onExecute with a fresh event and drops it: the caller sees
    // nothing of the result.
    void execute() const;
#if !LOFTAN_DESKTOP
    // Runs onExecute(event), whether the command is enabled or not. No replay
    // line and no repeat-last are recorded in this build.
    void execute(KRExecuteCommandEvent& event) const;
#else
    // Runs onExecute(event), whether the command is enabled or not. The
    // event's replay request is dropped while the replay recorder is not
    // recording; unless the event's replay line was written already,
    // autoWriteReplayScript(event, true) follows; an event that asks for it
    // makes the command the command manager's repeatable last one.
    void execute(KRExecuteCommandEvent& event) const;
#endif
    // Calls the callback with (this, event) and returns its result: the
    // handler's onExecuteCommand with kHandlerCallback, the function
    // otherwise. False when that callback is not set.
    virtual bool onExecute(KRExecuteCommandEvent& event) const;
#if !LOFTAN_DESKTOP
    // Replay lines are written only by the desktop program: nothing here.
    void autoWriteReplayScript(KRExecuteCommandEvent& event, bool withSourceLine) const;
#else
    // Hands the replay lines of one execution to the replay recorder: nothing
    // unless the event asks for them, the command has an id and it is not
    // kNoReplayLine. With withSourceLine, an event from a widget first gives
    // "kr.MoveMouseToUIComp('<id>')" and one from a key event
    // "kr.ShowKeyboardShortCutHit(<key>, <modifiers>)". Then
    // "kr.ExecCmd('<id>', <arguments>)" (getParamsString), or, for a
    // kReplayAsCall command whose id is a script name, "kr.<id>(<arguments>)".
    // Every text is a quoted, escaped literal, so the script manager reads it
    // back unchanged. Marks the event's line as written.
    void autoWriteReplayScript(KRExecuteCommandEvent& event, bool withSourceLine) const;
#endif

    // ---- Callback -------------------------------------------------------

    // Makes the handler the callback and sets kHandlerCallback; null leaves
    // the command without a callback (the flag is then cleared).
    void setHandler(KRCommandHandler* handler);
    // Makes the function the callback and clears kHandlerCallback.
    void setFunction(Function function);
    KRCommandHandler* getHandler() const { return m_handler; }
    Function getFunction() const { return m_function; }

    // ---- Label and icon -------------------------------------------------

    // Each takes a reference on the new resource (null removes it) before
    // releasing the previous one.
    void setTextRsc(const KRTextResource* rsc);
    void setImgRsc(const KRImageResource* rsc);
    const KRTextResource* getTextRscEloI() const override;
    const KRImageResource* getImgRscEloI() const override;
    // A help already set is kept, and a command without a label gets none.
    // Otherwise the help is the resource named after the label's id followed
    // by "-hlp", or, when there is none, after the command's own id.
    void autoSetHelpRscFromId() override;

    // ---- Flags ----------------------------------------------------------

    int getFlags() const { return m_flags; }
    void setFlags(int flags) { m_flags = flags; }
    void addFlags(int bits) { m_flags |= bits; }
    void removeFlags(int bits) { m_flags &= ~bits; }
    // True when all the given bits are set.
    bool hasFlags(int bits) const { return (m_flags & bits) == bits; }
    bool isEnabled() const { return hasFlags(kEnabled); }
    void setEnabled(bool enabled);

private:
    KRCountedPtr<const KRTextResource> m_textRsc;
    KRCountedPtr<const KRImageResource> m_imgRsc;
    KRCommandHandler* m_handler = nullptr;
    Function m_function = nullptr;
    int m_flags = kConstructionFlags;
};
