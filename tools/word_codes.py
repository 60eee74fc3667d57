#!/usr/bin/env python3
"""Writes src/store/word_codes.cpp: the code points from U+0080 on that are
word characters, as ranges. A word character is a letter, a mark or a
decimal digit by its Unicode general category (CJK ideographs are letters,
and so is every code point of the two ideographic planes);
an unassigned code point joins the ranges on either side of it, which keeps
the table short.

    word_codes.py > src/store/word_codes.cpp"""

import unicodedata


def word(code):
    """True for a word character, False for another, None when unassigned."""
    if 0x20000 <= code <= 0x3FFFD:
        return True  # the ideographic planes, assigned or to come
    category = unicodedata.category(chr(code))
    if category == "Cn":
        return None
    return category[0] in "LM" or category == "Nd"


def ranges():
    found, start, last = [], None, None
    for code in range(0x80, 0x110000):
        kind = word(code)
        if kind is None:
            continue
        if kind:
            start = code if start is None else start
            last = code
        elif start is not None:
            found.append((start, last))
            start = None
    if start is not None:
        found.append((start, last))
    return found


def main():
    found = ranges()
    print("// Made by tools/word_codes.py from the Unicode %s character database;"
          % unicodedata.unidata_version)
    print("// run it again to follow a newer one.")
    print('#include "store/words.h"')
    print()
    print("#include <algorithm>")
    print("#include <iterator>")
    print()
    print("namespace {")
    print()
    print("struct CodeRange {")
    print("    char32_t first, last;")
    print("};")
    print()
    print("// The letters, marks and decimal digits from U+0080 on, in order.")
    print("// clang-format off")
    print("constexpr CodeRange word_ranges[] = {")
    line = "   "
    for first, last in found:
        item = " {0x%X, 0x%X}," % (first, last)
        if len(line) + len(item) > 100:
            print(line)
            line = "   "
        line += item
    print(line)
    print("};")
    print("// clang-format on")
    print()
    print("} // namespace")
    print()
    print("bool is_word_code(char32_t code) {")
    print("    if (code < 0x80)")
    print("        return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||")
    print("               (code >= 'a' && code <= 'z');")
    print("    const CodeRange* end = std::end(word_ranges);")
    print("    const CodeRange* r =")
    print("        std::upper_bound(std::begin(word_ranges), end, code,")
    print("                         [](char32_t c, const CodeRange& range) { return c < range.first; });")
    print("    return r != std::begin(word_ranges) && code <= (r - 1)->last;")
    print("}")


if __name__ == "__main__":
    main()
