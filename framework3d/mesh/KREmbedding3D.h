#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/core/KRTyped.h"
#include "framework/math/KRVec3f.h"

// The 3D positions of a mesh's vertices, held in an array of its own or in an
// outside array it only points to (an importer's buffer, another mesh's
// positions), so that a mesh can work on coordinates without copying them.
//
// An outside array is never freed here and must outlive the embedding or be
// replaced before it dies. positionsView always views the array in use, so
// readers do not follow the pointer.
class KREmbedding3D : public virtual KRTyped {
    KR_TYPED_DECLARE();

public:
    KREmbedding3D();
    // Shares other's outside array, or copies other's own positions.
    KREmbedding3D(const KREmbedding3D& other);
    KREmbedding3D& operator=(const KREmbedding3D&) = delete;
    ~KREmbedding3D() override;

    void copy(const KREmbedding3D& other);
    // Exchanges the arrays and both marks. Nothing is copied.
    void swap(KREmbedding3D& other);
    void setExternalVerticesPtr(KRArray<KRVec3f>* array);
    void setExternalVerticesConstPtr(const KRArray<KRVec3f>* array);
    // Uses the array other uses (owned by other or outside).
    void setExternalVertices(const KREmbedding3D& other);
    // Back to an array of its own (a copy of the outside positions when
    // copyPositions, else empty); nothing when the array is already its own.
    void useInternalVertices(bool copyPositions);
    // When both use the same array and exactly one owns it, ownership passes to
    // the other; true then.
    bool swapVertexArrayOwner(KREmbedding3D& other);
    // An outside array is left untouched: the embedding returns to an empty
    // array of its own. An own array is emptied, capacity kept.
    void clear();
    bool clearInternalOnly();
    void releaseMemory();
    long long getDynMemoryUsed() const;
    long long getMemoryUsed() const;
    // Every coordinate finite (neither NaN nor beyond the largest float).
    bool checkEmbedding3DIntegrity(bool unused) const;

    int getNumPositions() const { return static_cast<int>(positionsView.size()); }
    const KRStaticArray<KRVec3f>& getPositions() const { return positionsView; }
    const KRArray<KRVec3f>& getVerticesArray() const { return *vertices; }
    // The array for writing; the view is refreshed by the owner's edit
    // operations (refreshPositionsView) after a resize.
    KRArray<KRVec3f>& getVerticesArrayForModif_internal() { return *vertices; }
    void refreshPositionsView();
    bool isExternalVertices() const { return isExternal; }
    bool isExternalVerticesConst() const { return isExternalConst; }

protected:
    KRStaticArray<KRVec3f> positionsView;
    KRArray<KRVec3f>* vertices;
    bool isExternal = false;
    bool isExternalConst = false;

private:
    void releaseOwnArray();
};
