#include "KRUVCoordsDirectAccess.h"

#include "KRMeshUVs.h"

KRUVCoordsDirectAccess::~KRUVCoordsDirectAccess() {
    if (uvs != nullptr) {
        uvs->endDirectUVModif(*this);
    }
}
