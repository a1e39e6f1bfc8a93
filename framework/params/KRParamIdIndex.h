#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"

#include <cstddef>
#include <unordered_map>

class KRParam;

// The entries of a parameter pool by id, so that a lookup costs a hash
// instead of a walk through the pool: for each id, the parameters of the
// entries that have it, in pool order (a parameter the pool holds twice is
// listed twice). Ids are compared by exact bytes. No list is ever empty.
//
// The pool keeps it in step with its entries, and the parameters tell the
// pool when their id changes (KRParam::onIdChanged).
class KRParamIdIndex {
public:
    // The parameter of the first entry with that id, or null.
    KRParam* findFirst(const KRStringC& id) const;
    // How many entries with param's id hold param.
    long long countOf(const KRParam* param) const;

    // Lists param under its id after every entry listed there: the entry
    // appended at the pool's end. On failure (out of memory) nothing changes.
    void append(KRParam* param);
    // Drops the listing of param under its id whose rank among param's
    // listings is rank (0 for the first entry holding it); nothing when there
    // is no such listing.
    void remove(const KRParam* param, long long rank);
    // param was renamed from formerId: its listings move under its id, in the
    // order of entries (the pool's entries, param's among them). The new
    // listing is made before the former one is dropped, so on failure (out of
    // memory) the index is as it was.
    void rename(KRParam* param, const KRStringC& formerId, const KRArray<KRCountedPtr<KRParam>>& entries);

    void clear() { m_lists.clear(); }
    void swap(KRParamIdIndex& other) noexcept { m_lists.swap(other.m_lists); }

private:
    struct IdHash {
        std::size_t operator()(const KRStringC& id) const noexcept;
    };
    typedef KRArray<KRParam*> EntryList;

    std::unordered_map<KRStringC, EntryList, IdHash> m_lists;
};
