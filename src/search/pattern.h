// What a search looks for, made ready once: a text taken as it stands, the
// same with the letters A to Z in either case, or a Perl-compatible pattern
// (PCRE2, UTF-8 aware, compiled to machine code where the library can). The
// matching works on one line's bytes at a time: a match lies within a line,
// but that of a pattern ending with \n reaches the line's end and takes the
// line break after it as well.
#pragma once

#include "analysis/dialect.h"
#include "search/options.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// PCRE2's compiled pattern with its match data and machine-code stack.
struct CompiledPattern;
struct CompiledPatternFree {
    void operator()(CompiledPattern* p) const;
};

struct SearchPattern {
    enum Kind : uint8_t {
        exact,   // the text byte for byte
        literal, // U: the text in either case, UTF-8 letters too (through PCRE2)
        regex,   // R: a pattern (through PCRE2)
    };
    SearchOptions options;
    Kind kind = exact;
    std::string needle; // exact: the bytes to find
    // literal and regex: PCRE2's code; for a pattern whose classes (\w, \d,
    // \b) take Unicode's letters and digits, also the same pattern with
    // ASCII's, which gives the same matches in a line of ASCII bytes alone
    // and runs faster.
    std::unique_ptr<CompiledPattern, CompiledPatternFree> re;
    std::unique_ptr<CompiledPattern, CompiledPatternFree> ascii_re;
    int32_t groups = 0; // the pattern's capture groups
    bool jit = false;   // matched by machine code
    // regex: a byte that every match holds, so a line without it need not
    // be tried (-1 when none is known); a letter is looked for in both cases.
    int anchor = -1;
    // regex: the pattern ended with \n, dropped from it: a match ends where
    // its line does and takes the line break after it too (so none is in
    // the last line). It is still given within its line.
    bool line_break = false;
};

// Why a pattern could not be compiled: PCRE2's message and the 1-based
// column (in characters) where it stopped.
struct PatternError {
    std::string message;
    int32_t column = 0;
};

// Makes the search ready; false, with `error` filled in, for an empty text
// or a pattern PCRE2 will not take.
bool compile_search(std::string_view text, const SearchOptions& options, SearchPattern& out,
                    PatternError& error);

// A match in one line: the byte indexes of its start and end, and of each
// group (\0 is the whole match; -1 for a group that took no part).
constexpr int max_groups = 10;
struct LineMatch {
    int32_t start = 0;
    int32_t end = 0;
    int32_t group_start[max_groups] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t group_end[max_groups] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// exact and literal: the first place at or after `from` in len bytes where
// the text occurs, whole symbols or not, or -1. The bytes may be many lines,
// each ended by a NUL: an occurrence of a text without NUL lies in a line.
int32_t find_occurrence(const SearchPattern& p, const char* text, int32_t len, int32_t from);

// The first match in the len bytes of a line that starts at an index from
// `from` to `to` (both included), or the last such one; with W only those
// bounded as whole symbols by `symbols`. Nothing at or past text[len] is read.
bool first_match(const SearchPattern& p, const SymbolBytes& symbols, const char* text, int32_t len,
                 int32_t from, int32_t to, LineMatch& m);
bool last_match(const SearchPattern& p, const SymbolBytes& symbols, const char* text, int32_t len,
                int32_t from, int32_t to, LineMatch& m);

// How often PCRE2 gave up on a line since the pattern was made (it reached
// its limit on backtracking): such a line was taken as holding no match, so
// a search that found nothing may tell the user so.
int32_t matches_given_up(const SearchPattern& p);

// What a match is replaced with: with R, \0 to \9 give the groups' text (a
// group that took no part gives nothing; \0 of a match that takes the line
// break ends with '\n'), \n a line break ('\n'), \\ one
// backslash, and a backslash before anything else stands as it is; without
// R the replacement as it stands.
std::string expand_replacement(const SearchPattern& p, std::string_view replacement,
                               const char* text, const LineMatch& m);
// With R, the message for a replacement that names a group the pattern does
// not have ("" when it names none).
std::string replacement_error(const SearchPattern& p, std::string_view replacement);
