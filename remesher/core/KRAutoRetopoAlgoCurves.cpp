// User curves and extracted curves as curve constraints, and their
// influence radii.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "algo/refmesh/KRRefMeshBuilder.h"

#include <algorithm>

namespace {

// Origins of the extracted curves that run along whole vertex lists.
bool coversWholeItemList(int origin) { return origin == 1 || origin == 2; }

}  // namespace

void KRAutoRetopoAlgo::setUserCurves(const KRArray<KRCountedPtr<KRCurvOnMesh>>& userCurves) {
    curves.clear();
    for (long long i = 0; i < userCurves.size(); ++i) {
        const KRCurvOnMesh* source = userCurves[i].get();
        if (source == nullptr) {
            continue;
        }
        KRCountedPtr<KRAutoRetopoCurv> made(new KRAutoRetopoCurv());
        made->curveIndex = static_cast<int>(i);
        KRCurvOnMesh& curve = made->curve;
        curve.points = source->points;
        curve.normals = source->normals;
        curve.type = source->type;
        curve.enabled = source->enabled;
        curve.strength = source->strength;
        curve.influenceRadius = source->influenceRadius;
        curve.reservedValue = source->reservedValue;
        curve.flags = 0;
        curves.push_back(made);
    }
}

void KRAutoRetopoAlgo::addAutoExtractedCurves_FromRefMeshBuilder() {
    if (refMeshBuilder == nullptr) {
        return;
    }
    const KRArray<KRRefMeshExtractedCurve>& extracted = refMeshBuilder->extractedCurves;
    curves.reserve(curves.size() + extracted.size());
    for (const KRRefMeshExtractedCurve& e : extracted) {
        KRCountedPtr<KRAutoRetopoCurv> made(new KRAutoRetopoCurv());
        made->curveIndex = KRAutoRetopoCurv::kExtractedCurveIndex;
        KRCurvOnMesh& curve = made->curve;
        curve.points = e.points;
        curve.type = e.curveType;
        curve.flags = e.flags;
        curve.items = e.items;
        if (coversWholeItemList(e.flags)) {
            curve.numVertexItems = static_cast<int>(e.items.size());
            curve.numFaceItems = 0;
            curve.numEdgeItems = 0;
        }
        curves.push_back(made);
    }
}

void KRAutoRetopoAlgo::initializeCurvesInfluenceRadius(ARA_SubMeshData& part, bool force) {
    KRCurvatureDirAlgo& local = *part.curvatureDirAlgo;
    local.updateMinMaxRadiiFromUserLevelInputs();
    const float maxRadius = local.maxTensorEvalRadius;
    for (const KRCountedPtr<KRAutoRetopoCurv>& c : local.curves) {
        if (c == nullptr || !c->curve.enabled || c->curve.type < 0 || c->curve.type > 2) {
            continue;
        }
        if (!force && c->curve.influenceRadius >= 0.0f) {
            continue;
        }
        if (c->curve.type == 0) {
            c->curve.influenceRadius = std::min(0.25f * c->curve.getLength(), maxRadius);
        } else {
            const float length = c->inputMeshCache.approxCurveOnOutputMesh.getLength();
            c->curve.influenceRadius = 0.75f * std::min(0.25f * length, maxRadius);
        }
    }
}
