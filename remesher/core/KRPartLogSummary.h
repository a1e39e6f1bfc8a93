#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"

#include <string>
#include <unordered_map>

// The user-log lines of a run's parts, given in part order. The first parts'
// lines are written as they are; past them, the parts that went well are
// summed up in one line at the end ("99,950 more parts: solved again with a
// split of its own triangles: whole (99,950)"): a soup of separate triangles
// otherwise told one line a part, 100,000 lines nobody reads. A part that
// must be told (its result damaged, its pipeline failed) keeps its own
// lines wherever it comes.
class KRPartLogSummary {
public:
    // The parts whose lines are written as they are.
    static constexpr long long kPartsTold = 50;
    // The most distinct texts the summing-up line lists, the most frequent
    // first; the others are counted together.
    static constexpr int kTextsListed = 8;

    // The next part's lines (each as the user log captured it, with its time
    // prefix); `told` keeps them whatever the part's place.
    void addPart(const KRArray<KRStringC>& lines, bool told);
    // The next part is past the parts told as they are: its lines are to be
    // kept for addPart, not written as they come.
    bool summingUp() const { return m_parts >= kPartsTold; }
    // The summing-up line, written once the parts are over; nothing when no
    // part was summed up.
    void finish();
    // The summing-up line finish writes; empty when no part was summed up.
    KRStringC summary() const;

private:
    void count(const KRStringC& line);

    long long m_parts = 0;
    long long m_summed = 0;
    KRArray<KRStringC> m_texts;
    KRArray<long long> m_counts;
    std::unordered_map<std::string, int> m_textIndex;
};
