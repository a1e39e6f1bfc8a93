#pragma once

// Builds expected binary-file contents byte by byte, little-endian, from
// shifts of the values: independent of how KRBinaryFile lays out memory.

#include <cstdint>
#include <cstring>
#include <string>

class KRTestBytes {
public:
    KRTestBytes& u8(unsigned v) {
        m_bytes.push_back(static_cast<char>(v & 0xFFu));
        return *this;
    }
    KRTestBytes& u16(unsigned v) { return little(v, 2); }
    KRTestBytes& u32(std::uint32_t v) { return little(v, 4); }
    KRTestBytes& i32(int v) { return u32(static_cast<std::uint32_t>(v)); }
    KRTestBytes& u64(std::uint64_t v) { return little(v, 8); }
    // A size field of the given width.
    KRTestBytes& size(std::uint64_t v, bool use64) { return use64 ? u64(v) : u32(static_cast<std::uint32_t>(v)); }
    KRTestBytes& f32(float v) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    KRTestBytes& f64(double v) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        return u64(bits);
    }
    // An int32 length, then the bytes.
    KRTestBytes& str(const std::string& s) {
        i32(static_cast<int>(s.size()));
        return raw(s);
    }
    KRTestBytes& raw(const std::string& s) {
        m_bytes += s;
        return *this;
    }
    // Bytes written as hexadecimal digit pairs, spaces between them ignored
    // (a hex dump pasted as it stands).
    KRTestBytes& hex(const std::string& digits) {
        int high = -1;
        for (char c : digits) {
            const int value = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (value < 0) {
                continue;
            }
            if (high < 0) {
                high = value;
            } else {
                u8(static_cast<unsigned>(high * 16 + value));
                high = -1;
            }
        }
        return *this;
    }
    // A bloc header whose size covers the header and body.
    KRTestBytes& bloc(std::uint32_t id, const KRTestBytes& body) {
        u32(id);
        u32(static_cast<std::uint32_t>(8 + body.bytes().size()));
        return raw(body.bytes());
    }

    const std::string& bytes() const { return m_bytes; }

private:
    KRTestBytes& little(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) {
            u8(static_cast<unsigned>(v >> (8 * i)));
        }
        return *this;
    }

    std::string m_bytes;
};
