#include "KRFmk3DParams.h"

#include "KRBoolParam.h"

const KRStringC KRFmk3DParams::s_selObjOnlyId("sel-obj-only");
const KRStringC KRFmk3DParams::s_symEnableId("sym-enable");
const KRStringC KRFmk3DParams::s_snapEdgePolygroupsId("snapedg-pg");
const KRStringC KRFmk3DParams::s_snapEdgeHardEdgesId("snapedg-ec");
const KRStringC KRFmk3DParams::s_snapEdgeMeshBorderId("snapedg-meshborder");
const KRStringC KRFmk3DParams::s_snapEdgeSymmetryId("snapedg-sym");

KRFmk3DParams* KRFmk3DParams::s_fmk3DParams = nullptr;

namespace {

bool defaultOf(const KRStringC& id) {
    return id != KRFmk3DParams::s_selObjOnlyId && id != KRFmk3DParams::s_symEnableId;
}

}  // namespace

void KRFmk3DParams::initSingleton() {
    if (s_fmk3DParams == nullptr) {
        s_fmk3DParams = new KRFmk3DParams();
    }
}

void KRFmk3DParams::releaseSingleton() {
    delete s_fmk3DParams;
    s_fmk3DParams = nullptr;
}

KRFmk3DParams::KRFmk3DParams() {
    for (const KRStringC* id : {&s_selObjOnlyId, &s_symEnableId, &s_snapEdgePolygroupsId, &s_snapEdgeHardEdgesId,
                                &s_snapEdgeMeshBorderId, &s_snapEdgeSymmetryId}) {
        m_params.addParam(new KRBoolParam(*id, defaultOf(*id)));
    }
}

bool KRFmk3DParams::getBool(const KRStringC& id) {
    const KRBoolParam* param = s_fmk3DParams != nullptr ? s_fmk3DParams->findBoolParam(id) : nullptr;
    bool value = defaultOf(id);
    if (param != nullptr) {
        param->getValueAsBool(value);
    }
    return value;
}
