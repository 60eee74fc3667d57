// Word and blank spans.
#include "store/words.h"

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool is_word_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int32_t word_span(const char* start, int32_t count) {
    if (count > 0) {
        int32_t i = 0;
        while (i < count && is_word_char(start[i]))
            i++;
        while (i < count && !is_word_char(start[i]))
            i++;
        return i;
    }
    // A count of 0 lands here too: neither loop runs, and -1 < 0 returns 0. Otherwise the scan
    // first drops non-word characters, then the word itself. With "ab cd" before start and count
    // -5, i stops on the blank at -3, giving -2.
    int32_t i = -1;
    while (i >= count && !is_word_char(start[i]))
        i--;
    while (i >= count && is_word_char(start[i]))
        i--;
    return i < count ? count : i + 1;
}

int32_t blank_span(const char* start, int32_t count) {
    if (count <= 0) return 0;
    int32_t i = 0;
    while (i < count && !is_blank(start[i]))
        i++;
    if (i == count) return count + 1;
    while (i < count && is_blank(start[i]))
        i++;
    return i;
}
