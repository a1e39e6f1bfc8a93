#pragma once

#include <QObject>

// Without a window manager nothing raises a window that is pressed. This
// filter of the application raises the floating frame of any window a press
// reaches, whether the press lands on a skinned area (the frame's own
// widget) or on a native control that takes its presses itself (a text, a
// table, a tree). With a window manager the raise changes nothing; the main frame
// is never raised (without a window manager that would hide the tool
// windows).
class KRPressRaiser : public QObject {
public:
    // Installs one filter on the running application (again after a new
    // application was made); nothing without one.
    static void ensureInstalled();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KRPressRaiser(QObject* application) : QObject(application) {}
};
