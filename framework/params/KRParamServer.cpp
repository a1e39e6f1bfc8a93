/*
 * Builds single parameters with two templates: makeLabelled allocates and labels one, withListener
 * attaches the listener and hands the same pointer back. The integer, float, vector and colour
 * creators are just these two calls nested, while the boolean and enumeration creators do their
 * extra setup between them. Keep that order: the listener then joins a parameter that is already
 * configured, and is not yet attached while the setup calls run.
 */
#include "framework/params/KRParamServer.h"

#include "framework/app/KRResourceServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRColorParam.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRParamListener.h"
#include "framework/params/KRVec3fParam.h"

namespace {

// A new T with the id, labelled with the resource rscId when there is one.
template <typename T>
T* makeLabelled(const KRStringC& rscId, const KRStringC& id) {
    T* param = new T(id);
    // The lookup result goes straight in with no check here, so an rscId that matches no resource
    // still yields a usable, unlabelled parameter.
    param->setTextRsc(KRResourceServer::findTextRsc(rscId));
    return param;
}

// The last step of every creation: the first listener.
template <typename T>
T* withListener(T* param, KRParamListener* listener) {
    if (listener != nullptr) {
        param->addListener(listener, false);
    }
    return param;
}

}  // namespace

KRBoolParam* KRParamServer::simpleCreateBoolParam(KRParamListener* listener, const KRStringC& rscId,
                                                  const KRStringC& id, bool buttonStyle) {
    KRBoolParam* param = makeLabelled<KRBoolParam>(rscId, id);
    // Set before the listener joins, so its onAddedToParam already sees the final style.
    param->setButtonStyle(buttonStyle);
    return withListener(param, listener);
}

KRIntParam* KRParamServer::simpleCreateIntParam(KRParamListener* listener, const KRStringC& rscId,
                                                const KRStringC& id) {
    return withListener(makeLabelled<KRIntParam>(rscId, id), listener);
}

KRFloatParam* KRParamServer::simpleCreateFloatParam(KRParamListener* listener, const KRStringC& rscId,
                                                    const KRStringC& id) {
    return withListener(makeLabelled<KRFloatParam>(rscId, id), listener);
}

KRVec3fParam* KRParamServer::simpleCreateVec3fParam(KRParamListener* listener, const KRStringC& rscId,
                                                    const KRStringC& id) {
    return withListener(makeLabelled<KRVec3fParam>(rscId, id), listener);
}

KRColorParam* KRParamServer::simpleCreateColorParam(KRParamListener* listener, const KRStringC& rscId,
                                                    const KRStringC& id) {
    return withListener(makeLabelled<KRColorParam>(rscId, id), listener);
}

KRColor4Param* KRParamServer::simpleCreateColor4Param(KRParamListener* listener, const KRStringC& rscId,
                                                      const KRStringC& id) {
    return withListener(makeLabelled<KRColor4Param>(rscId, id), listener);
}

KREnumParam* KRParamServer::simpleCreateEnumParam(KRParamListener* listener, const KRArray<KRStringC>& itemIds,
                                                  const KRStringC& rscId, const KRStringC& id,
                                                  const KRArray<int>* userIds) {
    KREnumParam* param = makeLabelled<KREnumParam>(rscId, id);
    // Must follow makeLabelled, because the help text is found from the label or the id.
    param->autoSetHelpRscFromId();
    param->setAllItems(itemIds, true);
    // User ids belong to items, so the items have to exist first; a null pointer skips this step
    // and keeps whatever setAllItems left.
    if (userIds != nullptr) {
        param->setAllItemsUserIDs(*userIds);
    }
    return withListener(param, listener);
}
