#pragma once

#include "KRParamPool.h"

// The 3D framework's settings that the scene layer reads: "sel-obj-only"
// (show only the selected objects, off), "sym-enable" (symmetry, off) and the
// feature-curve sources "snapedg-pg", "snapedg-ec", "snapedg-meshborder",
// "snapedg-sym" (on). One instance, made by the 3D framework's start-up.
class KRFmk3DParams {
public:
    static const KRStringC s_selObjOnlyId;
    static const KRStringC s_symEnableId;
    static const KRStringC s_snapEdgePolygroupsId;
    static const KRStringC s_snapEdgeHardEdgesId;
    static const KRStringC s_snapEdgeMeshBorderId;
    static const KRStringC s_snapEdgeSymmetryId;

    static KRFmk3DParams* s_fmk3DParams;
    static void initSingleton();
    static void releaseSingleton();

    KRFmk3DParams();
    KRFmk3DParams(const KRFmk3DParams&) = delete;
    KRFmk3DParams& operator=(const KRFmk3DParams&) = delete;

    KRParamPool& getParams() { return m_params; }
    KRBoolParam* findBoolParam(const KRStringC& id) const { return m_params.findBoolParam(id); }
    // The parameter's value; without the singleton or the parameter, the
    // setting's default.
    static bool getBool(const KRStringC& id);

private:
    KRParamPool m_params;
};
