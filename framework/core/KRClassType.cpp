/*
 * Keeps the process-wide table of class records, grouped by name hash, and answers lookups and
 * creation by name from it. Constructing a record through either public constructor inserts it
 * into the table, and the bucket starts in m_hash move along with it. A lookup hashes the name,
 * then compares strings only between its bucket's start and the next one. createInstanceOf chains
 * that lookup, the base test and the builder, so an unsuitable class is refused before an object
 * exists.
 */
#include "framework/core/KRClassType.h"

#include "framework/core/KRTyped.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

// Zero-initialised before any dynamic initialiser runs: registering from any
// unit's static initialiser finds a valid, empty registry.
KRClassType** KRClassType::m_allTypes = nullptr;
int KRClassType::m_numTypes = 0;
// Entry b is the table position where bucket b starts, so the entries never decrease and an empty
// bucket starts where the next one does.
int KRClassType::m_hash[KRClassType::kNumBuckets] = {};

namespace {

// The signed sum of a name's characters, each taken as a signed 8-bit value.
// Summed in unsigned arithmetic so that an absurdly long name wraps instead of
// overflowing.
int characterSum(const char* name) {
    std::uint32_t sum = 0;
    for (const char* p = name; *p != '\0'; ++p) {
        // Going through signed char gives the same sum whether plain char is signed or not: byte
        // 0xE9 adds -23 on every platform.
        sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p)));
    }
    return static_cast<std::int32_t>(sum);
}

}  // namespace

KRClassType::KRClassType(const char* name) : KRClassType(name, nullptr, nullptr, nullptr) {}

KRClassType::KRClassType(const char* name, Builder builder, Caster caster, BaseTester baseTester)
    : m_name(name != nullptr ? name : ""), m_builder(builder), m_caster(caster), m_baseTester(baseTester) {
    registerSelf();
}

void KRClassType::registerSelf() {
    const int bucket = computeHashCode(m_name);
    if (bucket < 0) {
        throw std::invalid_argument("KRClassType: a class name's character sum must not be negative");
    }
    if (m_numTypes == 0) {
        std::memset(m_hash, 0, sizeof(m_hash));
    }
    // The new table is made before anything changes, so a failed allocation
    // leaves the registry as it was.
    KRClassType** table = new KRClassType*[static_cast<size_t>(m_numTypes) + 1];
    // Inserting at the bucket's start puts the new record ahead of older ones with the same name,
    // so getFromName's forward scan meets it first.
    const int first = m_hash[bucket];
    for (int i = 0; i < first; ++i) {
        table[i] = m_allTypes[i];
    }
    table[first] = this;
    for (int i = first; i < m_numTypes; ++i) {
        table[i + 1] = m_allTypes[i];
    }
    // Only later buckets shift. With "AB", 65 + 66 = 131 and 131 % 41 = 8, so entries 9 to 40 grow
    // by one and entry 8 stays.
    for (int k = bucket + 1; k < kNumBuckets; ++k) {
        ++m_hash[k];
    }
    // Both copy loops read the old table, so it can be freed only now.
    delete[] m_allTypes;
    m_allTypes = table;
    // This is the registration rank, not the table position, which changes as other records are
    // inserted.
    m_index = m_numTypes;
    ++m_numTypes;
}

int KRClassType::computeHashCode(const char* name) {
    if (name == nullptr) {
        return 0;
    }
    return characterSum(name) % kNumBuckets;
}

KRClassType* KRClassType::getFromName(const char* name) {
    if (name == nullptr || m_numTypes == 0) {
        return nullptr;
    }
    const int bucket = computeHashCode(name);
    if (bucket < 0) {
        return nullptr;
    }
    // Bucket 40 has no following entry, so the table's size closes it.
    const int end = bucket + 1 < kNumBuckets ? m_hash[bucket + 1] : m_numTypes;
    for (int i = m_hash[bucket]; i < end; ++i) {
        if (std::strcmp(m_allTypes[i]->m_name, name) == 0) {
            return m_allTypes[i];
        }
    }
    return nullptr;
}

KRTyped* KRClassType::createInstanceOf(const char* name, const KRClassType& expectedBase) {
    const KRClassType* type = getFromName(name);
    if (type == nullptr || !type->derivesFrom(expectedBase)) {
        return nullptr;
    }
    return type->createInstance();
}

int KRClassType::sizeOfHash(int bucket) {
    if (bucket < 0 || bucket >= kNumBuckets || m_numTypes == 0) {
        return 0;
    }
    const int end = bucket + 1 < kNumBuckets ? m_hash[bucket + 1] : m_numTypes;
    return end - m_hash[bucket];
}

void KRClassType::destroyAllTypes() {
    if (m_numTypes == 0) {
        return;
    }
    for (int i = m_numTypes - 1; i >= 0; --i) {
        delete m_allTypes[i];
    }
    delete[] m_allTypes;
    m_allTypes = nullptr;
    // The table is gone: the registry must read as empty, not as holding
    // entries of a freed table.
    m_numTypes = 0;
    std::memset(m_hash, 0, sizeof(m_hash));
}

int KRClassType::getNumTypes() { return m_numTypes; }

KRClassType* KRClassType::getTypeAtPosition(int position) {
    if (position < 0 || position >= m_numTypes) {
        return nullptr;
    }
    return m_allTypes[position];
}

int KRClassType::getBucketStart(int bucket) {
    if (bucket < 0 || bucket >= kNumBuckets || m_numTypes == 0) {
        return 0;
    }
    return m_hash[bucket];
}

KRClassType* KRClassType::getOrCreate(KRClassType*& slot, const char* name, Builder builder, Caster caster,
                                      BaseTester baseTester) {
    // Once slot is filled, the other arguments are ignored.
    if (slot == nullptr) {
        slot = new KRClassType(name, builder, caster, baseTester);
    }
    return slot;
}

KRTyped* KRClassType::createInstance() const { return m_builder != nullptr ? m_builder() : nullptr; }

KRTyped* KRClassType::castObject(KRTyped* object) const {
    if (object == nullptr || m_caster == nullptr) {
        return nullptr;
    }
    return m_caster(object);
}

bool KRClassType::derivesFrom(const KRClassType& base) const {
    if (this == &base) {
        return true;
    }
    return m_baseTester != nullptr && m_baseTester(base);
}
