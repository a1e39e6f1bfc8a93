#include "KRGrid.h"

KRGrid::KRGrid() : m_yAxis(new KRVec3fParam(KRStringC("gY"), KRVec3f(0.0f, 1.0f, 0.0f))) {}
