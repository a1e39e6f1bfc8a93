#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"

class KRBoolParam;
class KRColor4Param;
class KRColorParam;
class KREnumParam;
class KRFloatParam;
class KRIntParam;
class KRParamListener;
class KRVec3fParam;

// Creation of single parameters outside any pool.
//
// Each function makes a new parameter with the type's construction value,
// default and range and the given id, labels it with the text resource rscId
// (no label when rscId is empty or names no registered resource) and, when
// listener is not null, adds it once (its onAddedToParam runs). The new
// parameter belongs to no pool and no counted pointer holds it yet: the
// caller stores it in one, or adds it to a pool.
class KRParamServer {
public:
    KRParamServer() = delete;

    static KRBoolParam* simpleCreateBoolParam(KRParamListener* listener, const KRStringC& rscId, const KRStringC& id,
                                              bool buttonStyle);
    static KRIntParam* simpleCreateIntParam(KRParamListener* listener, const KRStringC& rscId, const KRStringC& id);
    static KRFloatParam* simpleCreateFloatParam(KRParamListener* listener, const KRStringC& rscId, const KRStringC& id);
    static KRVec3fParam* simpleCreateVec3fParam(KRParamListener* listener, const KRStringC& rscId, const KRStringC& id);
    static KRColorParam* simpleCreateColorParam(KRParamListener* listener, const KRStringC& rscId, const KRStringC& id);
    static KRColor4Param* simpleCreateColor4Param(KRParamListener* listener, const KRStringC& rscId,
                                                  const KRStringC& id);
    // Also: the help text found from the label or the id; the items from
    // itemIds (selection and default 0 when there is at least one); the
    // items' user ids when userIds is not null.
    static KREnumParam* simpleCreateEnumParam(KRParamListener* listener, const KRArray<KRStringC>& itemIds,
                                              const KRStringC& rscId, const KRStringC& id, const KRArray<int>* userIds);
};
