#pragma once

class KRTyped;

// The run-time record of one class deriving from KRTyped: its registered
// name, a builder making a new default instance and a caster testing whether
// an object belongs to the class. Every record is entered, by name, in one
// process-wide registry so that objects can be created from a class name read
// from a file.
//
// The registry is a table grouped in 41 buckets by a hash of the name; inside
// a bucket the most recently registered record comes first, so a lookup finds
// the last record registered under a name. It has no lock and no removal of
// single entries: it is filled while the program loads and only read after.
//
// The registry's storage is plain zero-initialised data, set before any
// dynamic initialiser runs, so a class type may be registered from any unit's
// static initialiser whatever the order of initialisation between units.
//
// Records are compared by identity: two class types are the same class
// exactly when they are the same record. A copy of a record is not registered
// and compares unequal to it.
class KRClassType {
public:
    typedef KRTyped* (*Builder)();
    typedef KRTyped* (*Caster)(KRTyped*);
    // Answers whether the record's class is the given class or derives from
    // it, without needing an object.
    typedef bool (*BaseTester)(const KRClassType& base);

    static constexpr int kNumBuckets = 41;

    // Records the name (not copied: it must live as long as the process, as a
    // class name literal does) and registers the new record. A null name is
    // registered as the empty name. Throws std::invalid_argument, registering
    // nothing, when the name's character sum is negative (possible only for
    // names holding bytes above 127): such a name could never be looked up.
    // Throws std::bad_alloc, registering nothing, when the table cannot grow.
    explicit KRClassType(const char* name);
    KRClassType(const char* name, Builder builder, Caster caster, BaseTester baseTester);
    KRClassType(const KRClassType&) = default;
    KRClassType& operator=(const KRClassType&) = default;
    ~KRClassType() = default;

    // The record registered last under exactly this name; null when there is
    // none, for a null name, or for a name whose character sum is negative.
    static KRClassType* getFromName(const char* name);

    // The checked creation used when reading objects by class name: a new
    // default instance of the class registered under name, only when that
    // class is expectedBase or derives from it. Null, constructing nothing,
    // when the name is unknown, the class does not derive from expectedBase
    // or has no builder (abstract classes). The caller owns the new object.
    static KRTyped* createInstanceOf(const char* name, const KRClassType& expectedBase);

    // The bucket of a name: the sum of its characters, each a signed 8-bit
    // value, modulo 41 with the sign of the sum (truncating division). The
    // empty name and a null name are in bucket 0.
    static int computeHashCode(const char* name);
    // The number of registered records in a bucket; 0 outside 0 to 40.
    static int sizeOfHash(int bucket);
    // Deletes every registered record and the table, leaving an empty
    // registry. Only for the very end of the process: every pointer to a
    // record, including each class's cached class type, dangles afterwards.
    static void destroyAllTypes();

    // Read access to the table, for diagnostics and tests.
    static int getNumTypes();
    // The record at a table position; null outside 0 to getNumTypes() - 1.
    static KRClassType* getTypeAtPosition(int position);
    // The table position of a bucket's first record (the number of records in
    // lower buckets); 0 outside 0 to 40.
    static int getBucketStart(int bucket);

    // Creates the record of a class on its first request and caches it in
    // slot; later requests return the cached record. The record is cached only
    // once it is fully built: on failure the exception propagates and slot
    // stays null.
    static KRClassType* getOrCreate(KRClassType*& slot, const char* name, Builder builder, Caster caster,
                                    BaseTester baseTester);

    const char* getName() const { return m_name; }
    // The number of records registered before this one.
    int getIndex() const { return m_index; }
    Builder getBuilder() const { return m_builder; }
    Caster getCaster() const { return m_caster; }

    // A new default instance from the builder, null without a builder. The
    // caller owns it and deletes it through its virtual destructor.
    KRTyped* createInstance() const;
    // The caster applied to object: its KRTyped view when it is of this class
    // or derives from it, null otherwise, for null, or without a caster.
    KRTyped* castObject(KRTyped* object) const;
    // True when this class is base or derives from it. A record without a
    // base tester knows only itself.
    bool derivesFrom(const KRClassType& base) const;

    bool operator==(const KRClassType& other) const { return this == &other; }
    bool operator!=(const KRClassType& other) const { return this != &other; }

private:
    void registerSelf();

    const char* m_name = "";
    int m_index = 0;
    Builder m_builder = nullptr;
    Caster m_caster = nullptr;
    BaseTester m_baseTester = nullptr;

    static KRClassType** m_allTypes;
    static int m_numTypes;
    static int m_hash[kNumBuckets];
};
