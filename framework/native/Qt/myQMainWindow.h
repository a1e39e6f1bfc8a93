#pragma once

#include "framework/native/Qt/myQWidgetEvents.h"

#include <QMainWindow>

// The main frame's window. Its mouse buttons and tablet events stop at the
// peer.
class myQMainWindow : public myQWidgetEvents<QMainWindow, false> {
public:
    myQMainWindow() = default;
};
