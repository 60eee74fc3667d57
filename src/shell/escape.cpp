#include "shell/escape.h"

#include "console/utf8.h"

namespace {

// The length of the run of bytes at text[i] that is printed as it stands:
// a printable ASCII byte or a valid UTF-8 character that is no C1 control;
// 0 when the byte at i is escaped.
std::size_t plain_length(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) return 1;
    if (c < 0x80) return 0;
    char32_t code = 0;
    const int n =
        console::utf8_decode(text.data() + i, static_cast<int32_t>(text.size() - i), code);
    return n > 0 && code >= 0xA0 ? static_cast<std::size_t>(n) : 0;
}

bool needs_escape(std::string_view text) {
    for (std::size_t i = 0, n = 0; i < text.size(); i += n)
        if ((n = plain_length(text, i)) == 0) return true;
    return false;
}

void append_escape(std::string& out, unsigned char c) {
    static const char hex[] = "0123456789abcdef";
    out += '\\';
    if (c >= '\a' && c <= '\r') {
        out += "abtnvfr"[c - '\a'];
    } else if (c == 0x1B) {
        out += 'e';
    } else {
        out += 'x';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
}

} // namespace

std::string escape_controls(std::string_view text) {
    if (!needs_escape(text)) return std::string(text);
    // Byte by byte: both bytes of a C1 control written in UTF-8 are escaped,
    // as its second byte alone is no valid character.
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0, n = 0; i < text.size(); i += n) {
        n = plain_length(text, i);
        if (n == 0) {
            append_escape(out, static_cast<unsigned char>(text[i]));
            n = 1;
        } else if (text[i] == '\\') {
            out += "\\\\";
        } else {
            out.append(text, i, n);
        }
    }
    return out;
}
