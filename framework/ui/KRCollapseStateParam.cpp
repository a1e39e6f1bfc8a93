#include "framework/ui/KRCollapseStateParam.h"

#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"

KRBoolParam* KRCollapseStateParam::findOrCreate(const KRStringC& id, bool defaultCollapsed) {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    if (id.empty() || !pool) {
        return nullptr;
    }
    KRBoolParam* param = pool->findBoolParam(id);
    if (!param) {
        // A parameter of another type under the id would hide every new bool
        // one from the search, so each call would add another: the state is
        // not kept then.
        if (pool->findParam(id)) {
            return nullptr;
        }
        param = pool->createBoolParam(nullptr, id, id, false);
        if (!param) {
            return nullptr;
        }
        param->setDefaultValue(defaultCollapsed, true);
    }
    param->addFlags(KRParam::kPreference | KRParam::kAutoSavePreference);
    return param;
}
