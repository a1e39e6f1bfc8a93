#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

class KRBinaryFile;
class KRParamPool;

// The parameter records of a preference file, each kept as the bytes of its
// bloc under its parameter id, in file order.
//
// Two copies of a program share their preference files. A save of the main
// pool compares the records the pool gives now with those it gave when the
// file was last loaded or saved: the ids whose bytes differ are what this
// copy changed, and only those replace, add or remove records of the file as
// it is on disk now, which the other copy may have rewritten meanwhile
// (takeChanges). Records are copied byte for byte, so a parameter this copy
// does not know survives as the other copy wrote it.
class KRPrefRecords {
public:
    // The file's records when path holds a preference file of the current
    // version: true. False, and no records, for a missing, unreadable or
    // damaged file, and for a file of an older version (its strings are not
    // stored as the current version stores them, so its records cannot be
    // copied as they are).
    bool readFile(const KRStringW& path);
    // The records savePreferences writes for the pool: the parameters the
    // selection mask selects and that are not at their default values, in
    // pool order. False, and no records, when no scratch file could be made.
    bool readPool(const KRParamPool& pool, int selection);

    // Every record whose bytes differ between before and now (or that only
    // one of them holds) takes its state in now: replaced, added at the end,
    // or removed when now has none. Every other record stays as it is.
    void takeChanges(const KRPrefRecords& before, const KRPrefRecords& now);

    // The whole file: the header, the records in order, the end bloc. False
    // when a write failed.
    bool write(KRBinaryFile& file) const;

    // The bloc bytes of the id, null when there is none.
    const KRStringC* find(const KRStringC& id) const;
    long long size() const { return m_records.size(); }
    void clear() { m_records.clear(); }

    // The whole file of the pool's selected parameters (not at their default
    // values), in pool order: what savePreferences writes. False when a write
    // failed.
    static bool writePool(KRBinaryFile& file, const KRParamPool& pool, int selection);

    // The preference file's header string and the version it writes.
    static const char* const s_header;
    static const int s_version;

private:
    struct Record {
        KRStringC id;
        KRStringC bytes;
    };

    bool readRecords(const KRBinaryFile& file);
    void set(const KRStringC& id, const KRStringC* bytes);

    KRArray<Record> m_records;
};
