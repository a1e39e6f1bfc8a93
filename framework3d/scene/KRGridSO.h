#pragma once

#include "framework/params/KRParamListener.h"
#include "framework3d/scene/KRGrid.h"
#include "framework3d/scene/KRSceneObject.h"

// A scene object carrying a grid: the grid's parameters are the object's
// parameters (undo-sensitive, listened to), its box is the grid's, and its
// settings are written with the object. A copy shares the grid's parameter
// objects with the original.
//
// Record, after the scene object's own: an int32 version (0), the two axis
// switches, flagA, the centre, the two axes, the cell size and count, flagB,
// the line width and the two colours (64 bytes), each in its parameter's own
// encoding; the optional second-axis settings are not stored.
class KRGridSO : public virtual KRSceneObject, public virtual KRParamListener {
    KR_TYPED_DECLARE();

public:
    KRGridSO();
    KRGridSO(const KRGridSO& other);
    KRGridSO& operator=(const KRGridSO&) = delete;
    ~KRGridSO() override;

    bool onSerialize(KRNativeFormatIO& io) const override;
    // False when the record is cut short; what was not read keeps its value.
    bool onDeserialize(KRNativeFormatIO& io) override;
    void onDraw3D(KRView3D*, KRPaintDriver&) const override {}
    void getNodeBBox(KRBBox3f& box, bool visibleOnly) const override;
    // "Grid: " and the user name.
    void getDescriptionString(KRStringW& out) const override;
    void onValueChanged(KRParamValueChangedEvent&) override {}

    KRGrid grid;

private:
    void registerGridParams();
};
