#pragma once

#include "framework/ui/layouts/KRTopWindowHooks.h"

// The top windows' way to the program's class records: the record keeps
// its window's place, and the builders make and register the records.
// Stateless; installed when the program's library is loaded (it is linked
// whole wherever it is).
class KRAppTopWindowHooks : public KRTopWindowHooks {
public:
    void savePreviousPosAndSize(KRTopWindowClass* record, bool pos, bool size) override;
    KRTopWindowClass* buildTopWindowClass(const KRClassType& type, const KRStringC& id, bool singleton) override;

    static KRAppTopWindowHooks& instance();
};
