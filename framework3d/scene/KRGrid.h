#pragma once

#include "KRCountedPtr.h"
#include "KRVec3fParam.h"

// The scene's grid description. Only its up axis, the vector parameter
// "gY", is part of the engine: the grid is never drawn here.
class KRGrid {
public:
    KRGrid();
    KRGrid(const KRGrid&) = delete;
    KRGrid& operator=(const KRGrid&) = delete;

    KRVec3fParam& getYAxisParam() { return *m_yAxis; }
    const KRVec3fParam& getYAxisParam() const { return *m_yAxis; }

private:
    KRCountedPtr<KRVec3fParam> m_yAxis;
};
