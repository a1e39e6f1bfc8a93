#pragma once

#include "framework/core/KRStringW.h"
#include "framework/ui/KRDropTargetHandler.h"
#include "framework/ui/KRUIComponent.h"
#include "framework/ui/layouts/KRTopWindow.h"

class KRCommand;
class KRExecuteCommandEvent;
class KRTopWindowClass;

// The end-user agreement: the text file installed beside the program, shown
// read-only above two buttons, "I disagree!" and "I agree!". Agreeing stores
// the auto-saved preference "EULA-agreed" (true for good, written at once);
// either button closes the window, the container's close button does not.
// A singleton top window, "KREULAWindow", never part of a room layout. Its
// params, commands and class register themselves at the program's 'BCPs'
// and 'BTWC' start-up steps.
class KREULAWindow : public virtual KRUIComponent, public virtual KRDropTargetHandler, public virtual KRTopWindow {
    KR_TYPED_DECLARE();

public:
    // Empty until the program shell sets it (the app folder joined with
    // "Tessaro_EULA.txt").
    static KRStringW m_licenseAgreementFilePath;
    static KRTopWindowClass* m_topWindowClassStatic;

    // Not customizable.
    KREULAWindow();
    KREULAWindow(const KREULAWindow& other) = default;
    ~KREULAWindow() override = default;

    // The preference "EULA-agreed" and the two commands.
    static void buildParamsAndCommands();
    // The two start-up steps' functions (registered at load).
    static void initEULACmdsAndParams();
    static void initEULATopWindow();

    void buildContent() override;
    // Refuses a close by the container's close button (close mode 1).
    void onTopWindowEvent(KRTopWindowEvent& event) override;
    bool showMinimizeMaximizeButton() const override { return false; }
    bool showCloseButton() const override { return false; }

    // The window in a floating frame of 600 x 500 (scaled), centred on the
    // primary screen ('lfac') or the main frame, run modally when asked.
    static void openEULAWindow(bool modal);
    // Whether "EULA-agreed" is true.
    static bool isAgreed();
    // The agreement as paragraphs that the text area wraps to its width: a
    // line that goes on with the one before (neither blank, and set no
    // deeper than the first line of its paragraph) joins it with one space;
    // blank lines and lines set deeper (a centred heading, a new indented
    // block) keep their breaks.
    static KRStringW unwrappedText(const KRStringW& text);
    // openEULAWindow unless the user has agreed already; true when it opened.
    static bool openEULAWindowIfNotAgreed(bool modal);
};

// The handler of both commands: "EULA-agree" stores the agreement; both
// close the window. Always true.
bool cmdsEULA(const KRCommand* command, KRExecuteCommandEvent& event);
