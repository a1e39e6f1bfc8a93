/*
 * Manages the two renumbering arrays of an edit, each either borrowed or owned. Setters, reset and
 * destructor go through the release helpers, which free an array only when its flag says it is
 * owned.
 */
#include "framework3d/mesh/KRToNewToOld.h"

KRToNewToOld::~KRToNewToOld() {
    releaseToNew();
    releaseToOld();
}

void KRToNewToOld::releaseToNew() {
    if (ownsToNew) {
        delete toNew;
    }
    toNew = nullptr;
    ownsToNew = false;
}

void KRToNewToOld::releaseToOld() {
    if (ownsToOld) {
        delete toOld;
    }
    toOld = nullptr;
    ownsToOld = false;
}

void KRToNewToOld::setToOld(KRArray<int>* array, bool owned) {
    // Passing the array already held changes only who owns it; releasing it first would free an
    // owned array still in use.
    if (array == toOld) {
        ownsToOld = owned;
        return;
    }
    releaseToOld();
    toOld = array;
    ownsToOld = owned && array != nullptr;
}

void KRToNewToOld::setToNew(KRArray<int>* array, int count, bool owned) {
    // The count is stored even when the array stays the same.
    if (array != toNew) {
        releaseToNew();
    }
    toNew = array;
    ownsToNew = owned && array != nullptr;
    newCount = count;
}

// The returned reference is valid until the array is replaced or released.
KRArray<int>& KRToNewToOld::createOwnedToOld() {
    KRArray<int>* made = new KRArray<int>();
    setToOld(made, true);
    return *made;
}

KRArray<int>& KRToNewToOld::createOwnedToNew(int count) {
    KRArray<int>* made = new KRArray<int>();
    setToNew(made, count, true);
    return *made;
}

void KRToNewToOld::reset() {
    releaseToNew();
    releaseToOld();
    newCount = 0;
    mode = kModeGiven;
}
