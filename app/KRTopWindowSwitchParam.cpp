/*
 * Ties the switch param's run-time type to its base, KRBoolParam.
 */
#include "app/KRTopWindowSwitchParam.h"

KR_TYPED_DEFINE(KRTopWindowSwitchParam, KRBoolParam);
