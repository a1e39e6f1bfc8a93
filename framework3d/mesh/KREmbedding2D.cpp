/*
 * Switches a UV set between a heap array it owns and an outside array it borrows. isExternal tells
 * the two apart, and so decides whether the array may be deleted, emptied or counted as memory in
 * use. Taking another pointer frees an own array first, while giving up a borrowed one just drops
 * the pointer. uvCoords stays non-null throughout, so the methods dereference it unchecked.
 */
#include "framework3d/mesh/KREmbedding2D.h"

#include <utility>

KR_TYPED_DEFINE(KREmbedding2D, KRTyped);

KREmbedding2D::KREmbedding2D() : uvCoords(new KRArray<KRVec2f>()) {}

KREmbedding2D::KREmbedding2D(const KREmbedding2D& other) : KRTyped(other), isExternal(other.isExternal) {
    uvCoords = other.isExternal ? other.uvCoords : new KRArray<KRVec2f>(*other.uvCoords);
}

KREmbedding2D::~KREmbedding2D() {
    if (!isExternal) {
        delete uvCoords;
    }
}

void KREmbedding2D::useOwnEmptyArray() {
    if (isExternal) {
        uvCoords = new KRArray<KRVec2f>();
        isExternal = false;
        isExternalConst = false;
    }
}

void KREmbedding2D::copy(const KREmbedding2D& other) {
    if (&other == this) {
        return;
    }
    // Borrowing from a borrower shares the same outside array, so an own array has to go before
    // its pointer is overwritten.
    if (other.isExternal) {
        if (!isExternal) {
            delete uvCoords;
        }
        uvCoords = other.uvCoords;
    } else {
        // Leaves a borrowed array first, so that the assignment below writes into an own array and
        // not into the outside one.
        useOwnEmptyArray();
        *uvCoords = *other.uvCoords;
    }
    isExternal = other.isExternal;
}

void KREmbedding2D::swap(KREmbedding2D& other) {
    std::swap(uvCoords, other.uvCoords);
    std::swap(isExternal, other.isExternal);
}

void KREmbedding2D::setExternalUVCoordsPtr(KRArray<KRVec2f>* array) {
    if (array == nullptr) {
        return;
    }
    // Handing in the array already held must not delete it: it stays alive and, being marked
    // external from here on, is the caller's to free.
    if (!isExternal && array != uvCoords) {
        delete uvCoords;
    }
    uvCoords = array;
    isExternal = true;
    isExternalConst = false;
}

void KREmbedding2D::setExternalUVCoordsConstPtr(const KRArray<KRVec2f>* array) {
    // The read-only mark keeps writers away; the pointer is stored without const.
    setExternalUVCoordsPtr(const_cast<KRArray<KRVec2f>*>(array));
    // Set after the call, which resets the mark; a null array changed nothing there, so the mark
    // stays as it was too.
    if (array != nullptr) {
        isExternalConst = true;
    }
}

void KREmbedding2D::clear() {
    if (isExternal) {
        useOwnEmptyArray();
        return;
    }
    uvCoords->clear();
}

bool KREmbedding2D::clearInternalOnly() {
    if (isExternal) {
        return false;
    }
    uvCoords->clear();
    return true;
}

void KREmbedding2D::releaseMemory() {
    if (isExternal) {
        useOwnEmptyArray();
        return;
    }
    // Swapping with a temporary frees the buffer, whose capacity clear() would keep; the array
    // object itself stays.
    KRArray<KRVec2f>().swap(*uvCoords);
}

long long KREmbedding2D::getDynMemoryUsed() const {
    if (isExternal) {
        return 0;
    }
    return uvCoords->capacity() * static_cast<long long>(sizeof(KRVec2f)) +
           static_cast<long long>(sizeof(KRArray<KRVec2f>));
}

long long KREmbedding2D::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KREmbedding2D)) + getDynMemoryUsed();
}
