/*
 * Maintains one list of parameters per id, which lets a pool find a parameter by hashing its id.
 * append creates a list together with its first element, and remove and rename delete a list that
 * runs empty, so findFirst can take the front without a check. countOf, append and remove go by
 * the parameter's current id, so after an id change rename has to run before they can find the old
 * listings.
 */
#include "framework/params/KRParamIdIndex.h"

#include "framework/params/KRParam.h"

#include <algorithm>
#include <functional>
#include <string>

std::size_t KRParamIdIndex::IdHash::operator()(const KRStringC& id) const noexcept {
    return std::hash<std::string>()(id);
}

KRParam* KRParamIdIndex::findFirst(const KRStringC& id) const {
    const auto found = m_lists.find(id);
    return found == m_lists.end() ? nullptr : found->second.front();
}

long long KRParamIdIndex::countOf(const KRParam* param) const {
    const auto found = m_lists.find(param->getId());
    if (found == m_lists.end()) {
        return 0;
    }
    return std::count(found->second.begin(), found->second.end(), param);
}

void KRParamIdIndex::append(KRParam* param) {
    const auto found = m_lists.find(param->getId());
    if (found != m_lists.end()) {
        found->second.push_back(param);
        return;
    }
    m_lists.emplace(param->getId(), EntryList(1, param));
}

void KRParamIdIndex::remove(const KRParam* param, long long rank) {
    const auto found = m_lists.find(param->getId());
    if (found == m_lists.end()) {
        return;
    }
    EntryList& list = found->second;
    for (long long i = 0; i < list.size(); ++i) {
        // The rank counts down only on listings of param, because the first condition
        // short-circuits for others. In the list p, q, p with rank 1, the first p lowers it to 0,
        // q is skipped and the last p is erased.
        if (list[i] != param || rank-- > 0) {
            continue;
        }
        list.erase(list.begin() + i);
        if (list.empty()) {
            m_lists.erase(found);
        }
        return;
    }
}

void KRParamIdIndex::rename(KRParam* param, const KRStringC& formerId, const KRArray<KRCountedPtr<KRParam>>& entries) {
    const auto former = m_lists.find(formerId);
    if (former == m_lists.end()) {
        return;
    }
    // A reference, not the iterator: adding a list below may rehash, which
    // moves no element.
    EntryList& formerList = former->second;
    const long long count = std::count(formerList.begin(), formerList.end(), param);
    if (count == 0) {
        return;
    }
    const KRStringC& id = param->getId();
    const auto current = m_lists.find(id);
    if (current == m_lists.end()) {
        m_lists.emplace(id, EntryList(count, param));
    } else {
        // Other entries have the new id: only the pool's order tells where
        // param's entries stand among them.
        EntryList merged;
        // param already has its new id, so this walk picks up its entries together with those that
        // had the id before.
        for (const KRCountedPtr<KRParam>& entry : entries) {
            if (entry->getId() == id) {
                merged.push_back(entry.get());
            }
        }
        current->second.swap(merged);
    }
    formerList.erase(std::remove(formerList.begin(), formerList.end(), param), formerList.end());
    if (formerList.empty()) {
        m_lists.erase(formerId);
    }
}
