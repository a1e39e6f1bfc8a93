#pragma once

#include "KRModifierFlags.h"
#include "KRNativeObject.h"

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
    ~KRApplication_NO() override = default;

#if LOFTAN_DESKTOP
    void afterNew() override;
    // Names the organisation and the application, then runs the platform
    // loop until it is left; its code. -1 without a platform application.
    int doEventLoop();
    // Asks the running platform loop to end with that code.
    void exit(int code);
    // The modifier keys and mouse buttons held now (0 without a GUI
    // application).
    KRModifierFlags getKeyboardModifiers() const;
    KRModifierFlags getMouseButtons() const;
    // True when a GUI application (not only a core one) runs.
    static bool hasGuiApplication();
#endif
};
