/*
 * Gives shapes their default scene behaviour and finds their unique id through an installable
 * getter, or -1 without one.
 */
#include "framework3d/mesh/KR3DShape.h"

KR_TYPED_DEFINE_ABSTRACT(KR3DShape, KRTyped);

int (*KR3DShape::s_sceneObjectUIdGetter)(const KR3DShapeSOBase*) = nullptr;

KR3DShape::~KR3DShape() = default;

void KR3DShape::onRemovedFromScene(int) {}

int KR3DShape::getUId() const {
    if (sceneObject == nullptr || s_sceneObjectUIdGetter == nullptr) {
        return -1;
    }
    return s_sceneObjectUIdGetter(sceneObject);
}
