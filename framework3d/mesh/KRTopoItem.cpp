/*
 * Turns topology items and their kinds into text by switching on the kind value. The kinds are
 * single values rather than masks here: a combination such as vertex and edge (1 + 2 = 3) matches
 * no case and gets the undefined text.
 */
#include "framework3d/mesh/KRTopoItem.h"

KRStringC KRTopoItem::toStr() const {
    switch (type) {
        case kKRTopoItemVertex:
            return KRStringC::SPrintf("V%d", index);
        case kKRTopoItemEdge:
            return KRStringC::SPrintf("E%d", index);
        case kKRTopoItemFace:
            return KRStringC::SPrintf("F%d", index);
        case kKRTopoItemCorner:
            return KRStringC::SPrintf("C%d", index);
        default:
            return KRStringC::SPrintf("UndefItem(idx=%d)", index);
    }
}

KRStringC KRTopoItem::itemTypeStr(KRTopoItemType type) {
    switch (type) {
        case kKRTopoItemVertex:
            return "VERTEX";
        case kKRTopoItemEdge:
            return "EDGE";
        case kKRTopoItemFace:
            return "FACE";
        case kKRTopoItemCorner:
            return "CORNER";
        default:
            return "UndefItemType";
    }
}
