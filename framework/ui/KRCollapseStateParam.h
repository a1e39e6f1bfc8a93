#pragma once

class KRBoolParam;
class KRStringC;

// The auto-saved collapsed state shared by the components that fold their
// content (separators, collapsible groups): one bool parameter of the main
// pool per id, kept with the auto-save preferences so that the state
// survives restarts.
class KRCollapseStateParam {
public:
    KRCollapseStateParam() = delete;

    // The bool parameter of that id in the main pool; when there is none, a
    // new one there (the id as its text id too) whose default and value are
    // defaultCollapsed. Either way it is marked as a preference and an
    // auto-save preference. Null for an empty id, without a parameter
    // manager, or when the id names a parameter of another type.
    static KRBoolParam* findOrCreate(const KRStringC& id, bool defaultCollapsed);
};
