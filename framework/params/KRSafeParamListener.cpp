#include "framework/params/KRSafeParamListener.h"

#include "framework/app/KREvent.h"
#include "framework/params/KRParam.h"

KRSafeParamListener::~KRSafeParamListener() {
    m_detaching = true;
    while (!m_params.empty()) {
        KRCountedPtr<KRParam> held = m_params.back();
        m_params.pop_back();
        held->removeListener(this);
    }
}

void KRSafeParamListener::onParamDelete(KREvent& event) {
    KRParam* param = dynamic_cast<KRParam*>(event.getSource());
    const long long i = findEntry(param);
    if (i < 0) {
        return;
    }
    // The parameter is being destroyed by a direct delete while this entry
    // still counts it: dropping the entry must not delete it once more.
    param->addRef();
    m_params.erase(m_params.begin() + i);
}

void KRSafeParamListener::onAddedToParam(KRParam* param) { m_params.push_back(KRCountedPtr<KRParam>(param)); }

void KRSafeParamListener::onRemovedFromParam(KRParam* param) {
    if (m_detaching) {
        return;
    }
    const long long i = findEntry(param);
    if (i < 0) {
        return;
    }
    // Keep the parameter alive until the erase is done.
    KRCountedPtr<KRParam> held = m_params[i];
    m_params.erase(m_params.begin() + i);
}

long long KRSafeParamListener::findEntry(const KRParam* param) const {
    if (param == nullptr) {
        return -1;
    }
    for (long long i = 0; i < m_params.size(); ++i) {
        if (m_params[i].get() == param) {
            return i;
        }
    }
    return -1;
}
