#pragma once

#include "framework/native/Qt/myQWidgetEvents.h"

#include <QWidget>

// The plain window of a component.
class myQWidget : public myQWidgetEvents<QWidget> {
public:
    myQWidget() = default;
};
