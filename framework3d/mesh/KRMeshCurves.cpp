#include "KRMeshCurves.h"

KR_TYPED_DEFINE(KRMeshCurves, KRTyped);

KRMeshCurves::~KRMeshCurves() = default;

void KRMeshCurves::copy(const KRMeshCurves&) {}

void KRMeshCurves::swap(KRMeshCurves&) {}

void KRMeshCurves::clear() {}

void KRMeshCurves::releaseMemory() {}

long long KRMeshCurves::getMemoryUsed() const { return static_cast<long long>(sizeof(KRMeshCurves)); }

void KRMeshCurves::applyMeshTopoModif(KRMeshTopoModifData&) {}

void KRMeshCurves::applyMeshTopoModif(KRTopoModif&) {}
