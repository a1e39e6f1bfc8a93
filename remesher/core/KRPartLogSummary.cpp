#include "remesher/core/KRPartLogSummary.h"

#include "framework/core/KRLogServer.h"

#include <algorithm>

namespace {

// 99950 as "99,950": the figures a user reads.
KRStringC withThousands(long long n) {
    const KRStringC digits = KRStringC::SPrintf("%lld", n);
    KRStringC out;
    const size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(digits, 0, first);
    for (size_t i = first; i < digits.size(); i += 3) {
        out += ',';
        out.append(digits, i, 3);
    }
    return out;
}

// A captured line without its time prefix ("3.103s: "), its part
// ("Part 12: ") and its line end: what parts have in common.
KRStringC partText(const KRStringC& line) {
    size_t start = line.find("s: ");
    start = start == std::string::npos ? 0 : start + 3;
    if (line.compare(start, 5, "Part ") == 0) {
        const size_t colon = line.find(": ", start);
        if (colon != std::string::npos) {
            start = colon + 2;
        }
    }
    size_t end = line.size();
    while (end > start && (line[end - 1] == '\n' || line[end - 1] == '\r')) {
        --end;
    }
    return KRStringC(line.substr(start, end - start));
}

}  // namespace

void KRPartLogSummary::addPart(const KRArray<KRStringC>& lines, bool told) {
    ++m_parts;
    if (told || m_parts <= kPartsTold) {
        KRLogServer::writeUserLogLines(lines);
        return;
    }
    ++m_summed;
    for (const KRStringC& line : lines) {
        count(line);
    }
}

void KRPartLogSummary::count(const KRStringC& line) {
    const KRStringC text = partText(line);
    const auto found = m_textIndex.find(text);
    if (found != m_textIndex.end()) {
        ++m_counts[found->second];
        return;
    }
    m_textIndex.emplace(text, static_cast<int>(m_texts.size()));
    m_texts.push_back(text);
    m_counts.push_back(1);
}

KRStringC KRPartLogSummary::summary() const {
    if (m_summed == 0) {
        return KRStringC();
    }
    KRStringC line = withThousands(m_summed);
    line += m_summed == 1 ? " more part: " : " more parts: ";
    if (m_texts.empty()) {
        line += "nothing to tell";
        return line;
    }
    KRArray<int> order;
    for (int i = 0; i < m_texts.size(); ++i) {
        order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return m_counts[a] > m_counts[b]; });
    long long others = 0;
    for (int k = 0; k < order.size(); ++k) {
        if (k >= kTextsListed) {
            others += m_counts[order[k]];
            continue;
        }
        if (k > 0) {
            line += "; ";
        }
        line += m_texts[order[k]] + " (" + withThousands(m_counts[order[k]]) + ")";
    }
    if (others > 0) {
        line += "; other lines (" + withThousands(others) + ")";
    }
    return line;
}

void KRPartLogSummary::finish() {
    const KRStringC line = summary();
    if (!line.empty()) {
        KRLogServer::userLog(line);
    }
}
