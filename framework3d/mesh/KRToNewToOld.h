#pragma once

#include "framework/core/KRArray.h"

// How one kind of element (vertices, faces, corners, edge uses, edges) is
// renumbered by an edit.
//
// Receivers prefer toOld when it is present, then toNew with newCount. The
// mode (its two low bits) can say more: 1 every element keeps its index, 2 the
// old elements keep their indices and new ones follow them. Mode 0 with no
// array means the numbering changed in an unknown way: receivers drop or reset
// what they keep for that kind of element.
//
// The arrays belong to the caller unless the matching owns flag is set; owned
// arrays are freed with the record. Not copyable: a copy would free owned
// arrays twice.
class KRToNewToOld {
public:
    static constexpr unsigned char kModeGiven = 0;
    static constexpr unsigned char kModeUnchanged = 1;
    static constexpr unsigned char kModeAppended = 2;

    KRToNewToOld() = default;
    ~KRToNewToOld();
    KRToNewToOld(const KRToNewToOld&) = delete;
    KRToNewToOld& operator=(const KRToNewToOld&) = delete;

    unsigned char getMode() const { return mode & 3; }
    bool isUnchanged() const { return getMode() == kModeUnchanged; }
    // An array is given (the renumbering is known element by element).
    bool isPresent() const { return toNew != nullptr || toOld != nullptr; }

    // Borrows (owned false) or takes (owned true) the array; an owned array
    // held before is freed.
    void setToOld(KRArray<int>* array, bool owned);
    void setToNew(KRArray<int>* array, int count, bool owned);
    // Replaces toOld by an empty array owned by the record and returns it.
    KRArray<int>& createOwnedToOld();
    KRArray<int>& createOwnedToNew(int count);
    // Frees what the record owns and forgets both arrays; the mode goes back
    // to 0.
    void reset();

    // For each old element its new index, -1 when it was removed.
    KRArray<int>* toNew = nullptr;
    // For each new element the old element it continues; negative for an
    // element with no old counterpart.
    KRArray<int>* toOld = nullptr;
    // Number of new elements, used with toNew.
    int newCount = 0;
    bool ownsToNew = false;
    bool ownsToOld = false;
    unsigned char mode = kModeGiven;

private:
    void releaseToNew();
    void releaseToOld();
};
