/*
 * Keeps one bit per id in m_used and searches for a clear one from m_searchStart, which spares
 * rescanning the taken ids at the front. Taking an id sets its bit and releasing it clears the
 * bit, pulling the mark back when needed.
 */
#include "framework/app/KRUIdGenerator2.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr long long kGrowth = 10;
// One more than the largest 32-bit id.
constexpr long long kIdLimit = 1LL << 32;

}  // namespace

void KRUIdGenerator2::swap(KRUIdGenerator2& other) noexcept {
    m_used.swap(other.m_used);
    std::swap(m_searchStart, other.m_searchStart);
}

unsigned int KRUIdGenerator2::getNewUId() {
    const long long free = m_used.findFirst(false, m_searchStart);
    if (free >= 0 && free < kIdLimit) {
        m_used.setBit(free);
        // The mark stays on the id just taken; the next search steps over its set bit.
        m_searchStart = free;
        return static_cast<unsigned int>(free);
    }
    // With no free bit found, the first id past the array is taken: size 10 grows to 20 and yields
    // id 10.
    const long long id = m_used.size();
    if (id >= kIdLimit) {
        throw std::length_error("KRUIdGenerator2: every id is taken");
    }
    m_used.resize(id + kGrowth, false);
    m_used.setBit(id);
    m_searchStart = id + 1;
    return static_cast<unsigned int>(id);
}

bool KRUIdGenerator2::getThisUId(unsigned int id) {
    const long long wanted = id;
    if (wanted < m_used.size()) {
        if (m_used.getBit(wanted)) {
            return false;
        }
        m_used.setBit(wanted);
        return true;
    }
    // From size 10, id 12 grows the array to 20 and id 50 grows it to 51.
    m_used.resize(std::max(wanted + 1, m_used.size() + kGrowth), false);
    m_used.setBit(wanted);
    return true;
}

void KRUIdGenerator2::releaseUId(unsigned int id) {
    const long long released = id;
    if (released >= m_used.size()) {
        return;
    }
    m_used.clearBit(released);
    // Without this the next search would start above the freed id and miss it.
    if (released < m_searchStart) {
        m_searchStart = released;
    }
}

void KRUIdGenerator2::reserve(int n) { m_used.resize(n, false); }

void KRUIdGenerator2::clear() {
    m_used.clearArray();
    m_searchStart = 0;
}
