/*
 * Keeps a mesh's positions in an owned heap array or a borrowed outside one, with isExternal
 * deciding who frees it. Operations that change the pointer or the array's size finish with
 * refreshPositionsView(), because readers go through positionsView and not through the pointer.
 * Switching to another array follows one order: free the old one if owned, store the new pointer,
 * set the marks, refresh the view.
 */
#include "framework3d/mesh/KREmbedding3D.h"

#include <cmath>
#include <utility>

KR_TYPED_DEFINE(KREmbedding3D, KRTyped);

namespace {

bool isFiniteCoordinate(float v) { return std::isfinite(v); }

}  // namespace

KREmbedding3D::KREmbedding3D() : vertices(new KRArray<KRVec3f>()) { refreshPositionsView(); }

KREmbedding3D::KREmbedding3D(const KREmbedding3D& other)
    : KRTyped(other), isExternal(other.isExternal), isExternalConst(other.isExternalConst) {
    vertices = other.isExternal ? other.vertices : new KRArray<KRVec3f>(*other.vertices);
    refreshPositionsView();
}

KREmbedding3D::~KREmbedding3D() { releaseOwnArray(); }

// Leaves vertices null, so a caller that lives on must store a new pointer before
// refreshPositionsView() dereferences it. A borrowed array is merely let go.
void KREmbedding3D::releaseOwnArray() {
    if (!isExternal) {
        delete vertices;
    }
    vertices = nullptr;
}

void KREmbedding3D::refreshPositionsView() { positionsView = KRStaticArray<KRVec3f>(*vertices); }

void KREmbedding3D::copy(const KREmbedding3D& other) {
    if (&other == this) {
        return;
    }
    if (other.isExternal) {
        releaseOwnArray();
        vertices = other.vertices;
    } else {
        // A borrower gets a fresh array before the assignment, which would otherwise overwrite the
        // outside positions. An owner reuses the array it has.
        if (isExternal) {
            vertices = new KRArray<KRVec3f>();
        }
        *vertices = *other.vertices;
    }
    isExternal = other.isExternal;
    isExternalConst = other.isExternalConst;
    refreshPositionsView();
}

void KREmbedding3D::swap(KREmbedding3D& other) {
    std::swap(vertices, other.vertices);
    std::swap(isExternal, other.isExternal);
    std::swap(isExternalConst, other.isExternalConst);
    refreshPositionsView();
    other.refreshPositionsView();
}

void KREmbedding3D::setExternalVerticesPtr(KRArray<KRVec3f>* array) {
    if (array == nullptr) {
        return;
    }
    // When the array passed in is the one already held, freeing it would leave the pointer
    // dangling. It is kept, and if it was owned, freeing it becomes the caller's duty.
    if (array != vertices) {
        releaseOwnArray();
    }
    vertices = array;
    isExternal = true;
    isExternalConst = false;
    refreshPositionsView();
}

void KREmbedding3D::setExternalVerticesConstPtr(const KRArray<KRVec3f>* array) {
    // The read-only mark is what keeps writers away from the array; the
    // pointer itself has to be stored without const.
    setExternalVerticesPtr(const_cast<KRArray<KRVec3f>*>(array));
    if (array != nullptr) {
        isExternalConst = true;
    }
}

void KREmbedding3D::setExternalVertices(const KREmbedding3D& other) {
    if (&other == this) {
        return;
    }
    const bool otherConst = other.isExternalConst;
    setExternalVerticesPtr(other.vertices);
    // Restored last because setExternalVerticesPtr() clears the mark. Even if other owns its
    // array, this object only borrows it, so other must keep that array alive.
    isExternalConst = otherConst;
}

void KREmbedding3D::useInternalVertices(bool copyPositions) {
    if (!isExternal) {
        return;
    }
    // The copy is taken while vertices still points to the outside array; afterwards that pointer
    // is dropped without a delete.
    KRArray<KRVec3f>* own = copyPositions ? new KRArray<KRVec3f>(*vertices) : new KRArray<KRVec3f>();
    vertices = own;
    isExternal = false;
    isExternalConst = false;
    refreshPositionsView();
}

// Only the marks change hands; both pointers and views stay valid since they already refer to the
// same array. Two borrowers or two different arrays are refused, so exactly one of the pair will
// delete the array.
bool KREmbedding3D::swapVertexArrayOwner(KREmbedding3D& other) {
    if (&other == this || vertices != other.vertices || isExternal == other.isExternal) {
        return false;
    }
    isExternal = !isExternal;
    other.isExternal = !other.isExternal;
    // Whichever side becomes the owner may write to its array, so a read-only mark left from
    // borrowing is removed.
    if (!isExternal) {
        isExternalConst = false;
    }
    if (!other.isExternal) {
        other.isExternalConst = false;
    }
    return true;
}

void KREmbedding3D::clear() {
    if (isExternal) {
        useInternalVertices(false);
        return;
    }
    vertices->clear();
    refreshPositionsView();
}

bool KREmbedding3D::clearInternalOnly() {
    if (isExternal) {
        return false;
    }
    vertices->clear();
    refreshPositionsView();
    return true;
}

void KREmbedding3D::releaseMemory() {
    if (isExternal) {
        useInternalVertices(false);
        return;
    }
    KRArray<KRVec3f>().swap(*vertices);
    // The old buffer died with the temporary, so the view must be rebuilt or it would still point
    // into freed memory.
    refreshPositionsView();
}

// Counts capacity, not size, plus the array object. A borrower reports zero, so an array shared
// with its owner is not counted twice.
long long KREmbedding3D::getDynMemoryUsed() const {
    if (isExternal) {
        return 0;
    }
    return vertices->capacity() * static_cast<long long>(sizeof(KRVec3f)) +
           static_cast<long long>(sizeof(KRArray<KRVec3f>));
}

long long KREmbedding3D::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KREmbedding3D)) + getDynMemoryUsed();
}

bool KREmbedding3D::checkEmbedding3DIntegrity(bool) const {
    // Stops at the first NaN or infinite coordinate; an embedding without positions passes.
    for (const KRVec3f& p : positionsView) {
        if (!isFiniteCoordinate(p.x) || !isFiniteCoordinate(p.y) || !isFiniteCoordinate(p.z)) {
            return false;
        }
    }
    return true;
}
