/*
 * Gives the abstract cache base its type definition and destructor.
 */
#include "framework3d/mesh/KRMeshTopoCacheBase.h"

KR_TYPED_DEFINE_ABSTRACT(KRMeshTopoCacheBase, KR3DShapeCache);

KRMeshTopoCacheBase::~KRMeshTopoCacheBase() = default;
