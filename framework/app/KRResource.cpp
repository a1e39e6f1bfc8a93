#include "framework/app/KRResource.h"

// Defined out of line so that the class's virtual table lives in this unit.
KRResource::~KRResource() = default;
