/*
 * Sorts the tags and drops duplicates, then finds each face's id by binary search in that list:
 * tags 7, -2, 7 leave the list -2, 7 and give ids 1, 0, 1.
 */
#include "algo/topology/KRDenseTagIds.h"

#include <algorithm>

KRDenseTagIds::KRDenseTagIds(const KRArray<int>& tags) : m_tagOfId(tags) {
    std::sort(m_tagOfId.begin(), m_tagOfId.end());
    m_tagOfId.resize(std::unique(m_tagOfId.begin(), m_tagOfId.end()) - m_tagOfId.begin());
    m_idOfFace.resize(tags.size());
    for (long long f = 0; f < tags.size(); ++f) {
        m_idOfFace[f] = idOfTag(tags[f]);
    }
}

int KRDenseTagIds::idOfTag(int tag) const {
    const int* found = std::lower_bound(m_tagOfId.begin(), m_tagOfId.end(), tag);
    // The search stops at the first entry not below tag, which may be a larger tag, hence the
    // equality test.
    return found != m_tagOfId.end() && *found == tag ? static_cast<int>(found - m_tagOfId.begin()) : -1;
}
