/*
 * Ties a grid to the scene object's parameter pool, file record and bounding box. Construction
 * puts the grid's parameters in the pool and listens to them; destruction stops listening. Saving
 * and loading go through the base class first and then handle the grid's fields in one fixed
 * order, which both methods must share.
 */
#include "framework3d/scene/KRGridSO.h"

#include "framework/app/KRNativeFormatIO.h"
#include "framework/params/KRBinaryFileParamHelper.h"

KR_TYPED_DEFINE(KRGridSO, KRSceneObject);

KRGridSO::KRGridSO() { registerGridParams(); }

// The bases are inherited virtually, so this most derived constructor has to initialise each of
// them itself; one left out would be default-constructed instead of copied.
KRGridSO::KRGridSO(const KRGridSO& other)
    : KRTyped(other),
      KRCounted(other),
      KRSerializable(other),
      KRSceneObject(other),
      KRListener(other),
      KRParamListener(other),
      grid(other.grid) {
    // The scene-object part already lists the shared parameters.
    getParams().addListenerToAll(this);
}

// A copy of this object shares the parameters, so they can outlive it; a listener left behind
// would be a dangling pointer.
KRGridSO::~KRGridSO() { getParams().removeListenerFromAll(this); }

void KRGridSO::registerGridParams() {
    KRParamPool& pool = getParams();
    for (KRParam* param : std::initializer_list<KRParam*>{
             grid.center.get(), grid.axisX.get(), grid.axisY.get(), grid.enableX.get(), grid.enableY.get(),
             grid.cellCount.get(), grid.cellCountY.get(), grid.cellSize.get(), grid.cellSizeY.get(),
             grid.lineWidth.get(), grid.color.get(), grid.fillColor.get()}) {
        pool.addParam(param);
    }
    // This and the next call work on the pool's contents, so they follow the loop that fills it.
    pool.setAllUndoSensitive(true);
    pool.addListenerToAll(this);
}

bool KRGridSO::onSerialize(KRNativeFormatIO& io) const {
    bool ok = KRSceneObject::onSerialize(io);
    KRBinaryFile& file = io.getBinaryFile();
    KRBinaryFileParamHelper params(file);
    // The write stands before "&& ok" so that it runs even after an earlier failure, and the
    // failure is still reported.
    ok = file.writeInt(0) && ok;
    params.writeParamValue(grid.enableX);
    params.writeParamValue(grid.enableY);
    ok = file.writeBoolAsChar(grid.flagA) && ok;
    params.writeParamValue(grid.center);
    params.writeParamValue(grid.axisX);
    params.writeParamValue(grid.axisY);
    params.writeParamValue(grid.cellSize);
    params.writeParamValue(grid.cellCount);
    ok = file.writeBoolAsChar(grid.flagB) && ok;
    params.writeParamValue(grid.lineWidth);
    params.writeParamValue(grid.color);
    params.writeParamValue(grid.fillColor);
    return ok;
}

bool KRGridSO::onDeserialize(KRNativeFormatIO& io) {
    if (!KRSceneObject::onDeserialize(io)) {
        return false;
    }
    const KRBinaryFile& file = io.getBinaryFile();
    KRBinaryFileParamHelper params(io.getBinaryFile());
    int version = 0;
    // The version is read to move past it and is not compared. The chain must match the write
    // order, since fields carry no tags here and one swapped pair would misread what follows.
    return file.readInt(version) && params.readParamValue(grid.enableX) && params.readParamValue(grid.enableY) &&
           file.readBoolAsChar(grid.flagA) && params.readParamValue(grid.center) && params.readParamValue(grid.axisX) &&
           params.readParamValue(grid.axisY) && params.readParamValue(grid.cellSize) &&
           params.readParamValue(grid.cellCount) && file.readBoolAsChar(grid.flagB) &&
           params.readParamValue(grid.lineWidth) && params.readParamValue(grid.color) &&
           params.readParamValue(grid.fillColor);
}

void KRGridSO::getNodeBBox(KRBBox3f& box, bool) const { grid.calcBBox(box); }

void KRGridSO::getDescriptionString(KRStringW& out) const {
    out = KRStringW("Grid: ");
    out += getUserName();
}
