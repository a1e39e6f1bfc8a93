/*
 * Collects text in one buffer and passes it to the stream whenever room is short; after the last
 * record flush() must be called, since no destructor writes out the remainder.
 */
#include "framework3d/io/KRObjTextWriter.h"

namespace {

constexpr long long kBufferSize = 1 << 20;

}  // namespace

KRObjTextWriter::KRObjTextWriter(FILE* file) : m_file(file), m_buffer(kBufferSize) {
    m_cursor = m_buffer.data();
    m_end = m_buffer.data() + m_buffer.size();
}

void KRObjTextWriter::put(const char* text, size_t length) {
    while (length > 0) {
        room(1);
        const size_t part = std::min(length, static_cast<size_t>(m_end - m_cursor));
        std::memcpy(m_cursor, text, part);
        m_cursor += part;
        text += part;
        length -= part;
    }
}

bool KRObjTextWriter::flush() {
    const size_t pending = static_cast<size_t>(m_cursor - m_buffer.data());
    // Rewound even after a failure, so later puts still find room and never run past m_end.
    m_cursor = m_buffer.data();
    if (m_failed || pending == 0) {
        return !m_failed;
    }
    if (!m_file || std::fwrite(m_buffer.data(), 1, pending, m_file) != pending) {
        m_failed = true;
    }
    return !m_failed;
}
