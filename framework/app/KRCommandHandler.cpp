/*
 * Defines the default handler, which runs nothing and answers false.
 */
#include "framework/app/KRCommandHandler.h"

KR_TYPED_DEFINE(KRCommandHandler, KRTyped);

KRCommandHandler::~KRCommandHandler() = default;

bool KRCommandHandler::onExecuteCommand(const KRCommand*, KRExecuteCommandEvent&) { return false; }
