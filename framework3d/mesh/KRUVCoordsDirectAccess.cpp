/*
 * Ends a UV change still open when its handle is destroyed.
 */
#include "framework3d/mesh/KRUVCoordsDirectAccess.h"

#include "framework3d/mesh/KRMeshUVs.h"

KRUVCoordsDirectAccess::~KRUVCoordsDirectAccess() {
    if (uvs != nullptr) {
        uvs->endDirectUVModif(*this);
    }
}
