/*
 * Owns a single shape and takes in new content by exchanging it with the caller's object. When the
 * kinds match, the held object stays and only its content changes, so pointers to it stay valid;
 * otherwise it is deleted and a new one made.
 */
#include "framework3d/scene/KR3DShapeSO.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRPolyline.h"

KR_TYPED_DEFINE(KR3DShapeSO, KR3DShapeSOBase);

namespace {

void exchange(KRMesh& held, KRMesh& other) { held.swapFullMesh(other); }

void exchange(KRPolyline& held, KRPolyline& other) { held.swap(other); }

}  // namespace

KR3DShapeSO::KR3DShapeSO(const KR3DShapeSO& other)
    : KRTyped(other), KRCounted(other), KRSerializable(other), KRSceneObject(), KR3DShapeSOBase() {
    if (other.m_shape != nullptr) {
        m_shape = dynamic_cast<KR3DShape*>(other.m_shape->copyClone());
    }
    if (m_shape != nullptr) {
        m_shape->setSceneObject(this);
    }
}

KR3DShapeSO::~KR3DShapeSO() {
    delete m_shape;
    m_shape = nullptr;
}

template <typename S>
void KR3DShapeSO::swapIn(S& other) {
    S* held = dynamic_cast<S*>(m_shape);
    // Also covers an object with no shape yet. The caller then gets back the content of a newly
    // made S, since nothing of that kind was held.
    if (held == nullptr) {
        delete m_shape;
        held = new S();
        m_shape = held;
        held->setSceneObject(this);
    }
    exchange(*held, other);
}

bool KR3DShapeSO::swap3DShape(KR3DShape* other, int) {
    if (auto* mesh = dynamic_cast<KRMesh*>(other)) {
        swapIn(*mesh);
        return true;
    }
    if (auto* polyline = dynamic_cast<KRPolyline*>(other)) {
        swapIn(*polyline);
        return true;
    }
    return false;
}
