#include "framework/app/KRListener.h"

// Defined out of line so that the class's virtual table lives in this unit.
KRListener::~KRListener() = default;
