#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRStaticArray.h"
#include "framework3d/mesh/KRTopoItem.h"

class KRBinaryFile;

// Static helpers over topology items and item arrays.
//
// Binary form (little-endian): one item is its index as an int32, then its
// kind as one unsigned byte (5 bytes); an item array is its count as a size
// field (KRBinaryFile::writeSize), then the items one after the other.
//
// The face lookups take the topology cache's tables (vertex-to-corners,
// edge-to-corners, corner-to-face), which the caller makes sure are built.
class KRTopoItemServer {
public:
    KRTopoItemServer() = delete;

    // False when any byte could not be written.
    static bool writeTopoItem(KRBinaryFile& file, const KRTopoItem& item);
    // False, the item unchanged, when the 5 bytes could not be read.
    static bool readTopoItem(KRBinaryFile& file, KRTopoItem& item);
    // False when the count or any item could not be written.
    static bool writeTopoItemsArray(KRBinaryFile& file, const KRArray<KRTopoItem>& items);
    // The array becomes exactly the items read (a count of 0 empties it).
    // False, the array unchanged, when the count cannot be read, needs more
    // bytes than the file has left, or any item cannot be read.
    static bool readTopoItemsArray(KRBinaryFile& file, KRArray<KRTopoItem>& items);

    // A face the item touches: a face item's own index; for a vertex or an
    // edge the face of the first corner of its bloc; -1 for any other kind, or
    // an item with no corner (an index that names no bloc counts as none).
    static int getFaceFromItem(const KRTopoItem& item, const KRArrayByBlocs<int>& v2c, const KRArrayByBlocs<int>& e2c,
                               const KRArray<int>& c2f);
    // The same, answering the face named by near (a face item) when the
    // vertex or edge has a corner in it.
    static int getFaceFromItem(const KRTopoItem& item, const KRTopoItem& near, const KRArrayByBlocs<int>& v2c,
                               const KRArrayByBlocs<int>& e2c, const KRArray<int>& c2f);
    // The same, answering preferredFace when the vertex or edge has a corner
    // in it.
    static int getFaceFromItem(const KRTopoItem& item, int preferredFace, const KRArrayByBlocs<int>& v2c,
                               const KRArrayByBlocs<int>& e2c, const KRArray<int>& c2f);

    // One entry per item: its index when it is of the given kind, else -1.
    static void extractItemsByType_sameSize(KRArray<int>& out, KRTopoItemType type, const KRArray<KRTopoItem>& items);
    // The indices of the items of the given kind, in their order.
    static void extractItemsByType(KRArray<int>& out, KRTopoItemType type, const KRArray<KRTopoItem>& items);
    // One item of the given kind per index.
    static void buildItemsArray(KRArray<KRTopoItem>& items, KRTopoItemType type, KRStaticArray<const int> indices);
};
