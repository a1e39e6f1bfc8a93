#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/params/KRParamListener.h"

class KRParam;

// A parameter listener that keeps every parameter it is registered with
// alive (one counted reference per registration) and removes itself from all
// of them when destroyed, so no parameter is left pointing at it.
//
// The parameters it listens to must be shared through counted pointers: the
// reference it takes and drops is what keeps them alive or ends them.
class KRSafeParamListener : public virtual KRParamListener {
public:
    // Registered with no parameter.
    KRSafeParamListener() = default;
    KRSafeParamListener(const KRSafeParamListener&) = delete;
    KRSafeParamListener& operator=(const KRSafeParamListener&) = delete;
    // Removes one registration per entry, the last first, then lets go of each
    // parameter (which may destroy it).
    ~KRSafeParamListener() override;

    // Drops the entry of the dying parameter without releasing it a second
    // time.
    void onParamDelete(KREvent& event) override;
    // Appends a counted reference to param.
    void onAddedToParam(KRParam* param) override;
    // Drops the first entry holding param (releasing its reference); nothing
    // when there is none.
    void onRemovedFromParam(KRParam* param) override;

    // The parameters registered with, one entry per registration, in order.
    const KRArray<KRCountedPtr<KRParam>>& getParams() const { return m_params; }

private:
    long long findEntry(const KRParam* param) const;

    KRArray<KRCountedPtr<KRParam>> m_params;
    // Set while the destructor unregisters: the removals it makes have
    // already dropped their entries.
    bool m_detaching = false;
};
