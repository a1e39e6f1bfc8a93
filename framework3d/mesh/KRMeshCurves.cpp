/*
 * Keeps a mesh's list of curves by adding, removing, deep-copying and swapping counted pointers.
 * Null entries are tolerated by the loops, and indices are checked before anything is removed.
 * Both kinds of topology change end in dropMeshItems(), which strips the curves of their mesh
 * elements but leaves them in the list.
 */
#include "framework3d/mesh/KRMeshCurves.h"

KR_TYPED_DEFINE(KRMeshCurves, KRTyped);

KRMeshCurves::~KRMeshCurves() = default;

void KRMeshCurves::copy(const KRMeshCurves& other) {
    if (&other == this) {
        return;
    }
    clear();
    curves.reserve(other.curves.size());
    for (const KRCountedPtr<KRCurvOnMesh>& source : other.curves) {
        if (source == nullptr) {
            continue;
        }
        KRTyped* clone = source->copyClone();
        KRCurvOnMesh* curve = dynamic_cast<KRCurvOnMesh*>(clone);
        // The clone is owned by nobody until a counted pointer takes it, so one of another type
        // must be deleted here; deleting null does nothing.
        if (curve == nullptr) {
            delete clone;
            continue;
        }
        curves.push_back(KRCountedPtr<KRCurvOnMesh>(curve));
    }
}

void KRMeshCurves::swap(KRMeshCurves& other) { curves.swap(other.curves); }

void KRMeshCurves::clear() { curves.clear(); }

void KRMeshCurves::releaseMemory() { clear(); }

void KRMeshCurves::removeAllCurves() { clear(); }

void KRMeshCurves::addCurve(KRCurvOnMesh* curve) {
    if (curve == nullptr) {
        return;
    }
    curves.push_back(KRCountedPtr<KRCurvOnMesh>(curve));
}

void KRMeshCurves::removeCurve(int index) {
    if (!isIndexInList(index)) {
        return;
    }
    curves.erase(curves.begin() + index);
}

void KRMeshCurves::removeCurveExtractData(int index, KRCurvOnMesh& out) {
    if (!isIndexInList(index)) {
        return;
    }
    if (curves[index] != nullptr) {
        // The listed curve receives out's former content, which any other holder of that curve
        // then sees.
        curves[index]->swap(out);
    }
    removeCurve(index);
}

void KRMeshCurves::dropMeshItems() {
    for (const KRCountedPtr<KRCurvOnMesh>& curve : curves) {
        if (curve == nullptr || curve->items.empty()) {
            continue;
        }
        curve->items.clear();
        // Set only when items were really dropped; a curve that had none keeps its flag as it was.
        curve->itemsInvalidated = true;
    }
}

void KRMeshCurves::applyMeshTopoModif(KRMeshTopoModifData&) { dropMeshItems(); }

void KRMeshCurves::applyMeshTopoModif(KRTopoModif&) { dropMeshItems(); }

long long KRMeshCurves::getDynMemoryUsed() const {
    long long bytes = curves.capacity() * static_cast<long long>(sizeof(KRCountedPtr<KRCurvOnMesh>));
    for (const KRCountedPtr<KRCurvOnMesh>& curve : curves) {
        if (curve != nullptr) {
            bytes += curve->getDynMemoryUsed();
        }
    }
    return bytes;
}

long long KRMeshCurves::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KRMeshCurves)) + getDynMemoryUsed();
}
