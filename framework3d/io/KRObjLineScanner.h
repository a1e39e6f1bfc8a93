#pragma once

#include <cstdio>
#include <memory>

// Hands out an open text file as runs of whole lines, read in 4 MiB chunks
// into one reused buffer, so that the record parsers never see a line cut by
// a chunk border and need no per-line allocation.
//
// A run ends just after a line end ('\n' or '\r'). A run is never cut at a
// line end that follows a backslash (a continued line stays whole) nor
// between '\r' and a '\n' still to be read. The last line of the file gets a
// '\n' appended when it has none, so every line of a run ends with a line
// end. A line longer than the buffer makes the buffer grow. A file smaller
// than a chunk gets a buffer of its size.
class KRObjLineScanner {
public:
    static constexpr long long s_chunkSize = 4194304;

    KRObjLineScanner() = default;
    KRObjLineScanner(const KRObjLineScanner&) = delete;
    KRObjLineScanner& operator=(const KRObjLineScanner&) = delete;

    // Starts reading the file from its current position; the buffer is
    // allocated on first use and kept for the next file.
    void start(FILE* file);
    // The next run [begin, end), valid until the next call; false at the end
    // of the file and after a read error.
    bool nextLines(const char*& begin, const char*& end);
    bool hadReadError() const { return m_readError; }
    // Text holds no zero byte: the scanning stops at the first chunk that
    // has one (so a file of zeros is not read to its end, nor taken as one
    // endless line). Its offset in the file, or -1.
    long long getZeroByteOffset() const { return m_zeroByteOffset; }

private:
    // Reads more bytes after the kept ones; false when nothing more came.
    bool fill();
    // Room for at least capacity bytes and the appended line end, the filled
    // bytes kept.
    void reserve(long long capacity);
    // One past the last line end at which the filled bytes may be cut; 0 when
    // there is none.
    long long findCut() const;

    FILE* m_file = nullptr;
    // Not value-initialised: every byte is read before it is looked at.
    std::unique_ptr<char[]> m_buffer;
    long long m_capacity = 0;
    long long m_filled = 0;
    long long m_handedOut = 0;
    // Bytes of the file before the buffer's first one.
    long long m_dropped = 0;
    long long m_zeroByteOffset = -1;
    bool m_endOfFile = false;
    bool m_readError = false;
};
