#pragma once

// The options of the merged result of a run (the merge and the final
// mirroring).
struct KRResultOptions {
    // The output's polygroup map gets colour mode 5 after the merge; the
    // driver sets it off.
    bool curvesColorPolygroups = true;
};
