/*
 * Loads the colour palette from disk on demand, hands out copies under a lock and turns item
 * values into colours by cycling through it.
 */
#include "framework3d/maps/KRPolygroupColorMapping.h"

#include "framework/app/KRResourceServer.h"
#include "framework/core/KRBinaryFile.h"
#include "framework/core/KRCriticalSection.h"
#include "framework/core/KRDiskServer.h"

#include <algorithm>

namespace {

KRCriticalSection& paletteLock() {
    static KRCriticalSection lock(true);
    return lock;
}

KRArray<KRColor3ub>& palette() {
    static KRArray<KRColor3ub> colors;
    return colors;
}

void readPalette(KRArray<KRColor3ub>& out) {
    KRBinaryFile file;
    if (!file.open(KRDiskServer::concatPathAndFileName(KRResourceServer::m_resourceFolder, KRStringW("pgcolors.dat")),
                   "rb")) {
        return;
    }
    unsigned int count = 0;
    if (!file.readUInt(count)) {
        return;
    }
    const long long left = file.bytesLeft();
    // The size is bounded by the file before allocating: a count of 10 with 12 bytes left gives
    // min(10, 4) = 4 colours.
    const long long n = left < 0 ? 0 : std::min<long long>(count, left / 3);
    KRArray<KRColor3ub> colors(n);
    // Swapped in only after a full read, so a failure leaves the caller's array as it was.
    if (n == 0 || file.readData(colors.data(), n * 3)) {
        out.swap(colors);
    }
}

}  // namespace

KRArray<KRColor3ub> getPolygroupColorMapping() {
    KRCriticalSectionLock hold(paletteLock());
    if (palette().empty()) {
        readPalette(palette());
    }
    return palette();
}

void resetPolygroupColorMapping() {
    KRCriticalSectionLock hold(paletteLock());
    palette().clear();
}

void buildColorsByCycles(KRArray<KRColor4ub>& colors, const KRArray<int>& values, const KRArray<KRColor3ub>& palette) {
    const long long n = palette.size();
    // Returns before the resize, so colors keeps its old content.
    if (n == 0) {
        return;
    }
    colors.resize(values.size());
    for (long long i = 0; i < values.size(); ++i) {
        // With 4 colours, value -1 gives ((-1 % 4) + 4) % 4 = 3, the last entry.
        colors[i].setRGBA(palette[paletteIndex(values[i], n)], 255);
    }
}
