/*
 * Gives both notice hooks empty bodies, so overriding either is optional.
 */
#include "framework3d/mesh/KRTopology.h"

KR_TYPED_DEFINE_ABSTRACT(KRTopology, KRTyped);

KRTopology::~KRTopology() = default;

void KRTopology::onBeforeTopoModif(KRTopoModif&) {}

void KRTopology::onAfterTopoModif(KRTopoModif&) {}
