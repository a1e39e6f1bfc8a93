#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRTyped.h"
#include "framework/math/KRVec2f.h"

// The UV coordinates of a UV set, held in an array of its own or in an outside
// array it only points to. The 3D sibling is KREmbedding3D.
//
// An outside array is never emptied or freed here: clear and releaseMemory on
// a borrowing embedding return it to an empty array of its own, as the 3D
// class does.
class KREmbedding2D : public virtual KRTyped {
    KR_TYPED_DECLARE();

public:
    KREmbedding2D();
    // Shares other's outside array, or copies other's own coordinates;
    // isExternalConst stays with the object.
    KREmbedding2D(const KREmbedding2D& other);
    KREmbedding2D& operator=(const KREmbedding2D&) = delete;
    ~KREmbedding2D() override;

    void copy(const KREmbedding2D& other);
    // Exchanges the arrays and the isExternal marks.
    void swap(KREmbedding2D& other);
    void setExternalUVCoordsPtr(KRArray<KRVec2f>* array);
    void setExternalUVCoordsConstPtr(const KRArray<KRVec2f>* array);
    void clear();
    bool clearInternalOnly();
    void releaseMemory();
    long long getDynMemoryUsed() const;
    long long getMemoryUsed() const;

    int getNumUVCoords() const { return static_cast<int>(uvCoords->size()); }
    const KRArray<KRVec2f>& getUVCoords() const { return *uvCoords; }
    KRArray<KRVec2f>& getUVCoordsForModif_internal() { return *uvCoords; }
    bool isExternalUVCoords() const { return isExternal; }

protected:
    KRArray<KRVec2f>* uvCoords;
    bool isExternal = false;
    bool isExternalConst = false;

private:
    void useOwnEmptyArray();
};
