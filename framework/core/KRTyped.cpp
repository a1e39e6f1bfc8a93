/*
 * Writes out by hand, for the root, what the defining macros generate for derived classes: those
 * macros require at least one listed base and the root has none, so its builder and clones return
 * null.
 */
#include "framework/core/KRTyped.h"

KRClassType* KRTyped::s_classType = nullptr;

namespace {
[[maybe_unused]] const KRClassType* const krTypedRegisteredAtLoad = KRTyped::getOrCreateClassType();
}

KRTyped::~KRTyped() = default;

const KRClassType* KRTyped::getClassType() const { return getOrCreateClassType(); }

KRTyped* KRTyped::copyClone() const { return nullptr; }

KRTyped* KRTyped::emptyClone() const { return nullptr; }

KRTyped* KRTyped::castIn(const KRClassType& type) { return type.castObject(this); }

const KRTyped* KRTyped::castIn(const KRClassType& type) const { return type.castObject(const_cast<KRTyped*>(this)); }

const KRClassType* KRTyped::getOrCreateClassType() {
    return KRClassType::getOrCreate(s_classType, "KRTyped", &KRTyped::classBuilder, &KRTyped::classCaster,
                                    &KRTyped::classDerivesFrom);
}

KRTyped* KRTyped::classBuilder() { return nullptr; }

KRTyped* KRTyped::classCaster(KRTyped* object) { return object; }

// Ends the climb that KRTypedDetail::derivesFrom makes through the listed bases, as there is no
// further base to ask.
bool KRTyped::classDerivesFrom(const KRClassType& base) { return &base == getOrCreateClassType(); }
