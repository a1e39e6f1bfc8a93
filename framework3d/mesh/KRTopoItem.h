#pragma once

#include "framework/core/KRStringC.h"

// Kind of a mesh element. Whether an item refers to the mesh or to one of its
// UV sets is not part of the item: functions that care take a separate flag.
typedef int KRTopoItemType;

constexpr KRTopoItemType kKRTopoItemUndefined = 0;
constexpr KRTopoItemType kKRTopoItemVertex = 1;
constexpr KRTopoItemType kKRTopoItemEdge = 2;
constexpr KRTopoItemType kKRTopoItemFace = 4;
constexpr KRTopoItemType kKRTopoItemCorner = 8;

// One element of a mesh named by its kind and index; the default item (kind 0,
// index -1) names nothing. Indices are not checked against any mesh here.
struct KRTopoItem {
    KRTopoItemType type = kKRTopoItemUndefined;
    int index = -1;

    bool operator==(const KRTopoItem& other) const { return type == other.type && index == other.index; }
    bool operator!=(const KRTopoItem& other) const { return !(*this == other); }

    // "V12", "E3", "F0", "C7"; "UndefItem(idx=-1)" for any other kind.
    KRStringC toStr() const;
    // "VERTEX", "EDGE", "FACE", "CORNER"; "UndefItemType" for any other kind.
    static KRStringC itemTypeStr(KRTopoItemType type);
};
