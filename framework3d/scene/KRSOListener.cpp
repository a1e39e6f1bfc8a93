/*
 * Empty default handlers, so a listener overrides just the events it needs.
 */
#include "framework3d/scene/KRSOListener.h"

void KRSOListener::onSODeleted(KRSODeletedEvent&) {}

void KRSOListener::onSOContentChanged(KRSOContentChangedEvent&) {}
