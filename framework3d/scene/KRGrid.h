#pragma once

#include "framework/core/KRCountedPtr.h"
#include "framework/math/KRBBox3f.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRVec3fParam.h"

// A reference grid in 3D space: a centre, two axes, a cell size and a number
// of cells on each side of the centre along each axis, two axis switches, a
// line width and two colours, all held as parameters so that they carry ids,
// events and undo sensitivity. The engine draws nothing: colours and width
// are only stored.
//
// The grid owns one reference to each of its parameters. cellSizeY and
// cellCountY are optional second-axis settings that nothing here creates;
// while they are absent the second axis uses cellSize and cellCount. flagA
// and flagB are only set (by clear) and stored.
class KRGrid {
public:
    // The parameters with their defaults, then clear().
    KRGrid();
    KRGrid(const KRGrid& other) = default;
    KRGrid& operator=(const KRGrid&) = delete;

    // Centre 0, axes +X and +Y, 6 cells of 5 units, the other settings at
    // their defaults, both flags set; the optional settings untouched.
    void clear();
    // Extends box by the grid's four corners (an empty box becomes the first
    // one). The axes are not normalised: a longer axis stretches the grid.
    void calcBBox(KRBBox3f& box) const;

    bool flagA = true;
    KRCountedPtr<KRBoolParam> enableX;
    KRCountedPtr<KRBoolParam> enableY;
    KRCountedPtr<KRVec3fParam> center;
    KRCountedPtr<KRVec3fParam> axisX;
    KRCountedPtr<KRVec3fParam> axisY;
    KRCountedPtr<KRFloatParam> cellSize;
    KRCountedPtr<KRFloatParam> cellSizeY;
    KRCountedPtr<KRIntParam> cellCount;
    KRCountedPtr<KRIntParam> cellCountY;
    KRCountedPtr<KRFloatParam> lineWidth;
    KRCountedPtr<KRColor4Param> color;
    KRCountedPtr<KRColor4Param> fillColor;
    bool flagB = true;
};
