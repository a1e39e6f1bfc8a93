#pragma once

#include "framework/core/KRTyped.h"

class KRTopoModif;

// The empty base of face storages: no data, only the two notice hooks that a
// face storage calls around every replacement of its arrays. Owners (the mesh,
// a UV set) override them to keep their maps, caches and undo in step.
class KRTopology : public virtual KRTyped {
    KR_TYPED_DECLARE();

public:
    KRTopology() = default;
    KRTopology(const KRTopology&) = default;
    ~KRTopology() override;

    // Called before the arrays are replaced; the notice says what changes.
    virtual void onBeforeTopoModif(KRTopoModif& notice);
    // Called after the arrays were replaced.
    virtual void onAfterTopoModif(KRTopoModif& notice);
};
