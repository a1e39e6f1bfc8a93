#include "KRMemLeaks.h"

void KRMemLeaks::logCounters() {}
