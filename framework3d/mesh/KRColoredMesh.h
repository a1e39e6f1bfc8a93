#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRColor4ub.h"

// The display colours of a mesh, derived from its current colour-carrying map
// so that a drawing back end can show them. Layouts (colorIndices empty unless
// said):
//   face map    one colour per face, colorsPerFace true
//   vertex map  one colour per vertex
//   corner map  one colour per corner, colorIndices 0, 1, 2, ...
//   UV map      one colour per UV coordinate, colorIndices the UV corners
//
// Every change is announced to the four hooks: a value notice when colour
// values change in place (the list names the changed positions, null = all),
// an array notice when the arrays are replaced or resized.
class KRColoredMesh {
public:
    KRColoredMesh() = default;
    KRColoredMesh(const KRColoredMesh& other) = default;
    KRColoredMesh& operator=(const KRColoredMesh&) = delete;

    virtual void onBeforeColorsValueModif(const KRArray<int>* changed);
    virtual void onAfterColorsValueModif(const KRArray<int>* changed);
    virtual void onBeforeColorsArrayModif();
    virtual void onAfterColorsArrayModif();

    // Copy and swap send no notice.
    void copy(const KRColoredMesh& other);
    void swap(KRColoredMesh& other);
    // Empties both arrays (storage kept) between array notices; nothing when
    // both are already empty. The flag stays.
    void clear();
    void clearColors() { clear(); }
    void releaseMemory();
    // Takes both arrays by exchange and sets the per-face flag; value notices
    // when both sizes are unchanged, array notices otherwise.
    void swapAllColors(KRArray<KRColor4ub>& newColors, KRArray<int>& newIndices, bool perFace);
    // The same with copies; nothing at all when the sizes are unchanged and
    // there are no colours.
    void setAllColors(const KRArray<KRColor4ub>& newColors, const KRArray<int>& newIndices, bool perFace);
    // Writes values[i] at positions[i] between value notices naming positions.
    void setSomeColors(const KRArray<KRColor4ub>& values, const KRArray<int>& positions);
    // The caller writes only the listed positions between the two calls.
    KRArray<KRColor4ub>& startModifSomeColors(const KRArray<int>& positions);
    void endModifSomeColors(const KRArray<int>& positions);
    // Nothing when colors already has count entries; otherwise count copies.
    void allocColorsArray(int count, const KRColor4ub& color);

    long long getDynMemoryUsed() const;
    long long getMemoryUsed() const;

    const KRArray<KRColor4ub>& getColors() const { return colors; }
    const KRArray<int>& getColorIndices() const { return colorIndices; }
    bool areColorsPerFace() const { return colorsPerFace; }

protected:
    // Not deleted through this base: the mesh that derives from it is.
    ~KRColoredMesh() = default;

private:
    bool sameSizes(const KRArray<KRColor4ub>& newColors, const KRArray<int>& newIndices) const;

    KRArray<KRColor4ub> colors;
    KRArray<int> colorIndices;
    bool colorsPerFace = false;
};
