/*
 * Hands out ids from a linked list of released ones, and from the counter m_count once that list
 * is empty. Releasing an id feeds one or the other, so ids in the list stay below the counter as
 * long as callers release each id once. The generator owns its list items, and copies duplicate
 * them, so two generators share no item.
 */
#include "framework/app/KRUIdGenerator.h"

#include <climits>
#include <stdexcept>

KRUIdGenerator::KRUIdGenerator(const KRUIdGenerator& other)
    : m_count(other.m_count), m_freeList(copyList(other.m_freeList)) {}

KRUIdGenerator& KRUIdGenerator::operator=(const KRUIdGenerator& other) {
    if (this == &other) {
        return *this;
    }
    // Copied first, so that a failed copy leaves this generator as it was.
    KRFreeUIdItem* copy = copyList(other.m_freeList);
    freeList();
    m_freeList = copy;
    m_count = other.m_count;
    return *this;
}

KRUIdGenerator::~KRUIdGenerator() { freeList(); }

unsigned int KRUIdGenerator::getNewUId() {
    if (m_freeList != nullptr) {
        KRFreeUIdItem* item = m_freeList;
        const unsigned int id = item->m_uid;
        m_freeList = item->m_next;
        delete item;
        return id;
    }
    // Another increment would wrap the counter to 0 and hand out ids that are already in use.
    if (m_count == UINT_MAX) {
        throw std::length_error("KRUIdGenerator: every id is taken");
    }
    return m_count++;
}

void KRUIdGenerator::releaseUId(unsigned int id) {
    // Compared in 64 bits: id + 1 must not wrap to 0 for the largest id.
    if (static_cast<unsigned long long>(id) + 1 == m_count) {
        m_count = id;
        return;
    }
    auto* item = new KRFreeUIdItem();
    item->m_uid = id;
    item->m_next = m_freeList;
    m_freeList = item;
}

void KRUIdGenerator::clear() {
    freeList();
    m_count = 0;
}

int KRUIdGenerator::getNumFreeUIds() const {
    int count = 0;
    for (const KRFreeUIdItem* item = m_freeList; item != nullptr; item = item->m_next) {
        ++count;
    }
    return count;
}

void KRUIdGenerator::freeList() {
    // Iterative: a long free list must not exhaust the stack.
    while (m_freeList != nullptr) {
        KRFreeUIdItem* next = m_freeList->m_next;
        delete m_freeList;
        m_freeList = next;
    }
}

KRFreeUIdItem* KRUIdGenerator::copyList(const KRFreeUIdItem* first) {
    KRFreeUIdItem* head = nullptr;
    // Points at the pointer to fill next, first head and then the last copy's m_next, which keeps
    // the order without a special case for the first item.
    KRFreeUIdItem** link = &head;
    try {
        for (const KRFreeUIdItem* item = first; item != nullptr; item = item->m_next) {
            auto* copy = new KRFreeUIdItem();
            copy->m_uid = item->m_uid;
            *link = copy;
            link = &copy->m_next;
        }
    } catch (...) {
        // The caller has not received the list yet, so the items copied so far must be freed here.
        while (head != nullptr) {
            KRFreeUIdItem* next = head->m_next;
            delete head;
            head = next;
        }
        throw;
    }
    return head;
}
