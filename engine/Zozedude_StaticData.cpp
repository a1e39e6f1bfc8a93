/*
 * Defines the one shared state object and its two resets, the full release ending with the
 * per-load one.
 */
#include "engine/Zozedude_StaticData.h"

Zozedude_StaticData s_staticDatas;

void Zozedude_StaticData::resetLoadCarryOver() {
    inputPlacement = KRMatrix4d::s_identity;
    inputMeshName.clear();
    inputUnitInMetres = 1.0;
    fbxInputFlag = false;
}

void Zozedude_StaticData::release() {
    processFolder.clear();
    loadResult = 0;
    resetLoadCarryOver();
}
