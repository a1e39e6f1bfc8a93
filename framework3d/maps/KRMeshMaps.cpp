#include "KRMeshMaps.h"

KR_TYPED_DEFINE(KRMeshMaps, KRTyped);

KRMeshMaps::~KRMeshMaps() = default;
void KRMeshMaps::copy(const KRMeshMaps&) {}
void KRMeshMaps::swap(KRMeshMaps&) {}
void KRMeshMaps::clear() {}
void KRMeshMaps::releaseMemory() {}
long long KRMeshMaps::getMemoryUsed() const { return sizeof(KRMeshMaps); }
void KRMeshMaps::applyMeshTopoModif(KRMeshTopoModifData&) {}
void KRMeshMaps::applyMeshTopoModif(KRTopoModif&) {}
void KRMeshMaps::updateMeshColors() {}
KRMeshBoolMap* KRMeshMaps::getVisibilityMap() const { return nullptr; }
const KRBoolArray* KRMeshMaps::getVisibility() const { return nullptr; }
