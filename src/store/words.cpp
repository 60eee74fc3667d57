// Word and blank spans.
#include "store/words.h"

#include "store/chars.h"

// Counts only these two, so a line feed, a form feed or a no-break space ends a run of blanks.
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

namespace {

bool word_at(const char* text, int32_t len, int32_t i) {
    const CharSpan c = char_at(text, len, i);
    return c.kind == CharKind::text && is_word_code(c.code);
}

} // namespace

int32_t word_span(const char* start, int32_t count) {
    if (count > 0) {
        int32_t i = 0;
        // A start inside a word walks off that word first, so the word is not its own successor:
        // in "ab cd" from 0, i stops at 2, then at 3.
        while (i < count && word_at(start, count, i))
            i = next_char(start, count, i);
        while (i < count && !word_at(start, count, i))
            i = next_char(start, count, i);
        return i;
    }
    // Indexes from the first byte of the scan, start - -count.
    const char* text = start + count;
    const int32_t len = -count;
    int32_t i = len;
    // Testing the character before i leaves i on a word's first byte: "ab cd" with count -5 stops
    // at 3, giving 3 - 5 = -2.
    while (i > 0 && !word_at(text, len, prev_char(text, len, i)))
        i = prev_char(text, len, i);
    while (i > 0 && word_at(text, len, prev_char(text, len, i)))
        i = prev_char(text, len, i);
    return i == 0 ? count : i - len;
}

int32_t blank_span(const char* start, int32_t count) {
    if (count <= 0) return 0;
    int32_t i = 0;
    while (i < count && !is_blank(start[i]))
        i++;
    // Keeps this apart from count, which the last loop reaches when only blanks follow.
    if (i == count) return count + 1;
    while (i < count && is_blank(start[i]))
        i++;
    return i;
}
