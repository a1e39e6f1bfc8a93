#pragma once

#include "framework/core/KRArray.h"
#include "framework3d/io/KRObjNumberServer.h"

#include <cstdio>
#include <cstring>

// Buffered text output of the OBJ and MTL writers: records are assembled in
// a 1 MiB buffer with the hand-written number printing of KRObjNumberServer
// and handed to the stream in large writes. Every write is checked: once one
// is short, the writer stays failed and writes nothing more.
class KRObjTextWriter {
public:
    explicit KRObjTextWriter(FILE* file);
    KRObjTextWriter(const KRObjTextWriter&) = delete;
    KRObjTextWriter& operator=(const KRObjTextWriter&) = delete;

    void put(char c) {
        room(1);
        *m_cursor++ = c;
    }
    void put(const char* text) { put(text, std::strlen(text)); }
    void put(const char* text, size_t length);
    void putInt(long long value) {
        room(KRObjNumberServer::s_maxNumberChars);
        m_cursor = KRObjNumberServer::formatInt(m_cursor, value);
    }
    void putFloat(float value, char conversion, int precision) {
        room(KRObjNumberServer::s_maxNumberChars);
        m_cursor = KRObjNumberServer::formatFloat(m_cursor, value, conversion, precision);
    }
    void putShortestFloat(float value) {
        room(KRObjNumberServer::s_maxNumberChars);
        m_cursor = KRObjNumberServer::formatShortestFloat(m_cursor, value);
    }
    // Hands the buffer to the stream; false once any write was short.
    bool flush();
    bool failed() const { return m_failed; }

private:
    void room(size_t bytes) {
        if (static_cast<size_t>(m_end - m_cursor) < bytes) {
            flush();
        }
    }

    FILE* m_file;
    KRArray<char> m_buffer;
    char* m_cursor;
    char* m_end;
    bool m_failed = false;
};
