#pragma once

#include "framework/ui/layouts/KRTopWindowHooks.h"

// The top windows' way to the program's class records: the record keeps
// its window's place, the builders make and register the records, and a
// frame the platform closes closes its top window's container as the
// container's close button does.
// Stateless; installed when the program's library is loaded (it is linked
// whole wherever it is).
class KRAppTopWindowHooks : public KRTopWindowHooks {
public:
    void savePreviousPosAndSize(KRTopWindowClass* record, bool pos, bool size) override;
    KRTopWindowClass* buildTopWindowClass(const KRClassType& type, const KRStringC& id, bool singleton) override;
    bool closeAsByCloseButton(KRUIComponent& frameContent) override;

    static KRAppTopWindowHooks& instance();
};
