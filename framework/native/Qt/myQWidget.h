#pragma once

#include "myQWidgetBase.h"

#include <QWidget>

// The plain window of a component. Each Qt event runs inside a
// back-in-event-loop deferral of level 0, so that the framework's deferred
// work runs once the outermost platform event of a nesting is finished.
class myQWidget : public QWidget, public myQWidgetBase {
public:
    myQWidget() = default;
    ~myQWidget() override;

protected:
    bool event(QEvent* event) override;
};
