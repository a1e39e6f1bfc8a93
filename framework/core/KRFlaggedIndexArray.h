#pragma once

#include <type_traits>

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"

// One set of indices kept in one or both of two forms: a list in the order
// of addition and a KRBoolArray whose set bits are the indices. Each form is
// brought up to date from the other on demand.
//
// Each form is either owned (created here, deleted with this object) or
// borrowed from a caller who keeps it alive. The mesh selections read and set
// the six fields directly, so they are public; the update operations are const
// and change only these fields and the owned forms.
//
// A new set has both forms absent, both marked current (the empty set), and
// owns nothing. Indices must not be negative; a negative index is ignored by
// addIndex and toggleIndex.
template <typename T>
class KRFlaggedIndexArray {
    static_assert(std::is_same<T, int>::value, "the bit form is built from int index lists");

public:
    KRFlaggedIndexArray() = default;
    // Owned forms are copied; borrowed forms stay borrowed by both sets.
    KRFlaggedIndexArray(const KRFlaggedIndexArray& other)
        : m_bitsCurrent(other.m_bitsCurrent),
          m_listCurrent(other.m_listCurrent),
          m_ownsBits(other.m_ownsBits),
          m_ownsList(other.m_ownsList) {
        m_bits = other.m_ownsBits ? new KRBoolArray(*other.m_bits) : other.m_bits;
        try {
            m_list = other.m_ownsList ? new KRArray<T>(*other.m_list) : other.m_list;
        } catch (...) {
            if (m_ownsBits) {
                delete m_bits;
            }
            throw;
        }
    }
    KRFlaggedIndexArray(KRFlaggedIndexArray&& other) noexcept { swap(other); }
    KRFlaggedIndexArray& operator=(KRFlaggedIndexArray other) noexcept {
        swap(other);
        return *this;
    }
    ~KRFlaggedIndexArray() { releaseForms(); }

    // Exchanges both pointers and the four flags.
    void swap(KRFlaggedIndexArray& other) noexcept {
        std::swap(m_list, other.m_list);
        std::swap(m_bits, other.m_bits);
        std::swap(m_bitsCurrent, other.m_bitsCurrent);
        std::swap(m_listCurrent, other.m_listCurrent);
        std::swap(m_ownsBits, other.m_ownsBits);
        std::swap(m_ownsList, other.m_ownsList);
    }

    // Borrows bits as the set (the caller keeps it alive); an owned bit form is
    // deleted, the list becomes stale.
    void borrowBoolArray(KRBoolArray* bits) {
        if (m_ownsBits) {
            delete m_bits;
        }
        m_bits = bits;
        m_ownsBits = false;
        m_bitsCurrent = true;
        m_listCurrent = false;
    }
    // Borrows list as the set (the caller keeps it alive); an owned list is
    // deleted, the bits become stale.
    void borrowIndexArray(KRArray<T>* list) {
        if (m_ownsList) {
            delete m_list;
        }
        m_list = list;
        m_ownsList = false;
        m_listCurrent = true;
        m_bitsCurrent = false;
    }

    // When the bits are stale: marks them current and, when the list is
    // current and present, rebuilds them from it (an owned bit array is created
    // when none is attached); the bit count becomes the largest index + 1.
    void updateBoolArray() const {
        if (m_bitsCurrent) {
            return;
        }
        m_bitsCurrent = true;
        if (m_listCurrent && m_list) {
            attachBits();
            rebuildBitsFromList();
        }
    }
    // When the list is stale: marks it current and, when the bits are current
    // and present, replaces the list by the set indices in ascending order (an
    // owned list is created when none is attached). Such a list has lost the
    // order of addition.
    void updateIndexArray() const {
        if (m_listCurrent) {
            return;
        }
        m_listCurrent = true;
        if (m_bitsCurrent && m_bits) {
            attachList();
            rebuildListFromBits();
        }
    }

    // Attach an owned empty form when absent, bring it up to date, return it.
    KRBoolArray& getBoolArray() const {
        attachBits();
        updateBoolArray();
        return *m_bits;
    }
    KRArray<T>& getIndexArray() const {
        attachList();
        updateIndexArray();
        return *m_list;
    }

    // Adds i to the set (bit set, appended to the list); an index already in
    // the set changes nothing. Leaves both forms current.
    void addIndex(T i) {
        if (i < 0) {
            return;
        }
        prepareBothForms();
        if (i < m_bits->size() && m_bits->getBit(i)) {
            return;
        }
        append(i);
    }
    // Removes i when it is in the set (bit cleared, first occurrence removed
    // from the list, later entries keeping their order), adds it otherwise.
    // Leaves both forms current.
    void toggleIndex(T i) {
        if (i < 0) {
            return;
        }
        prepareBothForms();
        if (i < m_bits->size() && m_bits->getBit(i)) {
            m_bits->clearBit(i);
            const long long at = m_list->find(i);
            if (at >= 0) {
                m_list->erase(m_list->begin() + at);
            }
            return;
        }
        append(i);
    }

    // Empties the set: deletes the owned forms and detaches both; the bits are
    // marked current and the list stale.
    void clear() {
        releaseForms();
        m_bits = nullptr;
        m_list = nullptr;
        m_ownsBits = false;
        m_ownsList = false;
        m_bitsCurrent = true;
        m_listCurrent = false;
    }

    mutable KRArray<T>* m_list = nullptr;
    mutable KRBoolArray* m_bits = nullptr;
    mutable bool m_bitsCurrent = true;
    mutable bool m_listCurrent = true;
    mutable bool m_ownsBits = false;
    mutable bool m_ownsList = false;

private:
    void attachBits() const {
        if (!m_bits) {
            m_bits = new KRBoolArray();
            m_ownsBits = true;
        }
    }
    void attachList() const {
        if (!m_list) {
            m_list = new KRArray<T>();
            m_ownsList = true;
        }
    }
    void rebuildBitsFromList() const {
        m_bits->freeData();
        m_bits->set(m_list->size(), m_list->data(), false);
    }
    void rebuildListFromBits() const { m_bits->getIndicesSet(*m_list); }

    // Attaches owned forms where absent and makes both current.
    void prepareBothForms() {
        attachBits();
        attachList();
        if (m_listCurrent && !m_bitsCurrent) {
            rebuildBitsFromList();
        } else if (!m_listCurrent) {
            rebuildListFromBits();
        }
        m_bitsCurrent = true;
        m_listCurrent = true;
    }
    void append(T i) {
        if (i >= m_bits->size()) {
            m_bits->resize(static_cast<long long>(i) + 1, false);
        }
        m_bits->setBit(i);
        m_list->push_back(i);
    }
    void releaseForms() {
        if (m_ownsBits) {
            delete m_bits;
        }
        if (m_ownsList) {
            delete m_list;
        }
    }
};
