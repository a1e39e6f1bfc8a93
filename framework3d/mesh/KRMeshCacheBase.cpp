/*
 * Registers the abstract base of the mesh caches and defines its destructor.
 */
#include "framework3d/mesh/KRMeshCacheBase.h"

KR_TYPED_DEFINE_ABSTRACT(KRMeshCacheBase, KR3DShapeCache);

KRMeshCacheBase::~KRMeshCacheBase() = default;
