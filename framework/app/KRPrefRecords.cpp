/*
 * Holds a preference file as a list of undecoded parameter blocs, merges changes into that list
 * and writes it back out. Both ways of filling the list end in readRecords: a pool is first
 * written to a scratch stream by writePool, so its records have the layout of a real file and can
 * be compared byte for byte. takeChanges then applies the difference between two such lists to a
 * third, and write emits the result. Only the class name and the id at the start of a bloc are
 * parsed.
 */
#include "framework/app/KRPrefRecords.h"

#include "framework/app/KRPrefIO.h"
#include "framework/app/KRPrefMgr.h"
#include "framework/core/KRBinaryFile.h"
#include "framework/params/KRBinaryFileParamHelper.h"
#include "framework/params/KRParam.h"
#include "framework/params/KRParamPool.h"

#include <cstdio>
#include <cstring>

const char* const KRPrefRecords::s_header = "prefs";
const int KRPrefRecords::s_version = 1;

namespace {

constexpr unsigned int kParamBlocId = 0;
constexpr unsigned int kEndBlocId = 0xFFFFFFFFu;
// The id and the size, four bytes each. A bloc's size field counts these eight bytes too.
constexpr unsigned int kBlocHeaderBytes = 8;

// A little-endian int32 of the bytes at `at`, when it lies inside them.
bool int32At(const KRStringC& bytes, size_t at, int& out) {
    if (at + 4 > bytes.size()) {
        return false;
    }
    // Built from the last byte down, so 01 02 00 00 gives 513 on any host. The unsigned char cast
    // keeps bytes above 0x7F from being sign-extended over the others.
    unsigned int v = 0;
    for (int k = 3; k >= 0; --k) {
        v = (v << 8) | static_cast<unsigned char>(bytes[at + k]);
    }
    out = static_cast<int>(v);
    return true;
}

// A string field (int32 count, bytes) at `at`; `at` moves past it.
bool stringAt(const KRStringC& bytes, size_t& at, KRStringC& out) {
    int n = 0;
    // A negative count must be refused before the cast, which would turn it into a huge size. With
    // a count of 3 at offset 8 the bytes must reach 15, which is also where `at` ends up.
    if (!int32At(bytes, at, n) || n < 0 || at + 4 + static_cast<size_t>(n) > bytes.size()) {
        return false;
    }
    out.assign(bytes.data() + at + 4, static_cast<size_t>(n));
    at += 4 + static_cast<size_t>(n);
    return true;
}

// The parameter id of a record bloc: its body starts with the class name,
// then the id.
bool recordId(const KRStringC& bloc, KRStringC& id) {
    size_t at = kBlocHeaderBytes;
    KRStringC className;
    return stringAt(bloc, at, className) && stringAt(bloc, at, id) && !id.empty();
}

}  // namespace

bool KRPrefRecords::writePool(KRBinaryFile& file, const KRParamPool& pool, int selection) {
    KRBinaryFileParamHelper helper(file);
    if (!file.writeStringC(s_header) || !file.writeInt(s_version)) {
        return false;
    }
    int index = pool.startGetParams();
    while (const KRParam* param = pool.getNextParam(index)) {
        // A parameter back at its default value gets no record, which takeChanges later sees as a
        // removal.
        if (!KRPrefMgr::isSelected(*param, selection) || param->isAtDefaultValue()) {
            continue;
        }
        if (!helper.writeParamRecordBloc(param, static_cast<int>(kParamBlocId))) {
            return false;
        }
    }
    // Written even when no parameter was selected, so that the result still reads back as a valid
    // file with no records.
    return file.writeEmptyBloc(static_cast<int>(kEndBlocId));
}

bool KRPrefRecords::write(KRBinaryFile& file) const {
    if (!file.writeStringC(s_header) || !file.writeInt(s_version)) {
        return false;
    }
    for (const Record& record : m_records) {
        // The stored bytes already begin with the bloc header, so none is written here.
        if (!file.writeData(record.bytes.data(), static_cast<long long>(record.bytes.size()))) {
            return false;
        }
    }
    return file.writeEmptyBloc(static_cast<int>(kEndBlocId));
}

bool KRPrefRecords::readFile(const KRStringW& path) {
    clear();
    KRPrefIO file;
    return file.open(path, "rb") && readRecords(file);
}

bool KRPrefRecords::readPool(const KRParamPool& pool, int selection) {
    clear();
    // The records as the file writer lays them out: written to a scratch
    // file, then read back from its start.
    KRPrefIO scratch;
    if (!scratch.adoptStream(std::tmpfile(), "w+b") || !writePool(scratch, pool, selection)) {
        return false;
    }
    const long long written = scratch.getPosition();
    return written > 0 && scratch.skipData(static_cast<int>(-written)) && readRecords(scratch);
}

bool KRPrefRecords::readRecords(const KRBinaryFile& file) {
    KRStringC header;
    int version = 0;
    // Returns without clearing, because both callers empty the list before they come here.
    if (!file.readStringC(header) || !file.readInt(version) || header != s_header || version != s_version) {
        return false;
    }
    for (;;) {
        KRBinFileBlocHeader bloc;
        if (!file.readBlocHeader(bloc)) {
            clear();
            return false;
        }
        // The end bloc is the only successful way out. Data that stops between two records is
        // refused as a whole instead of passing for a shorter file.
        if (bloc.id == kEndBlocId) {
            return true;
        }
        const long long body = static_cast<long long>(bloc.size) - kBlocHeaderBytes;
        Record record;
        // Tested before the resize, so that a damaged size is not allocated. A size of 5 gives a
        // body of -3 and fails here; a size of 8 gives an empty body, which recordId refuses.
        if (bloc.id != kParamBlocId || body < 0 || !file.countFits(body, 1)) {
            clear();
            return false;
        }
        record.bytes.resize(static_cast<size_t>(bloc.size));
        // The header has already been consumed from the stream, so it is put back in front of the
        // body: recordId skips it and write relies on it.
        std::memcpy(&record.bytes[0], &bloc.id, 4);
        std::memcpy(&record.bytes[4], &bloc.size, 4);
        if (!file.readData(&record.bytes[kBlocHeaderBytes], body) || !recordId(record.bytes, record.id)) {
            clear();
            return false;
        }
        m_records.push_back(record);
    }
}

// The result points into the list and holds only until the list is next changed.
const KRStringC* KRPrefRecords::find(const KRStringC& id) const {
    for (const Record& record : m_records) {
        if (record.id == id) {
            return &record.bytes;
        }
    }
    return nullptr;
}

// Replacing in place keeps the file order. Null bytes remove the record, or do nothing when the id
// is not there.
void KRPrefRecords::set(const KRStringC& id, const KRStringC* bytes) {
    for (long long i = 0; i < m_records.size(); ++i) {
        if (m_records[i].id != id) {
            continue;
        }
        if (bytes) {
            m_records[i].bytes = *bytes;
        } else {
            m_records.erase(m_records.begin() + i);
        }
        return;
    }
    if (bytes) {
        m_records.push_back(Record{id, *bytes});
    }
}

// If b changed from 2 to 3 here while the other copy rewrote a, only b is replaced and the
// rewritten a stays.
void KRPrefRecords::takeChanges(const KRPrefRecords& before, const KRPrefRecords& now) {
    for (const Record& record : now.m_records) {
        const KRStringC* former = before.find(record.id);
        if (!former || *former != record.bytes) {
            set(record.id, &record.bytes);
        }
    }
    // Removed ids do not occur in `now`, so they need a pass over `before`.
    for (const Record& record : before.m_records) {
        if (!now.find(record.id)) {
            set(record.id, nullptr);
        }
    }
}
