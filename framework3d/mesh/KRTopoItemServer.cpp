/*
 * Stores topology items in binary files, finds a face for an item, and converts between item
 * arrays and plain index arrays. The array functions for files build on the single-item ones, so
 * both share one layout. The face lookups resolve an item to its corners through the vertex or
 * edge table, then map a corner to its face; the overloads with a preference try that face first
 * and fall back to the plain lookup. No state is kept between calls.
 */
#include "framework3d/mesh/KRTopoItemServer.h"

#include "framework/core/KRBinaryFile.h"

#include <climits>

namespace {

// Four bytes of index and one of kind, as writeTopoItem lays them out. The count check in
// readTopoItemsArray relies on it, so it must change with that layout.
constexpr long long kTopoItemBytes = 5;

// The corners of a vertex or an edge item; empty for any other kind and for
// an index that names no bloc.
KRStaticArray<const int> cornersOfItem(const KRTopoItem& item, const KRArrayByBlocs<int>& v2c,
                                       const KRArrayByBlocs<int>& e2c) {
    const KRArrayByBlocs<int>* table = item.type == kKRTopoItemVertex ? &v2c
                                       : item.type == kKRTopoItemEdge ? &e2c
                                                                      : nullptr;
    if (table == nullptr || item.index < 0 || item.index >= table->getNumBlocs()) {
        return KRStaticArray<const int>();
    }
    return table->getBloc(item.index);
}

int faceOfCorner(int c, const KRArray<int>& c2f) { return c >= 0 && c < c2f.size() ? c2f[c] : -1; }

bool touchesFace(KRStaticArray<const int> corners, int face, const KRArray<int>& c2f) {
    // faceOfCorner answers -1 for a corner out of range, so without this test a face of -1 would
    // match such a corner.
    if (face < 0) {
        return false;
    }
    for (int c : corners) {
        if (faceOfCorner(c, c2f) == face) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool KRTopoItemServer::writeTopoItem(KRBinaryFile& file, const KRTopoItem& item) {
    // The kind is narrowed to one byte: the defined kinds, up to 8, fit, while a value above 255
    // would lose its high bits.
    return file.writeInt(item.index) && file.writeUInt8(static_cast<unsigned char>(item.type));
}

bool KRTopoItemServer::readTopoItem(KRBinaryFile& file, KRTopoItem& item) {
    int index = 0;
    unsigned char type = 0;
    if (!file.readInt(index) || !file.readUInt8(type)) {
        return false;
    }
    item.type = type;
    item.index = index;
    return true;
}

bool KRTopoItemServer::writeTopoItemsArray(KRBinaryFile& file, const KRArray<KRTopoItem>& items) {
    if (!file.writeSize(static_cast<unsigned long long>(items.size()))) {
        return false;
    }
    for (const KRTopoItem& item : items) {
        if (!writeTopoItem(file, item)) {
            return false;
        }
    }
    return true;
}

bool KRTopoItemServer::readTopoItemsArray(KRBinaryFile& file, KRArray<KRTopoItem>& items) {
    unsigned long long count = 0;
    // The count is checked before it sizes an allocation. Above LLONG_MAX it would not survive the
    // cast to a signed value; and with 12 bytes left, 2 items (10 bytes) fit but 3 (15 bytes) do
    // not.
    if (!file.readSize(count) || count > static_cast<unsigned long long>(LLONG_MAX) ||
        !file.countFits(static_cast<long long>(count), kTopoItemBytes)) {
        return false;
    }
    KRArray<KRTopoItem> read(static_cast<long long>(count));
    for (KRTopoItem& item : read) {
        if (!readTopoItem(file, item)) {
            return false;
        }
    }
    // Items are read into a local array and exchanged only once all have arrived, which keeps the
    // caller's array intact on failure.
    items.swap(read);
    return true;
}

int KRTopoItemServer::getFaceFromItem(const KRTopoItem& item, const KRArrayByBlocs<int>& v2c,
                                      const KRArrayByBlocs<int>& e2c, const KRArray<int>& c2f) {
    if (item.type == kKRTopoItemFace) {
        return item.index;
    }
    const KRStaticArray<const int> corners = cornersOfItem(item, v2c, e2c);
    return corners.empty() ? -1 : faceOfCorner(corners[0], c2f);
}

int KRTopoItemServer::getFaceFromItem(const KRTopoItem& item, const KRTopoItem& near, const KRArrayByBlocs<int>& v2c,
                                      const KRArrayByBlocs<int>& e2c, const KRArray<int>& c2f) {
    // A near item that is not a face becomes -1, which touchesFace rejects, so the answer is then
    // that of the plain lookup.
    const int nearFace = near.type == kKRTopoItemFace ? near.index : -1;
    return getFaceFromItem(item, nearFace, v2c, e2c, c2f);
}

int KRTopoItemServer::getFaceFromItem(const KRTopoItem& item, int preferredFace, const KRArrayByBlocs<int>& v2c,
                                      const KRArrayByBlocs<int>& e2c, const KRArray<int>& c2f) {
    // For a vertex whose corners lie in faces 4, 7 and 9 in that order, a preferred face 7 answers
    // 7, while 5 is not touched and the plain lookup answers 4.
    if (item.type != kKRTopoItemFace && touchesFace(cornersOfItem(item, v2c, e2c), preferredFace, c2f)) {
        return preferredFace;
    }
    return getFaceFromItem(item, v2c, e2c, c2f);
}

void KRTopoItemServer::extractItemsByType_sameSize(KRArray<int>& out, KRTopoItemType type,
                                                   const KRArray<KRTopoItem>& items) {
    out.clear();
    out.reserve(items.size());
    for (const KRTopoItem& item : items) {
        out.push_back(item.type == type ? item.index : -1);
    }
}

void KRTopoItemServer::extractItemsByType(KRArray<int>& out, KRTopoItemType type, const KRArray<KRTopoItem>& items) {
    out.clear();
    for (const KRTopoItem& item : items) {
        if (item.type == type) {
            out.push_back(item.index);
        }
    }
}

void KRTopoItemServer::buildItemsArray(KRArray<KRTopoItem>& items, KRTopoItemType type,
                                       KRStaticArray<const int> indices) {
    items.clear();
    items.reserve(indices.size());
    for (int index : indices) {
        items.push_back(KRTopoItem{type, index});
    }
}
