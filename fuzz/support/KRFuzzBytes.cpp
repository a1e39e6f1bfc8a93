/*
 * Reads and writes values low byte first, the wider ones built from the narrower, so that a seed
 * decodes to what was written as long as takes follow the writes in order and width.
 */
#include "KRFuzzBytes.h"

#include <algorithm>
#include <cstring>

uint8_t KRFuzzBytes::takeByte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

uint16_t KRFuzzBytes::takeUInt16() {
    // Read in a statement of its own, because the operands of | have no fixed order of evaluation;
    // bytes 34 12 give 0x1234.
    const unsigned low = takeByte();
    return static_cast<uint16_t>(low | (static_cast<unsigned>(takeByte()) << 8));
}

uint32_t KRFuzzBytes::takeUInt32() {
    const uint32_t low = takeUInt16();
    return low | (static_cast<uint32_t>(takeUInt16()) << 16);
}

float KRFuzzBytes::takeFloatBits() {
    const uint32_t bits = takeUInt32();
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string KRFuzzBytes::takeBytes(size_t n) {
    const size_t length = std::min(n, remaining());
    std::string text(reinterpret_cast<const char*>(m_data + m_pos), length);
    m_pos += length;
    return text;
}

std::vector<std::string> KRFuzzBytes::split(const uint8_t* data, size_t size, const std::string& marker) {
    const std::string whole(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = whole.find(marker); at != std::string::npos; at = whole.find(marker, start)) {
        parts.push_back(whole.substr(start, at - start));
        start = at + marker.size();
    }
    // Added even when empty, so there is at least one part and callers may use parts[0] unchecked;
    // two markers in a row give an empty part between them.
    parts.push_back(whole.substr(start));
    return parts;
}

KRFuzzBytesWriter& KRFuzzBytesWriter::byte(uint8_t v) {
    m_bytes.push_back(static_cast<char>(v));
    return *this;
}

KRFuzzBytesWriter& KRFuzzBytesWriter::uint16(uint16_t v) {
    byte(static_cast<uint8_t>(v & 0xFFu));
    return byte(static_cast<uint8_t>(v >> 8));
}

KRFuzzBytesWriter& KRFuzzBytesWriter::uint32(uint32_t v) {
    uint16(static_cast<uint16_t>(v & 0xFFFFu));
    return uint16(static_cast<uint16_t>(v >> 16));
}

KRFuzzBytesWriter& KRFuzzBytesWriter::floatBits(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return uint32(bits);
}

KRFuzzBytesWriter& KRFuzzBytesWriter::string(const std::string& text) {
    // The length has to fit its one byte, so a text of 300 bytes is cut to 255.
    const size_t length = std::min<size_t>(text.size(), 255);
    byte(static_cast<uint8_t>(length));
    m_bytes.append(text, 0, length);
    return *this;
}
