#pragma once

#include "framework/app/KRBoundParamSource.h"
#include "framework/params/KRParamListener.h"
#include "framework/ui/widgets/KRWidget.h"

class KRParam;

// A widget bound to one parameter and an object id, registered as that
// parameter's listener so that its events reach the widget. The parameter is
// held by plain pointer and must outlive the binding: owners unbind
// (setParam(nullptr, ...)) or destroy the widget before they delete it.
//
// As a bound source, the widget makes "SetParamValue" change its own
// parameter (with its object id) whatever id the command's arguments name.
class KRParamWidget : public virtual KRParamListener, public virtual KRWidget, public KRBoundParamSource {
    KR_TYPED_DECLARE();

    static constexpr unsigned kNoObjectId = 0xFFFFFFFFu;

    // Unbound, no object id.
    KRParamWidget();
    // Bound to the parameter (when not null) and listening to it.
    explicit KRParamWidget(KRParam* param);
    // The same parameter and object id, not registered as a listener.
    KRParamWidget(const KRParamWidget& other);
    // Unbinds.
    ~KRParamWidget() override;

    // Nothing when the parameter is the bound one (the object id is not
    // stored either); otherwise leaves the old parameter's listeners, stores
    // both and joins the new parameter's listeners.
    virtual void setParam(KRParam* param, unsigned objectId);
    virtual void setObjectId(unsigned objectId) { m_objectId = objectId; }
    KRParam* getParam() const { return m_param; }
    unsigned getObjectId() const { return m_objectId; }
    // The bound parameter; null when unbound.
    KRExecutiveLayerObject* getExecutiveLayerObject() const override;

    KRParam* getBoundParam() const override { return m_param; }
    unsigned getBoundParamObjectId() const override { return m_objectId; }

private:
    KRParam* m_param = nullptr;
    unsigned m_objectId = kNoObjectId;
};
