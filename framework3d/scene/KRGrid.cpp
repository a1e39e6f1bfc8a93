/*
 * Builds a grid's parameters, resets them and measures the grid's extent. The constructor creates
 * each parameter under an id from one shared table, gives it a default and then calls clear, which
 * sets the working values; the defaults must therefore be in place before clear runs. calcBBox
 * reads the current parameter values on each call, so nothing has to be refreshed after an edit.
 */
#include "framework3d/scene/KRGrid.h"

#include "framework/params/KRParamServer.h"

namespace {

// Each id is also the parameter's text-resource id; built once for all grids.
struct GridIds {
    KRStringC enableX{"gEnX"};
    KRStringC enableY{"gEnY"};
    KRStringC center{"gC"};
    KRStringC axisX{"gX"};
    KRStringC axisY{"gY"};
    KRStringC cellSize{"gCS"};
    KRStringC cellCount{"gCC"};
    KRStringC lineWidth{"gLW"};
    KRStringC color{"gCol"};
    KRStringC fillColor{"gFilCol"};
};

// The function-local static is built on the first call, so a grid constructed during static
// initialisation in another source file still finds its ids ready.
const GridIds& ids() {
    static const GridIds gridIds;
    return gridIds;
}

KRVec3fParam* makeVec3f(const KRStringC& id) {
    KRVec3fParam* param = KRParamServer::simpleCreateVec3fParam(nullptr, id, id);
    param->setDefaultValue(KRVec3f(0.0f, 0.0f, 0.0f), true);
    return param;
}

KRColor4Param* makeColor(const KRStringC& id, const KRColor4ub& value) {
    KRColor4Param* param = KRParamServer::simpleCreateColor4Param(nullptr, id, id);
    param->setDefaultValue(value, true);
    return param;
}

}  // namespace

KRGrid::KRGrid()
    : enableX(KRParamServer::simpleCreateBoolParam(nullptr, ids().enableX, ids().enableX, true)),
      enableY(KRParamServer::simpleCreateBoolParam(nullptr, ids().enableY, ids().enableY, true)),
      center(makeVec3f(ids().center)),
      axisX(makeVec3f(ids().axisX)),
      axisY(makeVec3f(ids().axisY)),
      cellSize(KRParamServer::simpleCreateFloatParam(nullptr, ids().cellSize, ids().cellSize)),
      cellCount(KRParamServer::simpleCreateIntParam(nullptr, ids().cellCount, ids().cellCount)),
      lineWidth(KRParamServer::simpleCreateFloatParam(nullptr, ids().lineWidth, ids().lineWidth)),
      color(makeColor(ids().color, KRColor4ub(160, 160, 180, 128))),
      fillColor(makeColor(ids().fillColor, KRColor4ub(160, 160, 180, 20))) {
    enableX->setDefaultValue(true, true);
    enableY->setDefaultValue(true, true);
    cellSize->setDefaultValue(5.0f, true);
    cellCount->setDefaultValue(0, true);
    lineWidth->setDefaultValue(1.0f, true);
    clear();
}

void KRGrid::clear() {
    flagA = true;
    center->setValue(KRVec3f(0.0f, 0.0f, 0.0f), nullptr);
    axisX->setValue(KRVec3f::s_axis[0], nullptr);
    axisY->setValue(KRVec3f::s_axis[2], nullptr);
    cellSize->setValue(5.0f, nullptr);
    // Set explicitly because the registered default is 0: setWithDefaultValue would leave a grid
    // without cells.
    cellCount->setValue(6, nullptr);
    enableX->setWithDefaultValue();
    enableY->setWithDefaultValue();
    lineWidth->setWithDefaultValue();
    color->setWithDefaultValue();
    fillColor->setWithDefaultValue();
    flagB = true;
}

void KRGrid::calcBBox(KRBBox3f& box) const {
    const float sx = cellSize->getValue();
    const float sy = cellSizeY ? cellSizeY->getValue() : sx;
    // The count applies to each side of the centre. With 6 cells of 5 units the half extent is 6 *
    // 5 = 30 axis lengths, 60 from edge to edge.
    const float nx = static_cast<float>(cellCount->getValue());
    const float ny = cellCountY ? static_cast<float>(cellCountY->getValue()) : nx;
    const KRVec3f ex = axisX->getValue() * (nx * sx);
    const KRVec3f ey = axisY->getValue() * (ny * sy);
    const KRVec3f& c = center->getValue();
    // The first corner goes through add, which copes with an empty box; the other three rely on
    // the box holding a point by then, so this call must stay first.
    box.add(c + ex + ey);
    box.addInitialized(c + ex - ey);
    box.addInitialized(c - ex + ey);
    box.addInitialized(c - ex - ey);
}
