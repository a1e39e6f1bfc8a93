#pragma once

#include "framework/core/KRInstalledHooks.h"
#include "framework/core/KRStringC.h"

class KRClassType;
class KRTopWindowClass;

// What a top window needs of its class records, which the program shell
// above this layer defines: the record remembering the window's place or
// size, and the building and registering of a record. The program's library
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
};
