#pragma once

#include "framework/native/Qt/myQWidgetEvents.h"

#include <QDialog>

// The window of a modal frame: Qt's dialog handles what the peer leaves.
class myQDialog : public myQWidgetEvents<QDialog> {
public:
    myQDialog() = default;
};
