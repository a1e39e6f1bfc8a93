/*
 * Ties a bool parameter to one bit of an array that something else owns. Both factories go through
 * the constructor, which reads the bit once; from then on data flows only from setValue to the
 * bit, and nothing here reads the bit again.
 */
#if LOFTAN_DESKTOP

#include "framework/params/KRBoolParam_OnBoolArray.h"

#include "framework/app/KRResourceServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"

KR_TYPED_DEFINE(KRBoolParam_OnBoolArray, KRBoolParam);

KRBoolParam_OnBoolArray::KRBoolParam_OnBoolArray(const KRStringC& id, KRBoolArray* array, int bit)
    : KRParam(id), m_array(array), m_bit(bit) {
    // The range test must come first: its short circuit keeps getBit away from a null array and
    // from indexes such as -1 or size().
    const bool state = bitInside() && m_array->getBit(m_bit);
    // The second argument carries the state into the value as well, so the parameter starts in
    // agreement with its bit.
    setDefaultValue(state, true);
}

KRBoolParam_OnBoolArray* KRBoolParam_OnBoolArray::create(const KRStringC& id, KRBoolArray* array, int bit) {
    KRTextResource* label = KRResourceServer::findTextRsc(id);
    KRBoolParam_OnBoolArray* param = new KRBoolParam_OnBoolArray(id, array, bit);
    param->setTextRsc(label);
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    // Without a main pool the parameter is still returned, but no pool knows it.
    if (pool != nullptr) {
        pool->addParam(param);
    }
    return param;
}

KRBoolParam_OnBoolArray* KRBoolParam_OnBoolArray::create_LogEnabled(const KRStringC& id, int channel) {
    // The resource has to exist before create() runs, because create() looks the label up once and
    // would otherwise attach null.
    if (KRResourceServer::findTextRsc(id) == nullptr) {
        KRResourceServer::addTextRsc_PRIVATE(id, KRStringW(id));
    }
    KRBoolParam_OnBoolArray* param = create(id, &KRLogServer::getEnabledChannelArray(), channel);
    // A log switch shows as a check box.
    param->setButtonStyle(false);
    return param;
}

void KRBoolParam_OnBoolArray::setValue(bool value, KRTyped* source) {
    if (bitInside()) {
        if (value) {
            m_array->setBit(m_bit);
        } else {
            m_array->clearBit(m_bit);
        }
    }
    KRBoolParam::setValue(value, source);
}

#endif
