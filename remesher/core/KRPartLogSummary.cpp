#include "remesher/core/KRPartLogSummary.h"

#include "framework/core/KRLogServer.h"

#include <algorithm>
#include <cctype>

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

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A duration ("0.031 s", "(1.20 s)") as "... s": parts that differ only in
// how long a step took are one text, so that the summed-up line is the
// same from run to run and on any thread count.
KRStringC withoutDurations(const std::string& text) {
    KRStringC out;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        while (j < text.size() && isDigit(text[j])) {
            ++j;
        }
        const bool startsWord = i == 0 || !(isDigit(text[i - 1]) || text[i - 1] == '.');
        if (j > i && startsWord && j + 1 < text.size() && text[j] == '.' && isDigit(text[j + 1])) {
            size_t k = j + 1;
            while (k < text.size() && isDigit(text[k])) {
                ++k;
            }
            const size_t unit = k < text.size() && text[k] == ' ' ? k + 1 : k;
            const bool seconds = unit < text.size() && text[unit] == 's' &&
                                 (unit + 1 == text.size() || !std::isalpha(static_cast<unsigned char>(text[unit + 1])));
            if (seconds) {
                out += "...";
                i = k;
                continue;
            }
        }
        out += text[i];
        ++i;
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
    return withoutDurations(line.substr(start, end - start));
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
