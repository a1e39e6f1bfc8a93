#include "KRSOListener.h"

void KRSOListener::onSODeleted(KRSODeletedEvent&) {}

void KRSOListener::onSOContentChanged(KRSOContentChangedEvent&) {}
