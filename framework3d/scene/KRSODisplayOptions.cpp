/*
 * Answers the three tri-state display questions from the object's own value, then the fallback's,
 * then yes.
 */
#include "framework3d/scene/KRSODisplayOptions.h"

namespace {

// Own 2 gives false whatever the fallback holds; own 0 with fallback 2 gives false, and with
// fallback 0 true.
bool resolveTriState(unsigned char own, const unsigned char* fallback) {
    if (own != 0) {
        return own == 1;
    }
    return fallback == nullptr || *fallback == 0 || *fallback == 1;
}

}  // namespace

bool KRSODisplayOptions::mustDrawFaces(const KRSODisplayOptions* fallback) const {
    return resolveTriState(drawFaces, fallback != nullptr ? &fallback->drawFaces : nullptr);
}

bool KRSODisplayOptions::mustDrawEdges(const KRSODisplayOptions* fallback) const {
    return resolveTriState(drawEdges, fallback != nullptr ? &fallback->drawEdges : nullptr);
}

bool KRSODisplayOptions::mustDisplayMeshCurves(const KRSODisplayOptions* fallback) const {
    return resolveTriState(displayMeshCurves, fallback != nullptr ? &fallback->displayMeshCurves : nullptr);
}
