#pragma once

#include "framework3d/scene/KR3DShapeSOBase.h"

// The shape object that owns exactly one shape, a mesh or a polyline, and
// ignores levels. Shapes come in by exchange, never by copy: the caller gets
// the former content back.
class KR3DShapeSO : public virtual KR3DShapeSOBase {
    KR_TYPED_DECLARE();

public:
    KR3DShapeSO() = default;
    // A fresh object (no material, default display options, no tree state)
    // holding a deep copy of the shape.
    KR3DShapeSO(const KR3DShapeSO& other);
    KR3DShapeSO& operator=(const KR3DShapeSO&) = delete;
    ~KR3DShapeSO() override;

    KR3DShape* get3DShape(int) const override { return m_shape; }
    bool canSwap3DShape(KR3DShape*, int) override { return true; }
    // A mesh or a polyline: true; any other shape or null: false, nothing
    // changed. A shape of the other kind replaces the held one.
    bool swap3DShape(KR3DShape* other, int level) override;

private:
    template <typename S>
    void swapIn(S& other);

    KR3DShape* m_shape = nullptr;
};
