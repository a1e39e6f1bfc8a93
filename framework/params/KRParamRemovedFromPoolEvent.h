#pragma once

#include "framework/app/KREvent.h"

class KRParam;
class KRParamPool;

// Sent by a pool to a parameter's listeners when it removes the parameter:
// the parameter and the pool it leaves (neither counted). The source stays
// empty.
class KRParamRemovedFromPoolEvent : public virtual KREvent {
    KR_TYPED_DECLARE();

    // No parameter, no pool.
    KRParamRemovedFromPoolEvent() = default;
    KRParamRemovedFromPoolEvent(KRParam* param, KRParamPool* pool) : m_param(param), m_pool(pool) {}
    KRParamRemovedFromPoolEvent(const KRParamRemovedFromPoolEvent&) = default;
    ~KRParamRemovedFromPoolEvent() override;

    KRParam* getParam() const { return m_param; }
    void setParam(KRParam* param) { m_param = param; }
    KRParamPool* getPool() const { return m_pool; }
    void setPool(KRParamPool* pool) { m_pool = pool; }

private:
    KRParam* m_param = nullptr;
    KRParamPool* m_pool = nullptr;
};
