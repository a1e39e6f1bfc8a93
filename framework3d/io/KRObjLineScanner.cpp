#include "KRObjLineScanner.h"

#include <cstring>

namespace {

bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}

}  // namespace

void KRObjLineScanner::start(FILE* file) {
    m_file = file;
    if (m_buffer.size() < s_chunkSize + 1) {
        m_buffer.resize(s_chunkSize + 1);
    }
    m_filled = 0;
    m_handedOut = 0;
    m_endOfFile = false;
    m_readError = false;
}

bool KRObjLineScanner::fill() {
    if (m_endOfFile) {
        return false;
    }
    // One byte stays free for the line end given to an unterminated last line.
    if (m_filled + 1 >= m_buffer.size()) {
        m_buffer.resize(m_buffer.size() * 2);
    }
    const size_t room = static_cast<size_t>(m_buffer.size() - 1 - m_filled);
    const size_t got = std::fread(m_buffer.data() + m_filled, 1, room, m_file);
    m_filled += static_cast<long long>(got);
    if (got < room) {
        m_endOfFile = true;
        m_readError = std::ferror(m_file) != 0;
    }
    return got > 0;
}

long long KRObjLineScanner::findCut() const {
    const char* data = m_buffer.data();
    for (long long i = m_filled - 1; i >= 0; --i) {
        const char c = data[i];
        if (!isLineEnd(c)) {
            continue;
        }
        // A '\r' at the end of what was read may be followed by its '\n'.
        if (c == '\r' && i == m_filled - 1 && !m_endOfFile) {
            continue;
        }
        const long long before = (c == '\n' && i > 0 && data[i - 1] == '\r') ? i - 2 : i - 1;
        if (before >= 0 && data[before] == '\\') {
            continue;
        }
        return i + 1;
    }
    return 0;
}

bool KRObjLineScanner::nextLines(const char*& begin, const char*& end) {
    if (m_readError) {
        return false;
    }
    if (m_handedOut > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_handedOut, static_cast<size_t>(m_filled - m_handedOut));
        m_filled -= m_handedOut;
        m_handedOut = 0;
    }
    for (;;) {
        const long long cut = m_endOfFile ? 0 : findCut();
        if (cut > 0) {
            m_handedOut = cut;
            break;
        }
        if (fill()) {
            continue;
        }
        if (m_readError || m_filled == 0) {
            return false;
        }
        if (!isLineEnd(m_buffer[m_filled - 1])) {
            m_buffer[m_filled++] = '\n';
        }
        m_handedOut = m_filled;
        break;
    }
    begin = m_buffer.data();
    end = m_buffer.data() + m_handedOut;
    return true;
}
