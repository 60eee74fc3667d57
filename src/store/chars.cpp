// UTF-8 decoding and the boundaries of the characters a line holds.
#include "store/chars.h"
#include "console/console.h"

#include "console/utf8.h"

#include <cwchar>

using console::is_continuation;
using console::utf8_decode;

namespace {

// The combining mark at byte j, if there is one: its length, else 0.
int mark_at(const char* text, int32_t len, int32_t j) {
    if (static_cast<unsigned char>(text[j]) < 0x80) return 0;
    char32_t code;
    int n = utf8_decode(text + j, len - j, code);
    if (n == 0 || console::text_width(code) != 0) return 0;
    return n;
}

} // namespace

CharSpan char_at(const char* text, int32_t len, int32_t i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b == '\t') return {1, CharKind::tab, U'\t', 0};
    CharSpan c{1, CharKind::text, b, 1};
    if (b >= 0x80 && console::con.text_utf8) {
        int n = utf8_decode(text + i, len - i, c.code);
        int width = n > 0 ? console::text_width(c.code) : 0;
        // A mark with nothing to stand on shows as its bytes.
        if (width <= 0) return {1, CharKind::byte, b, 1};
        c.bytes = n;
        c.width = width;
    } else if (b < 0x20 || b >= 0x7F) {
        return {1, CharKind::byte, b, 1};
    }
    if (!console::con.text_utf8) return c;
    for (int32_t j = i + c.bytes; j < len;) {
        int n = mark_at(text, len, j);
        if (n == 0) break;
        j += n;
        c.bytes = j - i;
    }
    return c;
}

int32_t next_char(const char* text, int32_t len, int32_t i) {
    return i + char_at(text, len, i).bytes;
}

int32_t prev_char(const char* text, int32_t len, int32_t i) {
    if (!console::con.text_utf8) return i - 1;
    // The code point that ends at i: a lead byte with exactly its
    // continuation bytes before i, else the one byte before i.
    int32_t unit = i - 1;
    for (int32_t k = 1; k <= 4 && i - k >= 0; k++) {
        auto b = static_cast<unsigned char>(text[i - k]);
        if (is_continuation(b)) continue;
        char32_t code;
        if (k == 1 || utf8_decode(text + i - k, len - (i - k), code) == k) unit = i - k;
        break;
    }
    // Marks go with the character before them, when there is one.
    int32_t start = unit;
    while (start > 0 && mark_at(text, len, start) > 0) {
        int32_t before = start - 1;
        while (before > 0 && is_continuation(static_cast<unsigned char>(text[before])) &&
               start - before < 4)
            before--;
        char32_t code;
        if (utf8_decode(text + before, len - before, code) != start - before) before = start - 1;
        start = before;
    }
    // A character whose bytes do not end at i (a sequence that is no text, a
    // mark after a tab or a control) was shown byte by byte.
    return char_at(text, len, start).bytes == i - start ? start : i - 1;
}
