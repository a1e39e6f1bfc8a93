#pragma once

#include "framework/app/KRModifierFlags.h"
#include "framework/app/KRNativeObject.h"

#if LOFTAN_DESKTOP
#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

class QSharedMemory;
#endif

// The application's native peer. In the engine's build it does nothing
// beyond being created, owned by the application and deleted. In the
// desktop build it stands for the platform application: afterNew makes one
// when the process has none (a plain core application in background mode),
// and the peer runs and leaves its event loop and answers the platform's
// questions. The platform application lives to the end of the process: Qt's
// platform plug-ins keep their screens and fonts until then.
//
// The class builder and emptyClone make a peer without an owner; copyClone
// makes a peer with the same owner (which keeps holding the original).
class KRApplication_NO : public virtual KRNativeObject {
    KR_TYPED_DECLARE();

public:
    KRApplication_NO() = default;
    KRApplication_NO(const KRApplication_NO&) = default;
    KRApplication_NO& operator=(const KRApplication_NO&) = default;
#if !LOFTAN_DESKTOP
    ~KRApplication_NO() override = default;
#else
    // Gives the single-instance block back (the platform application
    // stays).
    ~KRApplication_NO() override;

    // Restricts Qt's plug-ins to its own installed folder (unless the
    // application's id is 'vrno'), makes the platform application when the
    // process has none (with the program's arguments; a core application in
    // background mode), names it after the program file and asks for the
    // "macintosh" style, which stays the default where the platform has none.
    void afterNew() override;
    // Names the organisation ("Norvale") and the application (the "app-name"
    // text resource, "NoName" without one), then runs the platform loop
    // until it is left; its code. -1 without a platform application.
    int doEventLoop();
    // Asks the running platform loop to end with that code (0 for quit),
    // and wakes a nested loop that waits for events, so that it sees the
    // request.
    void exit(int code);
    void quit();
    // Handles the pending platform events once.
    void processEvents();
    // Handles the pending platform events, first waiting for one when none
    // is pending (or until wakeUp). False, at once, without a platform
    // application: there is nothing to wait for.
    bool waitForAndProcessEvents();
    // Makes a waitForAndProcessEvents under way (or the next one) return.
    void wakeUp();
    void beep();

    KRStringW getApplicationDirPath() const;
    KRStringW getApplicationFilePath() const;
    KRStringW getApplicationName() const;
    int getApplicationPid() const;
    // The modifier keys held now (0x1 Shift, 0x2 Alt, 0x4 Ctrl, 0x8 Meta) and
    // the mouse buttons (0x100 left, 0x200 right, 0x400 middle); 0 without a
    // GUI application.
    KRModifierFlags getKeyboardModifiers() const;
    KRModifierFlags getMouseButtonStates() const;
    // True when a GUI application (not only a core one) runs.
    static bool hasGuiApplication();

    // The single-instance test: a 4-byte shared-memory block keyed by the
    // application's single-instance id, held while the peer lives (once per
    // process); already instanciated means another process holds it.
    void onDeclareAppInstance();
    bool onAppIsAlreadyInstanciated() const;

    // Developer diagnostics, written to the user log and answered. The
    // program runs with an argument vector, never through a shell, and its
    // output (stdout and stderr) is read from its pipe; empty when it cannot
    // start or does not end within five seconds.
    static KRStringC logShellCommand(const KRStringC& program, const KRArray<KRStringC>& arguments);
    // The files mapped into this process, one a line, read from
    // /proc/self/maps.
    static KRStringC logAllLoadedLibraries();
    // Qt's current library paths, one a line after the label.
    static KRStringC logCurrentQtLibraryPaths(const KRStringC& label);
#endif
};
