#pragma once

#include "framework/core/KRArray.h"

// A dense numbering of per-face int tags (polygroups, material ids). Hosts
// hand over 32-bit ids that may be negative or huge, so a table indexed by a
// tag would be as large as the largest id (or written out of bounds); the
// algorithms index their tables by the dense id instead and map it back to
// the tag. Dense ids run from 0 to count - 1 in ascending tag order.
class KRDenseTagIds {
public:
    // Numbers the distinct values of tags (every int value is a tag).
    explicit KRDenseTagIds(const KRArray<int>& tags);

    int count() const { return static_cast<int>(m_tagOfId.size()); }
    // The dense id of the tag of face f; -1 for a face beyond the tags.
    int idOfFace(long long f) const { return f >= 0 && f < m_idOfFace.size() ? m_idOfFace[f] : -1; }
    int tagOfId(int id) const { return m_tagOfId[id]; }
    // -1 when no face carries the tag.
    int idOfTag(int tag) const;
    bool isUsed(int tag) const { return idOfTag(tag) >= 0; }
    const KRArray<int>& idOfFace() const { return m_idOfFace; }

private:
    KRArray<int> m_tagOfId;
    KRArray<int> m_idOfFace;
};
