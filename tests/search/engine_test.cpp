// The search engine on documents: options, wrap-around, UTF-8 case folding,
// patterns with groups, bad patterns and the document's ends.
#include "analysis/syntax.h"
#include "search/engine.h"
#include "store/document.h"

#include "support/store_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <string>
#include <vector>

namespace {

// The searches name these lines by number, counted from 1, and by byte offset, so a line added or
// changed here moves the expected places. Some literals are cut after a hex escape because the
// escape takes every hex digit that follows: without the cut, the e of "Straße" would be read as
// part of \x9F.
const std::vector<std::string> lines = {
    "(defun Foo (x)",
    "  (foo-bar x))",
    "; FOO in a comment",
    "(setq Stra\xC3\x9F"
    "e \"STRASSE\")",
    "(list foo 'foo)",
    "(\xC3\xA9"
    "CLAIR \xC3\x89"
    "clair)",
    "(kelvin \xE2\x84\xAA)",
    "\xFF\xFE"
    "bad utf",
    "",
    "(\xE2\x84\xAA"
    "ELVIN)",
};

struct Search {
    std::string text;
    std::string options;
    TextPos from;
    bool wrap;
    int32_t line; // 0: nothing found
    int32_t start = 0;
    // One past the last byte of the match. A row that finds nothing leaves these fields at their
    // defaults, and they are not compared.
    int32_t end = 0;
    bool wrapped = false;
};

const Search searches[] = {
    // Case and whole symbols (Common Lisp reads foo-bar as one symbol).
    {"foo", "", {1, 0}, false, 2, 3, 6},
    {"foo", "U", {1, 0}, false, 1, 7, 10},
    {"foo", "W", {1, 0}, false, 5, 6, 9},
    {"foo", "wu", {1, 8}, false, 3, 2, 5},
    {"'foo", "W", {1, 0}, false, 5, 10, 14},
    {"foo", "", {5, 6}, false, 5, 6, 9}, // the match at the start itself
    {"foo", "", {5, 7}, false, 5, 11, 14},
    {"FOO", "", {4, 0}, false, 0},
    // Backwards: the last match starting before the place.
    {"foo", "B", {5, 11}, false, 5, 6, 9},
    {"foo", "B", {5, 6}, false, 2, 3, 6},
    {"foo", "BU", {2, 3}, false, 1, 7, 10},
    {"foo", "B", {2, 3}, false, 0},
    // Wrap-around, reported only when it was needed.
    {"defun", "", {2, 0}, false, 0},
    {"defun", "", {2, 0}, true, 1, 1, 6, true},
    {"list", "", {5, 3}, true, 5, 1, 5, true}, // only before the place in its own line
    {"list", "B", {2, 0}, true, 5, 1, 5, true},
    {"'foo", "B", {5, 5}, true, 5, 10, 14, true},
    {"FOO", "", {4, 0}, true, 3, 2, 5, true},
    {"zebra", "", {4, 0}, true, 0},
    {"zebra", "B", {4, 0}, true, 0},
    // UTF-8 letters in either case, and the letters folded outside ASCII.
    {"stra\xC3\x9F"
     "e",
     "U",
     {1, 0},
     false,
     4,
     6,
     13},
    {"\xC3\x89"
     "CLAIR",
     "U",
     {1, 0},
     false,
     6,
     1,
     8},
    {"\xC3\xA9"
     "clair",
     "U",
     {6, 2},
     false,
     6,
     9,
     16},
    {"\xC3\xA9"
     "clair",
     "",
     {1, 0},
     false,
     0},
    {"k", "U", {7, 2}, false, 7, 8, 11},
    {"K", "U", {7, 2}, false, 7, 8, 11},
    {"\xE2\x84\xAA", "U", {1, 0}, false, 7, 1, 2},
    {"\xE2\x84\xAA", "", {1, 0}, false, 7, 8, 11},
    {"kelvin", "U", {8, 0}, false, 10, 1, 9},
    // Patterns.
    {"(?i)kelvin", "R", {8, 0}, false, 10, 1, 9},
    {"\\((\\w+) (\\w+)", "R", {1, 0}, false, 1, 0, 10},
    {"^; foo", "RU", {1, 0}, false, 3, 0, 5},
    {"\\)\\)$", "R", {1, 0}, false, 2, 12, 14},
    {"fo+", "RW", {1, 0}, false, 5, 6, 9},
    {"f\\w+", "RB", {5, 14}, false, 5, 11, 14},
    {"stra\xC3\x9F"
     "e",
     "RU",
     {1, 0},
     false,
     4,
     6,
     13},
    {"\\w{6}", "R", {6, 0}, false, 6, 1, 8}, // \\w takes UTF-8 letters
    {"\\bclair", "R", {6, 0}, false, 0},
    {"bad\\s", "R", {1, 0}, false, 8, 2, 6}, // a line that is no UTF-8 is still searched
    {"^$", "R", {1, 0}, false, 9, 0, 0},
    {"^$", "RB", {1, 0}, true, 9, 0, 0, true},
    // A pattern ending with a line break: the match reaches its line's end.
    {"comment\\n", "R", {1, 0}, false, 3, 11, 18},
    {"o\\n", "R", {1, 0}, false, 0},
    {"\\n", "R", {9, 0}, false, 9, 0, 0},
    {"clair\\)\\n", "RBU", {10, 0}, false, 6, 11, 17},
    {"ELVIN\\)\\n", "R", {1, 0}, true, 0}, // the last line has no line break
    {"utf\\\\n", "R", {1, 0}, true, 0},    // an escaped backslash before the n
    // The document's ends.
    {"(", "", {99, 0}, false, 0},
    {"(", "", {99, 0}, true, 1, 0, 1, true},
    {"(", "", {-3, 0}, false, 1, 0, 1},
    {"utf", "B", {99, 0}, false, 8, 6, 9},
    {"(", "B", {1, 0}, false, 0},
    {"(", "", {1, 999}, false, 2, 2, 3},
};

class Engine : public StoreFixture {
  protected:
    // The lines as a file loads them (in one block), or each added on its own.
    void make_document(bool loaded) {
        // The table test builds the document twice in one test body, so the first round's lines
        // must be gone before the second set comes in.
        clear_document();
        if (loaded) {
            std::string bytes;
            for (const std::string& l : lines)
                bytes += l + "\n";
            // The line break after the last text must not make one more line: the table test
            // expects exactly as many lines as the list has.
            put(path("doc.lsp"), bytes);
            ASSERT_GT(load_file(path("doc.lsp")), 0);
        } else {
            for (const std::string& l : lines)
                ASSERT_TRUE(append_line(l.data(), static_cast<int32_t>(l.size())));
        }
    }
    const SymbolBytes symbols = symbol_bytes(syntax_cl);
};

TEST_F(Engine, TableOfSearches) {
    // The same rows must hold for both ways of storing the lines, so a difference between them
    // shows up as a failure that the trace marks "loaded" or "own lines".
    for (bool loaded : {true, false}) {
        make_document(loaded);
        ASSERT_EQ(cur_store().line_count, static_cast<int32_t>(lines.size()));
        for (const Search& s : searches) {
            SCOPED_TRACE("\"" + s.text + "\" " + s.options + " from " +
                         std::to_string(s.from.line) + ":" + std::to_string(s.from.index) +
                         (s.wrap ? " wrapping" : "") + (loaded ? " (loaded)" : " (own lines)"));
            // A bad of -1 means that each option letter was understood. A mistyped letter in the
            // table stops here instead of quietly searching with fewer options.
            const OptionsReply reply = parse_search_options(s.options);
            ASSERT_EQ(reply.bad, -1);
            SearchPattern p;
            PatternError error;
            ASSERT_TRUE(compile_search(s.text, reply.options, p, error)) << error.message;
            SearchHit hit;
            const bool found = find_match(p, symbols, s.from, s.wrap, hit);
            ASSERT_EQ(found, s.line != 0);
            if (!found) continue;
            EXPECT_EQ(hit.line, s.line);
            EXPECT_EQ(hit.match.start, s.start);
            EXPECT_EQ(hit.match.end, s.end);
            // Stays false when the match came before the search had to go round, even if wrapping
            // was allowed.
            EXPECT_EQ(hit.wrapped, s.wrapped);
        }
    }
}

TEST_F(Engine, GroupsOfAMatch) {
    make_document(true);
    SearchPattern p;
    PatternError error;
    // On "(defun Foo (x)" group 1 takes defun, 1 to 6. The optional x can't match the F at 7, so
    // group 2 stays out and group 3 takes Foo, 7 to 10.
    ASSERT_TRUE(compile_search("\\((\\w+) (x)?(\\w+)", SearchOptions{.regex = true}, p, error));
    EXPECT_EQ(p.groups, 3);
    SearchHit hit;
    ASSERT_TRUE(find_match(p, symbols, {1, 0}, false, hit));
    EXPECT_EQ(hit.match.group_start[1], 1);
    EXPECT_EQ(hit.match.group_end[1], 6);
    EXPECT_EQ(hit.match.group_start[2], -1); // took no part
    EXPECT_EQ(hit.match.group_start[3], 7);
    EXPECT_EQ(hit.match.group_end[3], 10);
    // The pattern has three groups, and the slot after the last one also reads -1.
    EXPECT_EQ(hit.match.group_start[4], -1);
}

// Runs of loaded lines past the scan's piece size, with an edited line (a
// text of its own) breaking one: the first and last matches either way.
TEST_F(Engine, LongDocumentsInPieces) {
    std::string bytes;
    const int n = 60000;
    for (int i = 1; i <= n; i++)
        bytes += "(line " + std::to_string(i) + " of the document)\n";
    put(path("big.lsp"), bytes);
    ASSERT_EQ(load_file(path("big.lsp")), n);
    ASSERT_EQ(doc_edit(DocPos{30000, 1}, 4, "Zebra", 5), DOC_DONE);
    ASSERT_EQ(doc_edit(DocPos{2, 1}, 4, "zebra", 5), DOC_DONE);
    // Nothing is removed here: the word goes in before "line". The match still starts at 1, as in
    // the other two edited lines, so one check serves every case. No edit adds a line break, so
    // the line numbers hold.
    ASSERT_EQ(doc_edit(DocPos{n - 1, 1}, 0, "zebra", 5), DOC_DONE);
    const struct {
        SearchOptions options;
        TextPos from;
        int32_t line;
    } cases[] = {
        {{}, {3, 0}, n - 1},
        {{.ignore_case = true}, {3, 0}, 30000},
        {{.backward = true}, {n, 0}, n - 1},
        {{.backward = true}, {n - 1, 0}, 2},
        {{.backward = true, .ignore_case = true}, {n - 1, 0}, 30000},
        {{.regex = true}, {3, 0}, n - 1},
        {{.backward = true, .regex = true}, {n - 1, 0}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(options_letters(c.options) + " from " + std::to_string(c.from.line));
        SearchPattern p;
        PatternError error;
        ASSERT_TRUE(compile_search("zebra", c.options, p, error));
        SearchHit hit;
        ASSERT_TRUE(find_match(p, symbols, c.from, false, hit));
        EXPECT_EQ(hit.line, c.line);
        EXPECT_EQ(hit.match.start, 1);
    }
}

TEST(SearchPatterns, BadPatternsGiveTheMessageAndColumn) {
    const struct {
        std::string text;
        std::string message;
        // Counted from 1, and it may point just past the text: "(foo" has four characters and its
        // missing parenthesis is reported at 5. In the second row the parenthesis is the third
        // byte but the second character, hence 2.
        int32_t column;
    } cases[] = {
        {"(foo", "missing closing parenthesis", 5},
        {"\xC3\xA9)", "unmatched closing parenthesis", 2}, // columns count characters
        {"a{2,1}", "numbers out of order", 6},
        {"[z-a]", "range out of order", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SearchPattern p;
        PatternError error;
        // The pattern that failed to compile here is used again below for the plain text, so a
        // failed compile must leave it fit for another.
        EXPECT_FALSE(compile_search(c.text, SearchOptions{.regex = true}, p, error));
        // Only a part of the message is looked for; the rest of its wording is free.
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
        EXPECT_EQ(error.column, c.column);
        // Without R the same text is looked for as it stands.
        EXPECT_TRUE(compile_search(c.text, SearchOptions{}, p, error));
    }
    SearchPattern p;
    PatternError error;
    // An empty text is refused even without R, so callers must not count on every plain text
    // compiling.
    EXPECT_FALSE(compile_search("", SearchOptions{}, p, error));
}

TEST(SearchPatterns, ALineThePatternGivesUpOnIsCounted) {
    SearchPattern p;
    PatternError error;
    // The nested repeats can cut a run of n letters in 2^(n-1) ways. With 40 letters and a "!"
    // that keeps $ from matching, trying them all is hopeless, so the matcher stops early.
    ASSERT_TRUE(compile_search("^(\\w+\\s?)*$", SearchOptions{.regex = true}, p, error));
    const std::string line = std::string(40, 'a') + "!";
    LineMatch m;
    // The two zeros are the first and last start allowed, so one attempt is made. Giving up looks
    // like no match to the caller; only the counter below tells them apart.
    EXPECT_FALSE(first_match(p, symbol_bytes(syntax_cl), line.data(),
                             static_cast<int32_t>(line.size()), 0, 0, m));
    EXPECT_EQ(matches_given_up(p), 1);
}

TEST(SearchPatterns, Replacements) {
    const std::string line = "(foo-bar x)";
    const struct {
        std::string options;
        std::string replacement;
        std::string expected;
        // Rows that name no pattern get this one. On the line above it matches foo-bar, with foo
        // and bar as groups 1 and 2, and group 3 takes no part.
        std::string pattern = "(\\w+)-(\\w+)(y)?";
    } cases[] = {
        {"R", "\\2-\\1", "bar-foo"},
        {"R", "[\\0]\\n\\3", "[foo-bar]\n"}, // a group that took no part gives nothing
        {"R", "a\\\\b\\q\\", "a\\b\\q\\"},
        {"", "\\2\\n", "\\2\\n"},            // without R as it stands
        {"R", "<\\0>", "<x)\n>", "x\\)\\n"}, // the line break taken
    };
    // In the third row the doubled backslash gives a single one, while \q and the lone backslash
    // at the end mean nothing special and come out unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replacement);
        SearchPattern p;
        PatternError error;
        // The row without R needs a text that occurs as it stands, since the pattern's parentheses
        // and backslashes would be looked for literally.
        ASSERT_TRUE(compile_search(c.options.empty() ? "foo-bar" : c.pattern,
                                   parse_search_options(c.options).options, p, error));
        LineMatch m;
        // Starts up to 11 are allowed, which is the line's length. The line's bytes hold no line
        // break, yet the last row's pattern must still match one at the end.
        ASSERT_TRUE(first_match(p, symbol_bytes(syntax_cl), line.data(),
                                static_cast<int32_t>(line.size()), 0, 11, m));
        // The match holds only offsets, so the line it was found in has to be passed along for the
        // groups' text.
        EXPECT_EQ(expand_replacement(p, c.replacement, line.data(), m), c.expected);
    }
    SearchPattern p;
    PatternError error;
    ASSERT_TRUE(compile_search("(a)(b)", SearchOptions{.regex = true}, p, error));
    // Read from the left, the doubled backslash is used up as a pair and the 3 after it is plain
    // text, so no group 3 is asked for. An empty answer means the replacement can be used.
    EXPECT_EQ(replacement_error(p, "\\2\\0\\\\3"), "");
    EXPECT_EQ(replacement_error(p, "x\\3"), "The pattern has no group 3");
}

TEST(SearchOptionsReply, Letters) {
    const struct {
        std::string reply;
        std::string letters;
        // Offset, from 0, of the first character that is no option, or -1. The letters before it
        // still count: "BX" gives 1 and keeps B.
        int32_t bad;
    } cases[] = {
        {"", "", -1},    {"b", "B", -1}, {"G n R w U B", "BUWRNG", -1},
        {"uu", "U", -1}, {"x", "", 0},   {"BX", "B", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const OptionsReply r = parse_search_options(c.reply);
        EXPECT_EQ(r.bad, c.bad);
        // Letters come back in a fixed order, in capitals, without spaces or repeats, whatever the
        // reply looked like: "G n R w U B" becomes "BUWRNG".
        EXPECT_EQ(options_letters(r.options), c.letters);
        // Only a good reply makes the round trip: its letters, read again, must give the same
        // options.
        if (c.bad < 0) {
            EXPECT_EQ(parse_search_options(c.letters).options, r.options);
        }
    }
}

TEST(SymbolBytesOfSyntaxes, AsTheLexerReadsSymbols) {
    const struct {
        int syntax;
        // The byte C3 stands for letters outside ASCII, which begin with such bytes in UTF-8; each
        // syntax must take it as part of a symbol.
        const char* in;
        const char* out;
    } cases[] = {
        {syntax_classic, "a-*#|?\xC3", " ()\";'`"},
        {syntax_elisp, "a-*:\xC3", " ()[]\";'`,#?\\"},
        {syntax_cl, "a-*:\xC3", " ()\";'`,#|\\"},
        {syntax_scheme, "a-!?\xC3", " ()[]\";'`,#|"},
        {syntax_clojure, "a-?!*\xC3", " ()[]{}\";'`,@^~"},
    };
    for (const auto& c : cases) {
        const SymbolBytes b = symbol_bytes(c.syntax);
        // The cast in the check matters: where char is signed, C3 would be a negative index into
        // the table.
        for (const char* p = c.in; *p; p++)
            EXPECT_TRUE(b.in[static_cast<unsigned char>(*p)]) << syntax_word(c.syntax) << " " << *p;
        for (const char* p = c.out; *p; p++)
            EXPECT_FALSE(b.in[static_cast<unsigned char>(*p)])
                << syntax_word(c.syntax) << " " << *p;
    }
}

} // namespace

// The last match in a long line, found window by window from its end.
TEST(SearchPatterns, LastMatchInALongLine) {
    // Each foo replaces three letters with three, so the length stays 30000 and the offsets 10 and
    // 9000 are exact.
    std::string line(30000, 'x');
    line.replace(10, 3, "foo");
    line.replace(9000, 3, "foo");
    std::string wide;
    for (int i = 0; i < 10000; i++)
        wide += "\xC3\xA9";
    const struct {
        // A reference, so the rows share the long strings instead of copying them; both must
        // outlive the table.
        const std::string& text;
        std::string pattern;
        std::string options;
        // The last start allowed, itself included. With 8999 the foo at 9000 is out of reach and
        // the one at 10 is the answer; with 9 there is none. In the two-byte text 15001 falls
        // inside a character, so the match is the one starting at 15000.
        int32_t to;
        int32_t start; // -1: none
    } cases[] = {
        {line, "foo", "", 29999, 9000},  {line, "foo", "", 8999, 10},
        {line, "fo+", "R", 29999, 9000}, {line, "foo", "U", 9, -1},
        {line, "x", "", 29999, 29999},   {wide, ".", "R", 19999, 19998},
        {wide, ".", "R", 15001, 15000},  {wide, "\xC3\xA9", "U", 4097, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern + " " + c.options + " to " + std::to_string(c.to));
        SearchPattern p;
        PatternError error;
        ASSERT_TRUE(compile_search(c.pattern, parse_search_options(c.options).options, p, error));
        LineMatch m;
        const bool found = last_match(p, symbol_bytes(syntax_cl), c.text.data(),
                                      static_cast<int32_t>(c.text.size()), 0, c.to, m);
        EXPECT_EQ(found ? m.start : -1, c.start);
    }
}

// The walk against one that tries every line on its own in order, on seeded
// documents of loaded and edited lines, for texts and patterns of a few
// letters, in every direction and with and without wrap-around.
class EngineAgainstLines : public StoreFixture {
  protected:
    // The line's bytes without a line break, as a copy that doesn't depend on the store
    // afterwards.
    std::string text(int32_t n) const {
        const Line* l = line_at(n);
        return std::string(line_text(l), static_cast<std::size_t>(line_len(l)));
    }

    // The lines in the order the walk meets them, each with the starts it
    // takes there; the first line is met again, wrapped, for the rest.
    bool walk(const SearchPattern& p, const SymbolBytes& s, TextPos from, bool wrap,
              SearchHit& hit) {
        const int32_t count = cur_store().line_count;
        const int32_t n = std::clamp(from.line, 1, count);
        const auto end = static_cast<int32_t>(text(n).size());
        // A place past the last line is the document's end.
        const int32_t i = from.line > count ? end : std::clamp(from.index, 0, end);
        const bool back = p.options.backward;
        // Tries line k for starts from lo to hi, both included. The hit's line and wrapped flag
        // are set even when nothing is found, so they mean something only after true.
        const auto try_line = [&](int32_t k, int32_t lo, int32_t hi, bool wrapped) {
            // The last line has no line break for a pattern to take.
            if (p.line_break && k == count) return false;
            const std::string t = text(k);
            const auto len = static_cast<int32_t>(t.size());
            const bool found = back ? last_match(p, s, t.data(), len, lo, hi, hit.match)
                                    : first_match(p, s, t.data(), len, lo, hi, hit.match);
            hit.line = k;
            hit.wrapped = wrapped;
            return found;
        };
        // Forwards a match at the place itself counts; backwards only earlier ones do. At index 0
        // nothing lies before, and the guard keeps hi from becoming -1.
        if (back ? i > 0 && try_line(n, 0, i - 1, false) : try_line(n, i, INT32_MAX, false))
            return true;
        for (int32_t step = 1; step < count; step++) {
            int32_t k = back ? n - step : n + step;
            // Must be worked out before k is brought back into range, as afterwards nothing shows
            // that the walk went past an end.
            const bool wrapped = k < 1 || k > count;
            if (wrapped && !wrap) return false;
            // With 5 lines, 6 becomes 1 and 0 becomes 5. Adding count before the remainder keeps
            // it from going negative on the way back.
            k = (k + count - 1) % count + 1;
            if (try_line(k, 0, INT32_MAX, wrapped)) return true;
        }
        if (!wrap) return false;
        // The starts the first attempt left out: from the place on when going back, before it when
        // going forward. Between the two, each start in the first line is tried once.
        return back ? try_line(n, i, INT32_MAX, true) : i > 0 && try_line(n, 0, i - 1, true);
    }
};

TEST_F(EngineAgainstLines, SeededDocuments) {
    // The two-byte letters are single pieces, so the documents stay valid UTF-8. The number of
    // entries is repeated in the pick(10) calls, and that of the patterns in pick(9).
    const char* const pieces[] = {"a", "b", "A", "B", " ", "(", ")", "-", "\xC3\xA9", "\xC3\x89"};
    const char* const patterns[] = {"a+b",    "[ab]\\)",   "^a",   "b$", "\\bab",
                                    "a|\\(b", "\xC3\xA9+", "b\\n", "\\n"};
    // A fixed seed, so a failing document and search come up again on the next run.
    std::mt19937 rng(7);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const SymbolBytes symbols = symbol_bytes(syntax_cl);
    for (int doc = 0; doc < 40; doc++) {
        clear_document();
        std::string bytes;
        const int lines_in = 1 + pick(12);
        for (int l = 0; l < lines_in; l++) {
            // Up to eight pieces, or none, so that empty lines occur too.
            for (int c = pick(9); c > 0; c--)
                bytes += pieces[pick(10)];
            bytes += '\n';
        }
        put(path("doc.lsp"), bytes);
        ASSERT_GT(load_file(path("doc.lsp")), 0);
        // Some lines get a text of their own.
        for (int e = pick(3); e > 0; e--)
            ASSERT_EQ(doc_edit(DocPos{1 + pick(cur_store().line_count), 0}, 0, "ab", 2), DOC_DONE);
        for (int q = 0; q < 60; q++) {
            SearchOptions o{.backward = pick(2) == 1,
                            .ignore_case = pick(2) == 1,
                            .whole_symbol = pick(3) == 0,
                            .regex = pick(3) == 0};
            std::string needle;
            if (o.regex) {
                needle = patterns[pick(9)];
            } else {
                // At least one piece, because an empty text does not compile.
                for (int c = 1 + pick(3); c > 0; c--)
                    needle += pieces[pick(10)];
            }
            // Lines run from -2 to one past the last, and the index may exceed its line or fall
            // inside a two-byte letter, so the engine and the walk must also agree on places that
            // don't exist.
            const TextPos from{1 + pick(cur_store().line_count + 1) - (pick(8) == 0 ? 3 : 0),
                               pick(12)};
            const bool wrap = pick(2) == 1;
            SCOPED_TRACE("document " + std::to_string(doc) + ": \"" + needle + "\" " +
                         options_letters(o) + " from " + std::to_string(from.line) + ":" +
                         std::to_string(from.index) + (wrap ? " wrapping" : ""));
            SearchPattern p;
            PatternError error;
            ASSERT_TRUE(compile_search(needle, o, p, error));
            SearchHit got, want;
            const bool found = find_match(p, symbols, from, wrap, got);
            ASSERT_EQ(found, walk(p, symbols, from, wrap, want));
            // Without a match neither hit holds a place worth comparing.
            if (!found) continue;
            EXPECT_EQ(got.line, want.line);
            EXPECT_EQ(got.match.start, want.match.start);
            EXPECT_EQ(got.match.end, want.match.end);
            EXPECT_EQ(got.wrapped, want.wrapped);
        }
    }
}
