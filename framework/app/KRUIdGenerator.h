#pragma once

// One released id in the free list of a KRUIdGenerator: the id and the next
// item. Both 0 after construction and after clear(); copies copy both.
class KRFreeUIdItem {
public:
    KRFreeUIdItem() = default;
    KRFreeUIdItem(const KRFreeUIdItem&) = default;
    KRFreeUIdItem& operator=(const KRFreeUIdItem&) = default;
    // Owns nothing: the generator frees its items.
    ~KRFreeUIdItem() = default;

    void clear() {
        m_uid = 0;
        m_next = nullptr;
    }

    unsigned int m_uid = 0;
    KRFreeUIdItem* m_next = nullptr;
};

// Unique ids handed out by a counter, released ids being handed out again
// first (the most recently released first). Releasing the last id handed out
// lowers the counter instead.
//
// Each id must be released at most once and only after it was handed out;
// this is the caller's to keep and is not checked. When the counter has
// handed out every 32-bit id and none is free, getNewUId throws
// std::length_error rather than wrap around.
class KRUIdGenerator {
public:
    // Counter 0, no free id.
    KRUIdGenerator() = default;
    // The counter and a copy of the free list in the same order.
    KRUIdGenerator(const KRUIdGenerator& other);
    KRUIdGenerator& operator=(const KRUIdGenerator& other);
    ~KRUIdGenerator();

    // The most recently released id when there is one; otherwise the
    // counter, which then moves up one.
    unsigned int getNewUId();
    // Nothing to claim with a counter: true.
    bool getThisUId(unsigned int) { return true; }
    // The counter moves down when id is the last one handed out; otherwise
    // id goes to the front of the free list.
    void releaseUId(unsigned int id);
    // Counter 0, no free id.
    void clear();

    // The counter: ids 0 to getUIDMaxCount() - 1 were handed out.
    unsigned int getUIDMaxCount() const { return m_count; }
    // The number of released ids waiting in the free list.
    int getNumFreeUIds() const;

private:
    void freeList();
    // The free list of other copied in order; the caller owns the items.
    static KRFreeUIdItem* copyList(const KRFreeUIdItem* first);

    unsigned int m_count = 0;
    KRFreeUIdItem* m_freeList = nullptr;
};
