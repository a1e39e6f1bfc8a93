#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Fuzz input read as a stream of small fixed-width values, and the writer of
// the same stream for seeds. Each value takes a fixed number of bytes, so a
// mutation of one byte changes one value and leaves the rest of the input's
// structure in place. An input that runs out reads as zeros.
class KRFuzzBytes {
public:
    KRFuzzBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    size_t remaining() const { return m_size - m_pos; }
    uint8_t takeByte();
    bool takeBool() { return (takeByte() & 1u) != 0; }
    uint16_t takeUInt16();
    int16_t takeInt16() { return static_cast<int16_t>(takeUInt16()); }
    uint32_t takeUInt32();
    // The four bytes as a float's bits: NaN, infinities and huge values
    // come from here.
    float takeFloatBits();
    // A value in [0, count) from two bytes; 0 when count is 0.
    int takeIndex(int count) { return count > 0 ? static_cast<int>(takeUInt16() % static_cast<unsigned>(count)) : 0; }
    // At most n bytes (fewer when the input runs out).
    std::string takeBytes(size_t n);
    // A length byte, then at most that many bytes.
    std::string takeString() { return takeBytes(takeByte()); }

    // The parts of an input cut at every occurrence of marker.
    static std::vector<std::string> split(const uint8_t* data, size_t size, const std::string& marker);

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Writes the values KRFuzzBytes reads, in the same widths.
class KRFuzzBytesWriter {
public:
    KRFuzzBytesWriter& byte(uint8_t v);
    KRFuzzBytesWriter& boolean(bool v) { return byte(v ? 1 : 0); }
    KRFuzzBytesWriter& uint16(uint16_t v);
    KRFuzzBytesWriter& int16(int16_t v) { return uint16(static_cast<uint16_t>(v)); }
    KRFuzzBytesWriter& uint32(uint32_t v);
    KRFuzzBytesWriter& floatBits(float v);
    KRFuzzBytesWriter& string(const std::string& text);

    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};
