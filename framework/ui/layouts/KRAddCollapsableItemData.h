#pragma once

#include "framework/core/KRStringC.h"

class KRUIGroup;

// The options of a collapsible separator or group that a flow-flow layout
// adds: whether it folds, the id under which its state is auto-saved (empty:
// the layout's own rule), the state it starts in when nothing was saved, and
// the group made (filled in by the layout; not a counted reference: the
// layout's tree holds it).
struct KRAddCollapsableItemData {
    bool collapsable = true;
    KRStringC autoSaveId;
    bool defaultCollapsed = false;
    KRUIGroup* group = nullptr;
};
