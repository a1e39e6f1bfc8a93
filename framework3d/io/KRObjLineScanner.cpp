/*
 * Reads a file block by block into one buffer and hands out the part up to the last line end where
 * it may be cut. nextLines moves the unfinished tail of the previous call to the front, then
 * alternates findCut and fill until a cut is found or the input ends. start has to be called
 * first, and again after a zero byte or a read error, which both stop the handing out.
 */
#include "framework3d/io/KRObjLineScanner.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace {

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

}  // namespace

void KRObjLineScanner::reserve(long long capacity) {
    if (capacity <= m_capacity) {
        return;
    }
    std::unique_ptr<char[]> grown(new char[static_cast<size_t>(capacity) + 1]);
    if (m_filled > 0) {
        std::memcpy(grown.get(), m_buffer.get(), static_cast<size_t>(m_filled));
    }
    m_buffer.swap(grown);
    m_capacity = capacity;
}

void KRObjLineScanner::start(FILE* file) {
    m_file = file;
    // Zeroed before reserve, which would otherwise copy the previous file's bytes into a grown
    // buffer.
    m_filled = 0;
    struct stat info {};
    const long long size = ::fstat(fileno(file), &info) == 0 ? static_cast<long long>(info.st_size) : s_chunkSize;
    // The one byte more than the size makes the first read come back short, which shows the end of
    // the file without growing the buffer: 1000 bytes are read with room for 1001.
    reserve(std::clamp<long long>(size + 1, 64, s_chunkSize));
    m_filled = 0;
    m_handedOut = 0;
    m_dropped = 0;
    m_zeroByteOffset = -1;
    m_endOfFile = false;
    m_readError = false;
}

bool KRObjLineScanner::fill() {
    if (m_endOfFile) {
        return false;
    }
    if (m_filled >= m_capacity) {
        reserve(m_capacity * 2);
    }
    const size_t room = static_cast<size_t>(m_capacity - m_filled);
    char* fresh = m_buffer.get() + m_filled;
    const size_t got = std::fread(fresh, 1, room, m_file);
    if (const void* zero = std::memchr(fresh, 0, got)) {
        // m_filled has not been advanced yet, so the sum counts from where start began reading.
        m_zeroByteOffset = m_dropped + m_filled + (static_cast<const char*>(zero) - fresh);
        m_endOfFile = true;
        return false;
    }
    m_filled += static_cast<long long>(got);
    if (got < room) {
        m_endOfFile = true;
        m_readError = std::ferror(m_file) != 0;
    }
    return got > 0;
}

long long KRObjLineScanner::findCut() const {
    const char* data = m_buffer.get();
    for (long long i = m_filled - 1; i >= 0; --i) {
        const char c = data[i];
        if (!isLineEnd(c)) {
            continue;
        }
        // A '\r' at the end of what was read may be followed by its '\n'.
        if (c == '\r' && i == m_filled - 1 && !m_endOfFile) {
            continue;
        }
        // "\r\n" counts as one line end, so the backslash is looked for before the '\r'.
        const long long before = (c == '\n' && i > 0 && data[i - 1] == '\r') ? i - 2 : i - 1;
        if (before >= 0 && data[before] == '\\') {
            continue;
        }
        return i + 1;
    }
    return 0;
}

bool KRObjLineScanner::nextLines(const char*& begin, const char*& end) {
    if (m_readError || m_zeroByteOffset >= 0) {
        return false;
    }
    if (m_handedOut > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_handedOut, static_cast<size_t>(m_filled - m_handedOut));
        m_filled -= m_handedOut;
        m_dropped += m_handedOut;
        m_handedOut = 0;
    }
    for (;;) {
        // At the end of the file no cut is needed: the whole rest goes out at once, even when its
        // last line ends in a backslash.
        const long long cut = m_endOfFile ? 0 : findCut();
        if (cut > 0) {
            m_handedOut = cut;
            break;
        }
        if (fill()) {
            continue;
        }
        if (m_readError || m_zeroByteOffset >= 0 || m_filled == 0) {
            return false;
        }
        if (!isLineEnd(m_buffer[m_filled - 1])) {
            m_buffer[m_filled++] = '\n';
        }
        m_handedOut = m_filled;
        break;
    }
    begin = m_buffer.get();
    end = m_buffer.get() + m_handedOut;
    return true;
}
