#pragma once

#include "myQWidgetBase.h"

#include <QDialog>

// The window of a modal frame; otherwise as myQWidget.
class myQDialog : public QDialog, public myQWidgetBase {
public:
    myQDialog() = default;
    ~myQDialog() override;

protected:
    bool event(QEvent* event) override;
};
