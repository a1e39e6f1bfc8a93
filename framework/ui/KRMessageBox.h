#pragma once

#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

#include <functional>

// Modal message boxes: a platform box with no parent, shown and waited for.
// The box is shown through one replaceable function, so that a test answers
// it instead of a person (no modal loop then runs).
class KRMessageBox {
public:
    KRMessageBox() = delete;

    // The platform's codes of the buttons the framework asks with.
    enum Button : int {
        Yes = 0x00004000,
        No = 0x00010000,
    };

    // What a box asks: its title and text, the platform's standard-button
    // flags, icon and text-format codes (0 or less: the platform's default),
    // and whether it stays on top of other windows.
    struct Request {
        KRStringW title;
        KRStringW text;
        int buttons = 0;
        int icon = 0;
        int textFormat = 0;
        bool stayOnTop = false;
    };
    // Shows the box and answers the platform's result code.
    using Shower = std::function<int(const Request&)>;

    // The default button; answers the platform's result code.
    static int messageBox(const KRStringW& title, const KRStringW& text);
    // The texts read as 8-bit (UTF-8) text.
    static int messageBox(const KRStringC& title, const KRStringC& text);
    // With the given buttons, icon and text format; stays on top of other
    // windows; answers the code of the button pressed.
    static int messageBox(const KRStringW& title, const KRStringW& text, int buttons, int icon, int textFormat);

    // Installs the function that shows the boxes (an empty one goes back to
    // the platform's); answers the previous one (empty for the platform's).
    static Shower setShower(Shower shower);
};
