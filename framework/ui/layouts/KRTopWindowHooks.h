#pragma once

#include "framework/core/KRInstalledHooks.h"
#include "framework/core/KRStringC.h"

class KRClassType;
class KRTopWindowClass;
class KRUIComponent;

// What a top window needs of its class records, which the program shell
// above this layer defines: the record remembering the window's place or
// size, the building and registering of a record, and the closing of a
// window whose frame the platform is asked to close. The program's library
// installs its hooks when it is loaded; without them (and in programs
// without the shell) no record is built and none is told.
class KRTopWindowHooks : public KRInstalledHooks<KRTopWindowHooks> {
public:
    virtual ~KRTopWindowHooks() = default;

    // The record keeps its window's position (pos) and size as they are now.
    virtual void savePreviousPosAndSize(KRTopWindowClass* record, bool pos, bool size) = 0;
    // Builds and registers the record of a window kind: a singleton's one
    // window opens and closes through its switch parameter and command, a
    // non-singleton kind's command opens one more window each time. The
    // registry owns the record.
    virtual KRTopWindowClass* buildTopWindowClass(const KRClassType& type, const KRStringC& id, bool singleton) = 0;
    // The platform asks to close the frame whose main component this is
    // (the window manager's close, Alt+F4): when it is the shell's frame
    // around a top window, the window closes as that frame's close button
    // closes it (or refuses to, as there) and the answer is true; false
    // leaves the close to the frame.
    virtual bool closeAsByCloseButton(KRUIComponent& frameContent) = 0;
};
