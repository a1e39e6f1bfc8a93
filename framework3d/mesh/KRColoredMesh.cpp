/*
 * Holds a mesh's colours, colour indices and per-face flag, and brackets in-place writes and
 * replacements of them with before and after hooks. The hooks do nothing here, so a derived class
 * overrides those it needs. setAllColors copies its input and hands the copies to swapAllColors,
 * which picks the kind of notice by comparing sizes before the exchange. startModifSomeColors and
 * endModifSomeColors split one pair of notices around writes made by the caller, so a start needs
 * its matching end.
 */
#include "framework3d/mesh/KRColoredMesh.h"

#include <utility>

void KRColoredMesh::onBeforeColorsValueModif(const KRArray<int>*) {}

void KRColoredMesh::onAfterColorsValueModif(const KRArray<int>*) {}

void KRColoredMesh::onBeforeColorsArrayModif() {}

void KRColoredMesh::onAfterColorsArrayModif() {}

void KRColoredMesh::copy(const KRColoredMesh& other) {
    if (&other == this) {
        return;
    }
    colors = other.colors;
    colorIndices = other.colorIndices;
    colorsPerFace = other.colorsPerFace;
}

void KRColoredMesh::swap(KRColoredMesh& other) {
    colors.swap(other.colors);
    colorIndices.swap(other.colorIndices);
    std::swap(colorsPerFace, other.colorsPerFace);
}

void KRColoredMesh::clear() {
    if (colors.empty() && colorIndices.empty()) {
        return;
    }
    onBeforeColorsArrayModif();
    colors.clear();
    colorIndices.clear();
    onAfterColorsArrayModif();
}

void KRColoredMesh::releaseMemory() {
    // clear() sends the array notices but keeps the storage; the swaps with empty temporaries then
    // free it, even when clear() returned early.
    clear();
    KRArray<KRColor4ub>().swap(colors);
    KRArray<int>().swap(colorIndices);
}

bool KRColoredMesh::sameSizes(const KRArray<KRColor4ub>& newColors, const KRArray<int>& newIndices) const {
    return newColors.size() == colors.size() && newIndices.size() == colorIndices.size();
}

void KRColoredMesh::swapAllColors(KRArray<KRColor4ub>& newColors, KRArray<int>& newIndices, bool perFace) {
    // Both sizes count: replacing 8 colours without indices by 8 colours with 8 indices is an
    // array change.
    if (sameSizes(newColors, newIndices)) {
        onBeforeColorsValueModif(nullptr);
        colors.swap(newColors);
        colorIndices.swap(newIndices);
        colorsPerFace = perFace;
        onAfterColorsValueModif(nullptr);
        return;
    }
    onBeforeColorsArrayModif();
    colors.swap(newColors);
    colorIndices.swap(newIndices);
    colorsPerFace = perFace;
    onAfterColorsArrayModif();
}

void KRColoredMesh::setAllColors(const KRArray<KRColor4ub>& newColors, const KRArray<int>& newIndices, bool perFace) {
    const bool same = sameSizes(newColors, newIndices);
    if (same && colors.empty() && colorIndices.empty()) {
        return;
    }
    KRArray<KRColor4ub> colorsCopy(newColors);
    KRArray<int> indicesCopy(newIndices);
    swapAllColors(colorsCopy, indicesCopy, perFace);
}

void KRColoredMesh::setSomeColors(const KRArray<KRColor4ub>& values, const KRArray<int>& positions) {
    onBeforeColorsValueModif(&positions);
    // The shorter list ends the writing: with 5 positions and 3 values, 3 colours change, though
    // the notices name all 5 positions. Each position must be a valid index of colors.
    for (long long i = 0; i < positions.size() && i < values.size(); ++i) {
        colors[positions[i]] = values[i];
    }
    onAfterColorsValueModif(&positions);
}

KRArray<KRColor4ub>& KRColoredMesh::startModifSomeColors(const KRArray<int>& positions) {
    onBeforeColorsValueModif(&positions);
    return colors;
}

void KRColoredMesh::endModifSomeColors(const KRArray<int>& positions) { onAfterColorsValueModif(&positions); }

void KRColoredMesh::allocColorsArray(int count, const KRColor4ub& color) {
    if (colors.size() == count) {
        return;
    }
    onBeforeColorsArrayModif();
    // Emptied first so that no old colour survives the resize and every entry is color.
    colors.clear();
    colors.resize(count < 0 ? 0 : count, color);
    onAfterColorsArrayModif();
}

long long KRColoredMesh::getDynMemoryUsed() const {
    // Counts reserved capacity, not entries in use.
    return colors.capacity() * static_cast<long long>(sizeof(KRColor4ub)) +
           colorIndices.capacity() * static_cast<long long>(sizeof(int));
}

long long KRColoredMesh::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KRColoredMesh)) + getDynMemoryUsed();
}
