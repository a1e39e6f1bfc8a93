#pragma once

#include <QObject>

// Without a window manager nothing raises a window that is pressed. The
// peers' own press handling raises the floating frame of a skinned area; a
// native control (a text, a table, a tree) takes its presses itself, so this
// filter of the application raises the floating frame of any window a press
// reaches. With a window manager the raise changes nothing; the main frame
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
