#pragma once

#include "framework/core/KRCountedPtr.h"

#include <initializer_list>

class KRExecutiveLayerObject;
class KRFlowLayout;
class KRTextEdit;

// The pieces the developer windows are made of: their main column, rows of
// command buttons and the text edits that fill them.
class KRDevWindowLayout {
public:
    KRDevWindowLayout() = delete;

    // A column sharing its height among its children.
    static KRCountedPtr<KRFlowLayout> column();
    // A row of the widgets of the commands and params (a command's button, a
    // bool param's check box), in order; a null one, or one the UI server
    // makes no widget for, is left out.
    static KRCountedPtr<KRFlowLayout> buttonRow(std::initializer_list<KRExecutiveLayerObject*> objects);
    // A text edit that takes all the room it gets, at least 200 by 200
    // (scaled).
    static KRCountedPtr<KRTextEdit> textArea(bool editable);
    // A read-only text of a few lines in which a window says what its last
    // run did.
    static KRCountedPtr<KRTextEdit> messageArea();
};
