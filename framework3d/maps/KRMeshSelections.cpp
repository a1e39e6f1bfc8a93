#include "KRMeshSelections.h"

KR_TYPED_DEFINE(KRMeshSelections, KRTyped);

KRMeshSelections::~KRMeshSelections() = default;

void KRMeshSelections::copy(const KRMeshSelections&) {}

void KRMeshSelections::swap(KRMeshSelections&) {}

void KRMeshSelections::clear() {}

void KRMeshSelections::releaseMemory() {}

long long KRMeshSelections::getMemoryUsed() const { return static_cast<long long>(sizeof(KRMeshSelections)); }

void KRMeshSelections::applyMeshTopoModif(KRMeshTopoModifData&) {}

void KRMeshSelections::applyMeshTopoModif(KRTopoModif&) {}
