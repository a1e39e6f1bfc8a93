/*
 * Converts between raw bytes and base64 text. Encoding packs three bytes at a time into a 24-bit
 * number and cuts it into four 6-bit digits; decoding gathers four digits and reverses this,
 * checking the padding as it goes. Decoded bytes collect in a local string, so a failure leaves
 * the caller's untouched.
 */
#include "framework3d/io/fbx/KRFbxBase64.h"

namespace {

const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of a digit, -1 for the padding and -2 for anything else.
int digitValue(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return c == '=' ? -1 : -2;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string KRFbxBase64::encode(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast through unsigned char keeps bytes from 0x80 up from being sign-extended over
        // the rest of the chunk. "Man" gives 0x4D616E, digits 19, 22, 5, 46, so "TWFu"; a lone "M"
        // gives "TQ==".
        unsigned int chunk = static_cast<unsigned int>(static_cast<unsigned char>(bytes[i])) << 16;
        chunk |= i + 1 < bytes.size() ? static_cast<unsigned int>(static_cast<unsigned char>(bytes[i + 1])) << 8 : 0;
        chunk |= i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        out += kDigits[(chunk >> 18) & 63];
        out += kDigits[(chunk >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(chunk >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[chunk & 63] : '=';
    }
    return out;
}

bool KRFbxBase64::decode(const std::string& text, std::string& out) {
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    int group[4];
    int filled = 0;
    bool ended = false;
    for (const char c : text) {
        if (isBlank(c)) {
            continue;
        }
        const int value = digitValue(c);
        // Nothing but padding may follow padding, and padding takes at most
        // the last two places of a group.
        if (value == -2 || (ended && value != -1) || (value == -1 && filled < 2)) {
            return false;
        }
        // Stays set across groups, so "TQ==TWFu" fails at its second "T".
        ended = ended || value == -1;
        group[filled++] = value;
        if (filled < 4) {
            continue;
        }
        filled = 0;
        // Padding is stored as -1, which would set every bit of the chunk if it were not replaced
        // by 0.
        const unsigned int chunk = (static_cast<unsigned int>(group[0]) << 18) |
                                   (static_cast<unsigned int>(group[1]) << 12) |
                                   (static_cast<unsigned int>(group[2] < 0 ? 0 : group[2]) << 6) |
                                   static_cast<unsigned int>(group[3] < 0 ? 0 : group[3]);
        bytes += static_cast<char>((chunk >> 16) & 0xff);
        if (group[2] >= 0) {
            bytes += static_cast<char>((chunk >> 8) & 0xff);
        }
        if (group[3] >= 0) {
            bytes += static_cast<char>(chunk & 0xff);
        }
    }
    // A group left incomplete, as in "TWF", fails; empty or all-blank text passes and gives no
    // bytes.
    if (filled != 0) {
        return false;
    }
    out.swap(bytes);
    return true;
}
