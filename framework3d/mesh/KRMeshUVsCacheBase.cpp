/*
 * Supplies the type registration and destructor of the abstract cache base.
 */
#include "framework3d/mesh/KRMeshUVsCacheBase.h"

KR_TYPED_DEFINE_ABSTRACT(KRMeshUVsCacheBase, KR3DShapeCache);

KRMeshUVsCacheBase::~KRMeshUVsCacheBase() = default;
